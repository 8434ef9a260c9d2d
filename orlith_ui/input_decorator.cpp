/*
 * Builds the frame around a text field's input: hint, affixes, icons, fill, border and error line.
 * The build first completes the decoration from the nearest theme, then picks the border for the
 * current state, and that border in turn decides the default padding and vertical alignment. The
 * finished row goes into a container that paints fill and border behind it and moves from one
 * border to the next. Small stateful views each own an animation controller for the hint, the
 * affixes, the error line and the border. A separate theme view puts the filled look in scope for
 * the fields below it.
 */
#include "orlith_ui/input_decorator.h"

#include "engine/animation/animation.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "engine/views/mouse_region.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

using engine::make;
using engine::ViewPtr;

// The container's painter and its state both ease with this curve. They must agree, or a border
// interrupted in mid-move would jump when the next move starts from the state's reckoning of what
// is on screen.
const engine::CurvePtr& easeCurve() {
    static const engine::CurvePtr curve = std::make_shared<engine::Cubic>(0.4, 0.0, 0.2, 1.0);
    return curve;
}

// Fades its child to `opacity` whenever that changes; the first build shows it at once.
class FadeTo final : public engine::StatefulView {
public:
    FadeTo(double opacity, engine::Duration duration, engine::CurvePtr curve, ViewPtr child)
        : opacity(opacity), duration(duration), curve(std::move(curve)), child(std::move(child)) {}
    double opacity;
    engine::Duration duration;
    engine::CurvePtr curve;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The controller's value is the opacity itself. It starts at the view's opacity, so the first
// build has nothing to animate. Later a different opacity sends it to the new target, while a new
// child, duration or curve alone starts no animation.
class FadeToState final : public engine::TickerProviderState<FadeTo> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        o.value = view().opacity;
        controller_ = std::make_shared<engine::AnimationController>(*this, o);
    }
    void didUpdateView(const FadeTo& old) override {
        if (old.opacity != view().opacity) {
            controller_->animateTo(
                view().opacity, BuildContextExtension::motionDuration(context(), view().duration),
                view().curve);
        }
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(engine::BuildContext&) override {
        return make<engine::FadeTransition>(controller_, view().child);
    }

private:
    engine::AnimationControllerPtr controller_;
};

std::shared_ptr<engine::StateBase> FadeTo::createState() const {
    return std::make_shared<FadeToState>();
}

// The error line: fades in while sliding down by a quarter of its line, once.
class FadeIn final : public engine::StatefulView {
public:
    FadeIn(double lineHeight, ViewPtr child) : lineHeight(lineHeight), child(std::move(child)) {}
    double lineHeight;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The animation starts in initState and nothing restarts it, so an error text that changes while
// this state lives is swapped without another fade.
class FadeInState final : public engine::TickerProviderState<FadeIn> {
public:
    void initState() override {
        controller_ = std::make_shared<engine::AnimationController>(*this);
        controller_->animateTo(
            1, BuildContextExtension::motionDuration(context(), InputDecorator::kBorderDuration),
            easeCurve());
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(engine::BuildContext&) override {
        // The closure holds its own shared pointer, so the controller outlives dispose() for as
        // long as the builder view exists.
        auto controller = controller_;
        return make<engine::AnimatedBuilder>(
            controller,
            [controller, h = view().lineHeight](engine::BuildContext&, const ViewPtr& child) {
                const double v = controller->value();
                // The offset runs from a quarter line above the final place down to zero. With a
                // line height of 16 the text starts 4 up at opacity 0, and at value 0.5 it is 2 up
                // at opacity 0.5.
                return make<engine::Opacity>(
                    v, engine::Transform::translate(engine::Offset(0, -(1 - v) * 0.25 * h), child));
            },
            view().child);
    }

private:
    engine::AnimationControllerPtr controller_;
};

std::shared_ptr<engine::StateBase> FadeIn::createState() const {
    return std::make_shared<FadeInState>();
}

// What the painter needs for one frame. Equality over all four fields decides whether a new
// painter has to repaint, so a new visual property belongs here and not beside it. The hover
// colour is used as a layer over the fill and shows nothing without one.
struct ContainerLook {
    InputBorder border;
    std::optional<Color> fill;
    std::optional<Color> hover;
    engine::TextDirection direction = engine::TextDirection::ltr;
    bool operator==(const ContainerLook&) const = default;
};

// Paints the fill, then the border over it, both with the border of the current moment, so the
// corners of the fill move together with the outline. With no starting border or no progress it
// paints the target border directly.
class ContainerPainter final : public engine::CustomPainter {
public:
    ContainerPainter(ContainerLook look, std::optional<InputBorder> from,
                     engine::DoubleAnimationPtr progress)
        : look_(std::move(look)), from_(std::move(from)), progress_(std::move(progress)) {
        // Ticks of the animation repaint through this listenable, without a rebuild of the view.
        // It is null until the first animated border change.
        repaint = progress_;
    }
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const engine::Rect rect(engine::Offset(), size);
        const InputBorder border = shownBorder();
        if (look_.fill) {
            const Color c = look_.hover ? alphaBlend(*look_.hover, *look_.fill) : *look_.fill;
            paintBorderInterior(border, canvas, rect, engine::Paint::fill(toEngineColor(c)),
                                look_.direction);
        }
        paintBorder(border, canvas, rect, look_.direction);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const ContainerPainter*>(&old);
        // A painter of another type gives a null cast and repaints. Progress is compared as a
        // pointer; its changing value is covered by the repaint listenable.
        return !o || !(o->look_ == look_) || o->from_ != from_ || o->progress_ != progress_;
    }

private:
    InputBorder shownBorder() const {
        if (!from_ || !progress_) {
            return look_.border;
        }
        const double t = easeCurve()->transform(progress_->value());
        // The state keeps its starting border after the animation ends, so a finished animation
        // has to be recognised here by t. It then gives the target itself, not a blend.
        return t >= 1 ? look_.border : lerpInputBorder(*from_, look_.border, t);
    }
    ContainerLook look_;
    std::optional<InputBorder> from_;
    engine::DoubleAnimationPtr progress_;
};

// The frame's painted part: its border moves from the shown one to a new one.
class BorderContainer final : public engine::StatefulView {
public:
    BorderContainer(ContainerLook look, ViewPtr child)
        : look(std::move(look)), child(std::move(child)) {}
    ContainerLook look;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Holds the border the current move started from and the controller that drives it. A changed
// fill, hover colour or direction goes straight to the painter; a changed border is what starts a
// move.
class BorderContainerState final : public engine::TickerProviderState<BorderContainer> {
public:
    void didUpdateView(const BorderContainer& old) override {
        if (old.look.border == view().look.border) {
            return;
        }
        // Continue from whatever is on screen.
        InputBorder shown = old.look.border;
        // A move may still be under way. If it is at eased t 0.3, the next one starts from the 0.3
        // blend of `from_` and the old target, which is what the painter last drew for that value.
        // At 1 or above the old target was fully shown.
        if (from_ && controller_) {
            const double t = easeCurve()->transform(controller_->value());
            shown = t >= 1 ? old.look.border : lerpInputBorder(*from_, old.look.border, t);
        }
        const engine::Duration d =
            BuildContextExtension::motionDuration(context(), InputDecorator::kBorderDuration);
        // Without motion the new border shows at once. Clearing `from_` makes the painter ignore
        // the controller, even one that is still running from an earlier change.
        if (d <= engine::Duration::zero()) {
            from_.reset();
            return;
        }
        // Created on the first animated change, so a field whose border stays the same never gets
        // a controller.
        if (!controller_) {
            controller_ = std::make_shared<engine::AnimationController>(*this);
        }
        from_ = shown;
        // The controller still stands where the last move left it, often at 1, and must go back to
        // 0 or there would be no distance to run. No curve is passed because the easing is applied
        // wherever the value is read.
        controller_->setValue(0);
        controller_->animateTo(1, d);
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(engine::BuildContext&) override {
        return make<engine::CustomPaint>(
            std::make_shared<ContainerPainter>(view().look, from_, controller_), view().child);
    }

private:
    engine::AnimationControllerPtr controller_;
    std::optional<InputBorder> from_;
};

std::shared_ptr<engine::StateBase> BorderContainer::createState() const {
    return std::make_shared<BorderContainerState>();
}

// Centres an icon in a box of at least 48 by 48, adjusted by the theme's density, unless the
// decoration brings its own constraints. The size factors of 1.0 make the alignment wrap the icon;
// the minimum then widens it, so a 24 icon gets 12 on each side at the unadjusted 48. The mouse
// region has no callbacks and is there for its cursor.
ViewPtr iconBox(engine::BuildContext& context, const ViewPtr& icon,
                const std::optional<engine::BoxConstraints>& constraints, Color color) {
    const engine::BoxConstraints limits =
        constraints.value_or(Theme::of(context)->visualDensity().effectiveConstraints(
            engine::BoxConstraints(48, engine::kInfinity, 48, engine::kInfinity)));
    engine::IconThemeData data;
    data.color = toEngineColor(color);
    data.size = 24;
    return make<engine::MouseRegion>(
        engine::MouseRegionCallbacks{},
        make<engine::ConstrainedBox>(
            limits, make<engine::Align>(engine::Alignment::center(),
                                        make<engine::IconTheme>(data, icon), 1.0, 1.0)),
        engine::MouseCursor::basic, false);
}

}  // namespace

// Fields without an entry below, such as the hint text, the error text and the icons, carry over
// from this decoration.
InputDecoration InputDecoration::copyWith(const Changes& c) const {
    InputDecoration out = *this;
    auto apply = [](auto& field, const auto& value) {
        if (value) {
            field = *value;
        }
    };
    apply(out.border, c.border);
    apply(out.contentPadding, c.contentPadding);
    apply(out.disabledBorder, c.disabledBorder);
    apply(out.enabled, c.enabled);
    apply(out.enabledBorder, c.enabledBorder);
    apply(out.errorBorder, c.errorBorder);
    apply(out.fillColor, c.fillColor);
    apply(out.filled, c.filled);
    apply(out.focusedBorder, c.focusedBorder);
    apply(out.focusedErrorBorder, c.focusedErrorBorder);
    apply(out.hintMaxLines, c.hintMaxLines);
    apply(out.hoverColor, c.hoverColor);
    apply(out.isCollapsed, c.isCollapsed);
    apply(out.isDense, c.isDense);
    return out;
}

// The decoration's own values win over the theme's. An explicit false for `filled` counts as set,
// so it holds against a theme that fills.
InputDecoration InputDecoration::applyDefaults(const InputDecorationThemeData& theme) const {
    InputDecoration out = *this;
    // The theme keeps plain insets while the decoration keeps direction-aware ones, hence the
    // conversion.
    if (!out.contentPadding && theme.contentPadding) {
        out.contentPadding = EdgeInsetsGeometry::of(*theme.contentPadding);
    }
    if (!out.filled) {
        out.filled = theme.filled;
    }
    auto take = [](auto& field, const auto& value) {
        if (!field) {
            field = value;
        }
    };
    take(out.fillColor, theme.fillColor);
    take(out.hoverColor, theme.hoverColor);
    take(out.border, theme.border);
    take(out.enabledBorder, theme.enabledBorder);
    take(out.disabledBorder, theme.disabledBorder);
    take(out.focusedBorder, theme.focusedBorder);
    take(out.errorBorder, theme.errorBorder);
    take(out.focusedErrorBorder, theme.focusedErrorBorder);
    if (!out.isDense) {
        out.isDense = false;
    }
    if (!out.isCollapsed) {
        out.isCollapsed = false;
    }
    return out;
}

// Looks first for a border given for the exact state: disabled comes before focused, and an error
// picks the error variant of either enabled state. Failing that, it derives one from the general
// border by giving it a state colour and width.
InputBorder InputDecorator::borderFor(const InputDecoration& d, const ColorScheme& s,
                                      bool isFocused, bool isHovering) {
    const bool error = d.errorText.has_value();
    const std::optional<InputBorder>* state = nullptr;
    if (!d.enabled) {
        state = error ? &d.errorBorder : &d.disabledBorder;
    } else if (isFocused) {
        state = error ? &d.focusedErrorBorder : &d.focusedBorder;
    } else {
        state = error ? &d.errorBorder : &d.enabledBorder;
    }
    // A border given for the state is used untouched, with its own colour and width.
    if (*state) {
        return **state;
    }
    const InputBorder base = d.border.value_or(InputBorder(AppInputBorder(BorderSide{})));
    const auto* app = asAppInputBorder(base);
    if (!app) {
        return NoInputBorder{};
    }
    // A border that was meant to be invisible stays so in the derived states, even when focused or
    // in error.
    if (!hasSide(base)) {
        return base;
    }
    const bool filled = d.filled.value_or(false);
    const bool focusedAndEnabled = isFocused && d.enabled;
    Color color;
    // The order matters: a disabled field keeps its faded colour even with an error, and an error
    // outranks focus. For example, an enabled field with an error under the pointer takes
    // onErrorContainer while unfocused but stays on the error colour once focused.
    if (!d.enabled) {
        color = s.onSurface.withAlpha(filled ? 0.38f : 0.12f);
    } else if (error) {
        color = isHovering ? (focusedAndEnabled ? s.error : s.onErrorContainer) : s.error;
    } else if (focusedAndEnabled) {
        color = s.primary;
    } else if (isHovering) {
        color = s.onSurface;
    } else {
        color = filled ? s.onSurfaceVariant : s.outline;
    }
    BorderSide side;
    side.color = color;
    side.width = focusedAndEnabled ? 2 : 1;
    side.style = BorderStyle::solid;
    // Of the general border just the radius survives; its own colour and width are replaced.
    return AppInputBorder(side, app->borderRadius);
}

// Collapsed outranks the other flags, and an outline outranks a fill, so `filled` matters here for
// a field without an outline, where it adds 12 at the sides.
EdgeInsetsGeometry InputDecorator::defaultPadding(bool collapsed, bool dense, bool filled,
                                                  bool outlined) {
    if (collapsed) {
        return {};
    }
    if (outlined) {
        return dense ? EdgeInsetsGeometry::directionalOnly(12, 16, 12, 8)
                     : EdgeInsetsGeometry::directionalOnly(12, 20, 12, 12);
    }
    const double h = filled ? 12 : 0;
    return dense ? EdgeInsetsGeometry::directionalOnly(h, 4, h, 4)
                 : EdgeInsetsGeometry::directionalOnly(h, 8, h, 8);
}

ViewPtr InputDecorator::build(engine::BuildContext& context) const {
    const auto theme = Theme::of(context);
    const ColorScheme& s = theme->scheme();
    const engine::TextDirection direction = engine::Directionality::of(context);
    const InputDecoration d = options.decoration.applyDefaults(*InputDecorationTheme::of(context));
    const bool collapsed = *d.isCollapsed;
    const bool filled = d.filled.value_or(false);
    const InputBorder border = borderFor(d, s, options.isFocused, options.isHovering);
    // This tests the kind of border, not its visibility: a superellipse border with style none
    // still gets the outlined padding and alignment.
    const bool outlined = asAppInputBorder(border) != nullptr;
    // Extra room at the sides, on top of the insets, for a field with a visible area. A left inset
    // of 12 without a prefix icon becomes 16.
    const double gap = collapsed || (!outlined && !filled) ? 0 : 4;
    const engine::EdgeInsets insets =
        d.contentPadding.value_or(defaultPadding(collapsed, *d.isDense, filled, outlined))
            .resolve(direction);
    const double dy = collapsed ? 0 : theme->visualDensity().baseSizeAdjustment().y();
    const double alignY = options.textAlignVertical.value_or(outlined ? 0.0 : -1.0);
    double top = 0, bottom = 0;
    // Centred input shares the vertical insets equally, so uneven ones cannot push it off centre:
    // 20 and 12 with a density change of -8 give (32 - 8) / 2 = 12 on both edges. Otherwise each
    // edge keeps its own inset and takes half the density change, here 16 and 8.
    if (alignY == 0) {
        top = bottom = (insets.top + insets.bottom + dy) / 2;
    } else {
        top = insets.top + dy / 2;
        bottom = insets.bottom + dy / 2;
    }
    // A compact density can outweigh small insets: an inset of 0 with a change of -8 would come to
    // -4.
    top = std::max(0.0, top);
    bottom = std::max(0.0, bottom);
    const Color iconColor = d.enabled ? s.onSurfaceVariant : s.onSurface.withAlpha(0.38f);

    // The input area: hint under the child, affixes beside it.
    engine::TextStyle style = textStyleOf(context, AppTextStyle::body);
    if (options.baseStyle) {
        style = style.merge(*options.baseStyle);
    }
    // Set after the merge, so a colour in `baseStyle` has no effect here. A hint style is merged
    // later and can still change the hint's colour.
    style.color = toEngineColor(d.enabled ? s.onSurfaceVariant : s.onSurface.withAlpha(0.38f));
    ViewPtr hint = d.hint;
    if (!hint && d.hintText) {
        engine::Text::Options o;
        o.style = d.hintStyle ? style.merge(*d.hintStyle) : style;
        o.align = options.textAlign;
        o.maxLines = d.hintMaxLines;
        o.overflow = engine::TextOverflow::ellipsis;
        hint = make<engine::Text>(*d.hintText, o);
    }
    ViewPtr core = options.child ? options.child : make<engine::SizedBox>(0.0, 0.0);
    // The hint comes first in the stack and so lies under the input, and it ignores the pointer.
    // It stays in place at opacity 0 instead of being removed, which lets it fade both ways as the
    // field empties and fills.
    if (hint) {
        core = make<engine::Stack>(
            std::vector<ViewPtr>{
                make<engine::IgnorePointer>(make<FadeTo>(options.isEmpty ? 1.0 : 0.0, kHintFade,
                                                         engine::curves::linear, hint)),
                core},
            engine::Alignment::centerLeft(), engine::StackFit::passthrough, engine::Clip::none);
    }
    // Affixes fade opposite to the hint: hidden while the field is empty, shown once it has
    // content. Unset text gives a null view, which the row below leaves out.
    auto affix = [&](const std::optional<QString>& t) -> ViewPtr {
        if (!t) {
            return nullptr;
        }
        engine::Text::Options o;
        o.style = style;
        return make<FadeTo>(options.isEmpty ? 0.0 : 1.0, kBorderDuration, easeCurve(),
                            make<engine::Text>(*t, o));
    };
    ViewPtr prefix = affix(d.prefixText), suffix = affix(d.suffixText);
    ViewPtr input = core;
    if (prefix || suffix) {
        std::vector<ViewPtr> parts;
        if (prefix) {
            parts.push_back(prefix);
        }
        // The input takes the width the affixes leave, and baseline alignment keeps their text on
        // one line with it.
        parts.push_back(make<engine::Expanded>(core));
        if (suffix) {
            parts.push_back(suffix);
        }
        input =
            engine::row(std::move(parts), engine::rowConfig(engine::MainAxisAlignment::start,
                                                            engine::CrossAxisAlignment::baseline));
    }

    const double start = d.prefixIcon ? 4 : insets.left + gap;
    const double end = d.suffixIcon ? 4 : insets.right + gap;
    std::vector<ViewPtr> cells;
    if (d.prefixIcon) {
        cells.push_back(iconBox(context, d.prefixIcon, d.prefixIconConstraints, iconColor));
    }
    cells.push_back(make<engine::Expanded>(
        make<engine::Padding>(engine::EdgeInsets{start, top, end, bottom}, input)));
    if (d.suffixIcon) {
        // An error recolours the suffix icon and not the prefix icon; a disabled field keeps the
        // faded colour for both.
        const bool errorIcon = options.decoration.errorText && options.decoration.enabled;
        cells.push_back(iconBox(context, d.suffixIcon, d.suffixIconConstraints,
                                errorIcon ? s.error : iconColor));
    }
    // The minimum is a floor under the padded row, so taller content still grows the frame.
    const double minHeight = collapsed || *d.isDense ? 0 : 48;
    ViewPtr frame = make<engine::ConstrainedBox>(
        engine::BoxConstraints(0, engine::kInfinity, minHeight, engine::kInfinity),
        engine::row(std::move(cells),
                    engine::rowConfig(engine::MainAxisAlignment::start,
                                      alignY == 0  ? engine::CrossAxisAlignment::center
                                      : alignY < 0 ? engine::CrossAxisAlignment::start
                                                   : engine::CrossAxisAlignment::end)));
    ContainerLook look;
    look.border = border;
    if (filled) {
        look.fill = d.fillColor.value_or(s.surfaceContainerHighest);
        // Hover is set for an enabled, filled field. The painter blends it over the fill into a
        // single colour.
        if (options.isHovering && d.enabled) {
            look.hover = d.hoverColor.value_or(s.onSurface.withAlpha(0.08f));
        }
    }
    look.direction = direction;
    ViewPtr result = make<BorderContainer>(std::move(look), frame);

    if (d.errorText) {
        engine::TextStyle errorStyle = textStyleOf(context, AppTextStyle::footnote);
        errorStyle.color = toEngineColor(s.error);
        engine::Text::Options o;
        o.style = errorStyle;
        o.align = options.textAlign;
        o.overflow = engine::TextOverflow::ellipsis;
        // The line height sets how far the error line slides. With neither size nor height in the
        // style it is 13 * 1.2 = 15.6, a slide of 3.9.
        const double line = errorStyle.fontSize.value_or(13) * errorStyle.height.value_or(1.2);
        ViewPtr subtext =
            make<engine::Padding>(engine::EdgeInsets{insets.left + gap, 4, insets.right + gap, 0},
                                  make<FadeIn>(line, make<engine::Text>(*d.errorText, o)));
        // Under a limited height the flexible frame gives way, so the error line keeps its room
        // below it.
        result = engine::column(
            {make<engine::Flexible>(result), subtext},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min));
    }
    // Wraps the frame and the error line together, so a height limit covers both.
    if (d.constraints) {
        result = make<engine::ConstrainedBox>(*d.constraints, result);
    }
    return result;
}

// Starts from the enclosing theme's data and overrides it, so values not set below still come from
// outside. Reading that theme, the text direction and the surface level here ties the result to
// the place where this view stands.
ViewPtr FilledInputTheme::build(engine::BuildContext& context) const {
    const ColorScheme& s = Theme::of(context)->scheme();
    const AppInputBorder base(BorderSide::none(), BorderRadius::all(16));
    const Color fill = SurfaceLevelExt::colorOf(SurfaceContext::raisedSurfaceLevel(context), s);
    InputDecorationThemeData::Changes c;
    // Resolved now because the theme data holds plain left and right insets.
    c.contentPadding = contentPadding.resolve(engine::Directionality::of(context));
    c.isDense = false;
    c.isCollapsed = false;
    c.filled = true;
    c.fillColor = fill;
    // Transparent leaves the fill as it is under the pointer. Left unset, and with no hover colour
    // from outside, the decorator would tint the fill with its own default.
    c.hoverColor = colors::transparent;
    // With a border given for these states, borderFor returns it before deriving colours, so a
    // resting field shows its fill without an outline.
    c.border = c.enabledBorder = c.disabledBorder = c.errorBorder = InputBorder(base);
    // The radius is left to the constructor's default of 16, the same as the base, so gaining
    // focus changes the side and not the corners.
    c.focusedBorder = AppInputBorder(BorderSide{s.primary, 2});
    c.focusedErrorBorder = AppInputBorder(BorderSide{s.error, 2});
    auto data = std::make_shared<const InputDecorationThemeData>(
        InputDecorationTheme::of(context)->copyWith(c));
    return make<InputDecorationTheme>(std::move(data), child);
}

}  // namespace orlith
