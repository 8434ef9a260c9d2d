#pragma once
// Motion primitives of the kit: an easing curve that follows a damped spring yet starts at
// exactly 0 and ends at exactly 1, the droplet spring, the display's frame interval and the
// reduced-motion operations.

#include <chrono>
#include <functional>
#include <optional>

#include "engine/animation/curves.h"
#include "engine/animation/simulation.h"
#include "engine/views/framework.h"

namespace orlith {

using engine::SpringDescription;

class SpringCurve final : public engine::Curve {
public:
    // `span` is the number of simulated seconds that the curve's input 0..1 covers.
    SpringCurve(SpringDescription spring, double span);

    // x(span·t) + residual·t, where the residual is what the spring still lacks (or
    // overshoots) at the end of the span. transform() gives exactly 0 and 1 at the ends.
    double transformInternal(double t) const override;

    double span() const { return span_; }
    // 1 - x(span), computed on first use.
    double residual() const;
    const engine::SpringSimulation& simulation() const { return simulation_; }

private:
    engine::SpringSimulation simulation_;
    double span_;
    mutable std::optional<double> residual_;
};

// The spring of the droplet-like motions (search field, popups): mass 1, stiffness 165,
// damping ratio 0.8.
const SpringDescription& dropletSpring();

// One frame of a display at that refresh rate, in whole microseconds (truncated); zero for a
// rate that is not positive.
std::chrono::microseconds frameIntervalForRefreshRate(double hertz);

// Zero when animations are disabled, else the duration unchanged.
template <typename Duration>
constexpr Duration motionDurationFor(bool disableAnimations, Duration duration) {
    return disableAnimations ? Duration::zero() : duration;
}

// On the build context.
namespace BuildContextExtension {

// The frame length of the display showing the context's view; zero without one.
std::chrono::microseconds frameIntervalOf(engine::BuildContext& context);
// The platform's disable-animations flag for the context.
bool disableAnimations(engine::BuildContext& context);
// Zero when the platform asks for animations to be disabled, else `duration`.
engine::Duration motionDuration(engine::BuildContext& context, engine::Duration duration);
// The same operation bound to the context, for code that takes it as a callback.
std::function<engine::Duration(engine::Duration)> motionDurationFn(engine::BuildContext& context);

}  // namespace BuildContextExtension

}  // namespace orlith
