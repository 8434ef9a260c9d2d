/*
 * Builds cards and chips on top of the press surface, and draws the dividers and selection marks
 * that go with them. Card::build derives fill, content colours, padding, minimum size and tap
 * target from the theme and the card's options, wraps the child in scopes that hand the text and
 * icon colours down, and gives everything to PressSurface together with the tap action. Chip is a
 * Card configured as a pill inside a box of fixed height. These views hold no mutable state; their
 * colours are read from the theme at build time.
 */
#include "orlith_ui/card.h"

#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tonal_button.h"

namespace orlith {

namespace {

// The zero size means no extra tap area, since layout takes the larger of card and target. A
// padded target starts at 48 × 48 and follows the density: an adjustment of -8 on both axes gives
// 40 × 40.
engine::Size tapTargetOf(const ThemeData& theme) {
    if (theme.tapTargetSize() != TapTargetSize::padded) {
        return {0, 0};
    }
    const engine::Offset d = theme.visualDensity().baseSizeAdjustment();
    return {48 + d.x(), 48 + d.y()};
}

// Draws the rule across the full width at half the height. In a box 16 tall, a thickness of 2
// fills from 7 to 9; a thickness of 0 would make an empty rectangle, so that case strokes a line
// of width 0 instead.
class DividerPainter final : public engine::CustomPainter {
public:
    DividerPainter(Color color, double thickness) : color_(color), thickness_(thickness) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double y = size.height() / 2;
        if (thickness_ > 0) {
            canvas.drawRect(engine::Rect(0, y - thickness_ / 2, size.width(), thickness_),
                            engine::Paint::fill(toEngineColor(color_)));
        } else {
            canvas.drawLine({0, y}, {size.width(), y},
                            engine::Paint::stroke(toEngineColor(color_), 0));
        }
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const DividerPainter*>(&old);
        return !o || o->color_ != color_ || o->thickness_ != thickness_;
    }

private:
    Color color_;
    double thickness_;
};

}  // namespace

// The first match wins. A card with neither a tap action nor the passive flag counts as disabled
// and is dimmed whatever else is set. Error comes before selected, as it does for the fill in
// build, so content and fill stay a matching pair. Selected without filledWhenSelected keeps the
// ordinary colours.
Card::ContentColors Card::contentColorsOf(const Options& c, const ColorScheme& s) {
    if (!c.onTap && !c.passive) {
        const Color off = s.onSurface.withAlpha(0.38f);
        return {off, off};
    }
    if (c.error) {
        return {s.onErrorContainer, s.onErrorContainer};
    }
    if (c.selected && c.filledWhenSelected) {
        return {s.onPrimary, s.onPrimary};
    }
    return {s.primary, s.onSurfaceVariant};
}

engine::EdgeInsets Card::paddingOf(engine::BuildContext& context, const engine::EdgeInsets& p) {
    const engine::Offset d = Theme::of(context)->visualDensity().baseSizeAdjustment();
    // A compact density may tighten a card vertically but not horizontally. An adjustment of (-8,
    // -8) turns a padding of 16 at the sides and 12 above and below into 16 and 4.
    const double dx = std::max(d.x(), 0.0), dy = d.y();
    return {std::max(0.0, p.left + dx), std::max(0.0, p.top + dy), std::max(0.0, p.right + dx),
            std::max(0.0, p.bottom + dy)};
}

engine::BoxConstraints Card::minimumOf(engine::BuildContext& context) {
    return Theme::of(context)->visualDensity().effectiveConstraints(
        engine::BoxConstraints(64, engine::kInfinity, 40, engine::kInfinity));
}

engine::ViewPtr Card::build(engine::BuildContext& context) const {
    const ThemeDataPtr theme = Theme::of(context);
    const ColorScheme& s = theme->scheme();
    const SurfaceLevel level = SurfaceContext::raisedSurfaceLevel(context);
    const ContentColors colors = contentColorsOf(options, s);
    const bool filled = options.selected && options.filledWhenSelected;
    const Color fill = options.error ? s.errorContainer
                       : filled      ? s.primary
                                     : SurfaceLevelExt::colorOf(level, s);

    engine::TextStyle text = textStyleOf(context, AppTextStyle::subheadline, true);
    text.color = toEngineColor(colors.text);
    engine::IconThemeData icons;
    icons.size = 20;
    icons.color = toEngineColor(colors.icon);
    // The child is placed in a scope of this card's own level, so a card nested in it is raised
    // from here and not from the page behind.
    engine::ViewPtr content = engine::make<engine::DefaultTextStyle>(
        text,
        engine::make<engine::IconThemeMerge>(icons, engine::make<SurfaceScope>(level, child)));

    PressSurfaceOptions p;
    p.color = fill;
    // An explicit shape takes precedence, and the radius is then ignored.
    p.shape = options.shape.value_or(AppShape::all(options.radius.value_or(16)));
    p.look = PressLook::ink;
    if (options.error) {
        p.ringColor = s.error;
    }
    if (filled) {
        p.inkColor = s.onPrimary;
    }
    p.padding = paddingOf(context, options.padding.value_or(engine::EdgeInsets{}));
    p.minimum = minimumOf(context);
    p.tapTarget = tapTargetOf(*theme);
    p.onPressed = options.onTap;
    // Passive is passed on separately from the missing tap action, because a passive card may have
    // been given an onTap and must still take no taps.
    p.disabled = options.passive;
    p.selected = options.selected;
    p.statesController = options.statesController;
    p.hoverTint = true;
    return engine::make<PressSurface>(std::move(p), content);
}

engine::ViewPtr Chip::build(engine::BuildContext& context) const {
    const ColorScheme& s = Theme::of(context)->scheme();
    const bool on = selected.value_or(false);
    engine::TextStyle style = textStyleOf(context, AppTextStyle::subheadline, true);
    // The label carries its own colour, which overrides the text colour Card provides; it has to
    // stay in step with Card's primary fill for a selected chip.
    style.color = toEngineColor(on ? s.onPrimary : s.onSurface);
    engine::Text::Options t;
    t.style = style;
    t.maxLines = 1;
    t.overflow = engine::TextOverflow::ellipsis;
    t.softWrap = false;
    // The row shrinks to its label, and Flexible lets the label become narrower than its text when
    // space is short, which is what makes the ellipsis appear.
    engine::ViewPtr labelView = engine::row(
        {engine::make<engine::Flexible>(engine::make<engine::Text>(label, t))},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                          engine::MainAxisSize::min, 6));
    Card::Options c;
    c.onTap = onTap;
    // There is no vertical padding because the box around the card sets the height.
    c.padding = engine::EdgeInsets{16, 0, 16, 0};
    c.shape = AppShape::pill();
    c.filledWhenSelected = true;
    c.selected = on;
    return engine::make<engine::SizedBox>(std::nullopt,
                                          TonalButtonSizeExt::extent(TonalButtonSize::section),
                                          engine::make<Card>(std::move(c), labelView));
}

Color Divider::colorOf(engine::BuildContext& context) {
    return Theme::of(context)->scheme().onSurface.withAlpha(0.14f);
}

BorderSide Divider::createBorderSide(engine::BuildContext& context) {
    return {colorOf(context), 0, BorderStyle::solid, BorderSide::kAlignInside};
}

// Only the height is fixed. The painter asks for a width of 0 and draws across whatever width the
// parent's constraints impose.
engine::ViewPtr Divider::build(engine::BuildContext& context) const {
    return engine::make<engine::SizedBox>(
        std::nullopt, height,
        engine::make<engine::CustomPaint>(
            std::make_shared<DividerPainter>(colorOf(context), thickness), nullptr,
            engine::Size(0, height)));
}

engine::ViewPtr SelectionCheck::build(engine::BuildContext& context) const {
    GlyphIcon::Options o;
    o.size = 24;
    o.fill = 1;
    o.color = Theme::of(context)->scheme().primary;
    return engine::make<GlyphIcon>(Glyphs::check(), o);
}

engine::ViewPtr SelectionBadge::build(engine::BuildContext& context) const {
    const ColorScheme& s = Theme::of(context)->scheme();
    GlyphIcon::Options o;
    o.size = size * 0.7;
    o.fill = 1;
    o.color = s.onPrimary;
    engine::BoxDecoration disc;
    disc.color = toEngineColor(s.primary);
    disc.shape = engine::BoxShape::circle;
    // Center loosens the tight size of the disc, so the glyph keeps its own smaller size in the
    // middle.
    return engine::make<engine::SizedBox>(
        size, size,
        engine::make<engine::DecoratedBox>(
            disc, engine::make<engine::Center>(engine::make<GlyphIcon>(glyph, o))));
}

}  // namespace orlith
