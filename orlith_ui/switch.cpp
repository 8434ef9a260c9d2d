/*
 * Draws and drives a toggle whose thumb slides, swells while pressed and can be dragged. One
 * controller runs the travel from 0 (off) to 1 (on) and another the press; a merged listenable
 * rebuilds the painted parts when either moves. Taps, activation intents and semantics do not
 * change the value themselves: they report the opposite value to the owner, and the travel starts
 * when the view comes back with it. A drag moves the travel directly, and on release the thumb
 * settles on the value the view holds.
 */
#include "orlith_ui/switch.h"

#include <cmath>

#include "base/executor.h"
#include "engine/animation/animation.h"
#include "engine/focus/actions.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

namespace ext = BuildContextExtension;

engine::Duration ms(int n) {
    return std::chrono::duration_cast<engine::Duration>(std::chrono::milliseconds(n));
}

// The 1.275 control point carries the curve above 1 before it returns, so results may leave 0..1.
// Built once and shared by the switches.
const engine::CurvePtr& overshoot() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.175, 0.885, 0.32, 1.275);
    return c;
}

// The thumb's position: the overshooting ease-out (its flipped form while running back), or
// linear while it follows a drag and until the next change at rest. The direction of a run
// is kept until the run ends, as a curved animation does.
class PositionAnimation final : public engine::Animation<double> {
public:
    explicit PositionAnimation(engine::AnimationControllerPtr toggle) : toggle_(std::move(toggle)) {
        valueId_ = toggle_->addListener([this] { notifyListeners(); });
        statusId_ = toggle_->addStatusListener([this](engine::AnimationStatus s) {
            // The first moving status of a run fixes the direction, and reaching an end clears it.
            // A forward run turned round at 0.6 thus stays on the forward curve; changing to the
            // flipped one there would make the thumb jump.
            if (s == engine::AnimationStatus::completed ||
                s == engine::AnimationStatus::dismissed) {
                direction_.reset();
            } else if (!direction_) {
                direction_ = s;
            }
            notifyStatusListeners(s);
        });
    }
    // The listeners capture a bare `this`, and the controller is shared and may outlive this
    // object, so they must be removed here.
    ~PositionAnimation() override {
        toggle_->removeListener(valueId_);
        toggle_->removeStatusListener(statusId_);
    }
    double value() const override {
        const double t = toggle_->value();
        // At the ends the curve is skipped, so a resting thumb sits exactly on 0 or 1.
        if (linear || t <= 0 || t >= 1) {
            return t;
        }
        const engine::AnimationStatus d = direction_.value_or(toggle_->status());
        if (d == engine::AnimationStatus::reverse) {
            // The mirrored curve lets the way back overshoot too: t = 0.2 gives 1 -
            // overshoot(0.8), about -0.07, slightly beyond the off end.
            return 1 - overshoot()->transform(1 - t);
        }
        return overshoot()->transform(t);
    }
    engine::AnimationStatus status() const override { return toggle_->status(); }
    bool linear = false;

private:
    engine::AnimationControllerPtr toggle_;
    std::optional<engine::AnimationStatus> direction_;
    engine::ListenerId valueId_, statusId_;
};

struct Parts {
    // `t` is the plain travel that drives colour and stretch, `p` the press, and `position` the
    // curved travel that places the thumb and may pass 0 or 1.
    double t = 0, p = 0, position = 0;
    bool rtl = false, focusRing = false;
    bool glassThumb = false;  // the thumb is drawn by a glass pane over the painter
    double height = 40;
    Color track, thumb, shadow;
    BorderSide ring;
};

// The thumb's box in a switch box of `size`.
engine::Rect thumbIn(const Parts& q, engine::Size size) {
    const double w = Switch::kTrackWidth, h = Switch::kTrackHeight;
    const engine::Rect track((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    // The sine is 0 at both ends and 1 midway, so the thumb stretches only in transit. Unpressed
    // it goes from 24 by 24 to 34 by 22 at t = 0.5; fully pressed, from 40 by 40 to 50 by 38.
    const double s = std::sin(M_PI * q.t);
    const engine::Size rest(engine::lerpDouble(24, 34, s), engine::lerpDouble(24, 22, s));
    const engine::Size pressed(40 + 10 * s, 40 - 2 * s);
    const engine::Size thumb(engine::lerpDouble(rest.width(), pressed.width(), q.p),
                             engine::lerpDouble(rest.height(), pressed.height(), q.p));
    // The centre stays half a track height away from each end when `position` is 0 or 1.
    // Right-to-left layouts measure the same distance from the right edge, so `position` itself is
    // not mirrored.
    const double fromStart = h / 2 + (w - h) * q.position;
    const double cx = q.rtl ? track.right() - fromStart : track.left() + fromStart;
    return engine::Rect(cx - thumb.width() / 2, track.center().y() - thumb.height() / 2,
                        thumb.width(), thumb.height());
}

// The glass thumb's own fill, inside its pane.
class ThumbPainter final : public engine::CustomPainter {
public:
    explicit ThumbPainter(Color color) : color_(color) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        AppShape::pill().paintInterior(canvas, engine::Rect(engine::Offset(0, 0), size), color_);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const ThumbPainter*>(&old);
        return !o || o->color_ != color_;
    }

private:
    Color color_;
};

// Track, focus ring, shadow and thumb; nothing is clipped, so the swollen thumb may overflow.
class SwitchPainter final : public engine::CustomPainter {
public:
    explicit SwitchPainter(Parts parts) : parts_(parts) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const Parts& q = parts_;
        const double w = Switch::kTrackWidth, h = Switch::kTrackHeight;
        const engine::Rect track((size.width() - w) / 2, (size.height() - h) / 2, w, h);
        const RoundedSuperellipseBorder pill = AppShape::pill();
        pill.paintInterior(canvas, track, q.track);
        // Drawn ahead of the thumb, so a swollen thumb covers the ring where they meet.
        if (q.focusRing) {
            pill.paintSide(canvas, track, q.ring);
        }
        // Leaving here skips the shadow as well, since the pane casts its own.
        if (q.glassThumb) {
            return;
        }
        const engine::Rect thumbRect = thumbIn(q, size);
        if (q.p > 0 && q.shadow.a() > 0) {
            engine::Paint shadow = engine::Paint::fill(toEngineColor(q.shadow));
            // The usual conversion of a blur radius of 6 to a sigma, about 3.96. The glass thumb's
            // shadow uses the same radius and the same drop of 2, so change them together.
            shadow.maskBlurSigma = 6 * 0.57735 + 0.5;
            canvas.drawRSuperellipse(pill.shapeIn(thumbRect.translated(0, 2)), shadow);
        }
        pill.paintInterior(canvas, thumbRect, q.thumb);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const SwitchPainter*>(&old);
        if (!o) {
            return true;
        }
        const Parts& a = o->parts_;
        const Parts& b = parts_;
        // Fields are compared one by one: a field added to Parts must be added here too, or a
        // change in it alone will not repaint.
        return a.t != b.t || a.p != b.p || a.position != b.position || a.rtl != b.rtl ||
               a.focusRing != b.focusRing || a.glassThumb != b.glassThumb || a.height != b.height ||
               a.track != b.track || a.thumb != b.thumb || a.shadow != b.shadow || a.ring != b.ring;
    }

private:
    Parts parts_;
};

class SwitchState final : public engine::TickerProviderState<Switch> {
public:
    void initState() override {
        engine::AnimationController::Options t;
        // Starting at the matching end keeps a switch that is first shown as on from sliding
        // there.
        t.value = view().value ? 1 : 0;
        t.duration = ms(300);
        toggle_ = std::make_shared<engine::AnimationController>(*this, t);
        position_ = std::make_shared<PositionAnimation>(toggle_);
        engine::AnimationController::Options p;
        p.duration = ms(150);
        pressController_ = std::make_shared<engine::AnimationController>(*this, p);
        press_ = std::make_shared<engine::CurvedAnimation>(
            pressController_, std::make_shared<engine::Cubic>(0.215, 0.61, 0.355, 1.0));
        motion_ = engine::Listenable::merge({position_, press_});
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        // Replaces the plain durations from initState with ones that depend on the context, and
        // refreshes them when the dependencies change.
        toggle_->duration = ext::motionDuration(context(), ms(300));
        pressController_->duration = ext::motionDuration(context(), ms(150));
    }

    void didUpdateView(const Switch& old) override {
        // Rebuilds that keep the value leave a running animation or a drag alone.
        if (old.value == view().value) {
            return;
        }
        const double v = toggle_->value();
        // The curve comes back only from rest. A thumb let go at 0.7 finishes its way linearly, as
        // changing to the curve there would make it jump.
        if (v <= 0 || v >= 1) {
            position_->linear = false;
        }
        // The thumb swells while it crosses more than half its travel.
        if (std::abs(v - (view().value ? 1.0 : 0.0)) > 0.5) {
            // A tap from rest has the whole way to go and lifts; a drag dropped at 0.8 that turns
            // the switch on has 0.2 left and does not.
            liftAcross();
        }
        settle();
    }

    void dispose() override {
        // The timer goes first, then the objects from the outside in: motion_ listens to position_
        // and press_, which in turn use the two controllers.
        cancelLift();
        motion_.reset();
        press_.reset();
        position_.reset();
        pressController_.reset();
        toggle_.reset();
    }

    engine::ViewPtr build(engine::BuildContext& context) override {
        // Only the touch area grows with this height; the track keeps its size and is centred in
        // it.
        const double height =
            Theme::of(context)->tapTargetSize() == TapTargetSize::padded ? 48 : 40;
        const bool rtl = engine::Directionality::of(context) == engine::TextDirection::rtl;
        // Kept for buildParts and for handleDrag, which runs outside build.
        rtl_ = rtl;
        // The callbacks below may fire after the state is gone, so each one tests this weak handle
        // first.
        auto self = weak(this);
        engine::ViewPtr parts = engine::make<engine::AnimatedBuilder>(
            motion_, [self, height](engine::BuildContext& c, const engine::ViewPtr&) {
                if (!self) {
                    return engine::ViewPtr(engine::make<engine::SizedBox>(0.0, 0.0));
                }
                return self->buildParts(c, height);
            });

        engine::GestureCallbacks g;
        g.onTapDown = [self](const engine::TapDetails&) {
            if (self) {
                self->handlePress();
            }
        };
        g.onTap = [self] {
            if (self) {
                self->handleRelease();
            }
        };
        g.onTapCancel = [self] {
            if (self) {
                self->handleCancel();
            }
        };
        g.onHorizontalDragStart = [self](const engine::DragStartDetails&) {
            if (self) {
                self->handleDragStart();
            }
        };
        g.onHorizontalDragUpdate = [self](const engine::DragUpdateDetails& d) {
            if (self) {
                self->handleDrag(d.delta.x());
            }
        };
        g.onHorizontalDragEnd = [self](const engine::DragEndDetails&) {
            if (self) {
                self->handleRelease();
            }
        };
        g.onHorizontalDragCancel = [self] {
            if (self) {
                self->handleCancel();
            }
        };
        // Opaque hit testing lets the empty space around the track take taps and drags too.
        engine::ViewPtr content = engine::make<engine::GestureDetector>(
            std::move(g), engine::make<engine::SizedBox>(Switch::kWidth, height, parts),
            engine::HitTestBehavior::opaque);

        engine::FocusableActionDetectorOptions f;
        f.actions = actions();
        f.mouseCursor = engine::MouseCursor::click;
        f.includeFocusSemantics = false;
        f.onShowFocusHighlight = [self](bool on) {
            if (self && on != self->focusHighlight_) {
                self->setState([&] { self->focusHighlight_ = on; });
            }
        };
        content = engine::make<engine::FocusableActionDetector>(std::move(f), content);

        engine::SemanticsConfiguration s;
        s.isToggled = view().value;
        s.isEnabled = true;
        // Flips without the press handling of a touch; the lift and slide follow from
        // didUpdateView once the owner changes the value.
        s.actions[engine::SemanticsAction::tap] = [self] {
            if (self) {
                self->flip();
            }
        };
        return engine::make<engine::Semantics>(std::move(s), content);
    }

private:
    engine::ViewPtr buildParts(engine::BuildContext& context, double height) {
        const ColorScheme& scheme = Theme::of(context)->scheme();
        Parts q;
        // Clamped because it mixes colours; `position` below is left unclamped so that the
        // overshoot shows.
        q.t = std::clamp(toggle_->value(), 0.0, 1.0);
        q.p = press_->value();
        q.position = position_->value();
        q.rtl = rtl_;
        q.height = height;
        q.track = lerpColor(scheme.surfaceContainerHighest, scheme.primary, q.t);
        const Color base = lerpColor(scheme.outline, scheme.onPrimary, q.t);
        q.shadow = q.p > 0 ? scheme.shadow.withAlpha(float(0.2 * q.p)) : colors::transparent;
        q.focusRing = focusHighlight_;
        q.ring = focusRingSide(scheme, true);
        // The pane exists only during a press. At p = 0 the painter draws the thumb again and the
        // glass scope is not even asked.
        q.glassThumb = q.p > 0 && LiquidGlassScope::of(context);
        const engine::Size box(Switch::kWidth, height);
        if (!q.glassThumb) {
            // The pressed thumb brightens toward white and casts its own shadow.
            q.thumb = lerpColor(base, colors::white, q.p);
            return engine::make<engine::CustomPaint>(std::make_shared<SwitchPainter>(q), nullptr,
                                                     box);
        }
        // A lens that grows with the press, holding the thumb's fading fill and casting its
        // shadow.
        q.thumb = base.withAlpha(float(base.a() * (1 - q.p)));
        // Takes its geometry from the function the painter uses, so changing between painted and
        // glass thumb does not shift it.
        const engine::Rect thumb = thumbIn(q, box);
        LiquidGlass::Options glass;
        glass.shadows = {engine::BoxShadow{toEngineColor(q.shadow), engine::Offset(0, 2), 6, 0}};
        engine::ViewPtr lens = engine::make<LiquidGlass>(
            LiquidGlassStyle::lens(scheme).scale(q.p), std::move(glass),
            engine::make<engine::CustomPaint>(std::make_shared<ThumbPainter>(q.thumb), nullptr,
                                              thumb.size()));
        return engine::make<engine::Stack>(
            std::vector<engine::ViewPtr>{
                engine::make<engine::CustomPaint>(std::make_shared<SwitchPainter>(q), nullptr, box),
                engine::make<engine::Positioned>(
                    engine::Positioned::Insets{
                        thumb.left(), thumb.top(), {}, {}, thumb.width(), thumb.height()},
                    std::move(lens))},
            engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none);
    }

    // Built on first use and kept for later builds. The weak handle matters here, since the state
    // stores the map and must not be owned by it.
    const engine::ActionMap& actions() {
        if (actions_.empty()) {
            auto self = weak(this);
            actions_.insert(
                engine::onIntent<engine::ActivateIntent>([self](const engine::ActivateIntent&) {
                    if (self) {
                        self->flip();
                    }
                }));
        }
        return actions_;
    }

    // Only reports the wish and leaves the travel alone, so an owner that ignores it keeps the
    // switch where it was. Without a callback nothing happens.
    void flip() {
        if (view().onChanged) {
            view().onChanged(!view().value);
        }
    }

    void cancelLift() {
        if (liftTimer_) {
            // Having no current executor is tolerated, as this also runs from dispose; the id is
            // dropped either way.
            if (base::Executor* ex = base::Executor::currentOrNull()) {
                ex->cancel(*liftTimer_);
            }
            liftTimer_.reset();
        }
    }

    void handlePress() {
        // A timer left from an earlier lift would otherwise lower the thumb under a finger that
        // has just come down.
        cancelLift();
        pressController_->forward();
    }

    // Plays a press without a finger. With the plain durations the thumb rises for 150 ms and
    // starts down at 200 ms, so it is fully swollen for about 50 ms.
    void liftAcross() {
        handlePress();
        auto self = weak(this);
        const auto delay =
            std::chrono::duration_cast<base::Millis>(ext::motionDuration(context(), ms(200)));
        liftTimer_ = base::Executor::current().postDelayed(delay, [self] {
            if (self) {
                // The timer has fired, so its id is cleared to keep cancelLift from cancelling it
                // later.
                self->liftTimer_.reset();
                self->pressController_->reverse();
            }
        });
    }

    // Runs from the present travel to the end the view asks for, which makes it fit for dropped
    // drags as well as for plain changes.
    void settle() {
        if (view().value) {
            toggle_->forward();
        } else {
            toggle_->reverse();
        }
    }

    void handleDragStart() {
        handlePress();
        // Tells handleRelease and handleCancel that a drag, not a tap, is ending.
        dragging_ = true;
        position_->linear = true;
    }

    void handleDrag(double dx) {
        // Turns pixels into a share of the travel: moving half of kTravel adds 0.5. The sign flips
        // for right to left, where on lies at the left.
        const double delta = (rtl_ ? -dx : dx) / Switch::kTravel;
        // Movement beyond an end is dropped, not stored, so the thumb answers at once when the
        // finger turns back.
        toggle_->setValue(std::clamp(toggle_->value() + delta, 0.0, 1.0));
    }

    void handleRelease() {
        if (!dragging_) {
            flip();
            // Runs whether or not the owner accepts the change. If didUpdateView lifts as well,
            // the later call cancels the earlier timer, so one at most is pending.
            liftAcross();
            return;
        }
        pressController_->reverse();
        dragging_ = false;
        // Dropped on the half that matches the present value, the thumb returns without a
        // callback: 0.4 while off goes back to 0. Exactly 0.5 counts as on.
        if ((toggle_->value() >= 0.5) == view().value) {
            settle();
            return;
        }
        flip();
        // The owner passes its answer in this frame; settle on whatever it kept.
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (self && self->mounted()) {
                self->settle();
            }
        });
        // The callback above waits for the end of a frame, and an owner that refuses the change
        // may not cause one, so a frame is requested here.
        if (engine::Scheduler* s = context().scheduler()) {
            s->scheduleFrame();
        }
    }

    // A cancelled tap just lowers the thumb; a cancelled drag also sends it back to the view's
    // value, and the owner is not called.
    void handleCancel() {
        pressController_->reverse();
        if (dragging_) {
            dragging_ = false;
            settle();
        }
    }

    engine::AnimationControllerPtr toggle_, pressController_;
    std::shared_ptr<PositionAnimation> position_;
    std::shared_ptr<engine::CurvedAnimation> press_;
    engine::ListenablePtr motion_;
    std::optional<base::TimerId> liftTimer_;
    engine::ActionMap actions_;
    bool dragging_ = false;
    bool focusHighlight_ = false;
    bool rtl_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> Switch::createState() const {
    return std::make_shared<SwitchState>();
}

}  // namespace orlith
