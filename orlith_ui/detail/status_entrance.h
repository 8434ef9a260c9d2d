#pragma once
// How status views enter: each item waits its delay, then fades in and rises over 300 ms;
// nothing animates under reduced motion or while the page's route is still arriving.

#include "engine/views/framework.h"

namespace orlith::detail {

// True when any route carrying the context is offstage or still running its transition.
bool routeArriving(engine::BuildContext& context);
// Reduced motion, or the route still arriving.
bool skipsEntrance(engine::BuildContext& context);

inline constexpr engine::Duration kEntranceDuration = std::chrono::milliseconds(300);

class EnterItem final : public engine::StatefulView {
public:
    EnterItem(engine::Duration delay, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), delay(delay), child(std::move(child)) {}
    engine::Duration delay;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith::detail
