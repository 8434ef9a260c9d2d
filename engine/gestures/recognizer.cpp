/*
 * Turns pointer events into taps, double taps, long presses and drags. addPointer takes a down
 * event; if it is allowed, the recogniser adds a route for that pointer and joins its arena. Later
 * events then arrive through handleEvent, and the arena answers with acceptGesture or
 * rejectGesture, sometimes from within the recogniser's own call to resolve. State is therefore
 * usually cleared before resolving. Timers and routes hold a handle from weakSelf, so they do
 * nothing once the recogniser is gone.
 */
#include "engine/gestures/recognizer.h"

#include <cmath>

namespace engine {

namespace {
double distance(Offset a) {
    return std::hypot(a.x(), a.y());
}
base::Millis toMillis(Duration d) {
    return std::chrono::duration_cast<base::Millis>(d);
}
TapDetails tapDetails(const PointerEvent& e) {
    return {e.position, e.localPosition, e.kind, e.buttons};
}
}  // namespace

// ---- GestureRecognizer

GestureRecognizer::GestureRecognizer() = default;
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addPointer(const PointerEvent& down) {
    if (disposed_)
        return;
    // The binding is looked up when the first pointer arrives and then kept, so later pointers use
    // the same router and arena.
    if (!binding())
        setBinding(GestureBinding::current());
    if (isPointerAllowed(down))
        addAllowedPointer(down);
    else
        handleNonAllowedPointer(down);
}

bool GestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
    // An empty set means that any device will do.
    return supportedDevices.empty() || supportedDevices.count(down.kind) != 0;
}

void GestureRecognizer::dispose() {
    disposed_ = true;
}

// ---- OneSequenceGestureRecognizer

void OneSequenceGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    startTrackingPointer(down.pointer, down.transform);
}

void OneSequenceGestureRecognizer::startTrackingPointer(int pointer, const Matrix& transform) {
    GestureBinding* b = binding();
    if (!b)
        return;
    auto self = weakSelf();
    // The route is keyed by `this`, so tracking the same pointer again replaces the route instead
    // of delivering events twice.
    b->router().addRoute(
        pointer, this,
        [self, this](const PointerEvent& e) {
            if (self)
                handleEvent(e);
        },
        transform);
    tracked_.insert(pointer);
    entries_[pointer] = b->arena().add(pointer, this);
}

// Ends the route but keeps the arena entry: no longer listening is not a verdict. After an up
// event the arena can still accept this recogniser when it is swept.
void OneSequenceGestureRecognizer::stopTrackingPointer(int pointer) {
    if (!tracked_.count(pointer))
        return;
    if (GestureBinding* b = binding())
        b->router().removeRoute(pointer, this);
    tracked_.erase(pointer);
    // Runs for the last pointer only. With pointers 1 and 2 tracked, stopping 1 passes silently
    // and stopping 2 calls it with 2.
    if (tracked_.empty())
        didStopTrackingLastPointer(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingIfPointerNoLongerDown(const PointerEvent& e) {
    if (e.type == PointerEventType::up || e.type == PointerEventType::cancel)
        stopTrackingPointer(e.pointer);
}

void OneSequenceGestureRecognizer::resolve(GestureDisposition disposition) {
    // The arena may call acceptGesture or rejectGesture from inside resolve, and those may resolve
    // again; they then find no entries. It also means that an entry is used once: a later resolve
    // has no effect on the pointers handled here.
    std::map<int, GestureArenaEntry> entries = std::move(entries_);
    entries_.clear();
    for (auto& [pointer, entry] : entries)
        entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::resolvePointer(int pointer, GestureDisposition disposition) {
    auto it = entries_.find(pointer);
    if (it == entries_.end())
        return;
    // Copied because erasing the map node destroys the entry it holds.
    GestureArenaEntry entry = it->second;
    entries_.erase(it);
    entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::dispose() {
    // Rejecting comes first, while the routes and the tracked set are still in place for
    // rejectGesture to work with. The routes are then removed directly, without going through
    // didStopTrackingLastPointer.
    resolve(GestureDisposition::rejected);
    std::set<int> tracked = tracked_;
    for (int p : tracked)
        if (GestureBinding* b = binding())
            b->router().removeRoute(p, this);
    tracked_.clear();
    GestureRecognizer::dispose();
}

// ---- PrimaryPointerGestureRecognizer

void PrimaryPointerGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    OneSequenceGestureRecognizer::addAllowedPointer(down);
    // The first pointer becomes the primary one. Further pointers are tracked as well, but they
    // leave its state alone, and the recogniser is ready again only once all of them have stopped.
    if (state_ == GestureRecognizerState::ready) {
        state_ = GestureRecognizerState::possible;
        primaryPointer_ = down.pointer;
        initial_ = down.transformed(down.transform);
        accepted_ = false;
        if (deadline) {
            auto self = weakSelf();
            timer_ = base::Executor::current().postDelayed(toMillis(*deadline), [self, this] {
                if (!self)
                    return;
                // Cleared before the handler, so that stopTimer does not try to cancel a task that
                // is already running.
                timer_.reset();
                didExceedDeadline();
            });
        }
    }
}

void PrimaryPointerGestureRecognizer::handleEvent(const PointerEvent& e) {
    if (state_ == GestureRecognizerState::possible && e.pointer == primaryPointer_) {
        // Two limits on the distance from the down position, one before winning the arena and one
        // after; an unset limit allows any distance. Only a move event can break them, and a
        // distance equal to the limit still passes.
        bool pre = !accepted_ && preAcceptSlopTolerance &&
                   distance(e.position - initial_.position) > *preAcceptSlopTolerance;
        bool post = accepted_ && postAcceptSlopTolerance &&
                    distance(e.position - initial_.position) > *postAcceptSlopTolerance;
        if (e.type == PointerEventType::move && (pre || post)) {
            resolve(GestureDisposition::rejected);
            stopTrackingPointer(primaryPointer_);
        } else {
            handlePrimaryPointer(e);
        }
    }
    // Done last, so the subclass handles the up event before the state returns to ready.
    stopTrackingIfPointerNoLongerDown(e);
}

void PrimaryPointerGestureRecognizer::acceptGesture(int pointer) {
    // Only the pointer is compared, not the state: when a sweep follows the up event, tracking has
    // ended and the state is ready again, yet the win still counts.
    if (pointer == primaryPointer_) {
        stopTimer();
        accepted_ = true;
    }
}

void PrimaryPointerGestureRecognizer::rejectGesture(int pointer) {
    if (pointer == primaryPointer_ && state_ == GestureRecognizerState::possible) {
        stopTimer();
        // Defunct makes handleEvent ignore the rest of the sequence until the last tracked pointer
        // has stopped.
        state_ = GestureRecognizerState::defunct;
    }
}

void PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(int) {
    stopTimer();
    state_ = GestureRecognizerState::ready;
}

void PrimaryPointerGestureRecognizer::stopTimer() {
    // A second call finds no timer and does nothing.
    if (timer_) {
        if (base::Executor* ex = base::Executor::currentOrNull())
            ex->cancel(*timer_);
        timer_.reset();
    }
}

void PrimaryPointerGestureRecognizer::dispose() {
    stopTimer();
    OneSequenceGestureRecognizer::dispose();
}

// ---- TapGestureRecognizer

TapGestureRecognizer::TapGestureRecognizer() {
    // A press held this long reports its tap down through didExceedDeadline, even while the arena
    // is undecided.
    deadline = kPressTimeout;
}

bool TapGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
    // The buttons must match exactly: 1 is a primary press and 2 a secondary one, while both
    // together give 3 and are refused. Without a callback for the button pressed, the recogniser
    // stays out of the arena.
    bool primary = down.buttons == kPrimaryButton && (onTapDown || onTapUp || onTap || onTapCancel);
    bool secondary = down.buttons == kSecondaryButton &&
                     (onSecondaryTapDown || onSecondaryTapUp || onSecondaryTap);
    return (primary || secondary) && PrimaryPointerGestureRecognizer::isPointerAllowed(down);
}

void TapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    // Must run before the base call, which moves the state on from ready. A second finger arriving
    // during a tap then leaves the first down event as it is.
    if (state() == GestureRecognizerState::ready) {
        down_ = down.transformed(down.transform);
        up_.reset();
        sentTapDown_ = false;
        wonArena_ = false;
    }
    PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void TapGestureRecognizer::handlePrimaryPointer(const PointerEvent& e) {
    if (e.type == PointerEventType::up) {
        up_ = e;
        // The up event and the win may come in either order. Whichever is second completes the
        // tap, as checkUp needs both.
        checkUp();
    } else if (e.type == PointerEventType::cancel) {
        resolve(GestureDisposition::rejected);
        // If the arena was undecided, rejectGesture has already reported the cancel and cleared
        // the flag. This serves a tap that had won, whose arena no longer exists to call back.
        if (sentTapDown_)
            checkCancel();
        reset();
    } else if (e.type == PointerEventType::move && e.buttons != down_->buttons) {
        resolve(GestureDisposition::rejected);
        stopTrackingPointer(primaryPointer());
    }
}

void TapGestureRecognizer::didExceedDeadline() {
    checkDown();
}

void TapGestureRecognizer::acceptGesture(int pointer) {
    PrimaryPointerGestureRecognizer::acceptGesture(pointer);
    if (pointer == primaryPointer()) {
        // Comes before checkUp so that a quick tap, over before the deadline, still gets its tap
        // down ahead of the tap up. If the deadline has already sent it, this does nothing.
        checkDown();
        wonArena_ = true;
        checkUp();
    }
}

void TapGestureRecognizer::rejectGesture(int pointer) {
    // Read before the base call, which changes possible to defunct.
    bool wasPossible = state() == GestureRecognizerState::possible;
    bool primary = pointer == primaryPointer();
    PrimaryPointerGestureRecognizer::rejectGesture(pointer);
    auto self = weakSelf();
    if (primary && wasPossible) {
        if (sentTapDown_)
            checkCancel();
        // The cancel callback may have destroyed the recogniser, so its members are touched only
        // while the handle is valid.
        if (self)
            reset();
    }
    if (self && primary && wasPossible && onRejected)
        onRejected();
}

void TapGestureRecognizer::checkDown() {
    // Sends the tap down at most once per sequence, whether the deadline or the win comes first.
    if (sentTapDown_ || !down_)
        return;
    sentTapDown_ = true;
    auto d = tapDetails(*down_);
    if (down_->buttons == kPrimaryButton) {
        if (onTapDown)
            onTapDown(d);
    } else if (onSecondaryTapDown) {
        onSecondaryTapDown(d);
    }
}

void TapGestureRecognizer::checkUp() {
    if (!wonArena_ || !up_ || !down_)
        return;
    auto d = tapDetails(*up_);
    // The up event need not carry the button that was pressed, so the details take it from the
    // down event.
    d.buttons = down_->buttons;
    bool primary = down_->buttons == kPrimaryButton;
    auto self = weakSelf();
    if (primary) {
        if (onTapUp)
            onTapUp(d);
        if (self && onTap)
            onTap();
    } else {
        if (onSecondaryTapUp)
            onSecondaryTapUp(d);
        if (self && onSecondaryTap)
            onSecondaryTap();
    }
    // Clearing the flags and both events keeps a later checkUp from reporting the same tap again.
    if (self)
        reset();
}

void TapGestureRecognizer::checkCancel() {
    if (down_ && down_->buttons == kPrimaryButton && onTapCancel)
        onTapCancel();
}

void TapGestureRecognizer::reset() {
    sentTapDown_ = false;
    wonArena_ = false;
    up_.reset();
    down_.reset();
}

// ---- DoubleTapGestureRecognizer

bool DoubleTapGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
    if (!firstTap_ && down.buttons != kPrimaryButton)
        return false;
    return GestureRecognizer::isPointerAllowed(down);
}

void DoubleTapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    GestureBinding* b = binding();
    if (!b)
        return;
    if (firstTap_) {
        // Measured between the two down positions in root coordinates.
        if (distance(down.position - firstTap_->position) > kDoubleTapSlop) {
            reset();  // too far: this down starts over as a first tap
        } else {
            auto d = down.transformed(down.transform);
            if (onDoubleTapDown)
                onDoubleTapDown(tapDetails(d));
        }
    }
    // The time limit runs from the end of the first tap to the second down. Once the second press
    // has begun, it may last longer than that.
    stopTimer();
    Tap tap{down.pointer, down.position, b->arena().add(down.pointer, this)};
    trackers_[down.pointer] = tap;
    auto self = weakSelf();
    b->router().addRoute(
        down.pointer, this,
        [self, this](const PointerEvent& e) {
            if (self)
                handleEvent(e);
        },
        down.transform);
}

void DoubleTapGestureRecognizer::handleEvent(const PointerEvent& e) {
    auto it = trackers_.find(e.pointer);
    if (it == trackers_.end())
        return;
    Tap& tap = it->second;
    if (e.type == PointerEventType::up) {
        // With no first tap stored, this up completes one; otherwise it completes the pair.
        if (!firstTap_)
            registerFirstTap(tap);
        else
            registerSecondTap(tap);
    } else if (e.type == PointerEventType::move) {
        if (distance(e.position - tap.position) > kTouchSlop)
            reject(tap);
    } else if (e.type == PointerEventType::cancel) {
        reject(tap);
    }
}

void DoubleTapGestureRecognizer::rejectGesture(int pointer) {
    auto it = trackers_.find(pointer);
    // A finished first tap lives in firstTap_ and no longer in trackers_, so losing its arena is
    // handled apart from losing a pointer that is still down.
    if (it == trackers_.end() && firstTap_ && firstTap_->pointer == pointer)
        reset();
    else if (it != trackers_.end())
        reject(it->second);
}

void DoubleTapGestureRecognizer::reject(Tap& tap) {
    // `tap` refers into trackers_, so what is needed later is copied before the erase. Erasing
    // before resolving also means that the rejectGesture call this causes finds no tracker.
    int pointer = tap.pointer;
    GestureArenaEntry entry = tap.entry;
    trackers_.erase(pointer);
    if (GestureBinding* b = binding())
        b->router().removeRoute(pointer, this);
    entry.resolve(GestureDisposition::rejected);
    if (firstTap_ && (trackers_.empty() || firstTap_->pointer == pointer))
        reset();
}

void DoubleTapGestureRecognizer::registerFirstTap(Tap& tap) {
    startTimer();
    GestureBinding* b = binding();
    // This runs in the pointer's route, before the binding sweeps the arena for the same up event.
    // The hold postpones that sweep, so a single-tap recogniser has to wait until the second tap
    // comes or the time runs out.
    b->arena().hold(tap.pointer);
    b->router().removeRoute(tap.pointer, this);
    // Copied before the erase, which ends the life of `tap`.
    firstTap_ = tap;
    trackers_.erase(tap.pointer);
    clearTrackers();
}

void DoubleTapGestureRecognizer::registerSecondTap(Tap& tap) {
    GestureBinding* b = binding();
    // Both taps are copied and the members cleared before resolving, so callbacks from the arena
    // do not find a half-finished double tap.
    Tap first = *firstTap_;
    Tap second = tap;
    b->router().removeRoute(second.pointer, this);
    trackers_.erase(second.pointer);
    firstTap_.reset();
    stopTimer();
    // Each tap has its own arena, and both must be claimed to keep other recognisers from taking
    // either one as a single tap.
    first.entry.resolve(GestureDisposition::accepted);
    second.entry.resolve(GestureDisposition::accepted);
    b->arena().release(first.pointer);
    clearTrackers();
    if (onDoubleTap)
        onDoubleTap();
}

void DoubleTapGestureRecognizer::clearTrackers() {
    // Moved out first because each rejection calls back into rejectGesture, which looks in
    // trackers_.
    std::map<int, Tap> rest = std::move(trackers_);
    trackers_.clear();
    for (auto& [p, t] : rest) {
        if (GestureBinding* b = binding())
            b->router().removeRoute(p, this);
        t.entry.resolve(GestureDisposition::rejected);
    }
}

void DoubleTapGestureRecognizer::reset() {
    stopTimer();
    if (firstTap_) {
        // Read now, since clearTrackers empties the map below.
        bool hadSecond = !trackers_.empty();
        if (hadSecond && onDoubleTapCancel)
            onDoubleTapCancel();
        Tap first = *firstTap_;
        // Cleared before the rejection, whose callback would otherwise find the first tap and
        // reset again.
        firstTap_.reset();
        // Rejected before the release: the postponed sweep gives the pointer to the first member,
        // which could otherwise be this one. After a lone tap with pointer 5, the time-out leaves
        // arena 5 here, and the release hands it to the tap recogniser waiting there.
        first.entry.resolve(GestureDisposition::rejected);
        if (GestureBinding* b = binding())
            b->arena().release(first.pointer);
    }
    clearTrackers();
}

void DoubleTapGestureRecognizer::startTimer() {
    auto self = weakSelf();
    timer_ = base::Executor::current().postDelayed(toMillis(kDoubleTapTimeout), [self, this] {
        if (!self)
            return;
        timer_.reset();
        reset();
    });
}

void DoubleTapGestureRecognizer::stopTimer() {
    if (timer_) {
        if (base::Executor* ex = base::Executor::currentOrNull())
            ex->cancel(*timer_);
        timer_.reset();
    }
}

void DoubleTapGestureRecognizer::dispose() {
    reset();
    GestureRecognizer::dispose();
}

// ---- LongPressGestureRecognizer

LongPressGestureRecognizer::LongPressGestureRecognizer(Duration duration) {
    deadline = duration;
    // Without this limit the pointer may travel any distance after the press is accepted, which
    // onLongPressMoveUpdate relies on.
    postAcceptSlopTolerance.reset();
}

bool LongPressGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
    return down.buttons == kPrimaryButton &&
           PrimaryPointerGestureRecognizer::isPointerAllowed(down);
}

void LongPressGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    // As with the tap, this precedes the base call, which moves the state on from ready.
    if (state() == GestureRecognizerState::ready) {
        tracker_ = VelocityTracker();
        tracker_.addPosition(down.timeStamp, down.position);
        longPressAccepted_ = false;
        sentDown_ = false;
    }
    PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void LongPressGestureRecognizer::didExceedDeadline() {
    // The tap's deadline only reports a tap down; this one claims the arena. The callbacks follow
    // from acceptGesture if the claim succeeds.
    resolve(GestureDisposition::accepted);
}

void LongPressGestureRecognizer::acceptGesture(int pointer) {
    PrimaryPointerGestureRecognizer::acceptGesture(pointer);
    if (pointer != primaryPointer() || longPressAccepted_)
        return;
    longPressAccepted_ = true;
    const PointerEvent& i = initialPosition();
    // The start is reported at the down position, even if the pointer has drifted within its
    // tolerance since.
    LongPressDetails d{i.position, i.localPosition, {}, {}};
    auto self = weakSelf();
    if (onLongPressStart)
        onLongPressStart(d);
    if (self && onLongPress)
        onLongPress();
}

void LongPressGestureRecognizer::rejectGesture(int pointer) {
    bool wasPossible = state() == GestureRecognizerState::possible;
    PrimaryPointerGestureRecognizer::rejectGesture(pointer);
    if (pointer == primaryPointer() && wasPossible) {
        // Once the press has been accepted, its end is reported by the up event instead of a
        // cancel.
        if (!longPressAccepted_ && onLongPressCancel)
            onLongPressCancel();
        reset();
    }
}

void LongPressGestureRecognizer::handlePrimaryPointer(const PointerEvent& e) {
    const PointerEvent& i = initialPosition();
    if (e.type == PointerEventType::down) {
        if (!sentDown_ && onLongPressDown)
            onLongPressDown({i.position, i.localPosition, {}, {}});
        sentDown_ = true;
        // Returns before the tracker is fed, as addAllowedPointer has already given it the down
        // position.
        return;
    }
    tracker_.addPosition(e.timeStamp, e.position);
    if (e.type == PointerEventType::up) {
        if (longPressAccepted_) {
            // The offset counts from the down position: pressed at (10, 10) and released at (40,
            // 10), it is (30, 0).
            LongPressDetails d{e.position, e.localPosition, e.position - i.position,
                               tracker_.getVelocity()};
            auto self = weakSelf();
            if (onLongPressEnd)
                onLongPressEnd(d);
            if (self && onLongPressUp)
                onLongPressUp();
        } else {
            // Released too early. The arena's answer, rejectGesture, is what reports the cancel.
            resolve(GestureDisposition::rejected);
        }
        reset();
    } else if (e.type == PointerEventType::cancel) {
        if (!longPressAccepted_ && onLongPressCancel)
            onLongPressCancel();
        resolve(GestureDisposition::rejected);
        reset();
    } else if (e.type == PointerEventType::move && longPressAccepted_) {
        if (onLongPressMoveUpdate)
            onLongPressMoveUpdate({e.position, e.localPosition, e.position - i.position, {}});
    }
}

void LongPressGestureRecognizer::reset() {
    longPressAccepted_ = false;
}

// ---- DragGestureRecognizer

DragGestureRecognizer::DragGestureRecognizer(DragAxis a) : axis(a) {}

bool DragGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
    // One allowed button among those pressed is enough: with 1 allowed, a press of 3 passes, where
    // a tap would refuse it.
    return (down.buttons & allowedButtons) != 0 && GestureRecognizer::isPointerAllowed(down);
}

// Removes movement across the axis: (5, 3) becomes (5, 0) for a horizontal drag and stays (5, 3)
// for a free one.
Offset DragGestureRecognizer::axisDelta(Offset d) const {
    switch (axis) {
        case DragAxis::horizontal:
            return {d.x(), 0};
        case DragAxis::vertical:
            return {0, d.y()};
        default:
            return d;
    }
}

double DragGestureRecognizer::primaryOf(Offset d) const {
    switch (axis) {
        case DragAxis::horizontal:
            return d.x();
        case DragAxis::vertical:
            return d.y();
        default:
            // A free drag has no main axis, so its primary value is 0.
            return 0;
    }
}

// Compares the signed sum of the moves, not the path length: 10 to the right and 10 back to the
// left count as 0. A horizontal drag ignores vertical movement here, which leaves that to a
// vertical recogniser.
bool DragGestureRecognizer::hasSufficientGlobalDistanceToAccept() const {
    switch (axis) {
        case DragAxis::horizontal:
            return std::abs(pendingDelta_.x()) > slop;
        case DragAxis::vertical:
            return std::abs(pendingDelta_.y()) > slop;
        default:
            return distance(pendingDelta_) > slop;
    }
}

void DragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
    OneSequenceGestureRecognizer::addAllowedPointer(down);
    trackers_[down.pointer] = VelocityTracker();
    trackers_[down.pointer].addPosition(down.timeStamp, down.position);
    // The first pointer sets the starting point. One that joins before acceptance only gets a
    // velocity tracker of its own.
    if (state_ == State::ready) {
        state_ = State::possible;
        PointerEvent local = down.transformed(down.transform);
        initialGlobal_ = lastGlobal_ = down.position;
        initialLocal_ = lastLocal_ = local.localPosition;
        lastTransform_ = down.transform;
        pendingDelta_ = {};
        ruleMet_ = false;
        wonEarly_.reset();
        lastTimeStamp_ = down.timeStamp;
        initialKind_ = down.kind;
        initialButtons_ = down.buttons;
        if (onDown)
            onDown({initialGlobal_, initialLocal_});
    } else if (state_ == State::accepted) {
        // A drag already under way claims a new pointer at once. If its arena is still open, the
        // claim is kept as the eager winner until the arena closes.
        resolve(GestureDisposition::accepted);
    }
}

void DragGestureRecognizer::handleEvent(const PointerEvent& e) {
    if (e.type == PointerEventType::move || e.type == PointerEventType::up) {
        auto t = trackers_.find(e.pointer);
        if (t != trackers_.end())
            t->second.addPosition(e.timeStamp, e.position);
    }
    // A change to other pressed buttons, such as 1 to 3, ends the tracking of this pointer. A move
    // that reports no buttons is let through.
    if (e.type == PointerEventType::move && e.buttons != initialButtons_ && e.buttons != 0) {
        giveUp(e.pointer);
        return;
    }
    if (e.type == PointerEventType::move) {
        if (state_ == State::accepted) {
            // After acceptance only the pointer that won moves the drag; the others merely feed
            // their velocity trackers.
            if (!acceptedPointer_ || *acceptedPointer_ == e.pointer) {
                Offset d = axisDelta(e.delta);
                lastGlobal_ = e.position;
                lastLocal_ = e.localPosition;
                if (onUpdate)
                    onUpdate({e.position, e.localPosition, d, primaryOf(e.delta), e.timeStamp});
            }
        } else {
            // Until then the moves of all tracked pointers add up to one distance.
            pendingDelta_ += e.delta;
            lastGlobal_ = e.position;
            lastLocal_ = e.localPosition;
            lastTimeStamp_ = e.timeStamp;
            if (acceptance) {
                // The rule has three answers: true starts the drag, false gives it up, and an
                // empty result equals neither, so the next move asks again.
                const std::optional<bool> verdict = acceptance(pendingDelta_, initialKind_);
                if (verdict == true) {
                    ruleMet_ = true;
                    if (wonEarly_) {
                        // The arena was settled by the early win and cannot call back any more, so
                        // the start is triggered directly for the pointer remembered then.
                        acceptGesture(*wonEarly_);
                    } else {
                        resolve(GestureDisposition::accepted);
                    }
                } else if (verdict == false) {
                    resolve(GestureDisposition::rejected);
                    // After an early win there is no arena left to answer the rejection, so
                    // tracking is ended here explicitly.
                    giveUp(e.pointer);
                    return;
                }
            } else if (hasSufficientGlobalDistanceToAccept()) {
                resolve(GestureDisposition::accepted);
            }
        }
    }
    if (e.type == PointerEventType::up || e.type == PointerEventType::cancel) {
        if (e.type == PointerEventType::cancel && state_ == State::possible)
            resolvePointer(e.pointer, GestureDisposition::rejected);
        giveUp(e.pointer);
    }
}

void DragGestureRecognizer::giveUp(int pointer) {
    // Stops first and erases second: stopping the last pointer may end the drag, and checkEnd
    // still needs this pointer's velocity tracker.
    stopTrackingPointer(pointer);
    trackers_.erase(pointer);
}

void DragGestureRecognizer::acceptGesture(int pointer) {
    if (state_ == State::accepted)
        return;
    // With ruleMet_ set, the call from handleEvent gets past this test.
    if (acceptance && !ruleMet_) {
        // Won before the rule spoke (alone in the arena): the drag starts only once it does.
        wonEarly_ = pointer;
        return;
    }
    state_ = State::accepted;
    acceptedPointer_ = pointer;
    Offset delta = pendingDelta_;
    pendingDelta_ = {};
    checkStart(lastTimeStamp_, pointer);
    // With the down behaviour the drag starts at the down position, and the distance covered so
    // far follows as one update. A horizontal drag with (22, 1) pending starts there and then gets
    // (22, 0). With the other behaviour it starts at the last position and that distance is not
    // reported.
    if (dragStartBehavior == DragStartBehavior::down && delta != Offset() && onUpdate) {
        Offset d = axisDelta(delta);
        onUpdate({lastGlobal_, lastLocal_, d, primaryOf(delta), lastTimeStamp_});
    }
}

void DragGestureRecognizer::checkStart(Duration ts, int) {
    if (!onStart)
        return;
    if (dragStartBehavior == DragStartBehavior::down)
        onStart({initialGlobal_, initialLocal_, ts, initialKind_});
    else
        onStart({lastGlobal_, lastLocal_, ts, initialKind_});
}

void DragGestureRecognizer::rejectGesture(int pointer) {
    // Losing one pointer ends the whole attempt only if no other is tracked;
    // didStopTrackingLastPointer then reports the cancel.
    giveUp(pointer);
}

void DragGestureRecognizer::didStopTrackingLastPointer(int pointer) {
    if (state_ == State::possible) {
        // The rejection calls back into giveUp, which stops at once because the pointer has
        // already left the tracked set.
        resolve(GestureDisposition::rejected);
        if (onCancel)
            onCancel();
    } else if (state_ == State::accepted) {
        checkEnd(pointer);
    }
    // Cleared after checkEnd, which reads the velocity from here.
    trackers_.clear();
    acceptedPointer_.reset();
    state_ = State::ready;
}

void DragGestureRecognizer::checkEnd(int pointer) {
    if (!onEnd)
        return;
    auto t = trackers_.find(pointer);
    DragEndDetails d;
    d.globalPosition = lastGlobal_;
    d.localPosition = lastLocal_;
    if (t != trackers_.end()) {
        auto est = t->second.getVelocityEstimate();
        if (est) {
            Offset v = axisDelta(est->pixelsPerSecond);
            // A slower release is not a fling and leaves the velocity fields as DragEndDetails
            // sets them. With limits of 50 and 1000, say, 40 would be left out and 3000 brought
            // down to 1000.
            if (distance(v) > minFlingVelocity) {
                d.velocity = Velocity{v}.clampMagnitude(minFlingVelocity, maxFlingVelocity);
                d.primaryVelocity = primaryOf(d.velocity.pixelsPerSecond);
            }
        }
    }
    onEnd(d);
}

void DragGestureRecognizer::dispose() {
    trackers_.clear();
    // Made ready before the base call: its rejections can end tracking, and with state possible or
    // accepted that would report a cancel or an end.
    state_ = State::ready;
    OneSequenceGestureRecognizer::dispose();
}

}  // namespace engine
