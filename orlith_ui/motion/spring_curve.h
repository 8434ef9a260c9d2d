#pragma once
// Motion primitives of the kit: an easing curve that follows a damped spring yet starts at
// exactly 0 and ends at exactly 1, the droplet spring, and frame-interval arithmetic.

#include <chrono>
#include <optional>

namespace orlith {

// Mass, stiffness and damping of a spring.
struct SpringDescription {
    double mass = 1.0;
    double stiffness = 100.0;
    double damping = 10.0;

    // damping = ratio × 2 √(stiffness × mass).
    static SpringDescription withDampingRatio(double mass, double stiffness, double ratio);
};

// Position over time of a spring moving from 0 to 1, starting at rest.
class UnitSpring {
public:
    explicit UnitSpring(SpringDescription spring);
    double x(double seconds) const;

private:
    enum class Kind { critical, over, under };
    Kind kind_;
    double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
};

class SpringCurve {
public:
    // `span` is the number of simulated seconds that the curve's input 0..1 covers.
    SpringCurve(SpringDescription spring, double span);

    // x(span·t) + residual·t, where the residual is what the spring still lacks (or
    // overshoots) at the end of the span: exactly 0 at t = 0 and exactly 1 at t = 1.
    double transform(double t) const;

    double span() const { return span_; }
    // 1 - x(span), computed on first use.
    double residual() const;

private:
    UnitSpring spring_;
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

}  // namespace orlith
