#pragma once
// The window's own caption over the content: a strip of the header's height, on which the
// window can be dragged, above the content.

#include "engine/views/framework.h"

namespace velquin {

class WindowHeaderContainer final : public engine::StatelessView {
public:
    explicit WindowHeaderContainer(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
