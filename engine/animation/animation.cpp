/*
 * Drives values over time and tells listeners about value and status changes. AnimationController
 * turns each request into a simulation, which its ticker samples; each tick clamps the sample to
 * the bounds, then notifies value listeners and, if the status changed, status listeners. A run
 * lasts from startSimulation() until the simulation is done or stop() cuts it short, and
 * finished() reports which of the two happened. CurvedAnimation forwards a parent's notifications
 * and bends its value through a curve.
 */
#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>

namespace engine {

ListenerId AnimationBase::addStatusListener(std::function<void(AnimationStatus)> fn) {
    ListenerId id = nextStatusId_++;
    statusListeners_.emplace_back(
        id, std::make_shared<std::function<void(AnimationStatus)>>(std::move(fn)));
    return id;
}

void AnimationBase::removeStatusListener(ListenerId id) {
    // An unknown or already removed id changes nothing.
    std::erase_if(statusListeners_, [id](auto& e) { return e.first == id; });
}

void AnimationBase::notifyStatusListeners(AnimationStatus s) {
    // Listeners may add or remove listeners while being called, so the loop walks a copy. The
    // shared pointers keep a function alive even if it removes itself while running. One added
    // meanwhile is first called at the next change.
    auto snapshot = statusListeners_;
    for (auto& [id, fn] : snapshot) {
        // A listener removed by an earlier one in this round must not be called any more, as its
        // owner may be gone.
        bool still = std::any_of(statusListeners_.begin(), statusListeners_.end(),
                                 [&](auto& e) { return e.first == id; });
        if (still)
            (*fn)(s);
    }
}

namespace {

// Moves from the current value to a target over a duration along a curve.
class InterpolationSimulation final : public Simulation {
public:
    InterpolationSimulation(double begin, double end, Duration d, CurvePtr curve)
        : begin_(begin), end_(end), seconds_(inSeconds(d)), curve_(std::move(curve)) {}
    double x(double t) const override {
        double u = seconds_ <= 0 ? 1.0 : std::clamp(t / seconds_, 0.0, 1.0);
        // Both ends skip the curve and the arithmetic, so a run lands exactly on its target. The
        // bounds are compared with == elsewhere, so a rounding error would matter.
        if (u == 0.0)
            return begin_;
        if (u == 1.0)
            return end_;
        return begin_ + (end_ - begin_) * curve_->transform(u);
    }
    double dx(double t) const override {
        double eps = 1e-3;
        // Central difference, as a curve offers no derivative here. For a linear run from 0 to 1
        // in 0.5 s, at t = 0.25: (0.502 - 0.498) / 0.002 = 2 per second.
        return (x(t + eps) - x(t - eps)) / (2 * eps);
    }
    bool isDone(double t) const override { return t >= seconds_; }

private:
    double begin_, end_, seconds_;
    CurvePtr curve_;
};

class RepeatingSimulation final : public Simulation {
public:
    RepeatingSimulation(double initial, double lo, double hi, bool reverse, Duration period)
        : lo_(lo), hi_(hi), reverse_(reverse), period_(inSeconds(period)) {
        // Shifts time so that the first sample equals the current value. From 0 to 1 with a 2 s
        // period, starting at 0.5 gives an offset of 1 s.
        initialT_ = (hi > lo) ? (initial - lo) / (hi - lo) * period_ : 0;
    }
    double x(double t) const override {
        double total = t + initialT_;
        double cycles = period_ > 0 ? total / period_ : 0;
        double frac = cycles - std::floor(cycles);
        // Odd cycles run from hi to lo when reversing. Continuing the example, t = 1.5 s gives a
        // total of 2.5 s and 1.25 cycles: the value is 0.75 when reversing and 0.25 when not.
        bool backwards = reverse_ && (int64_t(std::floor(cycles)) % 2 == 1);
        return backwards ? lerpDouble(hi_, lo_, frac) : lerpDouble(lo_, hi_, frac);
    }
    double dx(double) const override { return period_ > 0 ? (hi_ - lo_) / period_ : 0; }
    // A repeat ends only by being stopped or replaced, so finished() gives false for it.
    bool isDone(double) const override { return false; }

private:
    double lo_, hi_;
    bool reverse_;
    double period_;
    double initialT_;
};

// Shortens runs to a twentieth under reduced motion. Without a scheduler, or with `preserve`, the
// duration is kept.
double reducedMotionScale(AnimationBehavior b) {
    Scheduler* s = Scheduler::current();
    return (s && s->reducedMotion() && b == AnimationBehavior::normal) ? 0.05 : 1.0;
}

}  // namespace

AnimationController::AnimationController(TickerProvider& vsync, Options o)
    : duration(o.duration),
      reverseDuration(o.reverseDuration),
      lower_(o.lowerBound),
      upper_(o.upperBound),
      behavior_(o.behavior) {
    ticker_ = vsync.createTicker([this](Duration e) { tick(e); });
    value_ = std::clamp(o.value, lower_, upper_);
    status_ = value_ == lower_   ? AnimationStatus::dismissed
              : value_ == upper_ ? AnimationStatus::completed
                                 : AnimationStatus::forward;
    // The starting status counts as already reported, so listeners hear only of later changes.
    lastReportedStatus_ = status_;
}

std::shared_ptr<AnimationController> AnimationController::unbounded(TickerProvider& vsync,
                                                                    double value) {
    Options o;
    o.value = value;
    // Infinite bounds turn the clamping into a no-op, and animateToInternal() then uses the whole
    // duration, as no fraction of the range can be worked out.
    o.lowerBound = -kInfinity;
    o.upperBound = kInfinity;
    o.behavior = AnimationBehavior::preserve;
    return std::make_shared<AnimationController>(vsync, o);
}

AnimationController::~AnimationController() {
    // The ticker goes first, so no tick can reach a half-destroyed controller; whoever awaits the
    // run then gets false.
    ticker_.reset();
    if (run_)
        run_->complete(false);
}

base::Task<bool> AnimationController::finished() const {
    if (run_)
        return run_->task();
    base::Completer<bool> done;
    done.complete(true);
    return done.task();
}

void AnimationController::resync(TickerProvider& vsync) {
    auto old = std::move(ticker_);
    ticker_ = vsync.createTicker([this](Duration e) { tick(e); });
    // The old ticker is held until the new one has absorbed it, so a run in progress carries over.
    if (old)
        ticker_->absorb(*old);
}

void AnimationController::setValue(double v) {
    stop();
    value_ = std::clamp(v, lower_, upper_);
    // Exact comparison works because clamp returns the bound itself. Between the bounds, the
    // status follows the last direction: 0.5 in 0..1 reads as reverse after a reverse().
    status_ = value_ == lower_                   ? AnimationStatus::dismissed
              : value_ == upper_                 ? AnimationStatus::completed
              : direction_ == Direction::forward ? AnimationStatus::forward
                                                 : AnimationStatus::reverse;
    notifyListeners();
    checkStatusChanged();
}

double AnimationController::velocity() const {
    // The status can say forward with nothing running, as after setValue(0.5), so the simulation
    // is checked as well.
    if (!isAnimating() || !simulation_ || !lastElapsed_ || !ticker_->isActive())
        return 0;
    return simulation_->dx(*lastElapsed_);
}

void AnimationController::forward(std::optional<double> from) {
    direction_ = Direction::forward;
    if (from)
        setValue(*from);
    animateToInternal(upper_, std::nullopt, curves::linear);
}

void AnimationController::reverse(std::optional<double> from) {
    // Set before setValue(), which reads it to choose the status for a start between the bounds.
    direction_ = Direction::reverse;
    if (from)
        setValue(*from);
    animateToInternal(lower_, std::nullopt, curves::linear);
}

void AnimationController::animateTo(double target, std::optional<Duration> d, CurvePtr curve) {
    direction_ = Direction::forward;
    animateToInternal(target, d, std::move(curve));
}

void AnimationController::animateBack(double target, std::optional<Duration> d, CurvePtr curve) {
    direction_ = Direction::reverse;
    animateToInternal(target, d, std::move(curve));
}

void AnimationController::animateToInternal(double target, std::optional<Duration> d,
                                            CurvePtr curve) {
    double scale = reducedMotionScale(behavior_);
    Duration simDuration{0};
    if (d) {
        simDuration = *d;
    } else {
        double range = upper_ - lower_;
        // Without an explicit duration, the time shrinks with the distance left, which keeps the
        // speed constant: from 0.25 to 1 in 0..1, a duration of 200 ms becomes 150 ms. An explicit
        // duration is not shortened this way, but reduced motion still scales it.
        double remaining =
            std::isfinite(range) && range > 0 ? std::abs(target - value_) / range : 1.0;
        std::optional<Duration> base =
            direction_ == Direction::reverse && reverseDuration ? reverseDuration : duration;
        if (!base)
            base = Duration(0);
        simDuration = Duration(int64_t(double(base->count()) * remaining));
    }
    simDuration = Duration(int64_t(double(simDuration.count()) * scale));
    // Already there: no simulation is started, but the final status is still reported below.
    if (target == value_)
        simDuration = Duration(0);
    stop();
    // Nothing to animate: the value jumps and no run is created, so finished() gives true at once.
    if (simDuration.count() == 0) {
        if (value_ != target) {
            value_ = std::clamp(target, lower_, upper_);
            notifyListeners();
        }
        status_ = direction_ == Direction::forward ? AnimationStatus::completed
                                                   : AnimationStatus::dismissed;
        if (value_ != upper_ && value_ != lower_ && direction_ == Direction::forward)
            status_ = AnimationStatus::completed;
        checkStatusChanged();
        return;
    }
    startSimulation(
        std::make_shared<InterpolationSimulation>(value_, target, simDuration, std::move(curve)));
}

void AnimationController::repeat(bool reverse) {
    Duration period = duration.value_or(Duration(0));
    stop();
    // Without a period the controller just stays stopped where it was.
    if (period.count() == 0)
        return;
    startSimulation(std::make_shared<RepeatingSimulation>(value_, lower_, upper_, reverse, period));
}

void AnimationController::fling(double velocity, std::optional<SpringDescription> spring) {
    SpringDescription s = spring.value_or(SpringDescription::withDampingRatio(1, 500, 1));
    direction_ = velocity < 0 ? Direction::reverse : Direction::forward;
    // Aims just past the bound, by as much as the distance tolerance, so the clamped value comes
    // to rest on the bound instead of a little short of it.
    double target = velocity < 0 ? lower_ - 1e-3 : upper_ + 1e-3;
    Tolerance tol;
    tol.distance = 1e-3;
    tol.velocity = 1e-2;
    auto sim = std::make_shared<SpringSimulation>(s, value_, target, velocity, tol);
    stop();
    startSimulation(sim);
}

void AnimationController::animateWith(SimulationPtr simulation) {
    stop();
    direction_ = Direction::forward;
    startSimulation(std::move(simulation));
}

void AnimationController::animateBackWith(SimulationPtr simulation) {
    stop();
    direction_ = Direction::reverse;
    startSimulation(std::move(simulation));
}

void AnimationController::startSimulation(SimulationPtr sim) {
    if (run_)
        run_->complete(false);
    run_.emplace();
    simulation_ = std::move(sim);
    lastElapsed_ = 0.0;
    // Value listeners are not told of this first sample; they hear from the first tick on.
    value_ = std::clamp(simulation_->x(0), lower_, upper_);
    ticker_->start();
    status_ =
        direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
    // Runs last, because a listener may call back into the controller and must find the new run
    // fully set up.
    checkStatusChanged();
}

void AnimationController::stop() {
    if (run_) {
        // Tells those awaiting the run that it was cut short. The value and status stay as they
        // are; callers set the new status.
        run_->complete(false);
        run_.reset();
    }
    simulation_.reset();
    lastElapsed_.reset();
    if (ticker_)
        ticker_->stop();
}

void AnimationController::tick(Duration elapsed) {
    if (!simulation_)
        return;
    double t = inSeconds(elapsed);
    lastElapsed_ = t;
    value_ = std::clamp(simulation_->x(t), lower_, upper_);
    if (simulation_->isDone(t)) {
        status_ = direction_ == Direction::forward ? AnimationStatus::completed
                                                   : AnimationStatus::dismissed;
        // A run that settles between the bounds is complete in its direction.
        simulation_.reset();
        // The finished run is taken down before listeners are called, so one that starts a new run
        // from its callback does not have it stopped or its completer mixed up with the old one.
        ticker_->stop();
        if (run_) {
            run_->complete(true);
            run_.reset();
        }
    }
    notifyListeners();
    checkStatusChanged();
}

void AnimationController::checkStatusChanged() {
    if (status_ != lastReportedStatus_) {
        // Recorded before notifying, so a listener that changes the status again is compared with
        // the right value. Replacing one forward run with another reports nothing.
        lastReportedStatus_ = status_;
        notifyStatusListeners(status_);
    }
}

CurvedAnimation::CurvedAnimation(DoubleAnimationPtr parent, CurvePtr curve, CurvePtr reverseCurve)
    : parent_(std::move(parent)), curve_(std::move(curve)), reverseCurve_(std::move(reverseCurve)) {
    valueId_ = parent_->addListener([this] { notifyListeners(); });
    statusId_ = parent_->addStatusListener([this](AnimationStatus s) {
        // The curve is chosen when a run starts and kept until it ends, so the value never
        // jumps mid-run.
        if (s == AnimationStatus::forward || s == AnimationStatus::reverse)
            curveDirection_ = s;
        else
            curveDirection_.reset();
        notifyStatusListeners(s);
    });
}

CurvedAnimation::~CurvedAnimation() {
    // Both callbacks capture `this`, and the shared parent may live on, so they must be removed
    // here.
    parent_->removeListener(valueId_);
    parent_->removeStatusListener(statusId_);
}

double CurvedAnimation::value() const {
    double t = parent_->value();
    bool useReverse =
        reverseCurve_ && curveDirection_.value_or(parent_->status()) == AnimationStatus::reverse;
    const CurvePtr& c = useReverse ? reverseCurve_ : curve_;
    // A null curve passes the parent's value through unchanged.
    if (!c)
        return t;
    return c->transform(t);
}

}  // namespace engine
