#pragma once
// A curved view of an animation that keeps the curve of the run it started with until the
// animation comes to rest, so that turning round mid-run continues from the value shown
// instead of jumping to the other curve.

#include <optional>

#include "engine/animation/animation.h"

namespace orlith::detail {

class LatchedCurveAnimation final : public engine::Animation<double> {
public:
    LatchedCurveAnimation(engine::DoubleAnimationPtr parent, engine::CurvePtr forward,
                          engine::CurvePtr reverse);
    ~LatchedCurveAnimation() override;
    double value() const override;
    engine::AnimationStatus status() const override { return parent_->status(); }

private:
    engine::DoubleAnimationPtr parent_;
    engine::CurvePtr forward_, reverse_;
    std::optional<engine::AnimationStatus> direction_;
    engine::ListenerId valueId_ = 0, statusId_ = 0;
};

}  // namespace orlith::detail
