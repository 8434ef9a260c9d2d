#include "orlith_ui/motion/spring_curve.h"

#include <cmath>

namespace orlith {

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
    return {mass, stiffness, ratio * 2.0 * std::sqrt(stiffness * mass)};
}

UnitSpring::UnitSpring(SpringDescription s) {
    // Closed-form solution for a start 1 below the end, at rest.
    const double distance = -1.0;
    const double velocity = 0.0;
    const double cmk = s.damping * s.damping - 4.0 * s.mass * s.stiffness;
    if (cmk == 0.0) {
        kind_ = Kind::critical;
        r1_ = -s.damping / (2.0 * s.mass);
        c1_ = distance;
        c2_ = velocity - r1_ * distance;
    } else if (cmk > 0.0) {
        kind_ = Kind::over;
        r1_ = (-s.damping - std::sqrt(cmk)) / (2.0 * s.mass);
        r2_ = (-s.damping + std::sqrt(cmk)) / (2.0 * s.mass);
        c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
        c1_ = distance - c2_;
    } else {
        kind_ = Kind::under;
        w_ = std::sqrt(4.0 * s.mass * s.stiffness - s.damping * s.damping) / (2.0 * s.mass);
        r1_ = -s.damping / (2.0 * s.mass);
        c1_ = distance;
        c2_ = (velocity - r1_ * distance) / w_;
    }
}

double UnitSpring::x(double t) const {
    double offset = 0.0;
    switch (kind_) {
        case Kind::critical:
            offset = (c1_ + c2_ * t) * std::exp(r1_ * t);
            break;
        case Kind::over:
            offset = c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
            break;
        case Kind::under:
            offset = std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
            break;
    }
    return 1.0 + offset;
}

SpringCurve::SpringCurve(SpringDescription spring, double span) : spring_(spring), span_(span) {}

double SpringCurve::residual() const {
    if (!residual_) {
        residual_ = 1.0 - spring_.x(span_);
    }
    return *residual_;
}

double SpringCurve::transform(double t) const {
    // The formula gives these in exact arithmetic; floating point may miss by an ulp, and
    // callers compare the ends exactly.
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    return spring_.x(span_ * t) + residual() * t;
}

const SpringDescription& dropletSpring() {
    static const SpringDescription spring = SpringDescription::withDampingRatio(1.0, 165.0, 0.8);
    return spring;
}

std::chrono::microseconds frameIntervalForRefreshRate(double hertz) {
    if (!(hertz > 0.0)) {
        return std::chrono::microseconds(0);
    }
    return std::chrono::microseconds(static_cast<long long>(std::trunc(1e6 / hertz)));
}

}  // namespace orlith
