/*
 * Gives the simple screens their text styles and text views from one table of roles. A role is
 * looked up for its size and line height, combined with a weight, and coloured from the scheme of
 * the given context; the result is then handed to the text helper, which knows nothing of roles.
 * Both style functions end in the one taking options, so weight and colour are decided in a single
 * place.
 */
#include "app/views/simple/style.h"

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

SimpleTextMetrics metricsOf(SimpleTextStyle role) {
    switch (role) {
        case SimpleTextStyle::badge:
            return {11, 17};
        case SimpleTextStyle::caption:
            return {12, 19};
        case SimpleTextStyle::body:
            return {14, 22};
        case SimpleTextStyle::emptyTitle:
            return {18, 28};
        case SimpleTextStyle::account:
            return {15, 23};
        case SimpleTextStyle::plan:
            return {17, 26};
        case SimpleTextStyle::title:
            return {19, 29};
        case SimpleTextStyle::speed:
            return {27, 42};
        case SimpleTextStyle::price:
            return {29, 45};
        case SimpleTextStyle::value:
            return {31, 40};  // tighter than the other roles' ~1.55
        case SimpleTextStyle::pageTitle:
            return {23, 36};
    }
    // A value outside the enum's cases is drawn like body.
    return {14, 22};
}

engine::TextStyle simpleTextStyleOf(engine::BuildContext& context, SimpleTextStyle role,
                                    SimpleTextOptions options) {
    // An explicit weight wins over strong: weight 500 with strong set gives 500, strong alone 600,
    // neither 400.
    const int weight = options.weight ? *options.weight : options.strong ? 600 : 400;
    const SimpleTextMetrics m = metricsOf(role);
    engine::TextStyle style = orlith::customTextStyle(context, m.fontSize, m.lineHeight, weight);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    style.color = orlith::toEngineColor(options.muted ? scheme.onSurfaceVariant : scheme.onSurface);
    return style;
}

// Has no way to pass a weight, so it yields 600 or 400.
engine::TextStyle simpleTextStyleOf(engine::BuildContext& context, SimpleTextStyle role, bool muted,
                                    bool strong) {
    SimpleTextOptions o;
    o.muted = muted;
    o.strong = strong;
    return simpleTextStyleOf(context, role, o);
}

engine::ViewPtr simpleText(QString text, engine::TextStyle style, std::optional<int> maxLines,
                           engine::TextAlign align) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = maxLines;
    o.align = align;
    // Without a line limit the overflow option keeps its default, so the ellipsis is tied to
    // maxLines.
    if (maxLines) {
        o.overflow = engine::TextOverflow::ellipsis;
    }
    return engine::make<engine::Text>(std::move(text), o);
}

}  // namespace velquin
