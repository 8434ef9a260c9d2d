#pragma once
// Swiping a page back: a detector around a route's transition hands drags toward the trailing
// edge to the route, which follows the pointer through a short spring, resists being pulled
// the other way, and on release pops or springs back into place.

#include <functional>
#include <memory>
#include <optional>

#include "base/completer.h"
#include "base/task.h"
#include "engine/animation/simulation.h"
#include "engine/foundation/listenable.h"
#include "engine/foundation/weak.h"
#include "engine/gestures/events.h"
#include "engine/gestures/recognizer.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scheduler/ticker.h"
#include "engine/views/framework.h"

namespace orlith {

// Follow 80 ms, bounce 0.15: the page chases the pointer.
const engine::SpringDescription& dragFollowSpring();
// Release 300 ms, bounce 0.15: settling after the pointer lets go.
const engine::SpringDescription& dragReleaseSpring();

// v × (1 + 3.25 × clamp((v − 1) / 0.5, 0, 1)) for v in widths per second.
double releaseSpeedOf(double widthsPerSecond);

// Moves a logical offset toward a target on one spring per axis, a step per tick.
class DragFollower {
public:
    DragFollower(engine::TickerProvider& vsync, std::function<void()> onFollow,
                 engine::Duration frameInterval);
    ~DragFollower();
    DragFollower(const DragFollower&) = delete;
    DragFollower& operator=(const DragFollower&) = delete;

    engine::Offset position;
    engine::Offset velocity;
    // Finishes when the follower rests, is stopped or reset; every move until then shares it.
    // With `endsOnArrival` the move stops the moment x reaches the target, without overshoot.
    base::Task<void> moveTo(engine::Offset target, const engine::SpringDescription& spring,
                            std::optional<engine::Offset> startVelocity = std::nullopt,
                            bool endsOnArrival = false);
    void stop();
    void reset();
    bool isMoving() const;

private:
    void tick(engine::Duration elapsed);
    void finish();
    std::function<void()> onFollow_;
    engine::Duration frameInterval_;
    std::unique_ptr<engine::Ticker> ticker_;
    std::optional<engine::SpringSimulation> xSpring_, ySpring_;
    double xTarget_ = 0, yTarget_ = 0;
    engine::Duration lastElapsed_{0}, timeBase_{0};
    std::optional<double> stopAt_;
    std::optional<base::Completer<>> arrival_;
};

// The drag-back state and rules of a route, whatever route class it is mixed into.
class DragBackRoute {
public:
    virtual ~DragBackRoute();
    // Whether this route lets the user drag it back at all.
    virtual bool dragBackAllowed() const = 0;

    // How far the page is pulled past its resting place, in widths.
    const std::shared_ptr<engine::ValueNotifier<double>>& dragBackOverdrag() const {
        return overdrag_;
    }
    bool draggingBack() const { return dragging_; }

    // The route is current, allows drag-back, is not covered and no gesture runs.
    bool canDragBack() const;
    // The pan slop: 2 for a mouse, 36 for touch and pens.
    static double dragBackSlopOf(engine::PointerDeviceKind kind);

    void startDragBack(engine::Offset origin, engine::Size size);
    void updateDragBack(engine::Offset delta);
    void endDragBack(engine::Offset velocity);
    void abortDragBack();

    // Horizontal rules: free up to a full width toward the end, rubber-banded the other way.
    virtual engine::Offset dragBackTargetOf(engine::Offset offset) const;
    // The spring of the next follow step; `first` when the drag's first move finds the page at
    // rest. The follow spring by default.
    virtual const engine::SpringDescription& dragBackFollowSpring(bool first) const;
    virtual void didFollowDragBack(engine::Offset position);
    virtual bool dragBackPops(engine::Offset offset, engine::Offset velocity) const;
    DragFollower* follower() const { return follower_.get(); }

    // A route that is dismissed rather than swiped away takes drags on either axis: toward the
    // trailing edge or downward, locked to the first axis the pointer moves along.
    virtual bool dragBackDismisses() const { return false; }
    void setDragBackAxis(engine::DragAxis axis) { axis_ = axis; }
    engine::DragAxis dragBackAxis() const { return axis_; }
    // Where the drag started, in the detector's coordinates, and the detector's size.
    engine::Offset dragBackOrigin() const { return origin_; }
    engine::Size dragBackSize() const { return size_; }

protected:
    void bindDragBack(engine::TransitionRoute& route);
    void disposeDragBack();
    // Settles a released drag: pops or returns; finishes when the drag is over, or none when it
    // already is.
    virtual std::optional<base::Task<void>> settleDragBack(bool pops, engine::Offset velocity);
    engine::TransitionRoute* dragBackRoute() const { return route_; }

private:
    void finishDragBack();
    // Gives focus back to the control that had it when the drag started, when the drag left
    // the route current and nothing else in it took focus meanwhile.
    void refocusAfterDragBack();
    // Lowers the navigator's user-gesture flag this drag raised, once.
    void lowerGesture(bool afterFrame);
    engine::TransitionRoute* route_ = nullptr;
    engine::WeakRef<engine::NavigatorState> gestureNav_;
    std::weak_ptr<engine::Route> routeRef_;
    bool dragging_ = false;
    engine::Size size_;
    engine::Offset offset_, origin_;
    engine::DragAxis axis_ = engine::DragAxis::horizontal;
    // The primary focus at the start, when it lay inside the route.
    engine::WeakRef<engine::FocusNode> focusBeforeDrag_;
    std::unique_ptr<DragFollower> follower_;
    std::shared_ptr<engine::ValueNotifier<double>> overdrag_ =
        std::make_shared<engine::ValueNotifier<double>>(0.0);
    // Bumped by every start and abort, so a settle that finishes late does nothing.
    int generation_ = 0;
};

// The drag-back layer over a transition route class.
template <class Base>
class DragBackLayer : public Base, public DragBackRoute {
public:
    using Base::Base;
    void install() override {
        Base::install();
        bindDragBack(*this);
    }
    void dispose() override {
        disposeDragBack();
        Base::dispose();
    }
};

// The detector a drag-back route puts around its transition.
engine::ViewPtr dragBackDetector(DragBackRoute& route, engine::ViewPtr child);
// While the route is dragged back, the child slides with the route's animation (in place at 1,
// a full width toward the trailing edge at 0); otherwise it is left as it is.
engine::ViewPtr dragBackSlide(DragBackRoute& route, engine::BuildContext& context,
                              const engine::DoubleAnimationPtr& animation, engine::ViewPtr child);

}  // namespace orlith
