#pragma once
// Where the operator's notification pop-ups appear over the home page; none are shown yet,
// so the page shows unchanged.

#include "engine/views/framework.h"

namespace velquin {

class PlatformNotificationPopupHost final : public engine::StatelessView {
public:
    explicit PlatformNotificationPopupHost(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext&) const override { return child; }
};

}  // namespace velquin
