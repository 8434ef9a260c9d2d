#pragma once
// The home shell beside the desktop navigation sidebar: the sidebar slides away in the phone
// layout, switches pages, and tells overlays how much width it takes (sideWidthProvider).

#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppSidebarContainer final : public reactive::ConsumerView {
public:
    explicit AppSidebarContainer(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
