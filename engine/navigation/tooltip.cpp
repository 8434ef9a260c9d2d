/*
 * Drives a tooltip from gesture and mouse callbacks through one animation controller, one overlay
 * portal and one timer slot that holds either a pending show or a pending hide. Showing opens the
 * portal and then runs the controller forward. Hiding only reverses the controller, and the status
 * listener closes the portal once the fade has ended. The overlay builder measures the child and
 * hands its box to a layout delegate that places the tip. Callbacks that can outlive the state
 * hold it weakly and do nothing once it is gone.
 */
#include "engine/navigation/tooltip.h"

#include "base/executor.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/mouse_region.h"

namespace engine {

namespace {

class TooltipDelegate final : public SingleChildLayoutDelegate {
public:
    TooltipDelegate(RawTooltip::PositionFn position, Rect target)
        : position_(std::move(position)), target_(target) {}
    BoxConstraints getConstraintsForChild(const BoxConstraints& c) const override {
        // Loosened so that the tip takes its own size, which the position function then receives
        // as `child`.
        return c.loosen();
    }
    Offset getPositionForChild(Size size, Size child) const override {
        // Without a position function the tip's top-left corner lands on the target's centre: a
        // 100 by 40 target at (10, 20) gives (60, 40).
        return position_ ? position_(child, size, target_) : target_.center();
    }
    bool shouldRelayout(const SingleChildLayoutDelegate& old) const override {
        return static_cast<const TooltipDelegate&>(old).target_ != target_;
    }

private:
    RawTooltip::PositionFn position_;
    Rect target_;
};

}  // namespace

std::shared_ptr<StateBase> RawTooltip::createState() const {
    return std::make_shared<RawTooltipState>();
}

void RawTooltipState::initState() {
    AnimationController::Options o;
    o.duration = fromMillis(RawTooltip::kFadeInMillis);
    o.reverseDuration = fromMillis(RawTooltip::kFadeOutMillis);
    controller_ = std::make_shared<AnimationController>(*this, o);
    controller_->addStatusListener([self = weak(this)](AnimationStatus s) {
        if (self && s == AnimationStatus::dismissed) {
            // The portal closes here and not where the fade-out starts, otherwise the tip would
            // vanish before its reverse animation could be seen.
            self->portal_->hide();
        }
    });
}

void RawTooltipState::dispose() {
    cancelTimer();
    controller_->stop();
}

void RawTooltipState::cancelTimer() {
    if (timer_) {
        // Teardown may run with no executor on the thread; the id is then simply dropped.
        if (base::Executor* ex = base::Executor::currentOrNull())
            ex->cancel(*timer_);
        timer_.reset();
    }
}

void RawTooltipState::show() {
    // Drops a pending hide too, so a second press within the 1500 ms after the first keeps the tip
    // up.
    cancelTimer();
    portal_->show();
    controller_->forward();
}

void RawTooltipState::showAfter(Duration after) {
    cancelTimer();
    timer_ = base::Executor::current().postDelayed(std::chrono::duration_cast<base::Millis>(after),
                                                   [self = weak(this)] {
                                                       if (self) {
                                                           // An engaged `timer_` means a task is still pending.
                                                           // This one has fired, so its id goes before show()
                                                           // would try to cancel it.
                                                           self->timer_.reset();
                                                           self->show();
                                                       }
                                                   });
}

void RawTooltipState::hideAfter(Duration after) {
    cancelTimer();
    timer_ = base::Executor::current().postDelayed(std::chrono::duration_cast<base::Millis>(after),
                                                   [self = weak(this)] {
                                                       if (self) {
                                                           // Left set, the spent id would make onHover believe
                                                           // a task is pending and never start another wait.
                                                           self->timer_.reset();
                                                           self->controller_->reverse();
                                                       }
                                                   });
}

ViewPtr RawTooltipState::build(BuildContext& context) {
    (void)context;
    GestureCallbacks g;
    g.onLongPress = [self = weak(this)] {
        if (self)
            self->show();
    };
    g.onLongPressUp = [self = weak(this)] {
        if (self)
            self->hideAfter(fromMillis(RawTooltip::kShowMillis));
    };
    g.onLongPressCancel = g.onLongPressUp;
    ViewPtr target = make<GestureDetector>(g, view().child, HitTestBehavior::opaque);
    // A mouse moved onto the child and resting there shows it; leaving or pressing ends it. A
    // child that appears under a still mouse waits for it to move, and after a press the mouse
    // has to leave first.
    MouseRegionCallbacks hover;
    hover.onHover = [self = weak(this)](const PointerEvent& e) {
        // The wait runs from the first move and later moves do not restart it: with moves at 0,
        // 200 and 400 ms the tip still shows at 500 ms. A pending hide also holds off a new wait.
        if (self && e.kind == PointerDeviceKind::mouse && !self->isVisible() && !self->timer_ &&
            !self->pressedSinceEnter_)
            self->showAfter(fromMillis(RawTooltip::kHoverWaitMillis));
    };
    hover.onExit = [self = weak(this)](const PointerEvent& e) {
        if (!self || e.kind != PointerDeviceKind::mouse)
            return;
        self->pressedSinceEnter_ = false;
        // A visible tip gets a delayed hide, while one still waiting to show only loses its timer.
        if (self->isVisible())
            self->hideAfter(fromMillis(RawTooltip::kHoverExitMillis));
        else
            self->cancelTimer();
    };
    target = make<MouseRegion>(std::move(hover), target, MouseCursor::defer, false);
    PointerCallbacks press;
    press.onDown = [self = weak(this)](const PointerEvent& e) {
        if (!self || e.kind != PointerDeviceKind::mouse)
            return;
        self->pressedSinceEnter_ = true;
        // Cancelled before the visibility test, so a press during the hover wait also stops the
        // tip from appearing.
        self->cancelTimer();
        if (self->isVisible())
            self->controller_->reverse();
    };
    target = make<Listener>(std::move(press), target, HitTestBehavior::translucent);
    if (!view().semanticsTooltip.isEmpty()) {
        SemanticsConfiguration s;
        s.tooltip = view().semanticsTooltip;
        target = make<Semantics>(s, target);
    }
    auto self = weak(this);
    return make<OverlayPortal>(
        portal_,
        [self](BuildContext&) -> ViewPtr {
            if (!self)
                return nullptr;
            Rect target;
            // Measured when the overlay content builds, in global coordinates. Until the child has
            // a size, `target` stays an empty rect.
            if (RenderObject* ro = self->context().findRenderObject()) {
                if (auto* box = dynamic_cast<RenderBox*>(ro); box && box->hasSize()) {
                    // Two mapped corners make the box; normalizing keeps its width and height
                    // positive if a transform mirrors the child.
                    target =
                        Rect(box->localToGlobal(Offset(0, 0)),
                             box->localToGlobal(Offset(box->size().width(), box->size().height())))
                            .normalized();
                }
            }
            ViewPtr tip = make<Builder>([self](BuildContext& c) -> ViewPtr {
                // The builder receives the controller as its animation and has to draw the fade
                // itself, as nothing here applies opacity.
                return self ? self->view().tooltipBuilder(c, self->controller_) : nullptr;
            });
            return make<IgnorePointer>(
                make<CustomSingleChildLayout>(
                    std::make_shared<TooltipDelegate>(self->view().position, target), tip),
                self->view().ignorePointer);
        },
        target, true);
}

}  // namespace engine
