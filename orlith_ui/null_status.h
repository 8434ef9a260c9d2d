#pragma once
// Empty, error and no-results states: the status view, the switcher between loading, empty,
// no-results and content, and the presence that a slot's switch animation hands to what it
// shows.

#include "engine/animation/animation.h"
#include "engine/views/framework.h"

namespace orlith {

// Carries the switch animation of a status slot to the views inside it (the relay activity
// indicator shrinks with it). Dependants hear of a different animation object.
class ActivityPresence final : public engine::InheritedView {
public:
    ActivityPresence(engine::DoubleAnimationPtr animation, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), animation(std::move(animation)) {}
    engine::DoubleAnimationPtr animation;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ActivityPresence&>(old).animation != animation;
    }
    // The nearest presence animation (registering a dependency), none without one.
    static engine::DoubleAnimationPtr maybeOf(engine::BuildContext& context);
};

// The standard side of status pictures: 160 when the screen is at least 560 high (or its
// height is unknown), else 120.
double statusPictureSide(engine::BuildContext& context);

}  // namespace orlith
