/*
 * Passes the parent's value and status changes on to its own listeners and reads the parent's
 * value through one of two curves, chosen by the latched direction.
 */
#include "orlith_ui/detail/latched_curve.h"

namespace orlith::detail {

LatchedCurveAnimation::LatchedCurveAnimation(engine::DoubleAnimationPtr parent,
                                             engine::CurvePtr forward, engine::CurvePtr reverse)
    : parent_(std::move(parent)), forward_(std::move(forward)), reverse_(std::move(reverse)) {
    valueId_ = parent_->addListener([this] { notifyListeners(); });
    statusId_ = parent_->addStatusListener([this](engine::AnimationStatus s) {
        if (s == engine::AnimationStatus::forward || s == engine::AnimationStatus::reverse) {
            // A turn mid-run comes without a resting status in between, so the first direction
            // stays; any other status clears it below, before listeners hear of it.
            if (!direction_) {
                direction_ = s;
            }
        } else {
            direction_.reset();
        }
        notifyStatusListeners(s);
    });
}

LatchedCurveAnimation::~LatchedCurveAnimation() {
    parent_->removeListener(valueId_);
    parent_->removeStatusListener(statusId_);
}

double LatchedCurveAnimation::value() const {
    const bool reversing =
        direction_.value_or(parent_->status()) == engine::AnimationStatus::reverse;
    return (reversing ? reverse_ : forward_)->transform(parent_->value());
}

}  // namespace orlith::detail
