/*
 * Builds the badge by wrapping the glyph in padding and a raised box, with the glyph's colour read
 * from the context's colour scheme.
 */
#include "app/view_pieces/link_badge.h"

#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

engine::ViewPtr LinkBadge::build(engine::BuildContext& context) const {
    orlith::GlyphIcon::Options o;
    // Padding of 10 on both sides makes 20 + 2 × 10 = 40 across.
    o.size = 20;
    o.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
    engine::BoxDecoration d;
    d.borderRadius = engine::Radius::circular(16);
    return engine::make<orlith::RaisedBox>(
        d, engine::make<engine::Padding>(engine::EdgeInsets::all(10),
                                         engine::make<orlith::GlyphIcon>(glyph, o)));
}

}  // namespace velquin
