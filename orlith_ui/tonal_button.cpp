/*
 * Builds tonal buttons and button groups and the hover mark that slides between a group's buttons.
 * TonalButtonTheme picks the fill and background builder for the buttons below it, according to
 * whether they lie on a shared pane, in a goo surface or on glass. In a group of two or more, each
 * button's background is wrapped in a HoverSlot that tells the shared TonalHoverMark when the
 * mouse enters or leaves. The mark animates a slide and a fade, and a painter beneath the buttons
 * asks it for its rectangle on each repaint. The group's state owns the mark and stops it on
 * dispose.
 */
#include "orlith_ui/tonal_button.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/rendering/mouse_region.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "engine/views/mouse_region.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/goo_surface.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::Rect;
using engine::ViewPtr;

namespace {

// Whether the tonal buttons below draw glass panes.
class GlassButtons final : public engine::InheritedView {
public:
    GlassButtons(bool glass, ViewPtr child) : InheritedView(std::move(child)), glass(glass) {}
    bool glass;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const GlassButtons&>(old).glass != glass;
    }
};

// Carries a group's hover mark to its buttons.
class HoverMarkScope final : public engine::InheritedView {
public:
    HoverMarkScope(std::shared_ptr<TonalHoverMark> mark, ViewPtr child)
        : InheritedView(std::move(child)), mark(std::move(mark)) {}
    std::shared_ptr<TonalHoverMark> mark;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const HoverMarkScope&>(old).mark != mark;
    }
    // Registers the dependency and gives null outside a group with a mark, which callers take as
    // the sign to use the single-button hover.
    static std::shared_ptr<TonalHoverMark> maybeOf(engine::BuildContext& context) {
        const auto* s = context.dependOnInheritedViewOfExactType<HoverMarkScope>();
        return s ? s->mark : nullptr;
    }
};

// A button's place in a group: hands the group's mark to the button under the mouse.
class HoverSlot final : public engine::StatefulView {
public:
    HoverSlot(std::shared_ptr<TonalHoverMark> mark, bool enabled, ViewPtr child)
        : mark(std::move(mark)), enabled(enabled), child(std::move(child)) {}
    std::shared_ptr<TonalHoverMark> mark;
    bool enabled;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The state's own address is the token by which the mark knows its current slot, so it has to
// leave the mark before it goes away.
class HoverSlotState final : public engine::State<HoverSlot> {
public:
    void didUpdateView(const HoverSlot& old) override {
        // A slot that moves to another mark or becomes disabled gets no exit event for that, so it
        // leaves the old mark here. If another slot holds the mark, leave() does nothing.
        if (old.mark != view().mark || (old.enabled && !view().enabled)) {
            old.mark->leave(this);
        }
    }
    void dispose() override { view().mark->leave(this); }
    ViewPtr build(engine::BuildContext&) override {
        auto self = weak(this);
        engine::MouseRegionCallbacks callbacks;
        // The callbacks hold the state weakly, as the view that stores them can outlive it.
        // Disabled buttons and touch pointers don't move the mark.
        callbacks.onEnter = [self](const engine::PointerEvent& e) {
            HoverSlotState* s = self.get();
            if (!s || !s->mounted() || !s->view().enabled ||
                e.kind == engine::PointerDeviceKind::touch) {
                return;
            }
            if (auto* box = dynamic_cast<engine::RenderBox*>(s->context().findRenderObject())) {
                s->view().mark->enter(s, *box);
            }
        };
        callbacks.onExit = [self](const engine::PointerEvent&) {
            if (HoverSlotState* s = self.get()) {
                s->view().mark->leave(s);
            }
        };
        return make<engine::MouseRegion>(std::move(callbacks), view().child,
                                         engine::MouseCursor::defer, false);
    }
};

std::shared_ptr<engine::StateBase> HoverSlot::createState() const {
    return std::make_shared<HoverSlotState>();
}

// Repaints whenever the mark's motion ticks, with no rebuild of the group.
class HoverMarkPainter final : public engine::CustomPainter {
public:
    HoverMarkPainter(std::shared_ptr<TonalHoverMark> mark, Color color)
        : mark_(std::move(mark)), color_(color) {
        repaint = mark_->motion();
    }
    void paint(engine::Canvas& canvas, engine::Size) const override {
        const std::optional<Rect> r = mark_->rect();
        // Clipping can turn the rectangle inside out, with right < left, so a size that is not
        // positive is skipped. Written this way the test also rejects NaN.
        if (!r || !(r->width() > 0) || !(r->height() > 0)) {
            return;
        }
        // The fade runs on an unbounded controller and can pass 1, so it is capped. A fade of 0.5
        // paints at an alpha of 0.04.
        const double t = std::min(mark_->fade().value(), 1.0);
        AppShape::pill().paintInterior(canvas, *r, color_.withAlpha(float(0.08 * t)));
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const HoverMarkPainter*>(&old);
        return !o || o->mark_ != mark_ || !(o->color_ == color_);
    }

private:
    std::shared_ptr<TonalHoverMark> mark_;
    Color color_;
};

ViewPtr pillBox(Color color, ViewPtr child) {
    Surface::Options o;
    o.color = color;
    o.shape = AppShape::pill();
    return make<Surface>(o, std::move(child));
}

// Shared by the single button and the group, so both answer a press alike.
ElasticPressOptions tonalPress(bool enabled) {
    ElasticPressOptions o;
    o.enabled = enabled;
    o.edgePull = false;
    o.swell = 16;
    return o;
}

}  // namespace

// ---- theme ----

bool TonalButtonTheme::glassOf(engine::BuildContext& context) {
    const auto* s = context.dependOnInheritedViewOfExactType<GlassButtons>();
    return s && s->glass;
}

ViewPtr TonalButtonTheme::build(engine::BuildContext& context) const {
    // Copied, not referenced: the builders below keep it and run after this method has returned
    // and the theme pointer is gone.
    const ColorScheme scheme = Theme::of(context)->scheme();
    // A shared pane rules out both goo and glass, and goo rules out glass, so at most one of the
    // special backgrounds applies.
    const bool goo = !onSharedPane && GooSurface::of(context);
    const bool glassPanes = glass && !onSharedPane && !goo;
    const Color baseFill =
        onSharedPane || glassPanes || goo
            ? colors::transparent
            : SurfaceLevelExt::colorOf(SurfaceContext::raisedSurfaceLevel(context), scheme);
    const double extent = TonalButtonSizeExt::extent(size);
    const engine::Size square(extent, extent);

    using Selector = std::function<bool(InteractionStates)>;
    // Gives no builder without glass panes. Otherwise the selector decides for each state between
    // the tinted and the regular glass.
    auto paneOf = [&](Selector selector) -> std::optional<ButtonBackgroundBuilder> {
        if (!glassPanes) {
            return std::nullopt;
        }
        return std::make_shared<const ButtonBackgroundFn>(LiquidGlass::buttonBackground(
            [scheme, selector = std::move(selector)](InteractionStates states) {
                return selector(states) ? LiquidGlassStyle::tinted(scheme, scheme.primary)
                                        : LiquidGlassStyle::regular(scheme);
            }));
    };
    // Wraps the pane, or the bare child when there is none, in hover feedback. The scope is looked
    // up through the button's context c when the button builds: a group puts its HoverMarkScope
    // below this theme, so the context of this build method would not find it.
    auto feedback = [](std::optional<ButtonBackgroundBuilder> pane) {
        return std::make_shared<const ButtonBackgroundFn>(
            [pane = std::move(pane)](engine::BuildContext& c, InteractionStates states,
                                     ViewPtr child) -> ViewPtr {
                ViewPtr v = pane ? (**pane)(c, states, std::move(child)) : std::move(child);
                if (auto mark = HoverMarkScope::maybeOf(c)) {
                    return make<HoverSlot>(std::move(mark), !states.has(InteractionState::disabled),
                                           std::move(v));
                }
                return make<ElasticHover>(std::move(v));
            });
    };

    std::optional<ButtonBackgroundBuilder> iconPane;
    if (goo) {
        iconPane = std::make_shared<const ButtonBackgroundFn>(&GooSurface::buttonBackground);
    } else {
        iconPane = paneOf([](InteractionStates s) { return s.has(InteractionState::selected); });
    }
    // Icon buttons are tinted when selected, filled ones whenever they are enabled. In a goo
    // surface this stays empty, so filled buttons keep their usual colours there.
    const std::optional<ButtonBackgroundBuilder> filledPane =
        paneOf([](InteractionStates s) { return !s.has(InteractionState::disabled); });
    // Scales the colour's own alpha, so an opaque onSurface ends at 0.38 and a translucent one
    // lower still.
    const Color faded = scheme.onSurface.withAlpha(scheme.onSurface.a() * 0.38f);

    ButtonStyle::From icon;
    icon.backgroundColor = baseFill;
    icon.disabledBackgroundColor = baseFill;
    icon.foregroundColor = scheme.onSurface;
    icon.disabledForegroundColor = faded;
    icon.fixedSize = square;
    icon.minimumSize = square;
    icon.padding = EdgeInsetsGeometry{};
    icon.iconSize = TonalButtonSizeExt::iconSize(size);
    icon.visualDensity = VisualDensity::standard();
    icon.tapTargetSize = TapTargetSize::shrinkWrap;
    icon.backgroundBuilder = feedback(iconPane);
    icon.pressLook = PressLook::none;
    icon.ringStandsOff = glassPanes;

    ButtonStyle::From filled;
    if (onSharedPane) {
        filled.backgroundColor = baseFill;
        filled.disabledBackgroundColor = baseFill;
        filled.foregroundColor = scheme.onSurface;
        filled.disabledForegroundColor = faded;
    } else {
        // The pane draws the fill, so the button's own background has to be transparent or it
        // would cover the glass.
        if (filledPane) {
            filled.backgroundColor = colors::transparent;
            filled.disabledBackgroundColor = colors::transparent;
        }
        if (glassPanes) {
            filled.foregroundColor = scheme.onPrimary;
        }
    }
    filled.minimumSize = square;
    filled.padding = EdgeInsetsGeometry::symmetric(14, 0);
    filled.visualDensity = VisualDensity::standard();
    filled.tapTargetSize = TapTargetSize::shrinkWrap;
    filled.backgroundBuilder = feedback(filledPane);
    filled.pressLook = PressLook::none;
    filled.ringStandsOff = !onSharedPane;

    ButtonThemeData data = ButtonTheme::of(context).copyWith({.icon = ButtonStyle::from(icon),
                                                              .text = std::nullopt,
                                                              .filled = ButtonStyle::from(filled)});
    engine::IconThemeData fill;
    fill.fill = 1;
    // GlassButtons passes on the resolved glassPanes, not the requested glass, so a group below
    // doesn't draw glass when a shared pane or goo has ruled it out.
    return make<engine::IconThemeMerge>(
        fill, make<ButtonTheme>(std::move(data), make<GlassButtons>(glassPanes, child)));
}

// ---- button ----

ViewPtr TonalButton::build(engine::BuildContext& context) const {
    LabelButtonOptions o;
    o.onTap = onTap;
    if (glyph) {
        GlyphIcon::Options g;
        g.fill = 1;
        o.icon = make<GlyphIcon>(glyph, g);
    }
    ViewPtr button = make<FilledButton>(std::move(o), engine::text(label));
    ViewPtr themed = make<TonalButtonTheme>(true, false, size, std::move(button));
    // The press wraps the pill from outside, so fill and label move as one piece. Without onTap
    // the press is disabled.
    return make<ElasticPress>(
        pillBox(SurfaceLevelExt::colorOf(SurfaceContext::raisedSurfaceLevel(context),
                                         Theme::of(context)->scheme()),
                std::move(themed)),
        tonalPress(bool(onTap)));
}

// ---- hover mark ----

const engine::SpringDescription& TonalHoverMark::slideSpring() {
    static const engine::SpringDescription s{1, 2350, 92.10591729091024};
    return s;
}

// Critically damped: stiffness is (2π / 0.38)² ≈ 273.4 and damping 2 × √273.4 ≈ 33.07, so from
// rest the fade reaches its target without overshoot.
const engine::SpringDescription& TonalHoverMark::fadeSpring() {
    static const engine::SpringDescription s = [] {
        const double stiffness = 4 * std::numbers::pi * std::numbers::pi / (0.38 * 0.38);
        return engine::SpringDescription{1, stiffness, 2 * std::sqrt(stiffness)};
    }();
    return s;
}

// Starts arrived (slide 1) and invisible (fade 0). Both controllers are unbounded so that a spring
// can pass its target.
TonalHoverMark::TonalHoverMark(engine::TickerProvider& vsync)
    : slide_(engine::AnimationController::unbounded(vsync, 1)),
      fade_(engine::AnimationController::unbounded(vsync, 0)),
      stackKey_(engine::globalKey()) {}

TonalHoverMark::~TonalHoverMark() {
    slide_->stop();
    fade_->stop();
}

// Merged once and kept, so each painter the group builds listens to the same object.
const engine::ListenablePtr& TonalHoverMark::motion() {
    if (!motion_) {
        motion_ = engine::Listenable::merge({slide_, fade_});
    }
    return motion_;
}

void TonalHoverMark::stop() {
    slide_->stop();
    fade_->stop();
}

// Starts from the current value and velocity, so turning round in mid-motion causes no jump.
void TonalHoverMark::springTo(engine::AnimationController& c, const engine::SpringDescription& s,
                              double target) {
    c.animateWith(std::make_shared<engine::SpringSimulation>(s, c.value(), target, c.velocity()));
}

// A spring only creeps towards 0, so a small threshold ends it. At 0.01 the mark's alpha is
// 0.0008, less than one step of an 8-bit channel.
bool TonalHoverMark::hidden() const {
    return fade_->value() < 0.01;
}

void TonalHoverMark::enter(const void* slot, engine::RenderBox& box) {
    slot_ = slot;
    slotBox_ = box.self();
    // A mark that can still be seen slides from where it was last painted; a hidden one appears in
    // place, with the slide already at 1.
    from_ = hidden() ? std::nullopt : painted_;
    if (!from_) {
        slide_->setValue(1);
    } else {
        slide_->setValue(0);
        springTo(*slide_, slideSpring(), 1);
    }
    springTo(*fade_, fadeSpring(), 1);
}

// Only the current slot can release the mark. If the next button's enter arrives before this one's
// exit, the late exit is ignored and the mark stays with the new button.
void TonalHoverMark::leave(const void* slot) {
    if (slot == nullptr || slot != slot_) {
        return;
    }
    slot_ = nullptr;
    slotBox_.reset();
    // Freezes the mark at its last painted place, so it fades out there. With the box gone, rect()
    // has only from_ to go by.
    from_ = painted_;
    springTo(*fade_, fadeSpring(), 0);
}

// The button's visible rectangle in the coordinates of the group's stack, or none when either box
// is gone, detached or not laid out. The button's box is held weakly, so it may have vanished
// since enter().
std::optional<Rect> TonalHoverMark::slotRect() const {
    const auto box = std::dynamic_pointer_cast<engine::RenderBox>(slotBox_.lock());
    if (!box || !box->attached() || !box->hasSize()) {
        return std::nullopt;
    }
    engine::BuildContext* stackContext = stackKey_->currentContext();
    auto* stack =
        stackContext ? dynamic_cast<engine::RenderBox*>(stackContext->findRenderObject()) : nullptr;
    if (!stack || !stack->attached() || !stack->hasSize()) {
        return std::nullopt;
    }
    Rect r = box->getTransformTo(stack).mapRect(Rect(engine::Offset(), box->size()));
    const engine::RenderObject* child = box.get();
    // Each ancestor below the stack may clip, and the rectangle is cut to each clip in turn. A
    // button from 0 to 60 under a clip that ends at 40 is cut to 0 to 40, and the inset below
    // makes that 2 to 38.
    for (const engine::RenderObject* a = box->parent(); a && a != stack; a = a->parent()) {
        if (const std::optional<Rect> clip = a->describeApproximatePaintClip(*child)) {
            const Rect c = a->getTransformTo(stack).mapRect(*clip);
            r = Rect(
                engine::Offset(std::max(r.left(), c.left()), std::max(r.top(), c.top())),
                engine::Offset(std::min(r.right(), c.right()), std::min(r.bottom(), c.bottom())));
        }
        // An ancestor is asked about its direct child on the path, so child has to follow one step
        // behind a.
        child = a;
    }
    return r.adjusted(2, 4, -2, -4);
}

// Not a plain getter: it records the result in painted_, from which enter() and leave() start the
// next motion.
std::optional<Rect> TonalHoverMark::rect() {
    if (hidden()) {
        // Forgetting the place makes the next enter() show the mark directly on its button.
        painted_.reset();
        return std::nullopt;
    }
    const std::optional<Rect> target = slotRect();
    std::optional<Rect> r;
    if (target) {
        if (!from_) {
            r = target;
        } else {
            // The target is measured again on each call, so the slide follows a button that moves
            // meanwhile. With from_ at left 0, the target at 40 and t at 0.5, the left edge is 20.
            const double t = slide_->value();
            auto lerp = [t](double a, double b) { return a + (b - a) * t; };
            r = Rect(engine::Offset(lerp(from_->left(), target->left()),
                                    lerp(from_->top(), target->top())),
                     engine::Offset(lerp(from_->right(), target->right()),
                                    lerp(from_->bottom(), target->bottom())));
        }
    } else {
        r = from_;
    }
    painted_ = r;
    return r;
}

// ---- group ----

std::shared_ptr<engine::StateBase> TonalButtonGroup::createState() const {
    return std::make_shared<TonalButtonGroupState>();
}

TonalButtonGroupState::TonalButtonGroupState()
    : pressed_(std::make_shared<engine::ValueNotifier<std::optional<int>>>(std::nullopt)) {}

// The first pointer with the primary button down holds the press. If pointer 3 is down, a press or
// release of pointer 4 changes nothing, and only the end of pointer 3 clears it.
void TonalButtonGroupState::handlePointerDown(const engine::PointerEvent& event) {
    if (!pressed_->value() && (event.buttons & engine::kPrimaryButton) != 0) {
        pressed_->setValue(event.pointer);
    }
}

void TonalButtonGroupState::handlePointerEnd(const engine::PointerEvent& event) {
    if (pressed_->value() == event.pointer) {
        pressed_->setValue(std::nullopt);
    }
}

void TonalButtonGroupState::dispose() {
    // Scope, slots and painter share the mark and can outlive this state, so its animations are
    // stopped here, before the base class disposes of the ticker provider they run on.
    if (mark_) {
        mark_->stop();
    }
    TickerProviderState::dispose();
}

ViewPtr TonalButtonGroupState::build(engine::BuildContext& context) {
    const TonalButtonGroup& v = view();
    ViewPtr content = engine::row(v.children, engine::rowConfig(engine::MainAxisAlignment::start,
                                                                engine::CrossAxisAlignment::center,
                                                                engine::MainAxisSize::min));
    // A single button has nothing to slide to. It gets no scope, so its background falls back to
    // ElasticHover.
    if (v.children.size() >= 2) {
        if (!mark_) {
            mark_ = std::make_shared<TonalHoverMark>(*this);
        }
        auto painter =
            std::make_shared<const HoverMarkPainter>(mark_, Theme::of(context)->scheme().onSurface);
        // The painter comes first in the stack and so lies beneath the buttons. It fills the
        // stack, whose key the mark uses to find the coordinate space, so slotRect() and the
        // canvas share one origin.
        content = make<HoverMarkScope>(
            mark_,
            make<engine::Stack>(
                std::vector<ViewPtr>{engine::Positioned::fill(make<engine::CustomPaint>(painter)),
                                     std::move(content)},
                engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::hardEdge,
                mark_->stackKey()));
    }
    content = make<TonalButtonTheme>(true, false, v.size, std::move(content));

    ViewPtr pane;
    // Goo and glass are read from the group's own context, which lies above the theme just built,
    // so the answer comes from the surroundings and not from that inner theme.
    if (GooSurface::of(context)) {
        pane = make<GooPane>(std::move(content));
    } else if (TonalButtonTheme::glassOf(context)) {
        auto self = weak(this);
        engine::PointerCallbacks callbacks;
        callbacks.onDown = [self](const engine::PointerEvent& e) {
            if (auto* s = self.get()) {
                s->handlePointerDown(e);
            }
        };
        callbacks.onUp = [self](const engine::PointerEvent& e) {
            if (auto* s = self.get()) {
                s->handlePointerEnd(e);
            }
        };
        // A cancelled pointer gets no up event, so it has to release the press as well or the pane
        // would stay pressed.
        callbacks.onCancel = callbacks.onUp;
        const ColorScheme scheme = Theme::of(context)->scheme();
        auto pressed = pressed_;
        // A press rebuilds only the glass around the content: the builder listens to pressed_ and
        // gets the finished content back as its child.
        pane = make<engine::Listener>(
            std::move(callbacks),
            make<engine::AnimatedBuilder>(
                pressed_,
                [scheme, pressed](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                    LiquidGlass::Options o;
                    o.pressed = pressed->value().has_value();
                    return make<LiquidGlass>(LiquidGlassStyle::regular(scheme), o, child);
                },
                std::move(content)));
    } else {
        pane = pillBox(SurfaceLevelExt::colorOf(SurfaceContext::raisedSurfaceLevel(context),
                                                Theme::of(context)->scheme()),
                       std::move(content));
    }
    return make<ElasticPress>(std::move(pane), tonalPress(true));
}

}  // namespace orlith
