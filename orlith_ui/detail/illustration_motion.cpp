/*
 * Computes the pose of an illustration and the motion of its accents purely from an entrance and a
 * time t, so nothing carries over between frames. phase cuts t into overlapping windows and eases
 * each one; poseAt and accentAt combine the results. Whatever the entrance, once every phase reads
 * 1 the pose is 1, 1, 0, 1, 1, 0, 1 and an accent is 1, 0, 1, 0. Curves and layouts are built once
 * and shared.
 */
#include "orlith_ui/detail/illustration_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orlith::detail {
namespace {

constexpr double kPi = std::numbers::pi;

// curve(clamp((t - begin) / (end - begin), 0, 1)).
double phase(double t, double begin, double end, const engine::CurvePtr& curve = nullptr) {
    // Clamping comes before the curve, so the input stays within 0 to 1 though the result may pass
    // 1. end must differ from begin. For t = 0.35 in the window 0.2 to 0.6, x is 0.375.
    const double x = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return curve ? curve->transform(x) : x;
}

// sin(πx), exactly 0 at both ends.
double bump(double x) {
    return x <= 0 || x >= 1 ? 0 : std::sin(kPi * x);
}

const engine::CurvePtr& elastic(double period) {
    static const engine::CurvePtr p06 = std::make_shared<ElasticOutCurve>(0.6);
    static const engine::CurvePtr p05 = std::make_shared<ElasticOutCurve>(0.5);
    // Just two periods exist here: anything but exactly 0.6 gets the 0.5 curve.
    return period == 0.6 ? p06 : p05;
}

}  // namespace

namespace curves {
const engine::CurvePtr& easeOutBack() {
    // The last control value, 1.275, lies above 1, so the curve overshoots before it settles.
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.175, 0.885, 0.32, 1.275);
    return c;
}
const engine::CurvePtr& easeOutCubic() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.215, 0.61, 0.355, 1.0);
    return c;
}
const engine::CurvePtr& easeInOutCubic() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.645, 0.045, 0.355, 1.0);
    return c;
}
}  // namespace curves

double ElasticOutCurve::transformInternal(double u) const {
    // A sine that decays around 1. u = 0 gives sin(-π/2) + 1 = 0, and 1 is first reached at u =
    // period / 4, which is 0.15 for a period of 0.6.
    return std::pow(2.0, -10 * u) * std::sin((u - period_ / 4) * 2 * kPi / period_) + 1;
}

const std::array<std::vector<Accent>, 8>& accentLayouts() {
    using K = AccentKind;
    // Rows hold three or four entries, so a loop has to use the row's own size.
    static const std::array<std::vector<Accent>, 8> layouts{{
        {{K::dot, -0.42, -0.2, 0.05, 0},
         {K::ring, 0.43, 0.12, 0.075, 0},
         {K::tile, -0.33, 0.35, 0.12, 0.26}},
        {{K::plus, 0.38, -0.36, 0.09, 0},
         {K::dot, 0.46, -0.1, 0.04, 0},
         {K::dash, -0.4, 0.3, 0.12, -0.8},
         {K::ring, -0.38, -0.36, 0.06, 0}},
        {{K::wave, -0.38, -0.38, 0.15, 0},
         {K::dot, 0.4, 0.34, 0.06, 0},
         {K::dot, 0.46, 0.18, 0.035, 0},
         {K::plus, -0.43, 0.2, 0.09, 0.4}},
        {{K::ring, 0.37, -0.37, 0.1, 0},
         {K::dash, 0.42, 0.28, 0.1, 1.1},
         {K::dot, -0.44, -0.05, 0.045, 0},
         {K::tile, -0.38, 0.36, 0.08, -0.4}},
        {{K::tile, 0.38, -0.36, 0.11, 0.4},
         {K::wave, -0.36, 0.4, 0.16, -0.2},
         {K::dot, -0.42, -0.28, 0.05, 0}},
        {{K::dot, -0.33, -0.4, 0.07, 0},
         {K::dot, -0.46, -0.22, 0.035, 0},
         {K::plus, 0.42, 0.3, 0.09, 0.3},
         {K::dash, 0.38, -0.38, 0.11, 0.8}},
        {{K::plus, -0.4, -0.33, 0.1, 0},
         {K::ring, 0.42, 0.33, 0.085, 0},
         {K::wave, 0.36, -0.4, 0.14, 0.2},
         {K::dot, -0.44, 0.26, 0.04, 0}},
        {{K::ring, -0.36, 0.38, 0.11, 0},
         {K::dot, 0.4, -0.34, 0.06, 0},
         {K::tile, 0.46, -0.12, 0.06, 0.3},
         {K::dash, -0.44, -0.2, 0.1, 1.4}},
    }};
    return layouts;
}

IllustrationPose poseAt(Entrance entrance, double t) {
    using namespace curves;
    switch (entrance) {
        case Entrance::spin: {
            const double s = phase(t, 0, 0.65, easeOutBack());
            // The last value swells late: at t = 0.7 its first phase is over and bump peaks,
            // giving 1 + 0.08 = 1.08, and it is back at 1 by 0.85.
            return {
                1,
                0.6 + 0.4 * s,
                -(kPi / 3) * (1 - s),
                phase(t, 0.1, 0.3),
                phase(t, 0.2, 0.6, easeInOutCubic()),
                0,
                0.5 + 0.5 * phase(t, 0.1, 0.55, easeOutBack()) + 0.08 * bump(phase(t, 0.55, 0.85))};
        }
        case Entrance::morph: {
            const double m = phase(t, 0.05, 0.65, easeInOutCubic());
            // g overshoots 1, so 0.14 * (1 - g) goes below 0 for a while.
            const double g = phase(t, 0.2, 0.6, easeOutBack());
            return {m,
                    0.5 + 0.5 * phase(t, 0.05, 0.55, easeOutBack()),
                    (kPi / 2) * (1 - m),
                    phase(t, 0.2, 0.35),
                    phase(t, 0.3, 0.7, easeInOutCubic()),
                    0.14 * (1 - g),
                    0.8 + 0.2 * g};
        }
        case Entrance::orbit:
            break;
    }
    return {1,
            0.3 + 0.7 * phase(t, 0, 0.6, elastic(0.6)),
            0,
            phase(t, 0.15, 0.25),
            phase(t, 0.3, 0.7, curves::easeInOutCubic()),
            0,
            phase(t, 0.15, 0.7, elastic(0.5))};
}

AccentMotion accentAt(Entrance entrance, int index, int count, double t) {
    using namespace curves;
    switch (entrance) {
        case Entrance::spin: {
            // Each accent starts 0.08 after the one before. Index 3 runs from 0.64 to 0.99; a
            // fifth accent would still be moving at t = 1.
            const double b = 0.4 + 0.08 * index;
            const double x = phase(t, b, b + 0.35, easeOutBack());
            return {0.7 + 0.3 * x, 0, x, -(kPi / 4) * (1 - x)};
        }
        case Entrance::morph: {
            // Reversed order: the last accent starts first, at 0.45, and with four of them index 0
            // ends at 0.96.
            const double b = 0.45 + 0.07 * (count - 1 - index);
            const double x = phase(t, b, b + 0.3, easeOutBack());
            return {1, 0, x, -(kPi / 2) * (1 - x)};
        }
        case Entrance::orbit:
            break;
    }
    const double b = 0.3 + 0.1 * index;
    // q has no overshoot, unlike x, so the values built on it settle without swinging past. For
    // index 3 it ends right at t = 1.
    const double q = phase(t, b, b + 0.4, easeOutCubic());
    const double x = phase(t, b, b + 0.3, easeOutBack());
    return {0.55 + 0.45 * q, -0.7 * kPi * (1 - q), x, -(kPi / 2) * (1 - q)};
}

}  // namespace orlith::detail
