/*
 * Resolves a Store text role and two flags to a finished text style. A private table supplies size
 * and line height, the kit's custom style adds the weight, and the colour is read from the
 * context's scheme at the time of the call, so a stored style keeps its old colour when the scheme
 * changes.
 */
#include "app/views/simple/store_text.h"

#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

namespace {

struct Metrics {
    double size, lineHeight;
};

Metrics metricsOf(StoreText role) {
    switch (role) {
        case StoreText::section:
            return {15, 22.5};
        case StoreText::body:
            return {14, 21};
        case StoreText::price:
            return {16, 24};
        case StoreText::metric:
            return {22, 33};
        case StoreText::mobileMetric:
            return {20, 30};
        case StoreText::total:
            return {33, 39.6};
        case StoreText::mobileTotal:
            return {27, 32.4};
        case StoreText::caption:
            return {12, 18};
        case StoreText::small:
            return {11, 16.5};
        // Same size as small but on caption's 18 line height.
        case StoreText::periodNote:
            return {11, 18};
        case StoreText::tag:
            return {10, 15};
    }
    // Reached when the value matches no case; it gives body's numbers.
    return {14, 21};
}

}  // namespace

engine::TextStyle storeTextStyle(engine::BuildContext& context, StoreText role,
                                 StoreTextOptions options) {
    const Metrics m = metricsOf(role);
    engine::TextStyle style =
        orlith::customTextStyle(context, m.size, m.lineHeight, options.strong ? 600 : 400);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    style.color = orlith::toEngineColor(options.muted ? scheme.onSurfaceVariant : scheme.onSurface);
    return style;
}

}  // namespace velquin
