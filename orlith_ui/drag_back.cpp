/*
 * Turns pointer drags into route motion. The detector filters pointers through a drag recognizer
 * and passes deltas, mirrored so that positive x points at the trailing edge, to the route's
 * startDragBack, updateDragBack and endDragBack. Each update gives the follower a new spring
 * target; its ticks call back into the route, which writes the page position to the transition
 * controller and any pull past rest to a separate overdrag notifier. Release either pops or
 * returns the page, and finishDragBack then clears the drag state. Asynchronous endings check the
 * weak route reference and a generation counter before touching the route.
 */
#include "orlith_ui/drag_back.h"

#include <algorithm>
#include <cmath>

#include "engine/gestures/recognizer.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/route_motion_hold.h"

namespace orlith {

using engine::Offset;
using engine::Size;

const engine::SpringDescription& dragFollowSpring() {
    static const engine::SpringDescription s =
        springWithDuration(std::chrono::milliseconds(80), 0.15);
    return s;
}

const engine::SpringDescription& dragReleaseSpring() {
    static const engine::SpringDescription s =
        springWithDuration(std::chrono::milliseconds(300), 0.15);
    return s;
}

// Speeds up to 1 pass through unchanged, negative ones included, and from 1.5 the factor stays at
// 4.25. In between it ramps: 1.25 gives k = 0.5, so 1.25 × 2.625 = 3.28125.
double releaseSpeedOf(double v) {
    double k = std::clamp((v - 1) / 0.5, 0.0, 1.0);
    if (std::isnan(k)) {
        k = 1;
    }
    return v * (1 + 3.25 * k);
}

// ---- DragFollower ----

DragFollower::DragFollower(engine::TickerProvider& vsync, std::function<void()> onFollow,
                           engine::Duration frameInterval)
    : onFollow_(std::move(onFollow)), frameInterval_(frameInterval) {
    ticker_ = vsync.createTicker([this](engine::Duration e) { tick(e); });
}

// Completes a pending arrival so that code awaiting a move resumes instead of hanging. The follow
// callback is not called here.
DragFollower::~DragFollower() {
    if (ticker_) {
        ticker_->stop();
    }
    if (arrival_) {
        arrival_->complete();
        arrival_.reset();
    }
}

bool DragFollower::isMoving() const {
    return ticker_ && ticker_->isActive();
}

// Retargets without a jump: the new springs start at the current position and, unless a start
// velocity is given, at the current velocity.
base::Task<void> DragFollower::moveTo(Offset target, const engine::SpringDescription& spring,
                                      std::optional<Offset> startVelocity, bool endsOnArrival) {
    const Offset v = startVelocity.value_or(velocity);
    stopAt_.reset();
    // A move that already starts at the target x gets no stop line; otherwise the crossing test in
    // tick would end it on the first step, before y had moved.
    if (endsOnArrival && target.x() != position.x()) {
        stopAt_ = target.x();
    }
    xSpring_.emplace(spring, position.x(), target.x(), v.x());
    ySpring_.emplace(spring, position.y(), target.y(), v.y());
    xTarget_ = target.x();
    yTarget_ = target.y();
    if (!isMoving()) {
        lastElapsed_ = timeBase_ = engine::Duration(0);
        ticker_->start();
    } else {
        // Spring time restarts at the last tick, the moment `position` was sampled. If that tick
        // was at 16 ms, the next one at 32 ms samples the new spring at 16 ms.
        timeBase_ = lastElapsed_;
    }
    if (!arrival_) {
        arrival_.emplace();
    }
    return arrival_->task();
}

void DragFollower::tick(engine::Duration e) {
    // The first tick reports zero elapsed time, at which the spring would still be at its start.
    // Shifting the base back by one frame makes the page move at once: with a 16 ms interval the
    // first tick samples 16 ms and the next one 32 ms.
    if (e.count() == 0) {
        timeBase_ = -frameInterval_;
    }
    lastElapsed_ = e;
    const double t = std::chrono::duration<double>(e - timeBase_).count();
    const Offset previous = position;
    // A finished axis is set exactly to its target, so no leftover within the spring's tolerance
    // remains.
    const auto at = [t](const std::optional<engine::SpringSimulation>& s, double end) {
        return s ? (s->isDone(t) ? end : s->x(t)) : end;
    };
    position = Offset(at(xSpring_, xTarget_), at(ySpring_, yTarget_));
    velocity = Offset(xSpring_ ? xSpring_->dx(t) : 0, ySpring_ ? ySpring_->dx(t) : 0);
    // The product is zero or negative once x has reached or crossed the stop line. With the line
    // at 400, going from 390 to 405 gives 5 × −10 = −50, so x is pinned to 400 and the overshoot
    // is not shown.
    if (stopAt_ && (position.x() - *stopAt_) * (previous.x() - *stopAt_) <= 0) {
        position.setX(*stopAt_);
        finish();
        return;
    }
    const bool done = (!xSpring_ || xSpring_->isDone(t)) && (!ySpring_ || ySpring_->isDone(t));
    if (!done) {
        if (onFollow_) {
            onFollow_();
        }
        return;
    }
    finish();
}

// Reports the resting position before completing the arrival, so awaiting code runs after the last
// follow callback.
void DragFollower::finish() {
    velocity = Offset();
    ticker_->stop();
    if (onFollow_) {
        onFollow_();
    }
    if (arrival_) {
        // The member is cleared before completion, so resumed code that calls moveTo gets a new
        // arrival, not the finished one.
        base::Completer<> done = *arrival_;
        arrival_.reset();
        done.complete();
    }
}

// Freezes the follower where it is, without a follow callback. Position and velocity stay, so a
// later moveTo can carry on from them. Waiters are completed too, so a finished task does not
// prove that the target was reached.
void DragFollower::stop() {
    ticker_->stop();
    xSpring_.reset();
    ySpring_.reset();
    if (arrival_) {
        base::Completer<> done = *arrival_;
        arrival_.reset();
        done.complete();
    }
}

void DragFollower::reset() {
    stop();
    position = Offset();
    velocity = Offset();
}

// ---- DragBackRoute ----

DragBackRoute::~DragBackRoute() = default;

// The raw pointer is for calls, the weak reference tells whether it may still be used. The route
// must already be owned by a shared_ptr, or the reference stays empty and canDragBack refuses
// every drag.
void DragBackRoute::bindDragBack(engine::TransitionRoute& route) {
    route_ = &route;
    routeRef_ = route.weak_from_this();
}

void DragBackRoute::disposeDragBack() {
    // Must precede the follower's destruction, which completes its arrival and could otherwise let
    // a waiting settle run finishDragBack on a route being disposed.
    ++generation_;
    follower_.reset();
    dragging_ = false;
    lowerGesture(false);
}

void DragBackRoute::lowerGesture(bool afterFrame) {
    // Taking the reference out of the member first makes a repeated call do nothing, so each
    // raised gesture is lowered once.
    engine::WeakRef<engine::NavigatorState> nav = gestureNav_;
    gestureNav_ = {};
    engine::NavigatorState* n = nav.get();
    if (!n) {
        return;
    }
    if (!afterFrame || !n->mounted()) {
        n->didStopUserGesture();
        return;
    }
    // The callback keeps only a weak reference and checks it again, because the navigator can go
    // away before the frame ends.
    n->context().addPostFrameCallback([nav] {
        if (engine::NavigatorState* later = nav.get(); later && later->mounted()) {
            later->didStopUserGesture();
        }
    });
}

bool DragBackRoute::canDragBack() const {
    if (!route_ || routeRef_.expired() || !dragBackAllowed() || !route_->isCurrent()) {
        return false;
    }
    engine::NavigatorState* nav = route_->navigator();
    // The flag also covers this route's own drag until it has settled, so a second pointer cannot
    // start another one meanwhile.
    if (!nav || nav->userGestureInProgress()->value()) {
        return false;
    }
    return !route_->secondaryAnimation() || route_->secondaryAnimation()->isDismissed();
}

double DragBackRoute::dragBackSlopOf(engine::PointerDeviceKind kind) {
    return kind == engine::PointerDeviceKind::mouse ? 2.0 : 2 * engine::kTouchSlop;
}

void DragBackRoute::startDragBack(Offset origin, Size size) {
    engine::NavigatorState* nav = route_ ? route_->navigator() : nullptr;
    if (!nav) {
        return;
    }
    // Makes a settle left from an earlier drag stale, so its late end cannot finish this one.
    ++generation_;
    dragging_ = true;
    size_ = size;
    origin_ = origin;
    offset_ = Offset();
    if (!follower_) {
        const engine::Duration frame =
            nav->mounted()
                ? engine::Duration(BuildContextExtension::frameIntervalOf(nav->context()))
                : engine::Duration(0);
        follower_ = std::make_unique<DragFollower>(
            *nav, [this] { didFollowDragBack(follower_->position); }, frame);
    }
    // The follower is reused between drags and has to start from zero, where the page rests.
    follower_->reset();
    focusBeforeDrag_ = {};
    if (auto* modal = dynamic_cast<engine::ModalRoute*>(route_);
        modal && modal->focusScopeNode().hasFocus()) {
        if (engine::FocusManager* m = modal->focusScopeNode().manager(); m && m->primaryFocus()) {
            focusBeforeDrag_ = m->primaryFocus()->weak();
        }
    }
    if (!gestureNav_) {
        gestureNav_ = nav->weak(nav);
        nav->didStartUserGesture();
    }
    // Announced after dragging_ is set, since dragBackSlide chooses its layout by draggingBack().
    route_->changedInternalState();
}

void DragBackRoute::updateDragBack(Offset delta) {
    if (!dragging_ || !follower_) {
        return;
    }
    const bool first = offset_ == Offset() && !follower_->isMoving();
    // The raw pointer travel is summed and the target derived from the whole sum, so the rubber
    // band is applied once and not compounded with every move.
    offset_ += delta;
    follower_->moveTo(dragBackTargetOf(offset_), dragBackFollowSpring(first)).detach();
}

const engine::SpringDescription& DragBackRoute::dragBackFollowSpring(bool) const {
    return dragFollowSpring();
}

// With a width of 400, an offset of 450 gives 400, and −50 gives the negated rubber band of 50
// against a limit of 200. Vertical travel is dropped.
Offset DragBackRoute::dragBackTargetOf(Offset offset) const {
    const double w = size_.width();
    if (offset.x() >= 0) {
        return Offset(std::min(offset.x(), w), 0);
    }
    return Offset(-rubberBand(-offset.x(), w / 2), 0);
}

// Maps the position to the controller, 1 being in place and 0 a full width away. With a width of
// 400, x = 100 gives 0.75; x = −20 gives 1.05, so the controller gets 0.999999 and the overdrag
// about 0.05. The clamp keeps the controller off exactly 0 and 1 while the follower drives it.
void DragBackRoute::didFollowDragBack(Offset position) {
    const double w = size_.width();
    if (w <= 0 || !route_ || !route_->controller()) {
        return;
    }
    const double v = 1 - position.x() / w;
    double clamped = std::clamp(v, 0.000001, 0.999999);
    if (std::isnan(v)) {
        clamped = 0.999999;
    }
    route_->controller()->setValue(clamped);
    overdrag_->setValue(std::isnan(v) ? 0.0 : std::max(0.0, v - clamped));
}

// Projects the pointer travel 0.35 s ahead and compares it with 46.65 % of the width. At 400 wide
// the threshold is 186.6: a travel of 100 at 250 per second projects to 187.5 and pops, at 240 per
// second to 184 and returns.
bool DragBackRoute::dragBackPops(Offset offset, Offset velocity) const {
    const double w = size_.width();
    return w > 0 && offset.x() + velocity.x() * 0.35 >= w * 0.4665;
}

void DragBackRoute::endDragBack(Offset velocity) {
    if (!dragging_ || !route_) {
        return;
    }
    if (follower_) {
        follower_->stop();
    }
    // If the route stopped being current during the drag, the gesture no longer decides: a route
    // that is no longer active settles outward, one that is merely covered goes back into place.
    const bool pops = route_->isCurrent() ? dragBackPops(offset_, velocity) : !route_->isActive();
    std::optional<base::Task<void>> settling = settleDragBack(pops, velocity);
    if (!settling) {
        finishDragBack();
        return;
    }
    // The lambda captures nothing because the closure is destroyed at the end of this statement;
    // its parameters live on in the coroutine frame. The weak reference is tested before `self` is
    // dereferenced.
    [](base::Task<void> t, std::weak_ptr<engine::Route> ref, DragBackRoute* self,
       int generation) -> base::Task<void> {
        co_await std::move(t);
        if (ref.lock() && self->generation_ == generation) {
            self->finishDragBack();
        }
    }(std::move(*settling), routeRef_, this, generation_)
                              .detach();
}

std::optional<base::Task<void>> DragBackRoute::settleDragBack(bool pops, Offset velocity) {
    const engine::AnimationControllerPtr c = route_->controller();
    const double w = size_.width();
    const double s = w > 0 ? velocity.x() / w : 0;
    const double speed = releaseSpeedOf(s);
    const double target = pops ? 0 : 1;
    // Popping comes first, because the branch below only replaces a controller run that is already
    // ticking; without one there is nothing left to wait for.
    if (pops && route_->isCurrent()) {
        if (engine::NavigatorState* nav = route_->navigator()) {
            nav->pop();
        }
    }
    if (pops && !(overdrag_->value() > 0)) {
        if (!c || !c->isTicking()) {
            return std::nullopt;
        }
        // The controller value falls as the page moves outward, hence the negated speed.
        auto spring = std::make_shared<engine::SpringSimulation>(dragReleaseSpring(), c->value(), 0,
                                                                 -speed, routeSettleTolerance());
        c->animateBackWith(std::make_shared<ArrivingSimulation>(std::move(spring), 0));
        return whenStill(c);
    }
    // The follower drives returns and pops that begin with overdrag, a position the controller's
    // range cannot express. The controller is stopped so that the two do not both write its value.
    if (c) {
        c->stop();
    }
    if (!follower_) {
        return std::nullopt;
    }
    base::Task<void> move = follower_->moveTo(Offset((1 - target) * w, 0), dragReleaseSpring(),
                                              Offset(speed * w, 0), pops);
    return [](base::Task<void> move, std::weak_ptr<engine::Route> ref, DragBackRoute* self,
              double target) -> base::Task<void> {
        co_await std::move(move);
        if (ref.lock() && self->follower_ && self->route_->controller()) {
            // The follow callback stops just short of the ends, so the exact 0 or 1 is written
            // once the move is over.
            self->route_->controller()->setValue(target);
        }
    }(std::move(move), routeRef_, this, target);
}

void DragBackRoute::finishDragBack() {
    if (!dragging_) {
        return;
    }
    // Cleared before the route is notified, so that a rebuild sees the drag as over.
    dragging_ = false;
    overdrag_->setValue(0.0);
    lowerGesture(false);
    if (route_) {
        route_->changedInternalState();
    }
    refocusAfterDragBack();
}

void DragBackRoute::refocusAfterDragBack() {
    engine::WeakRef<engine::FocusNode> before = std::move(focusBeforeDrag_);
    focusBeforeDrag_ = {};
    engine::NavigatorState* nav = route_ ? route_->navigator() : nullptr;
    if (!before || !nav || !nav->mounted()) {
        return;
    }
    // Captures weak references instead of `this`, as the route may be gone by then. After a pop
    // the route is no longer current, so focus is left alone.
    nav->context().addPostFrameCallback([before, ref = routeRef_] {
        auto route = std::dynamic_pointer_cast<engine::ModalRoute>(ref.lock());
        engine::FocusNode* node = before.get();
        if (!route || !node || !route->isCurrent() || route->focusScopeNode().hasFocus()) {
            return;
        }
        if (engine::BuildContext* c = node->context(); c && c->mounted()) {
            node->requestFocus();
        }
    });
}

// Ends a drag without settling: the controller keeps its value and the remembered focus is
// dropped. The gesture flag is lowered after the frame, since the detector calls this from its
// dispose.
void DragBackRoute::abortDragBack() {
    if (!dragging_) {
        return;
    }
    ++generation_;
    if (follower_) {
        follower_->stop();
    }
    dragging_ = false;
    overdrag_->setValue(0.0);
    focusBeforeDrag_ = {};
    if (route_ && route_->navigator()) {
        route_->changedInternalState();
    }
    lowerGesture(true);
}

// ---- the detector ----

namespace {

class DragBackDetector final : public engine::StatefulView {
public:
    DragBackDetector(DragBackRoute& route, std::weak_ptr<engine::Route> ref, engine::ViewPtr child)
        : route(&route), ref(std::move(ref)), child(std::move(child)) {}
    DragBackRoute* route;
    std::weak_ptr<engine::Route> ref;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class DragBackDetectorState final : public engine::State<DragBackDetector> {
public:
    void initState() override {
        dismisses_ = route() && route()->dragBackDismisses();
        recognizer_ = std::make_unique<engine::DragGestureRecognizer>(
            dismisses_ ? engine::DragAxis::free : engine::DragAxis::horizontal);
        if (dismisses_) {
            // No value means undecided, true claims the pointer and false gives it up. Past 10
            // units the direction must be clear: in left-to-right layout (12, 4) is horizontal
            // since 4 ≤ 4.8, (4, 12) is vertical, and (10, 10) or an upward move is refused.
            recognizer_->acceptance = [this](Offset moved,
                                             engine::PointerDeviceKind) -> std::optional<bool> {
                if (std::hypot(moved.x(), moved.y()) <= kDismissSlop) {
                    return std::nullopt;
                }
                const double dx = moved.x(), dy = moved.y();
                if (dy >= 0 && towardEnd_ * dx > 0 && dy <= 0.4 * towardEnd_ * dx) {
                    axis_ = engine::DragAxis::horizontal;
                    return true;
                }
                if (dy > 0 && std::abs(dx) <= 0.4 * dy) {
                    axis_ = engine::DragAxis::vertical;
                    return true;
                }
                return false;
            };
        } else {
            recognizer_->acceptance =
                [this](Offset moved, engine::PointerDeviceKind kind) -> std::optional<bool> {
                const double along = moved.x() * towardEnd_;
                const double slop = DragBackRoute::dragBackSlopOf(kind);
                if (along > slop) {
                    return true;
                }
                if (along < -slop) {
                    return false;
                }
                return std::nullopt;
            };
        }
        recognizer_->onStart = [this](const engine::DragStartDetails& d) {
            DragBackRoute* r = route();
            auto* box = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
            // Returning here leaves dragging_ false, so the later update, end and cancel callbacks
            // of this pointer are ignored.
            if (!r || !box || !box->hasSize() || box->size().width() <= 0) {
                return;
            }
            dragging_ = true;
            // Set before the start, so that route code run by startDragBack already sees the right
            // axis.
            r->setDragBackAxis(dismisses_ ? axis_ : engine::DragAxis::horizontal);
            r->startDragBack(d.localPosition, box->size());
        };
        recognizer_->onUpdate = [this](const engine::DragUpdateDetails& d) {
            if (DragBackRoute* r = route(); r && dragging_) {
                r->updateDragBack(Offset(d.delta.x() * towardEnd(), d.delta.y()));
            }
        };
        recognizer_->onEnd = [this](const engine::DragEndDetails& d) {
            if (DragBackRoute* r = route(); r && dragging_) {
                dragging_ = false;
                const Offset v = d.velocity.pixelsPerSecond;
                r->endDragBack(Offset(v.x() * towardEnd(), v.y()));
            }
        };
        recognizer_->onCancel = [this] {
            if (DragBackRoute* r = route(); r && dragging_) {
                dragging_ = false;
                // A cancelled drag is released at zero speed, so distance alone decides and a page
                // pulled far enough still pops.
                r->endDragBack(Offset());
            }
        };
    }
    void dispose() override {
        recognizer_->dispose();
        if (DragBackRoute* r = route(); r && dragging_) {
            dragging_ = false;
            r->abortDragBack();
        }
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        engine::PointerCallbacks cb;
        cb.onDown = [this](const engine::PointerEvent& e) {
            DragBackRoute* r = route();
            if (!r || !r->canDragBack()) {
                return;
            }
            // Cached per pointer for the acceptance test, which compares movement with the reading
            // direction.
            towardEnd_ = towardEnd();
            recognizer_->addPointer(e);
        };
        return engine::make<engine::Listener>(cb, view().child,
                                              engine::HitTestBehavior::translucent);
    }

private:
    DragBackRoute* route() const { return view().ref.expired() ? nullptr : view().route; }
    double towardEnd() {
        return engine::Directionality::of(context()) == engine::TextDirection::rtl ? -1 : 1;
    }
    static constexpr double kDismissSlop = 10;
    std::unique_ptr<engine::DragGestureRecognizer> recognizer_;
    bool dismisses_ = false;
    engine::DragAxis axis_ = engine::DragAxis::horizontal;
    double towardEnd_ = 1;
    bool dragging_ = false;
};

std::shared_ptr<engine::StateBase> DragBackDetector::createState() const {
    return std::make_shared<DragBackDetectorState>();
}

}  // namespace

engine::ViewPtr dragBackDetector(DragBackRoute& route, engine::ViewPtr child) {
    // If the object is not an engine route, the reference stays empty and the detector ignores all
    // pointers.
    auto* r = dynamic_cast<engine::Route*>(&route);
    return engine::make<DragBackDetector>(
        route, r ? r->weak_from_this() : std::weak_ptr<engine::Route>(), std::move(child));
}

engine::ViewPtr dragBackSlide(DragBackRoute& route, engine::BuildContext& context,
                              const engine::DoubleAnimationPtr& animation, engine::ViewPtr child) {
    if (!route.draggingBack() || !animation) {
        return child;
    }
    const double sign = engine::Directionality::of(context) == engine::TextDirection::rtl ? -1 : 1;
    return engine::make<engine::LayoutBuilder>(
        [animation, child, sign](engine::BuildContext&, const engine::BoxConstraints& c) {
            // An unbounded width counts as 0, which leaves the child in place instead of moving it
            // by infinity.
            const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 0;
            return engine::make<engine::AnimatedBuilder>(
                animation,
                [animation, w, sign](engine::BuildContext&, const engine::ViewPtr& inner) {
                    // At a value of 0.75 and a width of 400 the child sits 100 to the right, or
                    // 100 to the left in right-to-left layout.
                    return engine::Transform::translate(
                        Offset(sign * (1 - animation->value()) * w, 0), inner);
                },
                child);
        });
}

}  // namespace orlith
