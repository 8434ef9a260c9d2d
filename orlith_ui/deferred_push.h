#pragma once
// Deferred push: a route's entry transition waits until its page has been built and laid out
// once, and for as long as views inside it hold the arrival (never more than 200 ms); its
// first moving frame is then already one frame interval in. Also the simulation wrapper that
// ends a spring-driven run at its first arrival, and the view that holds an arrival.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/executor.h"
#include "engine/animation/animation.h"
#include "engine/animation/simulation.h"
#include "engine/navigation/routes.h"
#include "engine/scheduler/ticker.h"
#include "engine/views/framework.h"

namespace orlith {

// A spring that counts as done the moment it reaches or crosses its target from the side it
// started on; one that starts at its target runs until the spring itself rests.
class ArrivingSimulation final : public engine::Simulation {
public:
    ArrivingSimulation(std::shared_ptr<engine::SpringSimulation> spring, double target);
    // Snaps to the target once done.
    double x(double time) const override;
    double dx(double time) const override { return spring_->dx(time); }
    bool isDone(double time) const override;

private:
    std::shared_ptr<engine::SpringSimulation> spring_;
    double target_;
    double start_;
};

// The vsync of a deferring route's controller: tickers come from the navigator (so they obey
// its ticker mode) and every run's first tick is advanced by one frame interval.
class TickerCapture final : public engine::TickerProvider {
public:
    explicit TickerCapture(engine::NavigatorState& navigator);
    std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback onTick) override;
    engine::Ticker* ticker() const;
    // Unmutes the ticker with its clock restarted at zero, so a held run starts at its
    // beginning rather than as far in as the hold lasted.
    void unmute();

private:
    struct Clock {
        engine::Duration offset{0};
        std::optional<engine::Duration> last;
        std::optional<engine::Duration> base;
        bool rebase = false;
        engine::Duration frameInterval{0};
    };
    engine::WeakRef<engine::NavigatorState> navigator_;
    engine::WeakRef<engine::Ticker> ticker_;
    std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
};

// One view's hold on a route's arrival; released once.
class ArrivalTicket {
public:
    void release();
    bool released() const { return released_; }

private:
    friend class DeferredPushRoute;
    bool released_ = false;
    std::function<void()> onRelease_;
};
using ArrivalTicketPtr = std::shared_ptr<ArrivalTicket>;

// What a deferring route offers the views that hold its arrival.
class DeferredPushRoute {
public:
    static constexpr std::chrono::milliseconds kHoldLimit{200};
    virtual ~DeferredPushRoute() = default;
    // True from the push until the end of the first frame after it.
    bool takesHolds() const { return takesHolds_; }
    // A new hold while holds are taken, else none.
    ArrivalTicketPtr holdArrival();
    // Between the push and the end of the wait for holds.
    bool deferring() const { return arrivalHolds_.has_value(); }

protected:
    engine::AnimationControllerPtr makeDeferredController(engine::TransitionRoute& route);
    // Mutes the entry and starts taking holds; false when nothing is deferred.
    bool beginDeferral(engine::TransitionRoute& route);

private:
    void afterFirstFrame();
    void finishWait();
    std::weak_ptr<engine::Route> route_;
    std::shared_ptr<TickerCapture> capture_;
    bool takesHolds_ = false;
    bool waiting_ = false;
    std::optional<std::vector<ArrivalTicketPtr>> arrivalHolds_;
    std::optional<base::TimerId> timer_;
};

// The deferred-push layer over a transition route class.
template <class Base>
class DeferredPushLayer : public Base, public DeferredPushRoute {
public:
    using Base::Base;

    void didPush() override {
        beginDeferral(*this);
        Base::didPush();
    }

protected:
    engine::AnimationControllerPtr createController() override {
        return makeDeferredController(*this);
    }
};

// Holds the push transition of the routes that carry it until `ready` (or their time limit).
class ArrivalHold final : public engine::StatefulView {
public:
    ArrivalHold(bool ready, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), ready(ready), child(std::move(child)) {}
    bool ready;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
