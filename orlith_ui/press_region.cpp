/*
 * Turns a child into a pressable area by wrapping it, from the inside out, in an overlay fill, a
 * colour fill, tap gestures, focus and hover detection and semantics. Pointer and focus events go
 * through setStateOf, whose rebuild resolves an overlay colour that retarget then fades to by
 * repainting alone. Taps, keyboard intents and the semantic tap all end in runPress. A separate
 * state draws the focus ring over its child and leaves a mark in the render tree, which
 * focusRingsIn counts together with ringed cards.
 */
#include "orlith_ui/press_region.h"

#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/state_layer.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

// A custom overlay decides alone: when it gives no colour for the states, the standard colours are
// not tried. In the standard one focus comes before hover, so a region that is both gets the
// stronger alpha, 31/255 or about 0.12, rather than 10/255 or about 0.04.
std::optional<Color> PressOverlay::resolve(InteractionStates states, Brightness brightness) const {
    if (custom_) {
        return custom_->resolve(states);
    }
    const bool dark = brightness == Brightness::dark;
    const Color ink = dark ? colors::white : colors::black;
    if (states.has(InteractionState::focused)) {
        return ink.withAlpha(float(0x1F) / 255);
    }
    if (states.has(InteractionState::hovered)) {
        return ink.withAlpha(float(0x0A) / 255);
    }
    return std::nullopt;
}

namespace {

// Fills the shape's interior in a colour; with an animation, the colour it carries.
class ShapeFillPainter final : public engine::CustomPainter {
public:
    ShapeFillPainter(RoundedSuperellipseBorder shape, engine::TextDirection direction, Color color,
                     std::shared_ptr<engine::Animation<Color>> animated = nullptr)
        : shape_(std::move(shape)),
          direction_(direction),
          color_(color),
          animated_(std::move(animated)) {
        // The painter repaints whenever the animation notifies, so a fade runs without rebuilding
        // the views. The fixed colour is then not read in paint.
        repaint = animated_;
    }
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const Color c = animated_ ? animated_->value() : color_;
        if (c.a() <= 0) {
            return;
        }
        shape_.paintInterior(canvas, engine::Rect(engine::Offset(), size), c, direction_);
    }
    // A change of the animation object counts, but a change of the colour inside it does not need
    // to, since that arrives through the repaint listenable.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const ShapeFillPainter*>(&old);
        return !o || o->shape_ != shape_ || o->direction_ != direction_ || o->color_ != color_ ||
               o->animated_ != animated_;
    }

private:
    RoundedSuperellipseBorder shape_;
    engine::TextDirection direction_;
    Color color_;
    std::shared_ptr<engine::Animation<Color>> animated_;
};

// A colour that runs linearly from one value to another on a controller.
class ColorRun final : public engine::Animation<Color> {
public:
    explicit ColorRun(engine::AnimationControllerPtr controller)
        : controller_(std::move(controller)) {
        // The callback captures this object, so the destructor has to remove it: the controller is
        // shared and can live longer.
        id_ = controller_->addListener([this] { notifyListeners(); });
    }
    ~ColorRun() override { controller_->removeListener(id_); }
    Color value() const override { return lerpColor(from, to, controller_->value()); }
    engine::AnimationStatus status() const override { return controller_->status(); }
    Color from, to;

private:
    engine::AnimationControllerPtr controller_;
    engine::ListenerId id_;
};

// Keeps the interaction states and the overlay's fade across rebuilds. The overlay's controller
// and colour run are created on the first build that has an overlay.
class PressRegionState final : public engine::TickerProviderState<PressRegion> {
public:
    bool enabled() const { return view().options.onPressed != nullptr; }

    // Records the state even without an overlay, so one added later resolves from the right
    // states. It skips the rebuild in that case, because the states affect nothing but the
    // overlay.
    void setStateOf(InteractionState state, bool on) {
        if (states_.has(state) == on) {
            return;
        }
        states_ = states_.with(state, on);
        if (view().options.overlay) {
            setState([] {});
        }
    }

    // Looks up the callback at the moment of the press, so handlers made in an earlier build still
    // call the current one, or nothing if the region has since been disabled.
    void runPress() {
        if (const auto& fn = view().options.onPressed) {
            fn();
        }
    }

    engine::ViewPtr build(engine::BuildContext& context) override {
        const PressRegion::Options& o = view().options;
        auto self = weak(this);
        const RoundedSuperellipseBorder shape = o.shape.value_or(AppShape::all(0));
        const engine::TextDirection direction = engine::Directionality::of(context);

        engine::ViewPtr content = view().child;
        if (o.overlay) {
            const ColorScheme& scheme = Theme::of(context)->scheme();
            // No colour becomes transparent rather than removing the painter, so an overlay that
            // ends fades out as well.
            Color target =
                o.overlay->resolve(states_, scheme.brightness).value_or(colors::transparent);
            // The standard overlay is adjusted against the colour it will really lie on: the
            // region's own colour blended over the surface behind it, or that surface alone. A
            // transparent target is left as it is, or an idle region would gain a visible layer.
            if (o.overlay->isStandard() && target.a() > 0) {
                const Color behind =
                    SurfaceLevelExt::colorOf(SurfaceContext::surfaceLevel(context), scheme);
                const Color base = o.color ? alphaBlend(*o.color, behind) : behind;
                target = visibleStateLayer(base, target, target.a());
            }
            // Has to run before the painter below is made, since the first call creates the
            // animation that the painter takes.
            retarget(target, BuildContextExtension::motionDuration(
                                 context, std::chrono::duration_cast<engine::Duration>(
                                              PressRegion::kOverlayFade)));
            // This paint sits inside the colour's paint, which draws first. The order is thus
            // region colour, overlay, child.
            content = engine::make<engine::CustomPaint>(
                std::make_shared<ShapeFillPainter>(shape, direction, target, overlay_), content);
        }
        // Painted without a colour too, so that gaining one keeps the child's state.
        content = engine::make<engine::CustomPaint>(
            std::make_shared<ShapeFillPainter>(shape, direction,
                                               o.color.value_or(colors::transparent)),
            content);

        // A disabled region passes empty callbacks but keeps the detector, so the tree has the
        // same shape here when the region is enabled again.
        engine::GestureCallbacks g;
        if (enabled()) {
            g.onTapDown = [self](const engine::TapDetails&) {
                if (self) {
                    self->setStateOf(InteractionState::pressed, true);
                }
            };
            g.onTapUp = [self](const engine::TapDetails&) {
                if (self) {
                    self->setStateOf(InteractionState::pressed, false);
                }
            };
            g.onTapCancel = [self] {
                if (self) {
                    self->setStateOf(InteractionState::pressed, false);
                }
            };
            g.onTap = [self] {
                if (self) {
                    self->runPress();
                }
            };
        }
        content = engine::make<engine::GestureDetector>(std::move(g), content,
                                                        engine::HitTestBehavior::opaque);

        engine::FocusableActionDetectorOptions f;
        f.enabled = enabled();
        f.actions = actions();
        f.onShowHoverHighlight = [self](bool on) {
            if (self) {
                self->setStateOf(InteractionState::hovered, on);
            }
        };
        // Follows focus itself and not a focus highlight, so the focused overlay also shows when
        // focus was set from code.
        f.onFocusChange = [self](bool on) {
            if (self) {
                self->setStateOf(InteractionState::focused, on);
            }
        };
        f.mouseCursor = o.mouseCursor.value_or(enabled() ? engine::MouseCursor::click
                                                         : engine::MouseCursor::defer);
        content = engine::make<engine::FocusableActionDetector>(std::move(f), content);
        if (!o.focusable) {
            content = engine::excludeFocus(content);
        }
        // A disabled region offers no semantic tap, and neither does one whose owner describes it,
        // which would otherwise announce the action twice.
        if (!o.excludeSemantics && enabled()) {
            engine::SemanticsConfiguration s;
            s.actions[engine::SemanticsAction::tap] = [self] {
                if (self) {
                    self->runPress();
                }
            };
            content = engine::make<engine::Semantics>(std::move(s), content);
        }
        return content;
    }

    InteractionStates states() const { return states_; }

private:
    // The first target is taken without a fade: the controller is put at 1 and both ends get the
    // same colour, so a region that appears already focused shows its overlay at once.
    void retarget(Color target, engine::Duration duration) {
        if (!overlay_) {
            overlayController_ = std::make_shared<engine::AnimationController>(*this);
            overlayController_->setValue(1);
            overlay_ = std::make_shared<ColorRun>(overlayController_);
            overlay_->from = overlay_->to = target;
            return;
        }
        // Rebuilds for other reasons arrive here with an unchanged target; returning keeps a
        // running fade from starting over.
        if (target == overlay_->to) {
            return;
        }
        // The colour on screen must be read before the target and the controller change. If a fade
        // from transparent to alpha 0.12 is interrupted halfway, the next one starts at 0.06 and
        // does not jump.
        overlay_->from = overlay_->value();
        overlay_->to = target;
        overlayController_->duration = duration;
        overlayController_->forward(0.0);
    }

    // Built once and then reused across builds. That works because the handlers hold only a weak
    // reference to the state and go through runPress, which finds the current callback.
    const engine::ActionMap& actions() {
        if (!actions_.empty()) {
            return actions_;
        }
        auto self = weak(this);
        engine::ActionMap& map = actions_;
        map.insert(engine::onIntent<engine::ActivateIntent>([self](const engine::ActivateIntent&) {
            if (self) {
                self->runPress();
            }
        }));
        map.insert(engine::onIntent<engine::ButtonActivateIntent>(
            [self](const engine::ButtonActivateIntent&) {
                if (self) {
                    self->runPress();
                }
            }));
        return map;
    }

    engine::ActionMap actions_;
    InteractionStates states_;
    engine::AnimationControllerPtr overlayController_;
    std::shared_ptr<ColorRun> overlay_;
};

// Marks where a focus ring shows, for focusRingsIn.
class RenderRingMark final : public engine::RenderProxyBox {
public:
    bool shows = false;
};

class RingMark final : public engine::SingleChildRenderObjectView {
public:
    RingMark(bool shows, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), shows(shows) {}
    bool shows;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderRingMark>();
        r->shows = shows;
        return r;
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        // Asks for neither layout nor paint, because the flag is read by focusRingsIn and changes
        // nothing that is drawn.
        static_cast<RenderRingMark&>(ro).shows = shows;
    }
};

// Watches focus among its descendants and rebuilds when it enters or leaves. The painter stays in
// place with an empty side when there is no focus, so the child keeps its position in the tree and
// its state.
class FocusRingState final : public engine::State<FocusRing> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override {
        const BorderSide side =
            focused_ ? focusRingSide(Theme::of(context)->scheme()) : BorderSide::none();
        // The background painter is null and the ring is the foreground painter, so it is drawn
        // over the child and cannot be covered by the child's own fill.
        engine::ViewPtr ringed = engine::make<engine::CustomPaint>(
            nullptr, view().child, engine::Size(),
            std::make_shared<RingPainter>(view().shape.withSide(side),
                                          engine::Directionality::of(context)));
        engine::FocusOptions o;
        // This node is here to observe: it cannot take focus, is no stop in traversal and adds no
        // semantics, yet it still reports focus gained by nodes below it.
        o.canRequestFocus = false;
        o.skipTraversal = true;
        o.includeSemantics = false;
        auto self = weak(this);
        o.onFocusChange = [self](bool focused) {
            if (self && focused != self->focused_) {
                self->setState([&] { self->focused_ = focused; });
            }
        };
        return engine::make<engine::Focus>(std::move(o), engine::make<RingMark>(focused_, ringed));
    }

    class RingPainter final : public engine::CustomPainter {
    public:
        RingPainter(RoundedSuperellipseBorder shape, engine::TextDirection direction)
            : shape_(std::move(shape)), direction_(direction) {}

        void paint(engine::Canvas& canvas, engine::Size size) const override {
            shape_.paintSide(canvas, engine::Rect(engine::Offset(), size), direction_);
        }
        bool shouldRepaint(const engine::CustomPainter& old) const override {
            const auto* o = dynamic_cast<const RingPainter*>(&old);
            return !o || o->shape_ != shape_ || o->direction_ != direction_;
        }

    private:
        RoundedSuperellipseBorder shape_;
        engine::TextDirection direction_;
    };

private:
    bool focused_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> PressRegion::createState() const {
    return std::make_shared<PressRegionState>();
}

std::shared_ptr<engine::StateBase> FocusRing::createState() const {
    return std::make_shared<FocusRingState>();
}

// Walks the whole subtree, root included. A ringed card that also contains a showing mark counts
// as 2, as the checks do not exclude each other and the walk goes on below a match.
int focusRingsIn(engine::RenderObject& root) {
    int rings = 0;
    if (auto* card = dynamic_cast<RenderCardSurface*>(&root); card && card->ringed()) {
        ++rings;
    }
    if (auto* mark = dynamic_cast<RenderRingMark*>(&root); mark && mark->shows) {
        ++rings;
    }
    root.visitChildren([&](engine::RenderObject& child) { rings += focusRingsIn(child); });
    return rings;
}

}  // namespace orlith
