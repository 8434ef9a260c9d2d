/*
 * Gives position and velocity in closed form, so times can be asked for in any order without
 * stepping. The spring constructor solves the equation of motion once, picking a case and its
 * constants, and later calls only evaluate that solution as an offset from the target. Friction
 * works from one exponential decay, and the clamped variant limits just the position of the
 * simulation it wraps.
 */
#include "engine/animation/simulation.h"

#include <algorithm>
#include <cmath>

namespace engine {

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
    return {mass, stiffness, ratio * 2 * std::sqrt(mass * stiffness)};
}

SpringSimulation::SpringSimulation(SpringDescription s, double start, double end, double velocity,
                                   Tolerance tolerance)
    : Simulation(tolerance), end_(end) {
    // The constants in each branch are chosen so that displacement(0) is x0 and velocityAt(0) is
    // velocity.
    double x0 = start - end;
    // The sign picks the case: mass 1, stiffness 100 and damping 20 give 400 - 400 = 0, critical,
    // with r1_ = -10.
    double disc = s.damping * s.damping - 4 * s.mass * s.stiffness;
    if (std::abs(disc) < 1e-9) {
        kind_ = Kind::critical;
        r1_ = -s.damping / (2 * s.mass);
        c1_ = x0;
        c2_ = velocity - r1_ * x0;
    } else if (disc > 0) {
        kind_ = Kind::over;
        r1_ = (-s.damping - std::sqrt(disc)) / (2 * s.mass);
        r2_ = (-s.damping + std::sqrt(disc)) / (2 * s.mass);
        c2_ = (velocity - r1_ * x0) / (r2_ - r1_);
        c1_ = x0 - c2_;
    } else {
        kind_ = Kind::under;
        w_ = std::sqrt(4 * s.mass * s.stiffness - s.damping * s.damping) / (2 * s.mass);
        r1_ = -s.damping / (2 * s.mass);
        c1_ = x0;
        c2_ = (velocity - r1_ * x0) / w_;
    }
}

double SpringSimulation::displacement(double t) const {
    switch (kind_) {
        case Kind::critical:
            return (c1_ + c2_ * t) * std::exp(r1_ * t);
        case Kind::over:
            return c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
        case Kind::under:
            return std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
    }
    return 0;
}

double SpringSimulation::velocityAt(double t) const {
    switch (kind_) {
        case Kind::critical: {
            double e = std::exp(r1_ * t);
            return r1_ * (c1_ + c2_ * t) * e + c2_ * e;
        }
        case Kind::over:
            return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
        case Kind::under: {
            double e = std::exp(r1_ * t);
            return e * (c2_ * w_ * std::cos(w_ * t) - c1_ * w_ * std::sin(w_ * t)) +
                   r1_ * e * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
        }
    }
    return 0;
}

double SpringSimulation::x(double t) const {
    return end_ + displacement(t);
}
double SpringSimulation::dx(double t) const {
    return velocityAt(t);
}
bool SpringSimulation::isDone(double t) const {
    // Both tests are needed: an underdamped spring passes the target at speed and stands still for
    // an instant at each turning point.
    return std::abs(displacement(t)) < tolerance.distance &&
           std::abs(velocityAt(t)) < tolerance.velocity;
}

FrictionSimulation::FrictionSimulation(double drag, double position, double velocity,
                                       Tolerance tolerance)
    : Simulation(tolerance), drag_(drag), dragLog_(std::log(drag)), x0_(position), v0_(velocity) {}

double FrictionSimulation::x(double t) const {
    // The integral of v0 * drag^t, shifted so that x(0) is x0_.
    return x0_ + v0_ * std::pow(drag_, t) / dragLog_ - v0_ / dragLog_;
}
double FrictionSimulation::dx(double t) const {
    return v0_ * std::pow(drag_, t);
}
bool FrictionSimulation::isDone(double t) const {
    return std::abs(dx(t)) < tolerance.velocity;
}
double FrictionSimulation::finalX() const {
    // With drag between 0 and 1, drag^t fades to 0 and x(t) tends to this: drag 0.5 and velocity
    // 100 from 0 end near 144.3.
    return x0_ - v0_ / dragLog_;
}

double ClampedSimulation::x(double t) const {
    // std::clamp requires min_ <= max_.
    return std::clamp(inner_->x(t), min_, max_);
}

}  // namespace engine
