/*
 * Places, paints and attaches tooltips. Tooltip::build wraps a child in the engine's RawTooltip
 * and hands it two callbacks: one builds a fading TooltipBox, the other picks a position from the
 * tooltip, overlay and target sizes through one of the two position functions. Those functions are
 * pure arithmetic and share keptInside for the margin. TooltipLabel takes another path: it hands
 * limited text to TooltipText, which adds a semantics tooltip only once the text was painted cut.
 */
#include "orlith_ui/tooltip.h"

#include <algorithm>

#include "engine/navigation/tooltip.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tooltip_text.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {
constexpr double kVerticalOffset = 24;
constexpr double kSideMargin = 10;
constexpr double kBesideGap = 8;

// Where a box of `size` starts along an axis of `extent` when it goes at `at`: kept the margin
// from both ends, or centred when it has not that much room.
double keptInside(double at, double size, double extent) {
    // Checked first because std::clamp is undefined when its lower bound exceeds its upper one.
    // With extent 300 and size 290 only 280 is free, so the box starts at 5.
    if (extent - 2 * kSideMargin < size) {
        return (extent - size) / 2;
    }
    return std::clamp(at, kSideMargin, extent - kSideMargin - size);
}
}  // namespace

engine::Offset tooltipPosition(engine::Size tooltip, engine::Size overlay, engine::Offset target,
                               bool preferBelow) {
    const double w = tooltip.width(), h = tooltip.height();
    const bool fitsBelow = target.y() + kVerticalOffset + h <= overlay.height() - kSideMargin;
    const bool fitsAbove = target.y() - kVerticalOffset - h >= kSideMargin;
    // The preferred side loses only when it does not fit and the other does; if neither fits, it
    // is kept. With height 600, target y 560 and h 24, below would end at 608, past 590, so the
    // box goes above at 512.
    const bool below = preferBelow ? fitsBelow || !fitsAbove : !(fitsAbove || !fitsBelow);
    // Unlike x, y is not clamped, so a box that fits on neither side can run past the overlay's
    // edge.
    const double y = below ? target.y() + kVerticalOffset : target.y() - kVerticalOffset - h;
    return engine::Offset(keptInside(target.x() - w / 2, w, overlay.width()), y);
}

engine::Offset tooltipBesidePosition(engine::Size tooltip, engine::Size overlay,
                                     const engine::Rect& target, engine::TextDirection direction) {
    const double w = tooltip.width();
    const double right = target.right() + kBesideGap;
    const double left = target.left() - kBesideGap - w;
    const bool ltr = direction == engine::TextDirection::ltr;
    const double end = ltr ? right : left, start = ltr ? left : right;
    auto fits = [&](double x) {
        return x >= kSideMargin && x + w <= overlay.width() - kSideMargin;
    };
    // The last fallback pulls the end position inside the margins, which may cover part of the
    // target.
    const double x = fits(end) ? end : fits(start) ? start : keptInside(end, w, overlay.width());
    const double h = tooltip.height();
    return engine::Offset(x, keptInside(target.center().y() - h / 2, h, overlay.height()));
}

ViewPtr TooltipBox::build(engine::BuildContext& context) const {
    const bool dark = Theme::brightnessOf(context) == Brightness::dark;
    engine::TextStyle style = textStyleOf(context, AppTextStyle::subheadline);
    style.color = dark ? engine::colorFromArgb(0xFF000000) : engine::colorFromArgb(0xFFFFFFFF);
    style.fontSize = 12;
    Surface::Options o;
    o.color = Color::fromArgb32(dark ? 0xE6FFFFFF : 0xE6616161);
    o.shape = RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(4)};
    // The minimum height of 24 can exceed what the text needs; Align then centres it, while its
    // factors of 1.0 keep the box from filling the space offered.
    return make<engine::ConstrainedBox>(
        engine::BoxConstraints(0, engine::kInfinity, 24, engine::kInfinity),
        make<Surface>(
            o, make<engine::Padding>(
                   engine::EdgeInsets::symmetric(8, 4),
                   make<engine::DefaultTextStyle>(
                       style, make<engine::Align>(engine::Alignment::center(),
                                                  engine::text(message, style), 1.0, 1.0)))));
}

ViewPtr Tooltip::build(engine::BuildContext& context) const {
    if (message.isEmpty()) {
        // The child goes back unwrapped, so semanticsContainer has no effect here either.
        return child;
    }
    const bool below = options.preferBelow;
    const bool beside = options.placement == TooltipPlacement::beside;
    // Read now, since the position callback gets no context to look it up with.
    const engine::TextDirection direction = engine::Directionality::of(context);
    const QString text = message;
    ViewPtr raw = make<engine::RawTooltip>(
        options.excludeFromSemantics ? QString() : message,
        [text](engine::BuildContext&, const engine::DoubleAnimationPtr& animation) -> ViewPtr {
            return make<engine::FadeTransition>(animation, make<TooltipBox>(text));
        },
        [below, beside, direction](engine::Size tip, engine::Size overlay,
                                   const engine::Rect& target) {
            // The vertical placement measures its 24 from the target's centre, not its edge, so a
            // target taller than 48 is partly covered.
            return beside ? tooltipBesidePosition(tip, overlay, target, direction)
                          : tooltipPosition(tip, overlay, target.center(), below);
        },
        child);
    if (options.semanticsContainer) {
        engine::SemanticsConfiguration s;
        s.isSemanticBoundary = true;
        raw = make<engine::Semantics>(s, raw);
    }
    return raw;
}

ViewPtr TooltipLabel::build(engine::BuildContext&) const {
    engine::Text::Options o;
    // The line limit is what makes a cut detectable: TooltipText reacts to the paragraph exceeding
    // it.
    o.maxLines = maxLines;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<TooltipText>(std::make_shared<const engine::Text>(text, o));
}

}  // namespace orlith
