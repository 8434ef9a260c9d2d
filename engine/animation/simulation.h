// Physics simulations: position and velocity as functions of time in seconds.
#pragma once

#include <memory>

namespace engine {

struct Tolerance {
    double distance = 1e-3;
    double time = 1e-3;
    double velocity = 1e-3;
};

class Simulation {
public:
    explicit Simulation(Tolerance t = {}) : tolerance(t) {}
    virtual ~Simulation() = default;
    virtual double x(double time) const = 0;
    virtual double dx(double time) const = 0;
    virtual bool isDone(double time) const = 0;
    Tolerance tolerance;
};
using SimulationPtr = std::shared_ptr<Simulation>;

struct SpringDescription {
    double mass = 1;
    double stiffness = 100;
    double damping = 20;
    // damping = ratio * 2 * sqrt(mass * stiffness); ratio 1 is critically damped.
    static SpringDescription withDampingRatio(double mass, double stiffness, double ratio);
};

// A damped spring from `start` toward `end`, starting with `velocity` (units per second).
class SpringSimulation final : public Simulation {
public:
    SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                     Tolerance tolerance = {});
    double x(double time) const override;
    double dx(double time) const override;
    bool isDone(double time) const override;

private:
    double end_;
    // Displacement relative to end, solved once for the spring's damping case.
    enum class Kind { critical, over, under } kind_;
    double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
    double displacement(double t) const;
    double velocityAt(double t) const;
};

// Motion slowed by drag proportional to velocity: v(t) = v0 * drag^t.
class FrictionSimulation final : public Simulation {
public:
    FrictionSimulation(double drag, double position, double velocity, Tolerance tolerance = {});
    double x(double time) const override;
    double dx(double time) const override;
    bool isDone(double time) const override;
    double finalX() const;

private:
    double drag_, dragLog_, x0_, v0_;
};

// Keeps a simulation's position within [min, max].
class ClampedSimulation final : public Simulation {
public:
    ClampedSimulation(SimulationPtr inner, double minX, double maxX)
        : inner_(std::move(inner)), min_(minX), max_(maxX) {}
    double x(double t) const override;
    double dx(double t) const override { return inner_->dx(t); }
    bool isDone(double t) const override { return inner_->isDone(t); }

private:
    SimulationPtr inner_;
    double min_, max_;
};

}  // namespace engine
