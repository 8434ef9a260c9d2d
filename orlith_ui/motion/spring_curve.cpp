/*
 * Fits a spring, simulated from 0 to 1, to the exact ends of an easing curve by adding a linear
 * share of the distance it still lacks when the span is over. The functions on the build context
 * read the media query without naming an aspect, so a view calling one registers for the whole
 * scope.
 */
#include "orlith_ui/motion/spring_curve.h"

#include <cmath>

#include "orlith_ui/media_query.h"

namespace orlith {

SpringCurve::SpringCurve(SpringDescription spring, double span)
    : simulation_(spring, 0.0, 1.0, 0.0), span_(span) {}

double SpringCurve::residual() const {
    if (!residual_) {
        // Positive while the spring is short of 1, negative when it has overshot.
        residual_ = 1.0 - simulation_.x(span_);
    }
    return *residual_;
}

double SpringCurve::transformInternal(double t) const {
    return simulation_.x(span_ * t) + residual() * t;
}

const SpringDescription& dropletSpring() {
    static const SpringDescription spring = SpringDescription::withDampingRatio(1.0, 165.0, 0.8);
    return spring;
}

std::chrono::microseconds frameIntervalForRefreshRate(double hertz) {
    // The negated comparison also catches NaN, which a plain test for hertz <= 0 would let
    // through.
    if (!(hertz > 0.0)) {
        return std::chrono::microseconds(0);
    }
    return std::chrono::microseconds(static_cast<long long>(std::trunc(1e6 / hertz)));
}

namespace BuildContextExtension {

std::chrono::microseconds frameIntervalOf(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    if (!media) {
        return std::chrono::microseconds(0);
    }
    return frameIntervalForRefreshRate(media->refreshRate);
}

bool disableAnimations(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    return media && media->disableAnimations;
}

engine::Duration motionDuration(engine::BuildContext& context, engine::Duration duration) {
    return motionDurationFor(disableAnimations(context), duration);
}

std::function<engine::Duration(engine::Duration)> motionDurationFn(engine::BuildContext& context) {
    // A callback may outlive the view that made it; then nothing asks for reduced motion.
    auto weak = context.weak();
    return [weak](engine::Duration d) {
        engine::Element* e = weak.get();
        // The flag is read at the time of the call, not when the callback was made.
        return e && e->mounted() ? motionDuration(*e, d) : d;
    };
}

}  // namespace BuildContextExtension

}  // namespace orlith
