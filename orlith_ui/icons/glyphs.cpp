/*
 * Builds two glyphs from the shape kinds: one with a divider placed by a parameter, made anew on
 * each call, and one shared.
 */
#include "orlith_ui/icons/glyphs.h"

namespace orlith::Glyphs {

GlyphPtr sidebar(double v) {
    // At 0.5 the divider stands at 10 and the three lines run from 5.5 to 7.5, ending 2.5 units
    // short of it.
    const double d = 8.5 + (11.5 - 8.5) * v;
    std::vector<GlyphShapePtr> shapes;
    shapes.push_back(std::make_shared<GlyphBox>(GlyphRole::body, false, 3, 4.5, 21, 19.5, 3.5));
    shapes.push_back(std::make_shared<GlyphPolyline>(
        GlyphRole::detail, false, std::vector<GlyphVertex>{{d, 4.5, 0}, {d, 19.5, 0}}, false));
    for (double y : {8.5, 11.0, 13.5}) {
        shapes.push_back(std::make_shared<GlyphPolyline>(
            GlyphRole::detail, false, std::vector<GlyphVertex>{{5.5, y, 0}, {d - 2.5, y, 0}},
            false));
    }
    return std::make_shared<const Glyph>(std::move(shapes), true);
}

const GlyphPtr& check() {
    // One object serves every call, so painters comparing by identity see no change.
    static const GlyphPtr glyph =
        std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}, false)});
    return glyph;
}

}  // namespace orlith::Glyphs
