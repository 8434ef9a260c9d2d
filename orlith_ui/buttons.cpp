/*
 * Turns button styles and interaction states into the plain values a PressSurface is drawn with.
 * LabelButton and IconButton gather three styles, the button's own, the theme's and the kind's
 * defaults, and pass them to a StyledButton. Its state object holds a controller with the
 * interaction states, writes disabled and selected into it from the options, and on each build has
 * `StyledButton::resolve` pick every value from the three styles in that order. The same
 * controller goes to the PressSurface, and a change in it triggers a rebuild through the listener.
 */
#include "orlith_ui/buttons.h"

#include <cmath>

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/state_layer.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/tooltip.h"

namespace orlith {

std::string toString(TonalButtonSize size) {
    // There is no default case, so a compiler can point out a size added without a name; the
    // return after the switch answers for values outside the enum.
    switch (size) {
        case TonalButtonSize::bar:
            return "TonalButtonSize.bar";
        case TonalButtonSize::docked:
            return "TonalButtonSize.docked";
        case TonalButtonSize::section:
            return "TonalButtonSize.section";
    }
    return "TonalButtonSize.bar";
}

namespace {

constexpr double kInf = engine::kInfinity;

// First present value among the three styles.
template <class T>
std::optional<T> firstOf(const StyledButton::Options& o, std::optional<T> ButtonStyle::*field) {
    // A present value ends the search even when it is false or a null pointer, so a button can
    // switch off what its theme sets: a null `backgroundBuilder` here hides the theme's builder.
    if (o.style && (*o.style).*field) {
        return (*o.style).*field;
    }
    if (o.themeStyle && (*o.themeStyle).*field) {
        return (*o.themeStyle).*field;
    }
    return o.defaults.*field;
}

// First source whose state value is present and yields a value for the states.
template <class T>
std::optional<T> firstFor(const StyledButton::Options& o,
                          std::optional<StateValue<T>> ButtonStyle::*field,
                          InteractionStates states) {
    // The null entry stands for the defaults, which are a plain style and not an optional; the
    // cast gives the list one element type.
    for (const std::optional<ButtonStyle>* s :
         {&o.style, &o.themeStyle, static_cast<const std::optional<ButtonStyle>*>(nullptr)}) {
        const ButtonStyle* style = s ? (s->has_value() ? &**s : nullptr) : &o.defaults;
        if (style && style->*field) {
            // Unlike `firstOf`, a present function that yields nothing does not end the search. A
            // style made by `ButtonStyle::from` with just an enabled colour gives none for a
            // disabled button, so the theme's or the default disabled colour is used.
            if (auto v = (style->*field)->resolve(states)) {
                return v;
            }
        }
    }
    return std::nullopt;
}

// Larger text shrinks the padding: p1 up to a factor of 1, toward p2 by 2, toward p3 by 3.
EdgeInsetsGeometry scaledPadding(const EdgeInsetsGeometry& p1, const EdgeInsetsGeometry& p2,
                                 const EdgeInsetsGeometry& p3, double x) {
    // The pieces meet at their ends, so the padding does not jump: with first insets of 24, 12 and
    // 6, a factor of 1.5 gives 18, 2 gives 12 and 2.5 gives 9.
    if (x <= 1) {
        return p1;
    }
    if (x < 2) {
        return lerpInsets(p1, p2, x - 1);
    }
    if (x < 3) {
        return lerpInsets(p2, p3, x - 2);
    }
    return p3;
}

StateValue<Color> disabledOr(const ColorScheme& scheme, Color color) {
    // The colours are captured by value because the function is kept in a style and may outlive
    // the scheme reference.
    const Color disabled = scheme.onSurface.withAlpha(0.38f);
    return StateValue<Color>([color, disabled](InteractionStates s) -> std::optional<Color> {
        return s.has(InteractionState::disabled) ? disabled : color;
    });
}

class StyledButtonState final : public engine::State<StyledButton> {
public:
    void initState() override {
        states_ = std::make_shared<InteractionStatesController>();
        // Runs before the listener is added, so setting the first states does not call `setState`
        // during initialisation.
        sync();
        // The weak handle lets a late notification find the state gone instead of reaching a dead
        // object.
        auto self = weak(this);
        listener_ = states_->addListener([self] {
            if (self) {
                self->setState([] {});
            }
        });
    }
    // A new view may have gained or lost its `onTap` or changed `selected`; without this the
    // states would still describe the old one.
    void didUpdateView(const StyledButton&) override { sync(); }
    // The surface's options share the controller, so it can outlive this state and must not keep
    // the listener.
    void dispose() override { states_->removeListener(listener_); }

    engine::ViewPtr build(engine::BuildContext& context) override {
        const StyledButton::Options& o = view().options;
        const auto r =
            StyledButton::resolve(o, states_->value(), engine::Directionality::of(context));
        engine::ViewPtr content = engine::make<engine::Padding>(
            r.padding,
            engine::make<engine::Align>(engine::Alignment::center(), view().child, 1.0, 1.0));
        // The builder gets the padded content, so the padding lies inside whatever it wraps
        // around. A present but null builder means none.
        const auto builder = firstOf(o, &ButtonStyle::backgroundBuilder);
        if (builder && *builder) {
            content = (**builder)(context, states_->value(), content);
        }
        // Adds the text to the semantics alone; the bubble that shows it is put around the button
        // by `IconButton::build`.
        if (o.tooltip && !o.tooltip->isEmpty()) {
            engine::SemanticsConfiguration s;
            s.tooltip = *o.tooltip;
            content = engine::make<engine::Semantics>(std::move(s), content);
        }
        PressSurfaceOptions p;
        // `resolve` has no context and cannot know the surface under the button, so its fill is
        // adjusted here for hover and focus.
        p.color = visibleFill(context, r.fill);
        p.shape = r.shape;
        p.look = r.look;
        p.side = r.side;
        p.ringStandsOff = r.ringStandsOff;
        p.foregroundColor = r.foreground;
        p.iconSize = r.iconSize;
        p.textStyle = r.textStyle;
        p.minimum = r.limits;
        p.tapTarget = r.tapTarget;
        p.onPressed = o.onTap;
        p.selected = o.selected;
        p.statesController = states_;
        p.tracksHover = true;
        p.hoverTint = r.hoverTint;
        p.childFills = true;
        // Both tests are needed: the optional may be present and hold a null pointer.
        p.clipsChild = builder.has_value() && *builder != nullptr;
        return engine::make<PressSurface>(std::move(p), content);
    }

private:
    // A style's hover or focus overlay, raised until the button differs from its resting
    // look (and from the surface under it) by 1.1:1.
    Color visibleFill(engine::BuildContext& context, Color fill) const {
        const StyledButton::Options& o = view().options;
        const InteractionStates states = states_->value();
        // Focus given by code (a dialog's default action) keeps the style's own tint; focus
        // moved by a key, like the pointer over it, must be seen.
        const bool shownFocus =
            states.has(InteractionState::focused) && FocusMovedByKey::instance().moved();
        // In other states, a press without hover for instance, the resolved fill is used
        // unchanged.
        if (!states.has(InteractionState::hovered) && !shownFocus) {
            return fill;
        }
        const std::optional<Color> ov = firstFor(o, &ButtonStyle::overlayColor, states);
        if (!ov || ov->a() <= 0) {
            return fill;
        }
        const ColorScheme& scheme = Theme::of(context)->scheme();
        const Color behind =
            SurfaceLevelExt::colorOf(SurfaceContext::surfaceLevel(context), scheme);
        // Starts again from the background without its overlay. The `fill` passed in already has
        // the overlay blended in, and using it would apply the tint twice.
        const Color bg =
            firstFor(o, &ButtonStyle::backgroundColor, states).value_or(colors::transparent);
        // The contrast is judged on the background as seen over the surface. The surface is passed
        // separately just when the button has a fill of its own; for a transparent one it is
        // already the base.
        const Color layer =
            visibleStateLayer(alphaBlend(bg, behind), *ov, ov->a(),
                              bg.a() > 0 ? std::optional<Color>(behind) : std::nullopt);
        // The layer goes over the button's own background, not over the blend with the surface, so
        // the surface colour is not baked into the result.
        return alphaBlend(layer, bg);
    }

    // Copies what the options decide into the states and leaves hover and focus as they are. A
    // button disabled in the middle of a press also loses the pressed state, which would otherwise
    // stay on. The set is written once at the end, so listeners do not see a half-updated one.
    void sync() {
        const bool enabled = view().options.onTap != nullptr;
        InteractionStates s = states_->value();
        s = s.with(InteractionState::disabled, !enabled);
        s = s.with(InteractionState::selected, view().options.selected);
        if (!enabled) {
            s = s.without(InteractionState::pressed);
        }
        states_->setValue(s);
    }

    InteractionStatesControllerPtr states_;
    engine::ListenerId listener_ = 0;
};

}  // namespace

// Depends on its arguments alone, so it can be called without a mounted button. The fallbacks
// given here apply when none of the three styles has a value.
StyledButton::Resolved StyledButton::resolve(const Options& o, InteractionStates states,
                                             engine::TextDirection direction) {
    Resolved r;
    const VisualDensity density = firstOf(o, &ButtonStyle::visualDensity).value_or(VisualDensity{});
    const engine::Offset d = density.baseSizeAdjustment();
    const double dx = d.x(), dy = d.y();

    engine::EdgeInsets pad =
        firstOf(o, &ButtonStyle::padding).value_or(EdgeInsetsGeometry{}).resolve(direction);
    // A negative density adjustment shrinks the padding vertically but not sideways, and no side
    // goes below 0. With an adjustment of -8, -8 and a padding of 8 all round, left and right stay
    // 8 while top and bottom become 0.
    pad = {std::max(0.0, pad.left + std::max(dx, 0.0)), std::max(0.0, pad.top + dy),
           std::max(0.0, pad.right + std::max(dx, 0.0)), std::max(0.0, pad.bottom + dy)};
    r.padding = pad;

    const TapTargetSize tap =
        firstOf(o, &ButtonStyle::tapTargetSize).value_or(TapTargetSize::padded);
    // The adjustment applies here in both directions: -8, -8 turns the padded target of 48 × 48
    // into 40 × 40.
    r.tapTarget =
        tap == TapTargetSize::padded ? engine::Size(48 + dx, 48 + dy) : engine::Size(0, 0);

    const std::optional<Color> bg = firstFor(o, &ButtonStyle::backgroundColor, states);
    const std::optional<Color> ov = firstFor(o, &ButtonStyle::overlayColor, states);
    // Without a background the overlay is blended over transparent, so a plain text or icon button
    // can still show its tint.
    if (ov && ov->a() != 0) {
        r.fill = alphaBlend(*ov, bg.value_or(colors::transparent));
    } else {
        r.fill = bg.value_or(colors::transparent);
    }

    r.shape = firstOf(o, &ButtonStyle::shape).value_or(AppShape::pill());
    r.look = firstOf(o, &ButtonStyle::pressLook).value_or(PressLook::tint);
    r.ringStandsOff = firstOf(o, &ButtonStyle::ringStandsOff).value_or(false);
    r.side = firstFor(o, &ButtonStyle::side, states).value_or(BorderSide::none());
    // Foreground, icon size and text style stay optional; when no style sets them, the surface is
    // told so instead of being given a made-up value.
    r.foreground = firstFor(o, &ButtonStyle::foregroundColor, states);
    r.iconSize = firstOf(o, &ButtonStyle::iconSize);
    r.textStyle = firstOf(o, &ButtonStyle::textStyle);

    const engine::Size minimum = firstOf(o, &ButtonStyle::minimumSize).value_or(engine::Size(0, 0));
    const engine::Size maximum =
        firstOf(o, &ButtonStyle::maximumSize).value_or(engine::Size(kInf, kInf));
    engine::BoxConstraints limits(minimum.width(), maximum.width(), minimum.height(),
                                  maximum.height());
    // Density changes the limits before the fixed size is read, so it affects a fixed size just
    // through the clamping below.
    limits = density.effectiveConstraints(limits);
    if (const auto fixed = firstOf(o, &ButtonStyle::fixedSize)) {
        // The fixed size is first brought within the limits. With a width range from 64 up, a
        // fixed width of 50 becomes 64 and one of 200 stays; an infinite height next to it leaves
        // the height limits alone.
        const engine::Size f = limits.constrain(*fixed);
        if (std::isfinite(fixed->width())) {
            limits.minWidth = limits.maxWidth = f.width();
        }
        if (std::isfinite(fixed->height())) {
            limits.minHeight = limits.maxHeight = f.height();
        }
    }
    r.limits = limits;

    // Asks for the overlay as if the button were hovered, whether it is or not, so the answer does
    // not wait for the pointer to arrive.
    const std::optional<Color> hoverOverlay =
        firstFor(o, &ButtonStyle::overlayColor, states.with(InteractionState::hovered));
    r.hoverTint = !(hoverOverlay && hoverOverlay->a() > 0);
    return r;
}

std::shared_ptr<engine::StateBase> StyledButton::createState() const {
    return std::make_shared<StyledButtonState>();
}

ButtonStyle LabelButton::defaultsOf(engine::BuildContext& context, ButtonKind kind, bool hasIcon) {
    const ThemeDataPtr theme = Theme::of(context);
    const ColorScheme& s = theme->scheme();
    const engine::TextStyle label = textStyleOf(context, AppTextStyle::subheadline, true);
    // Both the user's text scale and the label's size count: a font size of 14 at scale 1.5 and
    // one of 21 at scale 1 both give 1.5, and the paddings below follow it.
    const double x = MediaQuery::textScaleOf(context) * label.fontSize.value_or(14) / 14;
    using E = EdgeInsetsGeometry;

    ButtonStyle d;
    d.textStyle = label;
    d.shape = AppShape::pill();
    d.minimumSize = engine::Size(64, 40);
    d.maximumSize = engine::Size(kInf, kInf);
    d.iconSize = 18;
    d.visualDensity = theme->visualDensity();
    d.tapTargetSize = theme->tapTargetSize();
    d.pressLook = PressLook::tint;
    const Color transparent = colors::transparent;
    if (kind == ButtonKind::filled) {
        d.foregroundColor = disabledOr(s, s.onPrimary);
        const Color fill = s.primary, off = s.onSurface.withAlpha(0.12f);
        d.backgroundColor = StateValue<Color>([fill, off](InteractionStates st) {
            return std::optional<Color>(st.has(InteractionState::disabled) ? off : fill);
        });
        d.ringStandsOff = true;
    } else {
        d.foregroundColor = disabledOr(s, s.primary);
        // Set explicitly for all states, so the search for a background ends with a value even
        // when the button's own style and the theme have none.
        d.backgroundColor = StateValue<Color>::all(transparent);
        d.ringStandsOff = false;
    }
    // The other kinds leave the side absent, and `resolve` then gives them none. Both borders are
    // 1 wide, so disabling the button changes the colour and not the line.
    if (kind == ButtonKind::outlined) {
        const BorderSide on{s.outline, 1, BorderStyle::solid, -1};
        const BorderSide off{s.onSurface.withAlpha(0.12f), 1, BorderStyle::solid, -1};
        d.side = StateValue<BorderSide>([on, off](InteractionStates st) {
            return std::optional<BorderSide>(st.has(InteractionState::disabled) ? off : on);
        });
    }
    if (kind == ButtonKind::text) {
        // The end with the icon gets less room than the label's end. The icon variant repeats its
        // second insets as the third, so from a factor of 2 up it stays the same; at 1.5 its start
        // is 8 and its top 4.
        d.padding =
            hasIcon ? scaledPadding(E::directionalOnly(12, 8, 16, 8), E::symmetric(4, 0),
                                    E::symmetric(4, 0), x)
                    : scaledPadding(E::symmetric(12, 8), E::symmetric(8, 0), E::symmetric(4, 0), x);
    } else {
        // Follows the same steps with no vertical padding: with an icon, a factor of 2.5 gives 6
        // at the start and 9 at the end.
        d.padding =
            hasIcon
                ? scaledPadding(E::directionalOnly(16, 0, 24, 0), E::directionalOnly(8, 0, 12, 0),
                                E::directionalOnly(4, 0, 6, 0), x)
                : scaledPadding(E::symmetric(24, 0), E::symmetric(12, 0), E::symmetric(6, 0), x);
    }
    return d;
}

double LabelButton::iconGapOf(engine::BuildContext& context,
                              const std::optional<ButtonStyle>& style) {
    // The size counts when the button's own style gives one; the theme's style is not asked, and
    // 14 stands in.
    const double f =
        style && style->textStyle && style->textStyle->fontSize ? *style->textStyle->fontSize : 14;
    const double c = std::clamp(MediaQuery::textScaleOf(context) * f / 14, 1.0, 2.0);
    // Falls from 8 to 4 as the text grows: a factor of 1.5 gives 6, and the clamp keeps it at 8
    // below 1 and at 4 above 2.
    return 8 + (4 - 8) * (c - 1);
}

engine::ViewPtr LabelButton::build(engine::BuildContext& context) const {
    const bool hasIcon = options.icon != nullptr;
    engine::ViewPtr content = child;
    if (hasIcon) {
        // Just the label is flexible, so in a narrow button it gives way while the icon and the
        // gap keep their size.
        content = engine::row(
            {options.icon,
             engine::make<engine::SizedBox>(iconGapOf(context, options.style), std::nullopt),
             engine::make<engine::Flexible>(child)},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::min));
    }
    const ButtonThemeData& theme = ButtonTheme::of(context);
    StyledButton::Options o;
    o.style = options.style;
    // The style is copied into the options, so no reference to the theme's data is held after this
    // build.
    o.themeStyle = kind == ButtonKind::outlined ? theme.outlined
                   : kind == ButtonKind::filled ? theme.filled
                                                : theme.text;
    o.defaults = defaultsOf(context, kind, hasIcon);
    o.onTap = options.onTap;
    return engine::make<StyledButton>(std::move(o), content);
}

ButtonStyle IconButton::themeStyleOf(engine::BuildContext& context) {
    const ThemeDataPtr theme = Theme::of(context);
    const engine::IconThemeData icons = engine::IconTheme::maybeOf(context);
    ButtonStyle::From f;
    // An icon colour equal to the theme's own is treated as not set. Passing it on would place it
    // ahead of the defaults and hide their colour for selected buttons.
    if (icons.color && icons.color->rgba() != toEngineColor(theme->iconColor()).rgba()) {
        const QColor c = *icons.color;
        // Alpha comes first in this constructor.
        f.foregroundColor =
            Color(float(c.alphaF()), float(c.redF()), float(c.greenF()), float(c.blueF()));
    }
    // A size of 24 is skipped in the same way and comes back from `defaultsOf`; a size of 20 is
    // taken as a choice.
    if (icons.size && *icons.size != 24) {
        f.iconSize = icons.size;
    }
    // No disabled colour is given, so a disabled button falls through to the default one, while a
    // selected button takes the icon theme's colour.
    ButtonStyle own = ButtonStyle::from(f);
    const ButtonThemeData& kinds = ButtonTheme::of(context);
    // The button theme's icon style wins field by field, and the icon theme fills what it leaves
    // open.
    return kinds.icon ? kinds.icon->merge(own) : own;
}

ButtonStyle IconButton::defaultsOf(engine::BuildContext& context) {
    const ThemeDataPtr theme = Theme::of(context);
    const ColorScheme& s = theme->scheme();
    ButtonStyle d;
    const Color off = s.onSurface.withAlpha(0.38f), on = s.primary, rest = s.onSurfaceVariant;
    d.foregroundColor = StateValue<Color>([off, on, rest](InteractionStates st) {
        // Disabled is tested first, so a button that is both selected and disabled is greyed.
        if (st.has(InteractionState::disabled)) {
            return std::optional<Color>(off);
        }
        return std::optional<Color>(st.has(InteractionState::selected) ? on : rest);
    });
    d.backgroundColor = StateValue<Color>::all(colors::transparent);
    d.shape = AppShape::pill();
    d.padding = EdgeInsetsGeometry::all(8);
    // Matches the icon of 24 with 8 of padding on each side.
    d.minimumSize = engine::Size(40, 40);
    d.maximumSize = engine::Size(kInf, kInf);
    d.iconSize = 24;
    // Fixed here, whereas LabelButton takes its density from the theme.
    d.visualDensity = VisualDensity::standard();
    d.tapTargetSize = theme->tapTargetSize();
    d.pressLook = PressLook::tint;
    d.ringStandsOff = false;
    return d;
}

engine::ViewPtr IconButton::build(engine::BuildContext& context) const {
    const bool selected = options.isSelected.value_or(false);
    StyledButton::Options o;
    o.style = options.style;
    o.themeStyle = themeStyleOf(context);
    o.defaults = defaultsOf(context);
    o.onTap = options.onPressed;
    o.selected = selected;
    o.tooltip = options.tooltip;
    // A selected button without a `selectedIcon` keeps its normal icon and shows the state by
    // colour.
    engine::ViewPtr content =
        selected && options.selectedIcon ? options.selectedIcon : options.icon;
    engine::ViewPtr button = engine::make<StyledButton>(std::move(o), content);
    // The same test as in `StyledButtonState::build`, so the semantics text and the visible
    // tooltip are present or absent together.
    if (!options.tooltip || options.tooltip->isEmpty()) {
        return button;
    }
    // An icon alone says little: its text shows on hover and long press (the button's own
    // semantics already carry it).
    TooltipOptions tip;
    tip.excludeFromSemantics = true;
    return engine::make<Tooltip>(*options.tooltip, std::move(button), tip);
}

}  // namespace orlith
