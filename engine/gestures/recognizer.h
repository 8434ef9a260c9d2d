// Gesture recognisers. A recogniser is given pointers from a down event (`addPointer`),
// routes their events to itself and competes for them in the arena. Custom recognisers
// extend OneSequenceGestureRecognizer (or PrimaryPointerGestureRecognizer for one
// pointer with a deadline) and override handleEvent, acceptGesture and rejectGesture.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "base/executor.h"
#include "engine/gestures/binding.h"
#include "engine/gestures/velocity_tracker.h"

namespace engine {

class GestureRecognizer : public GestureArenaMember {
public:
    GestureRecognizer();
    ~GestureRecognizer() override;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Offers a pointer from its down event; the recogniser takes it if it is allowed.
    void addPointer(const PointerEvent& down);
    virtual bool isPointerAllowed(const PointerEvent& down) const;
    // Stops tracking and leaves every arena; callbacks no longer run afterwards.
    virtual void dispose();

    // Device kinds to accept; empty means all.
    std::set<PointerDeviceKind> supportedDevices;

protected:
    virtual void addAllowedPointer(const PointerEvent& down) = 0;
    virtual void handleNonAllowedPointer(const PointerEvent&) {}
    // The binding the pointers come from (the one dispatching the down event).
    GestureBinding* binding() const { return binding_.get(); }
    void setBinding(GestureBinding* b) { binding_ = b ? b->weak() : WeakRef<GestureBinding>(); }
    WeakRef<GestureRecognizer> weakSelf() const {
        return liveness_.weak(const_cast<GestureRecognizer*>(this));
    }
    bool disposed_ = false;

private:
    WeakRef<GestureBinding> binding_;
    Liveness liveness_;
};

// Tracks one sequence of pointers and resolves them in their arenas together.
class OneSequenceGestureRecognizer : public GestureRecognizer {
public:
    void dispose() override;
    void acceptGesture(int) override {}
    void rejectGesture(int) override {}

protected:
    void addAllowedPointer(const PointerEvent& down) override;
    virtual void handleEvent(const PointerEvent& event) = 0;
    virtual void didStopTrackingLastPointer(int pointer) = 0;
    void startTrackingPointer(int pointer, const Matrix& transform = {});
    void stopTrackingPointer(int pointer);
    void stopTrackingIfPointerNoLongerDown(const PointerEvent& event);
    // Resolves every tracked pointer; entries are dropped so each is resolved once.
    void resolve(GestureDisposition disposition);
    void resolvePointer(int pointer, GestureDisposition disposition);
    const std::set<int>& trackedPointers() const { return tracked_; }

private:
    std::set<int> tracked_;
    std::map<int, GestureArenaEntry> entries_;
};

enum class GestureRecognizerState { ready, possible, defunct };

// One primary pointer, an optional deadline, and slop tolerances before and after
// acceptance; moving beyond them rejects the gesture.
class PrimaryPointerGestureRecognizer : public OneSequenceGestureRecognizer {
public:
    std::optional<Duration> deadline;
    std::optional<double> preAcceptSlopTolerance = kTouchSlop;
    std::optional<double> postAcceptSlopTolerance = kTouchSlop;

    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;
    void dispose() override;
    GestureRecognizerState state() const { return state_; }

protected:
    void addAllowedPointer(const PointerEvent& down) override;
    void handleEvent(const PointerEvent& event) override;
    void didStopTrackingLastPointer(int pointer) override;
    virtual void handlePrimaryPointer(const PointerEvent& event) = 0;
    virtual void didExceedDeadline() {}
    int primaryPointer() const { return primaryPointer_; }
    const PointerEvent& initialPosition() const { return initial_; }

private:
    void stopTimer();
    GestureRecognizerState state_ = GestureRecognizerState::ready;
    int primaryPointer_ = 0;
    PointerEvent initial_;
    bool accepted_ = false;
    std::optional<base::TimerId> timer_;
};

struct TapDetails {
    Offset globalPosition, localPosition;
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    int buttons = 0;
};

// A press and release within the slop. onTapDown comes once the tap may win (after
// kPressTimeout or on winning), onTapUp/onTap when it wins on release, onTapCancel when it
// loses after onTapDown.
class TapGestureRecognizer final : public PrimaryPointerGestureRecognizer {
public:
    TapGestureRecognizer();
    std::function<void(const TapDetails&)> onTapDown, onTapUp;
    std::function<void()> onTap, onTapCancel;
    std::function<void(const TapDetails&)> onSecondaryTapDown, onSecondaryTapUp;
    std::function<void()> onSecondaryTap;
    // The arena rejected the primary pointer (after onTapCancel, when that was due): another
    // gesture took it, or it moved beyond the slop.
    std::function<void()> onRejected;

    bool isPointerAllowed(const PointerEvent& down) const override;
    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;

protected:
    void addAllowedPointer(const PointerEvent& down) override;
    void handlePrimaryPointer(const PointerEvent& event) override;
    void didExceedDeadline() override;

private:
    void checkDown();
    void checkUp();
    void checkCancel();
    void reset();
    bool wonArena_ = false;
    bool sentTapDown_ = false;
    std::optional<PointerEvent> down_, up_;
};

// Two taps close in time and place. Holds the first tap's arena so that a lone tap
// recogniser beside it does not win before the second tap can come.
class DoubleTapGestureRecognizer final : public GestureRecognizer {
public:
    std::function<void(const TapDetails&)> onDoubleTapDown;
    std::function<void()> onDoubleTap, onDoubleTapCancel;

    bool isPointerAllowed(const PointerEvent& down) const override;
    void acceptGesture(int) override {}
    void rejectGesture(int pointer) override;
    void dispose() override;

protected:
    void addAllowedPointer(const PointerEvent& down) override;

private:
    struct Tap {
        int pointer;
        Offset position;
        GestureArenaEntry entry;
    };
    void handleEvent(const PointerEvent& event);
    void registerFirstTap(Tap& tap);
    void registerSecondTap(Tap& tap);
    void reject(Tap& tap);
    void reset();
    void clearTrackers();
    void startTimer();
    void stopTimer();
    std::optional<Tap> firstTap_;
    std::map<int, Tap> trackers_;
    std::optional<base::TimerId> timer_;
};

struct LongPressDetails {
    Offset globalPosition, localPosition;
    Offset offsetFromOrigin;
    Velocity velocity;  // at release
};

class LongPressGestureRecognizer final : public PrimaryPointerGestureRecognizer {
public:
    explicit LongPressGestureRecognizer(Duration duration = kLongPressTimeout);
    std::function<void(const LongPressDetails&)> onLongPressDown, onLongPressStart,
        onLongPressMoveUpdate, onLongPressEnd;
    std::function<void()> onLongPress, onLongPressUp, onLongPressCancel;

    bool isPointerAllowed(const PointerEvent& down) const override;
    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;

protected:
    void addAllowedPointer(const PointerEvent& down) override;
    void handlePrimaryPointer(const PointerEvent& event) override;
    void didExceedDeadline() override;

private:
    void reset();
    bool longPressAccepted_ = false;
    bool sentDown_ = false;
    VelocityTracker tracker_;
};

enum class DragAxis { horizontal, vertical, free };
enum class DragStartBehavior { start, down };

struct DragDownDetails {
    Offset globalPosition, localPosition;
};
struct DragStartDetails {
    Offset globalPosition, localPosition;
    Duration sourceTimeStamp{0};
    PointerDeviceKind kind = PointerDeviceKind::mouse;
};
struct DragUpdateDetails {
    Offset globalPosition, localPosition;
    Offset delta;
    double primaryDelta = 0;  // along the axis; zero for a free drag
    Duration sourceTimeStamp{0};
};
struct DragEndDetails {
    Velocity velocity;
    double primaryVelocity = 0;
    Offset globalPosition, localPosition;
};

// Horizontal, vertical or free (pan) drags: accepted once the pointer has moved beyond the
// slop along its axis, ended with a release velocity (zero below kMinFlingVelocity).
class DragGestureRecognizer final : public OneSequenceGestureRecognizer {
public:
    explicit DragGestureRecognizer(DragAxis axis);
    std::function<void(const DragDownDetails&)> onDown;
    std::function<void(const DragStartDetails&)> onStart;
    std::function<void(const DragUpdateDetails&)> onUpdate;
    std::function<void(const DragEndDetails&)> onEnd;
    std::function<void()> onCancel;

    DragAxis axis;
    DragStartBehavior dragStartBehavior = DragStartBehavior::start;
    double slop = kTouchSlop;
    double minFlingVelocity = kMinFlingVelocity;
    double maxFlingVelocity = kMaxFlingVelocity;
    int allowedButtons = kPrimaryButton;
    // Decides acceptance in place of the slop test, from the movement since the down event
    // and the pointer's kind: true accepts, false rejects the gesture, none keeps waiting.
    std::function<std::optional<bool>(Offset moved, PointerDeviceKind kind)> acceptance;

    bool isPointerAllowed(const PointerEvent& down) const override;
    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;
    void dispose() override;

protected:
    void addAllowedPointer(const PointerEvent& down) override;
    void handleEvent(const PointerEvent& event) override;
    void didStopTrackingLastPointer(int pointer) override;

private:
    enum class State { ready, possible, accepted };
    bool hasSufficientGlobalDistanceToAccept() const;
    Offset axisDelta(Offset d) const;
    double primaryOf(Offset d) const;
    void checkStart(Duration ts, int pointer);
    void checkEnd(int pointer);
    void giveUp(int pointer);

    State state_ = State::ready;
    Offset initialGlobal_, initialLocal_, pendingDelta_, lastGlobal_, lastLocal_;
    Matrix lastTransform_;
    Duration lastTimeStamp_{0};
    PointerDeviceKind initialKind_ = PointerDeviceKind::mouse;
    int initialButtons_ = 0;
    std::map<int, VelocityTracker> trackers_;
    std::optional<int> acceptedPointer_;
    bool ruleMet_ = false;
    std::optional<int> wonEarly_;
};

}  // namespace engine
