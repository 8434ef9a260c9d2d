/*
 * Holds a scroll offset and everything that moves it. A ScrollPosition runs one activity at a time
 * (idle, hold, drag, ballistic or driven); drags and animation ticks propose offsets to
 * setPixels(), where the physics may refuse part of the move, and listeners and notifications then
 * report the result. When a motion ends it goes through goBallistic(), so the physics can still
 * spring back or snap before the position goes idle. Activities are swapped in beginActivity(),
 * which sends the start and end notifications. Layout feeds in the viewport size and content
 * range, and a ScrollController passes jumps and animations to its attached positions.
 */
#include "engine/scrolling/scroll_position.h"

#include <cmath>

#include "engine/views/page_storage.h"

namespace engine {

namespace {

bool nearEqual(double a, double b) {
    // The second test covers equal infinities, whose difference is NaN.
    return std::abs(a - b) < 1e-10 || a == b;
}

const Tolerance kScrollTolerance{0.5, 1e-3, 20};

}  // namespace

// ---- ScrollPhysics ----

ScrollPhysicsPtr ScrollPhysics::withParent(ScrollPhysicsPtr p) const {
    return std::make_shared<const ScrollPhysics>(std::move(p));
}

// Physics form a chain: here and in the methods below, a plain link asks its parent, and the last
// link gives the default. For a drag that is the delta unchanged.
double ScrollPhysics::applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const {
    return parent ? parent->applyPhysicsToUserOffset(m, offset) : offset;
}

bool ScrollPhysics::shouldAcceptUserOffset(const ScrollMetrics& m) const {
    if (parent)
        return parent->shouldAcceptUserOffset(m);
    // Content that fits and sits at 0 takes no drags, but an offset other than 0 still does, so it
    // can be dragged back.
    return m.pixels != 0 || m.minScrollExtent != m.maxScrollExtent;
}

double ScrollPhysics::applyBoundaryConditions(const ScrollMetrics& m, double value) const {
    // 0 means that nothing is refused, so without a stricter link an offset may pass the ends.
    return parent ? parent->applyBoundaryConditions(m, value) : 0;
}

SimulationPtr ScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                       double velocity) const {
    return parent ? parent->createBallisticSimulation(m, velocity) : nullptr;
}

double ScrollPhysics::minFlingVelocity() const {
    return parent ? parent->minFlingVelocity() : kMinFlingVelocity;
}

double ScrollPhysics::maxFlingVelocity() const {
    return parent ? parent->maxFlingVelocity() : kMaxFlingVelocity;
}

double ScrollPhysics::carriedMomentum(double existingVelocity) const {
    return parent ? parent->carriedMomentum(existingVelocity) : 0;
}

bool ScrollPhysics::allowImplicitScrolling() const {
    return parent ? parent->allowImplicitScrolling() : true;
}

Tolerance ScrollPhysics::tolerance() const {
    return parent ? parent->tolerance() : kScrollTolerance;
}

// Returns the part of the move that is refused. The first two cases start at or past an end and go
// further out, so all of it is refused; the next two cross an end, so only the excess is. With a
// range of 0 to 1000, going from 990 to 1015 refuses 15. Moving from 1050 back to 1020 matches no
// case and is allowed.
double ClampingScrollPhysics::applyBoundaryConditions(const ScrollMetrics& m, double value) const {
    if (value < m.pixels && m.pixels <= m.minScrollExtent)
        return value - m.pixels;
    if (m.maxScrollExtent <= m.pixels && m.pixels < value)
        return value - m.pixels;
    if (value < m.minScrollExtent && m.minScrollExtent < m.pixels)
        return value - m.minScrollExtent;
    if (m.pixels < m.maxScrollExtent && m.maxScrollExtent < value)
        return value - m.maxScrollExtent;
    return 0;
}

SimulationPtr ClampingScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                               double velocity) const {
    Tolerance t = tolerance();
    if (m.outOfRange()) {
        double end = m.pixels > m.maxScrollExtent ? m.maxScrollExtent : m.minScrollExtent;
        // Speed that points further out is dropped, so the spring starts towards the edge or at
        // rest.
        double v = m.pixels > m.maxScrollExtent ? std::min(0.0, velocity) : std::max(0.0, velocity);
        return std::make_shared<SpringSimulation>(
            SpringDescription::withDampingRatio(0.5, 100, 1.1), m.pixels, end, v, t);
    }
    if (std::abs(velocity) < t.velocity)
        return nullptr;
    // A fling against the end it already rests on has nowhere to go.
    if ((velocity > 0 && m.pixels >= m.maxScrollExtent) ||
        (velocity < 0 && m.pixels <= m.minScrollExtent))
        return nullptr;
    return std::make_shared<ClampingScrollSimulation>(m.pixels, velocity, m.minScrollExtent,
                                                      m.maxScrollExtent, 0.015, t);
}

ClampingScrollSimulation::ClampingScrollSimulation(double position, double velocity, double min,
                                                   double max, double friction, Tolerance t)
    : Simulation(t), friction_(friction, position, velocity, t), min_(min), max_(max) {}

double ClampingScrollSimulation::x(double time) const {
    return std::clamp(friction_.x(time), min_, max_);
}

double ClampingScrollSimulation::dx(double time) const {
    // The edge test needs the unclamped value; once the friction curve reaches an end the speed
    // reads 0, although the curve itself would run on.
    double raw = friction_.x(time);
    return raw <= min_ || raw >= max_ ? 0 : friction_.dx(time);
}

bool ClampingScrollSimulation::isDone(double time) const {
    // Reaching an end finishes the fling there instead of waiting for the friction to use up its
    // speed.
    double raw = friction_.x(time);
    return raw <= min_ || raw >= max_ || std::abs(friction_.dx(time)) < tolerance.velocity;
}

// ---- Activities ----

ScrollDragController::ScrollDragController(ScrollActivityDelegate& d, DragStartDetails start,
                                           std::function<void()> onDisposed)
    : delegate_(&d), start_(start), onDisposed_(std::move(onDisposed)) {}

// Runs when the last shared owner lets go of the controller, which can be later than the end of
// the drag.
ScrollDragController::~ScrollDragController() {
    if (auto f = std::move(onDisposed_))
        f();
}

void ScrollDragController::update(const DragUpdateDetails& details) {
    if (done_ || details.primaryDelta == 0)
        return;
    // Stored before the move, because the move sends notifications at once and these ask the
    // activity for its update details.
    lastUpdate_ = details;
    delegate_->applyUserOffset(delegate_->axisReversed() ? -details.primaryDelta
                                                         : details.primaryDelta);
}

void ScrollDragController::end(const DragEndDetails& details) {
    if (done_)
        return;
    // Set before goBallistic(), which replaces the drag activity; a call that comes back here then
    // finds the drag finished.
    done_ = true;
    lastEnd_ = details;
    // The pointer moving down pulls the content down: the position moves the other way.
    delegate_->goBallistic(delegate_->axisReversed() ? details.primaryVelocity
                                                     : -details.primaryVelocity);
}

void ScrollDragController::cancel() {
    if (done_)
        return;
    done_ = true;
    // Ballistic at velocity 0 and not plain idle, so that a cancelled drag still springs back or
    // snaps to a page.
    delegate_->goBallistic(0);
}

BallisticScrollActivity::BallisticScrollActivity(ScrollActivityDelegate& d,
                                                 SimulationPtr simulation, TickerProvider& vsync)
    : ScrollActivity(d) {
    // Unbounded because its value is a pixel offset. x(0) is read here, before the simulation is
    // moved away below.
    controller_ = AnimationController::unbounded(vsync, simulation->x(0));
    controller_->addListener([this] { tick(); });
    controller_->animateWith(std::move(simulation));
}

void BallisticScrollActivity::resetActivity() {}

void BallisticScrollActivity::tick() {
    if (ended_)
        return;
    // The activity is still the current one during this call, so an overscroll notification
    // carries its velocity.
    if (delegate().setPixels(controller_->value()) != 0) {
        // Hit an edge the physics does not let it pass.
        ended_ = true;
        delegate().goIdle();
        return;
    }
    // The simulation has run out. Asking again at velocity 0 lets the physics correct the resting
    // place; a null answer makes the position idle.
    if (!controller_->isTicking()) {
        ended_ = true;
        delegate().goBallistic(0);
    }
}

void BallisticScrollActivity::dispose() {
    // Set first, so that a tick arriving from here on does nothing.
    ended_ = true;
    controller_->stop();
}

DrivenScrollActivity::DrivenScrollActivity(ScrollActivityDelegate& d, double from, double to,
                                           Duration duration, CurvePtr curve, TickerProvider& vsync)
    : ScrollActivity(d), from_(from), to_(to), curve_(std::move(curve)) {
    AnimationController::Options o;
    o.duration = duration;
    controller_ = std::make_shared<AnimationController>(vsync, o);
    controller_->addListener([this] { tick(); });
    controller_->forward();
}

// The average speed over the whole animation, not the speed at this moment: 300 pixels in half a
// second gives 600. The floor keeps a tiny duration from dividing by zero.
double DrivenScrollActivity::velocity() const {
    auto d = controller_->duration.value_or(Duration(1));
    return (to_ - from_) / std::max(1e-6, inSeconds(d));
}

void DrivenScrollActivity::tick() {
    if (ended_)
        return;
    // The controller runs from 0 to 1 and the curve bends that fraction: from 100 to 300, a curved
    // value of 0.25 puts the offset at 150.
    double t = curve_ ? curve_->transform(controller_->value()) : controller_->value();
    if (delegate().setPixels(lerpDouble(from_, to_, t)) != 0) {
        ended_ = true;
        delegate().goIdle();
        return;
    }
    // Like a fling, a finished animation leaves the last word to the physics.
    if (!controller_->isTicking()) {
        ended_ = true;
        delegate().goBallistic(0);
    }
}

void DrivenScrollActivity::dispose() {
    ended_ = true;
    controller_->stop();
}

// ---- ScrollPosition ----

ScrollPosition::ScrollPosition(ScrollPhysicsPtr physics, ScrollContext* context,
                               double initialPixels, const ScrollPosition* oldPosition)
    : physics_(physics ? std::move(physics) : std::make_shared<const ClampingScrollPhysics>()),
      context_(context),
      pixels_(oldPosition ? oldPosition->pixels_ : initialPixels) {
    activity_ = std::make_unique<IdleScrollActivity>(*this);
    // A scroll view built anew under the same page storage keys starts where it was left.
    if (!oldPosition && context_)
        if (BuildContext* c = context_->notificationContext())
            if (PageStorageBucket* bucket = PageStorage::of(*c))
                if (const std::any* v = bucket->readState(*c))
                    if (const double* p = std::any_cast<double>(v))
                        pixels_ = *p;
}

ScrollPosition::~ScrollPosition() {
    if (activity_)
        activity_->dispose();
}

void ScrollPosition::setPhysics(ScrollPhysicsPtr p) {
    physics_ = p ? std::move(p) : std::make_shared<const ClampingScrollPhysics>();
    // The new physics may answer differently about drags. Before the first layout there are no
    // extents to ask with, and applyContentDimensions() makes this call then.
    if (context_ && haveDimensions_)
        context_->setCanDrag(physics_->shouldAcceptUserOffset(metrics()));
}

// Cuts the position off from its scrollable while others may still hold it. The running activity
// is stopped without an end notification, and with no context later dispatches go nowhere.
void ScrollPosition::detachContext() {
    if (activity_)
        activity_->dispose();
    retire(std::move(activity_));
    activity_ = std::make_unique<IdleScrollActivity>(*this);
    context_ = nullptr;
    viewport = nullptr;
    scrolling_->setValue(false);
}

ScrollMetrics ScrollPosition::metrics() const {
    return {min_, max_, pixels_, viewport_, Axis::vertical};
}

// Keeps a replaced activity alive until the frame is over. Activities are often replaced from
// inside their own tick(), and destroying one there would free the object whose method is still
// running.
void ScrollPosition::retire(std::unique_ptr<ScrollActivity> a) {
    if (!a)
        return;
    retired_.push_back(std::move(a));
    // Beyond the first entry, the callback that clears the list is already pending.
    if (retired_.size() != 1)
        return;
    if (Scheduler* s = Scheduler::current())
        s->addPostFrameCallback([w = liveness_.weak(this)](Duration) {
            // The position may be gone by the end of the frame, so the callback holds a weak
            // handle.
            if (auto* p = w.get())
                p->retired_.clear();
        });
}

// Swaps the current activity. Start and end are reported when scrolling begins or stops as a
// whole: going from a drag to a fling, both scrolling, sends neither.
void ScrollPosition::beginActivity(std::unique_ptr<ScrollActivity> next) {
    bool wasScrolling = false, oldIgnore = false;
    if (activity_) {
        wasScrolling = activity_->isScrolling();
        oldIgnore = activity_->shouldIgnorePointer();
        // Sent while the old activity is still in place, since the notification takes its end
        // details from it.
        if (wasScrolling && !next->isScrolling())
            didEndScroll();
        activity_->dispose();
        retire(std::move(activity_));
    }
    activity_ = std::move(next);
    if (context_ && oldIgnore != activity_->shouldIgnorePointer())
        context_->setIgnorePointer(activity_->shouldIgnorePointer());
    scrolling_->setValue(activity_->isScrolling());
    // Sent after the swap, because the start details come from the new activity.
    if (!wasScrolling && activity_->isScrolling())
        didStartScroll();
    if (!activity_->isScrolling())
        updateUserScrollDirection(ScrollDirection::idle);
}

bool ScrollPosition::applyViewportDimension(double d) {
    if (!haveViewportDimension_ || viewport_ != d) {
        viewport_ = d;
        haveViewportDimension_ = true;
        // Makes the next applyContentDimensions() announce the new metrics even when the range
        // stays the same.
        metricsPending_ = true;
    }
    return true;
}

// False asks the caller to lay out again with the corrected offset. With a range of 0 to 1000 and
// an offset of 900, a new end of 600 moves the offset to 600 and returns false; the second call
// finds 600 in range, stores the extents and returns true.
bool ScrollPosition::applyContentDimensions(double minExtent, double maxExtent) {
    if (!haveDimensions_ || !nearEqual(min_, minExtent) || !nearEqual(max_, maxExtent)) {
        // Content that shrinks (or a viewport that grows) under an offset that was in range
        // takes the offset back to the new edge at once, before anything is painted; an
        // offset already past an edge (an overscroll being dragged) is left to its activity.
        const bool wasInRange = haveDimensions_ && (pixels_ >= min_ || nearEqual(pixels_, min_)) &&
                                (pixels_ <= max_ || nearEqual(pixels_, max_));
        // The inner max keeps the bounds in order, which std::clamp requires.
        const double clamped = std::clamp(pixels_, minExtent, std::max(minExtent, maxExtent));
        if (wasInRange && !nearEqual(clamped, pixels_)) {
            // Laid out again at the new offset; the extents are taken on that pass.
            const double old = pixels_;
            pixels_ = clamped;
            // Summed up, because listeners are told of the correction once, after the frame.
            correctedBy_ += clamped - old;
            metricsPending_ = true;
            return false;
        }
        min_ = minExtent;
        max_ = maxExtent;
        haveDimensions_ = true;
        metricsPending_ = true;
        if (context_)
            context_->setCanDrag(physics_->shouldAcceptUserOffset(metrics()));
        activity_->applyNewDimensions();
    }
    // Size and range changes of one layout share a single notification.
    if (metricsPending_) {
        metricsPending_ = false;
        // After the frame: listeners may rebuild, which layout must not do.
        if (Scheduler* s = Scheduler::current())
            s->addPostFrameCallback([w = liveness_.weak(this)](Duration) {
                auto* p = w.get();
                if (!p)
                    return;
                // An offset taken back into range in layout is told to listeners here.
                if (const double by = std::exchange(p->correctedBy_, 0.0); by != 0) {
                    p->notifyListeners();
                    p->didUpdateScrollPositionBy(by);
                }
                // The calls above run outside code that may drop the position, so the handle is
                // asked again.
                if ((p = w.get()))
                    p->dispatch(ScrollMetricsNotification(
                        p->metrics(), p->context_ ? p->context_->notificationContext() : nullptr));
            });
    }
    return true;
}

// Moves the offset silently: neither listeners nor notifications hear of it.
void ScrollPosition::correctBy(double correction) {
    pixels_ += correction;
}

// Returns the part of the move the physics refused, 0 if it was taken in full. Activities stop on
// a nonzero result. The refused part keeps its sign, positive past the far end, which is how the
// overscroll indicators tell the ends apart.
double ScrollPosition::setPixels(double newPixels) {
    if (newPixels == pixels_)
        return 0;
    double overscroll = physics_->applyBoundaryConditions(metrics(), newPixels);
    double old = pixels_;
    pixels_ = newPixels - overscroll;
    if (pixels_ != old) {
        notifyListeners();
        didUpdateScrollPositionBy(pixels_ - old);
    }
    if (overscroll != 0)
        didOverscrollBy(overscroll);
    return overscroll;
}

// The delta is that of the content, so the offset moves the other way: at 200, a delta of 30 gives
// 170 and the direction forward, provided the physics changes nothing.
void ScrollPosition::applyUserOffset(double delta) {
    updateUserScrollDirection(delta > 0 ? ScrollDirection::forward : ScrollDirection::reverse);
    setPixels(pixels_ - physics_->applyPhysicsToUserOffset(metrics(), delta));
}

void ScrollPosition::goIdle() {
    beginActivity(std::make_unique<IdleScrollActivity>(*this));
}

void ScrollPosition::goBallistic(double velocity) {
    SimulationPtr sim = physics_->createBallisticSimulation(metrics(), velocity);
    // A simulation needs the context's ticker to run; without a context the position simply goes
    // idle.
    if (sim && context_)
        beginActivity(std::make_unique<BallisticScrollActivity>(*this, sim, context_->vsync()));
    else
        goIdle();
}

void ScrollPosition::jumpTo(double value) {
    // Stops the running activity first, or its next tick would overwrite the new offset.
    goIdle();
    if (pixels_ != value) {
        double old = pixels_;
        // Set directly, without asking the physics about the ends, so the value may be out of
        // range.
        pixels_ = value;
        notifyListeners();
        // The jump is reported as a complete scroll; its end also saves the offset in page
        // storage.
        didStartScroll();
        didUpdateScrollPositionBy(pixels_ - old);
        didEndScroll();
    }
    // Lets the physics bring back an offset out of range: with ClampingScrollPhysics and a range
    // up to 1000, a jump to 1200 springs back to 1000.
    goBallistic(0);
}

void ScrollPosition::animateTo(double to, Duration duration, CurvePtr curve) {
    // With no distance, no time or no ticker there is nothing to animate, so the target is set at
    // once.
    if (nearEqual(to, pixels_) || duration.count() <= 0 || !context_) {
        jumpTo(to);
        return;
    }
    beginActivity(std::make_unique<DrivenScrollActivity>(*this, pixels_, to, duration,
                                                         std::move(curve), context_->vsync()));
}

void ScrollPosition::pointerScroll(double delta) {
    if (delta == 0) {
        goBallistic(0);
        return;
    }
    // Held inside the range once it is known, so a wheel does not cause an overscroll.
    double target = haveDimensions_ ? std::clamp(pixels_ + delta, min_, max_) : pixels_ + delta;
    if (target == pixels_)
        return;
    goIdle();
    // The delta here is that of the offset, so the signs are the opposite of those in
    // applyUserOffset().
    updateUserScrollDirection(delta > 0 ? ScrollDirection::reverse : ScrollDirection::forward);
    double old = pixels_;
    pixels_ = target;
    // Switched on and off within the call, so that those watching the flag see the step as a short
    // scroll.
    scrolling_->setValue(true);
    notifyListeners();
    didStartScroll();
    didUpdateScrollPositionBy(pixels_ - old);
    didEndScroll();
    scrolling_->setValue(false);
    updateUserScrollDirection(ScrollDirection::idle);
}

bool ScrollPosition::wantsPointerScroll(double delta) const {
    if (delta == 0 || !physics_->shouldAcceptUserOffset(metrics()))
        return false;
    // True when the wheel would really move this position. At the far end a further positive delta
    // gives false, and a caller can offer it to another scrollable.
    return std::clamp(pixels_ + delta, min_, max_) != pixels_;
}

void ScrollPosition::ensureVisible(const RenderObject& target, double alignment, Duration duration,
                                   CurvePtr curve) {
    RenderAbstractViewport* vp = nullptr;
    // Climbs to the viewport driven by this very position; viewports of other positions nested in
    // between are passed over.
    for (RenderObject* o = target.parent(); o; o = o->parent())
        if (auto* v = dynamic_cast<RenderAbstractViewport*>(o);
            v && v->viewportOffset().get() == this) {
            vp = v;
            break;
        }
    if (!vp)
        return;
    double to = vp->getOffsetToReveal(target, alignment).offset;
    // A target near an end may not reach the wanted alignment, since the offset stays in range.
    if (haveDimensions_)
        to = std::clamp(to, min_, max_);
    if (to == pixels_)
        return;
    if (duration.count() <= 0)
        jumpTo(to);
    else
        animateTo(to, duration, std::move(curve));
}

void ScrollPosition::hold(std::function<void()> onHoldCanceled) {
    // Beginning this activity disposes the previous one, so a fling stops when a hold starts.
    beginActivity(std::make_unique<HoldScrollActivity>(*this, std::move(onHoldCanceled)));
}

std::shared_ptr<ScrollDrag> ScrollPosition::drag(const DragStartDetails& details,
                                                 std::function<void()> onDragCanceled) {
    // Shared by the activity and the caller, who sends it the pointer's updates and its end.
    auto c = std::make_shared<ScrollDragController>(*this, details, std::move(onDragCanceled));
    beginActivity(std::make_unique<DragScrollActivity>(*this, c));
    return c;
}

void ScrollPosition::updateUserScrollDirection(ScrollDirection d) {
    // Repeated updates in one direction send a single notification.
    if (d == userDirection_)
        return;
    userDirection_ = d;
    dispatch(
        UserScrollNotification(metrics(), context_ ? context_->notificationContext() : nullptr, d));
}

void ScrollPosition::dispatch(const ScrollNotification& n) {
    // The notification carries one context but starts its way up from another,
    // notificationOrigin().
    if (context_)
        if (BuildContext* c = context_->notificationOrigin())
            n.dispatch(*c);
}

void ScrollPosition::didStartScroll() {
    dispatch(ScrollStartNotification(metrics(),
                                     context_ ? context_->notificationContext() : nullptr,
                                     activity_ ? activity_->startDetails() : std::nullopt));
}

void ScrollPosition::didUpdateScrollPositionBy(double delta) {
    dispatch(ScrollUpdateNotification(metrics(),
                                      context_ ? context_->notificationContext() : nullptr, delta,
                                      activity_ ? activity_->updateDetails() : std::nullopt));
}

void ScrollPosition::didEndScroll() {
    // Saved as a double, the type the constructor looks for when it restores an offset.
    if (BuildContext* c = context_ ? context_->notificationContext() : nullptr)
        if (PageStorageBucket* bucket = PageStorage::of(*c))
            bucket->writeState(*c, pixels_);
    dispatch(ScrollEndNotification(metrics(), context_ ? context_->notificationContext() : nullptr,
                                   activity_ ? activity_->endDetails() : std::nullopt));
}

void ScrollPosition::didOverscrollBy(double value) {
    // The velocity lets an indicator show how hard a fling hit the end.
    dispatch(OverscrollNotification(metrics(), context_ ? context_->notificationContext() : nullptr,
                                    value, activity_ ? activity_->velocity() : 0,
                                    activity_ ? activity_->updateDetails() : std::nullopt));
}

// ---- ScrollController ----

ScrollController::~ScrollController() {
    // Positions can outlive the controller, and their listeners point to it. The list shares
    // ownership, so each position still exists here.
    for (auto& [p, id] : listeners_)
        p->removeListener(id);
}

void ScrollController::jumpTo(double value) {
    // Works on a copy, since listeners run by a jump may attach or detach positions.
    for (auto& p : std::vector<ScrollPositionPtr>(positions_))
        p->jumpTo(value);
}

void ScrollController::animateTo(double value, Duration duration, CurvePtr curve) {
    for (auto& p : std::vector<ScrollPositionPtr>(positions_))
        p->animateTo(value, duration, curve);
}

ScrollPositionPtr ScrollController::createScrollPosition(ScrollPhysicsPtr physics,
                                                         ScrollContext* context,
                                                         const ScrollPosition* oldPosition) {
    // The initial offset counts only without an old position, whose pixels are taken over
    // otherwise.
    return std::make_shared<ScrollPosition>(std::move(physics), context, initialScrollOffset,
                                            oldPosition);
}

void ScrollController::attach(ScrollPositionPtr position) {
    // Raw `this`: detach and the destructor remove the listener.
    ListenerId id = position->addListener([this] { notifyListeners(); });
    // The id is kept beside its position because detach() and the destructor need both; this copy
    // is made before the move below.
    listeners_.emplace_back(position, id);
    positions_.push_back(std::move(position));
}

void ScrollController::detach(ScrollPosition& position) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first.get() == &position) {
            // Done while positions_ still holds the position, so dropping the entry here does not
            // destroy it in the middle of the call.
            position.removeListener(it->second);
            listeners_.erase(it);
            break;
        }
    std::erase_if(positions_, [&](const ScrollPositionPtr& p) { return p.get() == &position; });
}

}  // namespace engine
