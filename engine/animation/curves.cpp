/*
 * Maps animation progress through easing curves: transform() answers 0 and 1 itself at or beyond
 * the ends and leaves the values between to the curve's transformInternal(). Curves that wrap
 * another call its transform(), so the ends stay exact at each level. The shared constants point
 * to const curves, so one instance can serve many animations.
 */
#include "engine/animation/curves.h"

#include <algorithm>
#include <cmath>

namespace engine {

double Curve::transform(double t) const {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return transformInternal(t);
}

double Cubic::transformInternal(double t) const {
    // One axis of the Bézier with end points 0 and 1; m is the curve parameter, not time.
    auto eval = [](double a, double b, double m) {
        return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
    };
    // Bisection on x(m) = t, then y(m); precise enough for animation and always stable.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        double x = eval(a_, c_, mid);
        if (std::abs(t - x) < 1e-6)
            return eval(b_, d_, mid);
        // Halving relies on x growing with m, which holds while a_ and c_ lie in [0, 1].
        if (x < t)
            lo = mid;
        else
            hi = mid;
    }
    return eval(b_, d_, (lo + hi) / 2);
}

double Interval::transformInternal(double t) const {
    if (t < begin_)
        return 0;
    if (t > end_)
        return 1;
    // Reached when begin_, end_ and t are equal, where the division below would be 0 / 0.
    if (end_ <= begin_)
        return 1;
    double u = std::clamp((t - begin_) / (end_ - begin_), 0.0, 1.0);
    return curve_ ? curve_->transform(u) : u;
}

CurvePtr flipped(CurvePtr c) {
    return std::make_shared<FlippedCurve>(std::move(c));
}

namespace curves {
const CurvePtr linear = std::make_shared<LinearCurve>();
const CurvePtr ease = std::make_shared<Cubic>(0.25, 0.1, 0.25, 1.0);
const CurvePtr easeIn = std::make_shared<Cubic>(0.42, 0.0, 1.0, 1.0);
const CurvePtr easeOut = std::make_shared<Cubic>(0.0, 0.0, 0.58, 1.0);
const CurvePtr easeInOut = std::make_shared<Cubic>(0.42, 0.0, 0.58, 1.0);
const CurvePtr easeOutCubic = std::make_shared<Cubic>(0.215, 0.61, 0.355, 1.0);
const CurvePtr easeInOutCubic = std::make_shared<Cubic>(0.645, 0.045, 0.355, 1.0);
const CurvePtr fastOutSlowIn = std::make_shared<Cubic>(0.4, 0.0, 0.2, 1.0);
const CurvePtr decelerate = std::make_shared<Cubic>(0.0, 0.0, 0.2, 1.0);
}  // namespace curves

}  // namespace engine
