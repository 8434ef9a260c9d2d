/*
 * Delays a pushed route's entry run by muting its ticker, then restarts that ticker from zero once
 * the first frame is over and no hold is left. The controller has to be made first, since its
 * ticker is caught on the way through TickerCapture; beginDeferral then mutes it and opens the
 * window for tickets. The end of that frame, a released ticket and the time limit all lead to
 * finishWait, the one place that unmutes.
 */
#include "orlith_ui/deferred_push.h"

#include <cmath>

#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/route_motion_hold.h"

namespace orlith {

// ---- ArrivingSimulation ----

ArrivingSimulation::ArrivingSimulation(std::shared_ptr<engine::SpringSimulation> spring,
                                       double target)
    : Simulation(spring->tolerance), spring_(std::move(spring)), target_(target) {
    start_ = spring_->x(0);
}

double ArrivingSimulation::x(double time) const {
    return isDone(time) ? target_ : spring_->x(time);
}

bool ArrivingSimulation::isDone(double time) const {
    if (spring_->isDone(time)) {
        return true;
    }
    // With start and target equal the product below would be 0 at every time and end the run at
    // once, so here the spring's own rest decides.
    if (start_ == target_) {
        return false;
    }
    // Positive while the spring is still on its starting side. Going from 0 to 1, x = 0.9 gives
    // (-0.1)(-1) = 0.1 and runs on; x = 1.02 gives -0.02 and is done.
    const double product = (spring_->x(time) - target_) * (start_ - target_);
    return !std::isnan(product) && product <= 0;
}

// ---- TickerCapture ----

TickerCapture::TickerCapture(engine::NavigatorState& navigator)
    : navigator_(navigator.weak(&navigator)) {}

std::unique_ptr<engine::Ticker> TickerCapture::createTicker(engine::TickerCallback onTick) {
    engine::NavigatorState* navigator = navigator_.get();
    if (!navigator) {
        return std::make_unique<engine::Ticker>(std::move(onTick));
    }
    if (navigator->mounted()) {
        clock_->frameInterval = BuildContextExtension::frameIntervalOf(navigator->context());
    }
    auto clock = clock_;
    auto ticker = navigator->createTicker([clock, onTick = std::move(onTick)](engine::Duration e) {
        // After a hold, the first tick's elapsed time becomes the new zero. With a 16 ms interval
        // and that tick at 120 ms, local is 0 and onTick gets 16 ms; the tick at 136 ms gives 32
        // ms.
        if (clock->rebase) {
            clock->base = e;
            clock->rebase = false;
        } else if (e.count() == 0) {
            clock->base.reset();
        }
        const engine::Duration local = e - clock->base.value_or(engine::Duration(0));
        // The lead of one interval set at local time 0 is kept for the rest of the run. Time that
        // fails to advance means a new run that began without a tick at 0, which gets no lead.
        if (local.count() == 0) {
            clock->offset = clock->frameInterval;
        } else if (clock->last && *clock->last >= local) {
            clock->offset = engine::Duration(0);
        }
        clock->last = local;
        onTick(local + clock->offset);
    });
    ticker_ = ticker->weak();
    return ticker;
}

engine::Ticker* TickerCapture::ticker() const {
    return ticker_.get();
}

void TickerCapture::unmute() {
    if (engine::Ticker* t = ticker_.get(); t && t->muted()) {
        clock_->rebase = true;
        clock_->last.reset();
        t->setMuted(false);
    }
}

// ---- DeferredPushRoute ----

void ArrivalTicket::release() {
    if (released_) {
        return;
    }
    released_ = true;
    // Moved to a local so that the callback outlives the ticket, should finishWait drop the last
    // reference to it.
    if (auto fn = std::move(onRelease_)) {
        fn();
    }
}

ArrivalTicketPtr DeferredPushRoute::holdArrival() {
    if (!takesHolds_ || !arrivalHolds_) {
        return nullptr;
    }
    auto ticket = std::make_shared<ArrivalTicket>();
    std::weak_ptr<engine::Route> route = route_;
    ticket->onRelease_ = [route, this] {
        if (route.lock()) {
            finishWait();
        }
    };
    arrivalHolds_->push_back(ticket);
    return ticket;
}

engine::AnimationControllerPtr DeferredPushRoute::makeDeferredController(
    engine::TransitionRoute& route) {
    engine::NavigatorState* navigator = route.navigator();
    if (!navigator) {
        throw std::logic_error("A route's controller needs the route's navigator.");
    }
    route_ = route.weak_from_this();
    capture_ = std::make_shared<TickerCapture>(*navigator);
    engine::AnimationController::Options o;
    o.duration = route.transitionDuration();
    o.reverseDuration = route.reverseTransitionDuration();
    return std::make_shared<engine::AnimationController>(*capture_, o);
}

bool DeferredPushRoute::beginDeferral(engine::TransitionRoute& route) {
    engine::Ticker* ticker = capture_ ? capture_->ticker() : nullptr;
    engine::NavigatorState* navigator = route.navigator();
    // A ticker that is already muted is left alone, or finishWait would later unmute what
    // something else had muted.
    if (!ticker || ticker->muted() || !navigator || !navigator->mounted()) {
        return false;
    }
    ticker->setMuted(true);
    takesHolds_ = true;
    arrivalHolds_.emplace();
    std::weak_ptr<engine::Route> self = route.weak_from_this();
    navigator->context().addPostFrameCallback([self, this] {
        if (self.lock()) {
            afterFirstFrame();
        }
    });
    return true;
}

void DeferredPushRoute::afterFirstFrame() {
    takesHolds_ = false;
    waiting_ = true;
    // The limit counts from the end of the first frame, not from the push. Without tickets no
    // timer is set and the call below ends the wait at once.
    if (arrivalHolds_ && !arrivalHolds_->empty()) {
        if (base::Executor* ex = base::Executor::currentOrNull()) {
            std::weak_ptr<engine::Route> route = route_;
            timer_ = ex->postDelayed(std::chrono::duration_cast<base::Millis>(kHoldLimit),
                                     [route, this] {
                                         if (route.lock()) {
                                             // This timer has fired, so finishWait must not find
                                             // it to cancel; the emptied list then passes its
                                             // check for unreleased tickets.
                                             timer_.reset();
                                             arrivalHolds_->clear();
                                             finishWait();
                                         }
                                     });
        }
    }
    finishWait();
}

void DeferredPushRoute::finishWait() {
    // A ticket released during the first frame stops here, as waiting_ is not yet set, and
    // afterFirstFrame calls again. Releases after the wait has ended stop here too.
    if (!waiting_ || !arrivalHolds_) {
        return;
    }
    for (const ArrivalTicketPtr& t : *arrivalHolds_) {
        if (!t->released()) {
            return;
        }
    }
    waiting_ = false;
    if (timer_) {
        if (base::Executor* ex = base::Executor::currentOrNull()) {
            ex->cancel(*timer_);
        }
        timer_.reset();
    }
    arrivalHolds_.reset();
    auto route = route_.lock();
    engine::NavigatorState* navigator = route ? route->navigator() : nullptr;
    if (!navigator || !navigator->mounted()) {
        return;
    }
    if (engine::TickerMode::of(navigator->context()) && capture_) {
        capture_->unmute();
    }
}

// ---- ArrivalHold ----

namespace {

class ArrivalHoldState final : public engine::State<ArrivalHold> {
public:
    void didChangeDependencies() override {
        // Dependencies can change many times, but holds are sought only on the first call.
        if (started_) {
            return;
        }
        started_ = true;
        if (view().ready) {
            return;
        }
        for (engine::ModalRoute* route : routesCarrying(context())) {
            if (auto* deferred = dynamic_cast<DeferredPushRoute*>(route)) {
                if (ArrivalTicketPtr t = deferred->holdArrival()) {
                    tickets_.push_back(std::move(t));
                }
            }
        }
    }
    void didUpdateView(const ArrivalHold&) override {
        if (view().ready) {
            release();
        }
    }
    // A view removed before it is ready gives up its holds, so the route need not wait out the
    // time limit.
    void dispose() override { release(); }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void release() {
        auto tickets = std::move(tickets_);
        tickets_.clear();
        for (const ArrivalTicketPtr& t : tickets) {
            t->release();
        }
    }
    bool started_ = false;
    std::vector<ArrivalTicketPtr> tickets_;
};

}  // namespace

std::shared_ptr<engine::StateBase> ArrivalHold::createState() const {
    return std::make_shared<ArrivalHoldState>();
}

}  // namespace orlith
