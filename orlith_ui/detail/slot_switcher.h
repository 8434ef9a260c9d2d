#pragma once
// A keyed cross-fade: when the child's type or key changes, the old child leaves through its
// own reversing animation while the new one enters; outgoing children stay stacked under the
// incoming one until they are gone. A child of the same type and key is updated in place.

#include <functional>

#include "engine/animation/animation.h"
#include "engine/views/framework.h"

namespace orlith::detail {

class SlotSwitcher final : public engine::StatefulView {
public:
    // Shows a child through its switch animation (0 gone … 1 fully in).
    using Transition =
        std::function<engine::ViewPtr(const engine::DoubleAnimationPtr&, engine::ViewPtr child)>;

    SlotSwitcher(engine::ViewPtr child, engine::Duration duration, engine::Duration reverseDuration,
                 engine::CurvePtr switchInCurve, engine::CurvePtr switchOutCurve,
                 Transition transition, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          child(std::move(child)),
          duration(duration),
          reverseDuration(reverseDuration),
          switchInCurve(std::move(switchInCurve)),
          switchOutCurve(std::move(switchOutCurve)),
          transition(std::move(transition)) {}

    engine::ViewPtr child;
    engine::Duration duration;         // of an incoming child
    engine::Duration reverseDuration;  // of an outgoing one
    engine::CurvePtr switchInCurve, switchOutCurve;
    Transition transition;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith::detail
