// Animations: values that change over time and notify value and status listeners.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/completer.h"
#include "engine/animation/curves.h"
#include "engine/animation/simulation.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/listenable.h"
#include "engine/scheduler/ticker.h"

namespace engine {

enum class AnimationStatus { dismissed, forward, reverse, completed };

class AnimationBase : public ChangeNotifier {
public:
    virtual AnimationStatus status() const = 0;
    bool isCompleted() const { return status() == AnimationStatus::completed; }
    bool isDismissed() const { return status() == AnimationStatus::dismissed; }
    bool isAnimating() const {
        return status() == AnimationStatus::forward || status() == AnimationStatus::reverse;
    }
    ListenerId addStatusListener(std::function<void(AnimationStatus)> fn);
    void removeStatusListener(ListenerId id);

protected:
    void notifyStatusListeners(AnimationStatus s);

private:
    std::vector<std::pair<ListenerId, std::shared_ptr<std::function<void(AnimationStatus)>>>>
        statusListeners_;
    ListenerId nextStatusId_ = 1;
};

template <class T>
class Animation : public AnimationBase {
public:
    virtual T value() const = 0;
};
using DoubleAnimation = Animation<double>;
using DoubleAnimationPtr = std::shared_ptr<Animation<double>>;

// A fixed value that never changes.
template <class T>
class ConstantAnimation final : public Animation<T> {
public:
    explicit ConstantAnimation(T v) : v_(v) {}
    T value() const override { return v_; }
    AnimationStatus status() const override { return AnimationStatus::completed; }

private:
    T v_;
};

// How a controller behaves when the platform asks for reduced motion.
enum class AnimationBehavior { normal, preserve };

// Drives a double over time from a ticker: bounded between lower and upper bounds, or
// unbounded for physics. Owned by whoever created it; its ticker stops when destroyed.
class AnimationController final : public Animation<double> {
public:
    struct Options {
        double value = 0;
        std::optional<Duration> duration;
        std::optional<Duration> reverseDuration;
        double lowerBound = 0;
        double upperBound = 1;
        AnimationBehavior behavior = AnimationBehavior::normal;
    };
    AnimationController(TickerProvider& vsync, Options options);
    explicit AnimationController(TickerProvider& vsync) : AnimationController(vsync, Options{}) {}
    static std::shared_ptr<AnimationController> unbounded(TickerProvider& vsync, double value = 0);
    ~AnimationController() override;

    double value() const override { return value_; }
    AnimationStatus status() const override { return status_; }
    // Stops any running animation and jumps.
    void setValue(double v);
    double velocity() const;
    double lowerBound() const { return lower_; }
    double upperBound() const { return upper_; }
    std::optional<Duration> duration;
    std::optional<Duration> reverseDuration;

    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    void animateTo(double target, std::optional<Duration> d = std::nullopt,
                   CurvePtr curve = curves::linear);
    void animateBack(double target, std::optional<Duration> d = std::nullopt,
                     CurvePtr curve = curves::linear);
    void repeat(bool reverse = false);
    // Runs a spring toward the upper (velocity >= 0) or lower bound.
    void fling(double velocity = 1.0, std::optional<SpringDescription> spring = std::nullopt);
    // Drives the value by a simulation until it is done; velocity comes from the simulation.
    void animateWith(SimulationPtr simulation);
    // The same, reported as a run in reverse: it ends dismissed.
    void animateBackWith(SimulationPtr simulation);
    void stop();
    void resync(TickerProvider& vsync);
    bool isTicking() const { return ticker_ && ticker_->isTicking(); }
    // Finishes when the current run ends: true when it ran to its end, false when it was
    // stopped or replaced by another run. Without a run, finishes at once with true.
    // Awaiting code checks that its owner is still there afterwards.
    base::Task<bool> finished() const;
    // Seconds since the current run started; for tests and debugging.
    std::optional<double> lastElapsed() const { return lastElapsed_; }

private:
    enum class Direction { forward, reverse };
    void animateToInternal(double target, std::optional<Duration> d, CurvePtr curve);
    void startSimulation(SimulationPtr sim);
    void tick(Duration elapsed);
    void checkStatusChanged();

    std::unique_ptr<Ticker> ticker_;
    double value_;
    double lower_, upper_;
    AnimationBehavior behavior_;
    AnimationStatus status_ = AnimationStatus::dismissed;
    AnimationStatus lastReportedStatus_ = AnimationStatus::dismissed;
    Direction direction_ = Direction::forward;
    SimulationPtr simulation_;
    std::optional<double> lastElapsed_;
    std::optional<base::Completer<bool>> run_;
};
using AnimationControllerPtr = std::shared_ptr<AnimationController>;

// A parent animation with a curve applied; the reverse curve while running backwards.
class CurvedAnimation final : public Animation<double> {
public:
    CurvedAnimation(DoubleAnimationPtr parent, CurvePtr curve, CurvePtr reverseCurve = nullptr);
    ~CurvedAnimation() override;
    double value() const override;
    AnimationStatus status() const override { return parent_->status(); }

private:
    DoubleAnimationPtr parent_;
    CurvePtr curve_, reverseCurve_;
    ListenerId valueId_, statusId_;
    std::optional<AnimationStatus> curveDirection_;
};

template <class T>
T lerpValue(const T& a, const T& b, double t);
template <>
inline double lerpValue(const double& a, const double& b, double t) {
    return lerpDouble(a, b, t);
}
template <>
inline Color lerpValue(const Color& a, const Color& b, double t) {
    return lerpColor(a, b, t);
}
template <>
inline Offset lerpValue(const Offset& a, const Offset& b, double t) {
    return lerpOffset(a, b, t);
}
template <>
inline Size lerpValue(const Size& a, const Size& b, double t) {
    return {lerpDouble(a.width(), b.width(), t), lerpDouble(a.height(), b.height(), t)};
}
template <>
inline Rect lerpValue(const Rect& a, const Rect& b, double t) {
    return {lerpValue(a.topLeft(), b.topLeft(), t), lerpValue(a.size(), b.size(), t)};
}

template <class T>
class Animatable {
public:
    virtual ~Animatable() = default;
    virtual T transform(double t) const = 0;
    T evaluate(const Animation<double>& a) const { return transform(a.value()); }
};

template <class T>
class Tween : public Animatable<T> {
public:
    Tween(T begin, T end) : begin(begin), end(end) {}
    T transform(double t) const override {
        if (t == 0.0)
            return begin;
        if (t == 1.0)
            return end;
        return lerpValue<T>(begin, end, t);
    }
    T begin, end;
};

class CurveTween final : public Animatable<double> {
public:
    explicit CurveTween(CurvePtr c) : curve_(std::move(c)) {}
    double transform(double t) const override { return curve_->transform(t); }

private:
    CurvePtr curve_;
};

// An animatable evaluated on a parent animation; notifies when the parent does.
template <class T>
class AnimatedValue final : public Animation<T> {
public:
    AnimatedValue(DoubleAnimationPtr parent, std::shared_ptr<const Animatable<T>> tween)
        : parent_(std::move(parent)), tween_(std::move(tween)) {
        valueId_ = parent_->addListener([this] { this->notifyListeners(); });
        statusId_ = parent_->addStatusListener(
            [this](AnimationStatus s) { this->notifyStatusListeners(s); });
    }
    ~AnimatedValue() override {
        parent_->removeListener(valueId_);
        parent_->removeStatusListener(statusId_);
    }
    T value() const override { return tween_->evaluate(*parent_); }
    AnimationStatus status() const override { return parent_->status(); }

private:
    DoubleAnimationPtr parent_;
    std::shared_ptr<const Animatable<T>> tween_;
    ListenerId valueId_, statusId_;
};

template <class T>
std::shared_ptr<Animation<T>> animateTween(DoubleAnimationPtr parent,
                                           std::shared_ptr<const Animatable<T>> tween) {
    return std::make_shared<AnimatedValue<T>>(std::move(parent), std::move(tween));
}

}  // namespace engine
