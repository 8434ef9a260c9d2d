/*
 * Turns pointers, keys, focus and hover into one press state and hands it to CardSurface as a
 * configuration on each build. A pointer down goes to a tap recogniser, whose callbacks show,
 * release or cancel the press; keys and intents reach activateByKey instead. Both paths drive
 * pressController_, a press amount from 0 to 1, and report to the optional states controller.
 * Separately, moveLook cross-fades fill, content colour and outline, and must run in build before
 * the look is read. Callbacks that may outlive the state hold it weakly.
 */
#include "orlith_ui/press_surface.h"

#include "base/executor.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/gestures/recognizer.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/remote_focus_adapter.h"
#include "orlith_ui/state_layer.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

using std::chrono::milliseconds;
namespace ext = BuildContextExtension;

engine::Duration ms(int n) {
    return std::chrono::duration_cast<engine::Duration>(milliseconds(n));
}

// What the surface shows at rest: fill, content colour and outline.
struct Look {
    Color fill;
    std::optional<Color> foreground;
    BorderSide side;
    bool operator==(const Look&) const = default;
};

// A content colour blends only if both looks have one. With just one set it applies at full
// strength for the whole fade: from none to red, t = 0.1 already gives red.
Look lerpLook(const Look& a, const Look& b, double t) {
    Look out;
    out.fill = lerpColor(a.fill, b.fill, t);
    if (a.foreground && b.foreground) {
        out.foreground = lerpColor(*a.foreground, *b.foreground, t);
    } else {
        out.foreground = b.foreground ? b.foreground : a.foreground;
    }
    out.side = lerpBorderSide(a.side, b.side, t);
    return out;
}

// Only 0 picks the zero animation; any other value, 0.5 included, gives the one at 1. Both are
// shared between surfaces, so a build that needs a resting animation allocates nothing.
const engine::DoubleAnimationPtr& constantAnimation(double v) {
    static const engine::DoubleAnimationPtr zero =
        std::make_shared<engine::ConstantAnimation<double>>(0.0);
    static const engine::DoubleAnimationPtr one =
        std::make_shared<engine::ConstantAnimation<double>>(1.0);
    return v == 0 ? zero : one;
}

const engine::CurvePtr& lookEase() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.4, 0.0, 0.2, 1.0);
    return c;
}

const engine::CurvePtr& tintRelease() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.42, 0.0, 0.58, 1.0);
    return c;
}

class PressSurfaceState final : public engine::TickerProviderState<PressSurface> {
public:
    void initState() override {
        if (const auto& c = view().options.statesController) {
            c->update(InteractionState::disabled, !view().enabled());
        }
        // The ring marks the control that has the focus itself: a card holding a focused
        // button stays unringed, so each stop shows one ring.
        auto self = weak(this);
        // The comparison lets only a real change of primary focus through, so flipping primary_
        // equals assigning it and other notifications cause no rebuild.
        focusListener_ = focusNode_.addListener([self] {
            if (self && self->focusNode_.hasPrimaryFocus() != self->primary_) {
                self->setState([&] { self->primary_ = !self->primary_; });
            }
        });
    }

    void didChangeTickerMode(bool enabled) override {
        // A hidden subtree (a route below another) drops its running sparkles.
        if (!enabled && sparkles_) {
            sparkles_->clear();
        }
    }

    void didUpdateView(const PressSurface& old) override {
        const auto& o = view().options;
        // Disabling must also end a press still waiting on its timer, or showPress would run later
        // on a disabled surface. The ink look fades out here; the others drop to 0 at once.
        if (!view().enabled() &&
            (pressTimer_ || (pressController_ && pressController_->value() > 0))) {
            cancelPress();
        }
        // A newly supplied controller has not seen earlier reports, so the current state is
        // replayed to it. A release still fading, say at 0.3, counts as pressed; the status
        // listener clears it at 0.
        if (o.statesController && o.statesController != old.options.statesController) {
            o.statesController->update(InteractionState::pressed,
                                       pressController_ && pressController_->value() > 0);
            o.statesController->update(InteractionState::focused, focused_);
        }
        if (o.statesController) {
            o.statesController->update(InteractionState::disabled, !view().enabled());
        }
    }

    void dispose() override {
        focusNode_.removeListener(focusListener_);
        cancelTimer();
        stopWatchingKeys();
        if (tap_) {
            // Both callbacks are cleared, since onRejected holds its own copy of onTapCancel. This
            // comes before the recogniser's disposal so that a cancel raised by it does not start
            // cancelPress on a state being torn down.
            tap_->onTapCancel = nullptr;
            tap_->onRejected = nullptr;
            tap_->dispose();
            tap_.reset();
        }
        if (sparkles_) {
            sparkles_->clear();
            sparkles_.reset();
        }
        pressController_.reset();
        lookCurve_.reset();
        lookController_.reset();
    }

    engine::ViewPtr build(engine::BuildContext& context) override {
        const PressSurfaceOptions& o = view().options;
        const ColorScheme& scheme = Theme::of(context)->scheme();
        const BorderSide side = sideOf(context, scheme);
        // Has to come before the lines below: it fills look_, which is dereferenced next, and may
        // set fromLook_ and lookCurve_ for a new fade.
        moveLook({o.color, o.foregroundColor, side});

        CardSurfaceConfig c;
        c.shape = o.shape;
        c.color = look_->fill;
        c.side = look_->side;
        // Until a look has changed, both ends of the fade are the same look and the transition
        // rests at 1, so the card needs no special case for the first build.
        c.previousFill = fromLook_ ? fromLook_->fill : look_->fill;
        c.previousSide = fromLook_ ? fromLook_->side : look_->side;
        c.transition = lookCurve_ ? lookCurve_ : constantAnimation(1);
        // The press amount travels as an animation, so a moving press needs no rebuild here. Only
        // the creation of the controller asks for one.
        c.pressed =
            pressController_ ? engine::DoubleAnimationPtr(pressController_) : constantAnimation(0);
        c.hover = o.hoverTint && o.look != PressLook::none ? hoverOf(context, scheme, o.color)
                                                           : colors::transparent;
        c.sparkles = sparkles_;
        // The ink colour falls back from inkColor to the content colour to onSurface. Whichever is
        // chosen goes through withAlpha(0.1f), an explicit inkColor too.
        c.inkColor =
            o.inkColor.value_or(o.foregroundColor.value_or(scheme.onSurface)).withAlpha(0.1f);
        c.look = o.look;
        c.brightness = scheme.brightness;
        c.padding = o.padding;
        c.minimum = o.minimum;
        c.tapTarget = o.tapTarget;
        c.interactive = view().enabled();
        c.selected = o.selected;
        c.childFills = o.childFills;
        c.clipsChild = o.clipsChild;
        auto self = weak(this);
        // Set even while disabled, because activateByKey checks enabled() itself.
        c.onTap = [self] {
            if (self) {
                self->activateByKey();
            }
        };
        if (view().enabled()) {
            c.onPointerDown = [self](const engine::PointerEvent& e) {
                if (self) {
                    self->handlePointerDown(e);
                }
            };
        }
        // Installed whether enabled or not: a surface may be disabled while a finger is down, and
        // a pointer_ left set would make handlePointerDown refuse each later press. The id check
        // keeps a second finger's lift from freeing the first one's slot.
        c.onPointerEnd = [self](const engine::PointerEvent& e) {
            if (self && self->pointer_ == e.pointer) {
                self->pointer_.reset();
            }
        };
        if (o.tracksHover) {
            c.onHover = [self](bool hovering) {
                if (self) {
                    self->handleHover(hovering);
                }
            };
        }

        // Wider than enabled(): a disabled button that has a callback is still a control. Only a
        // surface with no onPressed and disabled set is not.
        c.isControl = o.onPressed != nullptr || !o.disabled;
        c.ringed = focused_ && primary_ && FocusMovedByKey::instance().moved();
        c.focusable = view().enabled();
        c.focused = primary_;
        c.onFocus = [self] {
            if (self && self->focusNode_.canRequestFocus()) {
                self->focusNode_.requestFocus();
            }
        };
        engine::FocusOptions f;
        f.focusNode = &focusNode_;
        f.canRequestFocus = view().enabled();
        // The card's own node says it is focused (above), not the labels inside it.
        f.includeSemantics = false;
        f.onFocusChange = [self](bool focused) {
            if (self) {
                self->handleFocusChange(focused);
            }
        };
        // Actions wraps Focus, so an intent raised at the focused node finds these handlers among
        // its ancestors.
        engine::ViewPtr content = engine::make<engine::Focus>(std::move(f), themedContent());
        content = engine::make<engine::Actions>(actions(), content);
        return engine::make<CardSurface>(std::move(c), content);
    }

    // ---- Looks ----

    // The on-surface tint of the kit's alpha, raised until the hovered surface stands apart
    // from its resting look and from the surface it sits on.
    static Color hoverOf(engine::BuildContext& context, const ColorScheme& scheme, Color fill) {
        const Color behind =
            SurfaceLevelExt::colorOf(SurfaceContext::surfaceLevel(context), scheme);
        // With a fully transparent fill the blend is the colour behind, so the resting look and
        // the surrounding surface are one colour and no second reference is passed below.
        const Color base = alphaBlend(fill, behind);
        return visibleStateLayer(base, scheme.onSurface, 0.04f,
                                 fill.a() > 0 ? std::optional<Color>(behind) : std::nullopt);
    }

    BorderSide sideOf(engine::BuildContext& context, const ColorScheme& scheme) {
        const PressSurfaceOptions& o = view().options;
        if (focused_ && primary_) {
            // Rebuilds when the remote-focus scope changes.
            RemoteFocusAdapter::isEnabledOf(context);
            // This flag can change while the focus stays put; the listener added in
            // handleFocusChange then rebuilds. The ring replaces the normal side and becomes part
            // of the look, so it fades in and out through moveLook.
            if (FocusMovedByKey::instance().moved()) {
                BorderSide ring = focusRingSide(scheme, o.ringStandsOff);
                if (o.ringColor) {
                    ring.color = *o.ringColor;
                }
                return ring;
            }
        }
        return o.side;
    }

    // Makes `next` the target look and starts a fade to it. The first call only stores the look,
    // and an equal look leaves a running fade alone, so calling this on every build is fine.
    // Example: if C arrives when the fade from A to B is at 0.5, the new fade starts from the
    // half-way mix of A and B and ends at C.
    void moveLook(const Look& next) {
        std::optional<Look> previous = look_;
        look_ = next;
        if (!previous || *previous == next) {
            return;
        }
        // Without an earlier fade the start is the previous look and v is 1, so the blend yields
        // that look itself. The curve has to be read before forward(0.0) below rewinds it.
        const Look from = fromLook_.value_or(*previous);
        const double v = lookCurve_ ? lookCurve_->value() : 1;
        // A change during a running fade starts from what is on screen.
        fromLook_ = lerpLook(from, *previous, v);
        // Made at the first change, so a surface whose look stays the same never owns a look
        // controller.
        if (!lookController_) {
            lookController_ = std::make_shared<engine::AnimationController>(*this);
            lookCurve_ = std::make_shared<engine::CurvedAnimation>(lookController_, lookEase());
        }
        lookController_->duration = ext::motionDuration(context(), ms(200));
        lookController_->forward(0.0);
    }

    engine::ViewPtr themedContent() {
        const PressSurfaceOptions& o = view().options;
        // With nothing to theme, the child is returned without wrappers.
        if (!look_->foreground && !o.iconSize && !o.textStyle) {
            return view().child;
        }
        auto self = weak(this);
        engine::ListenablePtr ticks = lookCurve_;
        if (!ticks) {
            ticks = constantAnimation(1);
        }
        // The builder reruns `themed` on each tick of the fade, while the child is passed through
        // as the same view. Before any fade the constant animation stands in, because a listenable
        // is required.
        return engine::make<engine::AnimatedBuilder>(
            ticks,
            [self](engine::BuildContext&, const engine::ViewPtr& child) -> engine::ViewPtr {
                if (!self) {
                    return child;
                }
                return self->themed(child);
            },
            view().child);
    }

    engine::ViewPtr themed(const engine::ViewPtr& child) {
        const PressSurfaceOptions& o = view().options;
        std::optional<Color> foreground = look_->foreground;
        // Blends under the same condition as lerpLook, both ends having a colour; otherwise the
        // target colour applies from the first frame.
        if (foreground && fromLook_ && fromLook_->foreground && lookCurve_) {
            foreground = lerpColor(*fromLook_->foreground, *foreground, lookCurve_->value());
        }
        engine::ViewPtr out = child;
        if (o.textStyle) {
            engine::TextStyle style = *o.textStyle;
            // The look's content colour overrides a colour carried by the text style.
            if (foreground) {
                style.color = toEngineColor(*foreground);
            }
            out = engine::make<engine::DefaultTextStyle>(style, out);
        }
        engine::IconThemeData icons;
        icons.size = o.iconSize;
        if (foreground) {
            icons.color = toEngineColor(*foreground);
        }
        return engine::make<engine::IconThemeMerge>(icons, out);
    }

    // ---- Press amount ----

    void report(InteractionState state, bool on) {
        if (const auto& c = view().options.statesController) {
            c->update(state, on);
        }
    }

    void cancelTimer() {
        if (pressTimer_) {
            // The executor may already be gone at teardown, hence currentOrNull. The id is dropped
            // in either case, so pressTimer_ is set only while a delayed press is pending.
            if (base::Executor* ex = base::Executor::currentOrNull()) {
                ex->cancel(*pressTimer_);
            }
            pressTimer_.reset();
        }
    }

    // Creates the controller at `value` and attaches the listener that ends a release. Callers
    // store the result in pressController_ and clear releasing_ beforehand.
    engine::AnimationControllerPtr makePressController(double value) {
        engine::AnimationController::Options o;
        o.value = value;
        auto c = std::make_shared<engine::AnimationController>(*this, o);
        auto self = weak(this);
        c->addStatusListener([self](engine::AnimationStatus status) {
            // The order of these tests matters: pressController_ is read only when releasing_ is
            // set, which happens in releasePress once the controller is stored. Ticks of a running
            // fade and status changes of a press-in end here too.
            if (!self || !self->releasing_ || self->pressController_->isAnimating()) {
                return;
            }
            (void)status;
            self->releasing_ = false;
            // A fade that came to rest elsewhere than 0 does not report a release.
            if (self->pressController_->value() == 0) {
                self->report(InteractionState::pressed, false);
            }
        });
        // The card receives the new controller in the next build.
        setState([] {});
        return c;
    }

    // Shows the press at full strength with no fade-in, stopping a release still under way.
    // releasing_ is cleared first so that the status change caused by setting the value is not
    // taken for the end of a release.
    void showPress() {
        cancelTimer();
        releasing_ = false;
        if (!pressController_) {
            pressController_ = makePressController(1);
        } else {
            pressController_->setValue(1);
        }
        report(InteractionState::pressed, true);
    }

    void fadeInInk() {
        // A mouse press gets here twice, on pointer down and again from handleTapDown; the flag
        // makes the second call do nothing. releasePress clears it for the next press.
        if (inkShowing_) {
            return;
        }
        inkShowing_ = true;
        releasing_ = false;
        if (!pressController_) {
            pressController_ = makePressController(0);
        }
        // Runs from the current value, so a new press during a fade-out at 0.4 climbs from 0.4 and
        // does not jump.
        pressController_->animateTo(1, ext::motionDuration(context(), ms(200)));
        report(InteractionState::pressed, true);
    }

    // Ends a press by look: none drops to 0 through cancelPress, ink fades over 200 ms and tint
    // over 250 ms with its own curve. releasing_ is set before the fade starts, so even one that
    // finishes at once reports its end. In a scrollable, a tap lifted after 100 ms cancels the 150
    // ms timer and shows no press.
    void releasePress() {
        inkShowing_ = false;
        cancelTimer();
        const PressLook look = view().options.look;
        if (pressController_ && pressController_->value() != 0) {
            if (look == PressLook::none) {
                cancelPress();
                return;
            }
            // Not pressed any more once the fade comes to rest at 0 (the status listener).
            releasing_ = true;
            if (look == PressLook::ink) {
                pressController_->animateTo(0, ext::motionDuration(context(), ms(200)));
            } else {
                pressController_->animateTo(0, ext::motionDuration(context(), ms(250)),
                                            tintRelease());
            }
            return;
        }
        // The value can be 0 although an ink fade-in has just begun, if the release comes before
        // its first tick. Without the stop, that fade would go on to 1 and stay there.
        if (pressController_) {
            pressController_->stop();
        }
        report(InteractionState::pressed, false);
    }

    // Used when a tap is lost or the surface is disabled. Ink fades as on a normal release; other
    // looks snap to 0. The two methods call each other for different looks, ink here and none in
    // releasePress, so they cannot loop.
    void cancelPress() {
        if (view().options.look == PressLook::ink) {
            releasePress();
            return;
        }
        cancelTimer();
        // Cleared before the value is set, so the status listener stays quiet and the report below
        // is the only one.
        releasing_ = false;
        if (pressController_) {
            pressController_->setValue(0);
        }
        report(InteractionState::pressed, false);
    }

    // ---- Pointer and tap path ----

    engine::TapGestureRecognizer& tap() {
        if (!tap_) {
            tap_ = std::make_unique<engine::TapGestureRecognizer>();
            auto self = weak(this);
            tap_->onTapDown = [self](const engine::TapDetails& d) {
                if (self) {
                    self->handleTapDown(d);
                }
            };
            tap_->onTap = [self] {
                if (self) {
                    // The press is released before the callback runs, so its state is settled
                    // whatever onPressed does to the view.
                    self->releasePress();
                    self->invoke();
                }
            };
            tap_->onTapCancel = [self] {
                if (self) {
                    self->cancelPress();
                }
            };
            tap_->onRejected = tap_->onTapCancel;
        }
        return *tap_;
    }

    void handlePointerDown(const engine::PointerEvent& event) {
        // One pointer at a time: a second finger is ignored until onPointerEnd frees the slot.
        if (pointer_ || !tap().isPointerAllowed(event)) {
            return;
        }
        pointer_ = event.pointer;
        tap().addPointer(event);
        // The look is latched for the whole gesture, so handleTapDown follows the same path even
        // if a rebuild changes the look in between.
        inkPress_ = view().options.look == PressLook::ink;
        if (!inkPress_) {
            if (inScrollView()) {
                auto self = weak(this);
                pressTimer_ = base::Executor::current().postDelayed(
                    std::chrono::duration_cast<base::Millis>(PressSurface::kScrollPressDelay),
                    [self] {
                        if (self) {
                            // The timer has fired, so its id is dropped before showPress, whose
                            // cancelTimer would otherwise cancel a spent one.
                            self->pressTimer_.reset();
                            self->showPress();
                        }
                    });
            } else {
                showPress();
            }
        } else if (event.kind == engine::PointerDeviceKind::mouse) {
            // A mouse shows ink at once; other pointers wait for the recogniser's tap down.
            fadeInInk();
        }
    }

    void handleTapDown(const engine::TapDetails& details) {
        // Looks other than ink were already handled at pointer down, either directly or by the
        // timer.
        if (!inkPress_) {
            return;
        }
        if (sparkling()) {
            sparkles().start(details.localPosition, ext::motionDurationFn(context()), *this);
        }
        fadeInInk();
    }

    // Walks outward through the enclosing scrollables and stops at the first that would take a
    // drag. An inner list that refuses one does not end the search, as an outer page may still
    // scroll. Positions without dimensions are passed over because their metrics are not ready.
    bool inScrollView() const {
        for (engine::ScrollableState* s = engine::Scrollable::maybeOf(context()); s;
             s = engine::Scrollable::maybeOf(s->context())) {
            const engine::ScrollPositionPtr& p = s->position();
            if (p && p->haveDimensions() && p->physics() &&
                p->physics()->shouldAcceptUserOffset(p->metrics())) {
                return true;
            }
        }
        return false;
    }

    // Made on the first sparkle: most surfaces never start one. The card takes them in the
    // next build.
    PressSparkles& sparkles() {
        if (!sparkles_) {
            sparkles_ = std::make_shared<PressSparkles>();
            setState([] {});
        }
        return *sparkles_;
    }

    // Sparkles belong to the Android look; other platforms show the ink fade alone.
    bool sparkling() { return Theme::of(context())->platform() == TargetPlatform::android; }

    // ---- Activation, hover and focus ----

    // Not `activate`: that name is the element lifecycle's hook (a subtree moved under a global
    // key is reactivated), which must never press the button.
    void activateByKey() {
        if (!view().enabled()) {
            return;
        }
        // There is no press point, so the sparkle grows from the centre. This branch leaves the
        // press amount and the pressed state untouched.
        if (view().options.look == PressLook::ink && sparkling()) {
            sparkles().start(std::nullopt, ext::motionDurationFn(context()), *this);
        } else {
            // Showing and releasing in one go jumps the amount to 1 and lets it fade, so a key
            // press gives a visible flash. With look none it returns to 0 at once.
            showPress();
            releasePress();
        }
        invoke();
    }

    void invoke() {
        // Checked again because the view may have been disabled between pointer down and tap;
        // enabled() also guarantees that onPressed is not null.
        if (view().enabled()) {
            view().options.onPressed();
        }
    }

    engine::ActionMap& actions() {
        // Filled once and reused by later builds. The handlers read the view when they run, so
        // they do not go stale.
        if (actions_.empty()) {
            auto self = weak(this);
            actions_.insert(
                engine::onIntent<engine::ActivateIntent>([self](const engine::ActivateIntent&) {
                    if (self) {
                        self->activateByKey();
                    }
                }));
            actions_.insert(engine::onIntent<engine::ButtonActivateIntent>(
                [self](const engine::ButtonActivateIntent&) {
                    if (self) {
                        self->activateByKey();
                    }
                }));
        }
        return actions_;
    }

    void handleHover(bool hovering) {
        // Entering a disabled surface reports false, and leaving reports false in either case.
        report(InteractionState::hovered, hovering && view().enabled());
    }

    void handleFocusChange(bool focused) {
        report(InteractionState::focused, focused);
        // Listens for key-driven focus only while the focus is here or inside, so other surfaces
        // do not rebuild when that flag changes. watchingKeys_ prevents a second registration.
        if (focused && !watchingKeys_) {
            auto self = weak(this);
            keyListener_ = FocusMovedByKey::instance().addListener([self] {
                if (self) {
                    self->setState([] {});
                }
            });
            watchingKeys_ = true;
        } else if (!focused) {
            stopWatchingKeys();
        }
        setState([this, focused] { focused_ = focused; });
    }

    void stopWatchingKeys() {
        // May be called repeatedly: both losing the focus and dispose come here.
        if (watchingKeys_) {
            FocusMovedByKey::instance().removeListener(keyListener_);
            watchingKeys_ = false;
        }
    }

private:
    std::unique_ptr<engine::TapGestureRecognizer> tap_;
    engine::ActionMap actions_;
    PressSparklesPtr sparkles_;
    bool inkPress_ = false;
    // Set from fadeInInk until releasePress.
    bool inkShowing_ = false;
    // A fade to 0 is running whose end must report pressed as false.
    bool releasing_ = false;
    // Null until the first press or key activation that needs it.
    engine::AnimationControllerPtr pressController_;
    engine::AnimationControllerPtr lookController_;
    std::shared_ptr<engine::CurvedAnimation> lookCurve_;
    // The target look and the start of the latest fade; fromLook_ stays empty until the look first
    // changes.
    std::optional<Look> look_, fromLook_;
    std::optional<int> pointer_;
    std::optional<base::TimerId> pressTimer_;
    // The focus is on this surface or inside it; the ring needs primary_ as well.
    bool focused_ = false;
    // Passed by address to the Focus view, so it has to live as long as this state.
    engine::FocusNode focusNode_{QStringLiteral("press surface")};
    engine::ListenerId focusListener_ = 0;
    bool primary_ = false;  // the focus is on this surface, not on one inside it
    bool watchingKeys_ = false;
    engine::ListenerId keyListener_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> PressSurface::createState() const {
    return std::make_shared<PressSurfaceState>();
}

}  // namespace orlith
