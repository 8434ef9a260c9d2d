// Scroll positions and what moves them: physics that chain, activities (idle, hold, drag,
// ballistic, driven, and the kit's own), controllers, and the notifications a position sends
// up the tree from its scrollable.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/gestures/recognizer.h"
#include "engine/scrolling/sliver.h"
#include "engine/views/framework.h"

namespace engine {

struct ScrollMetrics {
    double minScrollExtent = 0;
    double maxScrollExtent = 0;
    double pixels = 0;
    double viewportDimension = 0;
    Axis axis = Axis::vertical;

    double extentBefore() const { return std::max(pixels - minScrollExtent, 0.0); }
    double extentAfter() const { return std::max(maxScrollExtent - pixels, 0.0); }
    double extentInside() const {
        return viewportDimension - std::clamp(minScrollExtent - pixels, 0.0, viewportDimension) -
               std::clamp(pixels - maxScrollExtent, 0.0, viewportDimension);
    }
    double extentTotal() const { return maxScrollExtent - minScrollExtent + viewportDimension; }
    bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
    bool atEdge() const { return pixels == minScrollExtent || pixels == maxScrollExtent; }
};

// ---- Physics ----

class ScrollPhysics;
using ScrollPhysicsPtr = std::shared_ptr<const ScrollPhysics>;

// Each physics defers what it does not decide to its parent; `applyTo` chains a copy of this
// physics (and its parents) in front of an ancestor.
class ScrollPhysics {
public:
    explicit ScrollPhysics(ScrollPhysicsPtr parent = nullptr) : parent(std::move(parent)) {}
    virtual ~ScrollPhysics() = default;
    ScrollPhysicsPtr parent;

    ScrollPhysicsPtr applyTo(ScrollPhysicsPtr ancestor) const {
        return withParent(parent ? parent->applyTo(std::move(ancestor)) : std::move(ancestor));
    }
    // A copy of this physics over `parent`; every physics class overrides it.
    virtual ScrollPhysicsPtr withParent(ScrollPhysicsPtr parent) const;

    // How much of a user's drag `offset` moves the position.
    virtual double applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const;
    virtual bool shouldAcceptUserOffset(const ScrollMetrics& m) const;
    // The part of a move to `value` that the position may not take (overscroll); 0 allows it.
    virtual double applyBoundaryConditions(const ScrollMetrics& m, double value) const;
    // The motion after a release at `velocity` (pixels per second); null stays put.
    virtual SimulationPtr createBallisticSimulation(const ScrollMetrics& m, double velocity) const;
    virtual double minFlingVelocity() const;
    virtual double maxFlingVelocity() const;
    // Velocity kept when a new fling starts while one runs.
    virtual double carriedMomentum(double existingVelocity) const;
    virtual bool allowImplicitScrolling() const;
    virtual Tolerance tolerance() const;
};

template <class Derived>
class ScrollPhysicsOf : public ScrollPhysics {
public:
    using ScrollPhysics::ScrollPhysics;
    ScrollPhysicsPtr withParent(ScrollPhysicsPtr p) const override {
        return std::make_shared<const Derived>(std::move(p));
    }
};

// Stops at the edges; flings slow down by friction and stop at an edge.
class ClampingScrollPhysics final : public ScrollPhysicsOf<ClampingScrollPhysics> {
public:
    using ScrollPhysicsOf::ScrollPhysicsOf;
    double applyBoundaryConditions(const ScrollMetrics& m, double value) const override;
    SimulationPtr createBallisticSimulation(const ScrollMetrics& m, double velocity) const override;
};

// Takes user drags even when the content fits.
class AlwaysScrollableScrollPhysics final : public ScrollPhysicsOf<AlwaysScrollableScrollPhysics> {
public:
    using ScrollPhysicsOf::ScrollPhysicsOf;
    bool shouldAcceptUserOffset(const ScrollMetrics&) const override { return true; }
};

// Never moved by the user (programmatic scrolling still works).
class NeverScrollableScrollPhysics final : public ScrollPhysicsOf<NeverScrollableScrollPhysics> {
public:
    using ScrollPhysicsOf::ScrollPhysicsOf;
    bool shouldAcceptUserOffset(const ScrollMetrics&) const override { return false; }
    bool allowImplicitScrolling() const override { return false; }
};

// Friction from a release velocity, ending at `min`/`max` when it reaches one.
class ClampingScrollSimulation final : public Simulation {
public:
    ClampingScrollSimulation(double position, double velocity, double min, double max,
                             double friction = 0.015, Tolerance t = {});
    double x(double time) const override;
    double dx(double time) const override;
    bool isDone(double time) const override;

private:
    FrictionSimulation friction_;
    double min_, max_;
};

// ---- Activities ----

class ScrollActivityDelegate {
public:
    virtual ~ScrollActivityDelegate() = default;
    // Returns the overscroll the physics did not allow.
    virtual double setPixels(double pixels) = 0;
    virtual void applyUserOffset(double delta) = 0;
    virtual void goIdle() = 0;
    virtual void goBallistic(double velocity) = 0;
    // The content moves against the pointer's axis (a list that grows upwards or leftwards):
    // drags are turned around.
    virtual bool axisReversed() const { return false; }
};

class ScrollPosition;

class ScrollActivity {
public:
    explicit ScrollActivity(ScrollActivityDelegate& delegate) : delegate_(&delegate) {}
    virtual ~ScrollActivity() = default;
    ScrollActivityDelegate& delegate() const { return *delegate_; }
    virtual void resetActivity() {}
    virtual void applyNewDimensions() {}
    virtual bool shouldIgnorePointer() const { return false; }
    virtual bool isScrolling() const { return false; }
    virtual double velocity() const { return 0; }
    // Stops whatever the activity runs; the position then replaces it.
    virtual void dispose() {}
    // What the notifications of this activity carry (drag details for user scrolls).
    virtual std::optional<DragStartDetails> startDetails() const { return std::nullopt; }
    virtual std::optional<DragUpdateDetails> updateDetails() const { return std::nullopt; }
    virtual std::optional<DragEndDetails> endDetails() const { return std::nullopt; }

private:
    ScrollActivityDelegate* delegate_;
};

class IdleScrollActivity final : public ScrollActivity {
public:
    using ScrollActivity::ScrollActivity;
    // New content bounds may leave the position out of range: settle back.
    void applyNewDimensions() override { delegate().goBallistic(0); }
};

// A pointer is down and may start a drag: any motion is held still.
class HoldScrollActivity final : public ScrollActivity {
public:
    HoldScrollActivity(ScrollActivityDelegate& d, std::function<void()> onCanceled)
        : ScrollActivity(d), onCanceled_(std::move(onCanceled)) {}
    void dispose() override {
        if (auto f = std::move(onCanceled_))
            f();
    }

private:
    std::function<void()> onCanceled_;
};

// What a scrollable feeds a user's drag into: a position's drag controller, or a wrapper a
// position puts around it (a sheet taking part of the drag for itself).
class ScrollDrag {
public:
    virtual ~ScrollDrag() = default;
    virtual void update(const DragUpdateDetails& details) = 0;
    // `primaryVelocity` is the pointer's velocity along the axis (positive downwards).
    virtual void end(const DragEndDetails& details) = 0;
    virtual void cancel() = 0;
};

// Moves the position with a user's drag; the end hands over to a ballistic activity.
class ScrollDragController final : public ScrollDrag {
public:
    ScrollDragController(ScrollActivityDelegate& d, DragStartDetails start,
                         std::function<void()> onDisposed);
    ~ScrollDragController() override;
    void update(const DragUpdateDetails& details) override;
    void end(const DragEndDetails& details) override;
    void cancel() override;
    const DragStartDetails& startDetails() const { return start_; }
    const std::optional<DragUpdateDetails>& lastUpdate() const { return lastUpdate_; }
    const std::optional<DragEndDetails>& lastEnd() const { return lastEnd_; }

private:
    ScrollActivityDelegate* delegate_;
    DragStartDetails start_;
    std::optional<DragUpdateDetails> lastUpdate_;
    std::optional<DragEndDetails> lastEnd_;
    std::function<void()> onDisposed_;
    bool done_ = false;
};

class DragScrollActivity final : public ScrollActivity {
public:
    DragScrollActivity(ScrollActivityDelegate& d, std::shared_ptr<ScrollDragController> c)
        : ScrollActivity(d), controller_(std::move(c)) {}
    bool isScrolling() const override { return true; }
    std::optional<DragStartDetails> startDetails() const override {
        return controller_->startDetails();
    }
    std::optional<DragUpdateDetails> updateDetails() const override {
        return controller_->lastUpdate();
    }
    std::optional<DragEndDetails> endDetails() const override { return controller_->lastEnd(); }

private:
    std::shared_ptr<ScrollDragController> controller_;
};

// Runs a simulation (a fling, a settle back into range) on an unbounded controller.
class BallisticScrollActivity final : public ScrollActivity {
public:
    BallisticScrollActivity(ScrollActivityDelegate& d, SimulationPtr simulation,
                            TickerProvider& vsync);
    void resetActivity() override;
    void applyNewDimensions() override { delegate().goBallistic(velocity()); }
    bool shouldIgnorePointer() const override { return true; }
    bool isScrolling() const override { return true; }
    double velocity() const override { return controller_->velocity(); }
    void dispose() override;

private:
    void tick();
    AnimationControllerPtr controller_;
    bool ended_ = false;
};

// Animates the position to a value over a duration.
class DrivenScrollActivity final : public ScrollActivity {
public:
    DrivenScrollActivity(ScrollActivityDelegate& d, double from, double to, Duration duration,
                         CurvePtr curve, TickerProvider& vsync);
    bool shouldIgnorePointer() const override { return true; }
    bool isScrolling() const override { return true; }
    double velocity() const override;
    void dispose() override;

private:
    void tick();
    AnimationControllerPtr controller_;
    double from_, to_;
    CurvePtr curve_;
    bool ended_ = false;
};

// ---- Notifications ----

class ScrollNotification : public Notification {
public:
    ScrollNotification(ScrollMetrics m, BuildContext* ctx) : metrics(m), context(ctx) {}
    ScrollMetrics metrics;
    BuildContext* context;
    // Scrollables between the sender and the listener (0: the listener's own scrollable).
    mutable int depth = 0;
};

class ScrollStartNotification final : public ScrollNotification {
public:
    ScrollStartNotification(ScrollMetrics m, BuildContext* c, std::optional<DragStartDetails> d)
        : ScrollNotification(m, c), dragDetails(d) {}
    std::optional<DragStartDetails> dragDetails;
};

class ScrollUpdateNotification final : public ScrollNotification {
public:
    ScrollUpdateNotification(ScrollMetrics m, BuildContext* c, double delta,
                             std::optional<DragUpdateDetails> d)
        : ScrollNotification(m, c), scrollDelta(delta), dragDetails(d) {}
    double scrollDelta;
    std::optional<DragUpdateDetails> dragDetails;
};

class OverscrollNotification final : public ScrollNotification {
public:
    OverscrollNotification(ScrollMetrics m, BuildContext* c, double overscroll, double velocity,
                           std::optional<DragUpdateDetails> d)
        : ScrollNotification(m, c), overscroll(overscroll), velocity(velocity), dragDetails(d) {}
    double overscroll, velocity;
    std::optional<DragUpdateDetails> dragDetails;
};

class ScrollEndNotification final : public ScrollNotification {
public:
    ScrollEndNotification(ScrollMetrics m, BuildContext* c, std::optional<DragEndDetails> d)
        : ScrollNotification(m, c), dragDetails(d) {}
    std::optional<DragEndDetails> dragDetails;
};

class UserScrollNotification final : public ScrollNotification {
public:
    UserScrollNotification(ScrollMetrics m, BuildContext* c, ScrollDirection d)
        : ScrollNotification(m, c), direction(d) {}
    ScrollDirection direction;
};

// Content or viewport dimensions changed (without a scroll).
class ScrollMetricsNotification final : public ScrollNotification {
public:
    using ScrollNotification::ScrollNotification;
};

// ---- Positions ----

// What a position needs from the scrollable it serves.
class ScrollContext {
public:
    virtual ~ScrollContext() = default;
    virtual BuildContext* notificationContext() = 0;
    // Where the position's notifications start going up (the views wrapped around the
    // viewport, an overscroll indicator, hear them first); the notification context by default.
    virtual BuildContext* notificationOrigin() { return notificationContext(); }
    virtual TickerProvider& vsync() = 0;
    virtual void setIgnorePointer(bool value) { (void)value; }
    virtual void setCanDrag(bool value) { (void)value; }
};

class ScrollPosition : public ViewportOffset, public ScrollActivityDelegate {
public:
    ScrollPosition(ScrollPhysicsPtr physics, ScrollContext* context, double initialPixels = 0,
                   const ScrollPosition* oldPosition = nullptr);
    ~ScrollPosition() override;

    ScrollMetrics metrics() const;
    double pixels() const override { return pixels_; }
    double minScrollExtent() const { return min_; }
    double maxScrollExtent() const { return max_; }
    double viewportDimension() const { return viewport_; }
    bool haveDimensions() const { return haveDimensions_; }
    const ScrollPhysicsPtr& physics() const { return physics_; }
    void setPhysics(ScrollPhysicsPtr p);
    ScrollContext* context() const { return context_; }
    // The scrollable went away: notifications and tickers stop.
    void detachContext();

    ScrollActivity* activity() const { return activity_.get(); }
    // Positions may swap the activity for one of their own before the base rule runs.
    virtual void beginActivity(std::unique_ptr<ScrollActivity> activity);
    // True while an activity moves the position.
    const std::shared_ptr<ValueNotifier<bool>>& isScrollingNotifier() const { return scrolling_; }

    // ViewportOffset.
    bool applyViewportDimension(double viewportDimension) override;
    bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) override;
    void correctBy(double correction) override;
    ScrollDirection userScrollDirection() const override { return userDirection_; }

    // ScrollActivityDelegate.
    double setPixels(double pixels) override;
    void applyUserOffset(double delta) override;
    void goIdle() override;
    void goBallistic(double velocity) override;
    bool axisReversed() const override { return reversed; }

    // Sets pixels during layout without notifying.
    void correctPixels(double value) { pixels_ = value; }
    void jumpTo(double value);
    void animateTo(double to, Duration duration, CurvePtr curve = curves::ease);
    // A wheel or trackpad scroll of `delta` pixels (positive moves the content up).
    virtual void pointerScroll(double delta);
    // Whether a wheel scroll of `delta` is this position's to take: by default when the user
    // may move it and the delta moves it. The first scrollable under the pointer that wants
    // the event gets it.
    virtual bool wantsPointerScroll(double delta) const;
    // Whether a user's drag may start on this position (the physics decides by default).
    virtual bool acceptsUserDrag() const { return physics_->shouldAcceptUserOffset(metrics()); }
    // Scrolls so `target` (a render object in this position's viewport) shows at `alignment`
    // (0 top, 0.5 centre, 1 bottom). Zero duration jumps.
    void ensureVisible(const RenderObject& target, double alignment = 0,
                       Duration duration = Duration(0), CurvePtr curve = curves::ease);
    // A pointer went down: stops motion until it moves or lifts.
    void hold(std::function<void()> onHoldCanceled);
    virtual std::shared_ptr<ScrollDrag> drag(const DragStartDetails& details,
                                             std::function<void()> onDragCanceled);
    void updateUserScrollDirection(ScrollDirection d);

    // The viewport this position drives, set by the scrollable once laid out.
    RenderViewport* viewport = nullptr;
    // Its scrollable grows against the pointer's axis (set by the scrollable).
    bool reversed = false;

protected:
    void didStartScroll();
    void didUpdateScrollPositionBy(double delta);
    void didEndScroll();
    void didOverscrollBy(double value);
    void dispatch(const ScrollNotification& n);

private:
    void retire(std::unique_ptr<ScrollActivity> a);

    ScrollPhysicsPtr physics_;
    ScrollContext* context_;
    double pixels_ = 0, min_ = 0, max_ = 0, viewport_ = 0;
    bool haveDimensions_ = false, haveViewportDimension_ = false;
    bool metricsPending_ = false;
    // How far layout took the offset back into range since listeners last heard.
    double correctedBy_ = 0;
    ScrollDirection userDirection_ = ScrollDirection::idle;
    std::unique_ptr<ScrollActivity> activity_;
    // Replaced activities live until the frame ends: one may be replaced from its own tick.
    std::vector<std::unique_ptr<ScrollActivity>> retired_;
    std::shared_ptr<ValueNotifier<bool>> scrolling_ = std::make_shared<ValueNotifier<bool>>(false);
    std::shared_ptr<ScrollDragController> drag_;
    Liveness liveness_;
};
using ScrollPositionPtr = std::shared_ptr<ScrollPosition>;

// Creates the positions of the scrollables it is given to and speaks for them (with one
// attached, `offset` and the scroll calls act on it). Notifies when any position moves.
class ScrollController : public ChangeNotifier {
public:
    explicit ScrollController(double initialScrollOffset = 0)
        : initialScrollOffset(initialScrollOffset) {}
    ~ScrollController() override;
    double initialScrollOffset;

    bool hasClients() const { return !positions_.empty(); }
    const std::vector<ScrollPositionPtr>& positions() const { return positions_; }
    // The only position; null unless exactly one is attached.
    ScrollPosition* position() const {
        return positions_.size() == 1 ? positions_.front().get() : nullptr;
    }
    double offset() const { return position() ? position()->pixels() : initialScrollOffset; }
    void jumpTo(double value);
    void animateTo(double value, Duration duration, CurvePtr curve = curves::ease);

    virtual ScrollPositionPtr createScrollPosition(ScrollPhysicsPtr physics, ScrollContext* context,
                                                   const ScrollPosition* oldPosition);
    void attach(ScrollPositionPtr position);
    void detach(ScrollPosition& position);

private:
    std::vector<std::pair<ScrollPositionPtr, ListenerId>> listeners_;
    std::vector<ScrollPositionPtr> positions_;
};
using ScrollControllerPtr = std::shared_ptr<ScrollController>;

}  // namespace engine
