/*
 * Reads the theme on each build and puts the child, with onSurface as its default text colour,
 * over a surface-coloured box.
 */
#include "app/view_pieces/plain_surface.h"

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace velquin {

engine::ViewPtr PlainSurface::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::Theme::of(context)->scheme();
    engine::TextStyle body = orlith::textStyleOf(context, orlith::AppTextStyle::body);
    body.color = orlith::toEngineColor(scheme.onSurface);
    // Set outright, so that text taking this default style is not underlined.
    body.decoration = engine::TextDecoration::none;
    return engine::make<engine::ColoredBox>(orlith::toEngineColor(scheme.surface),
                                            engine::make<engine::DefaultTextStyle>(body, child));
}

}  // namespace velquin
