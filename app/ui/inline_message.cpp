/*
 * Draws a message as a rounded, filled surface with a glyph beside the text. build derives the
 * look from the level and the current scheme: fillOf gives the background, one content colour
 * tints both glyph and text, and glyphOf supplies a shared drawing. The small helpers before them
 * only assemble shapes for those drawings.
 */
#include "app/ui/inline_message.h"

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::GlyphRole;

namespace {

orlith::GlyphShapePtr line(std::vector<orlith::GlyphVertex> points, GlyphRole role) {
    return std::make_shared<orlith::GlyphPolyline>(role, false, std::move(points), false);
}
orlith::GlyphShapePtr dot(double x, double y) {
    return std::make_shared<orlith::GlyphCircle>(GlyphRole::detail, true, x, y, 1.25);
}
orlith::GlyphShapePtr ring() {
    return std::make_shared<orlith::GlyphCircle>(GlyphRole::body, false, 12, 12, 9);
}
orlith::GlyphPtr glyph(std::vector<orlith::GlyphShapePtr> shapes) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes));
}

}  // namespace

// All four glyphs are built on the first call, whatever the level, and live until the program
// ends, so the returned reference stays valid.
const orlith::GlyphPtr& InlineMessage::glyphOf(orlith::BannerLevel level) {
    static const orlith::GlyphPtr info =
        glyph({ring(), dot(12, 7.8), line({{12, 11}, {12, 16.5}}, GlyphRole::detail)});
    static const orlith::GlyphPtr success =
        glyph({ring(), line({{8, 12.3}, {10.8, 15}, {16, 9.2}}, GlyphRole::detail)});
    // The exclamation sits lower than in the error ring (dot at 16.8 against 16.2), since the
    // triangle is narrow at the top.
    static const orlith::GlyphPtr warning = glyph(
        {std::make_shared<orlith::GlyphPolyline>(
             GlyphRole::body, false,
             std::vector<orlith::GlyphVertex>{{12, 3.5, 1.5}, {21.5, 20, 1.5}, {2.5, 20, 1.5}},
             true),
         line({{12, 9}, {12, 13.8}}, GlyphRole::detail), dot(12, 16.8)});
    static const orlith::GlyphPtr error =
        glyph({ring(), line({{12, 7.2}, {12, 12.8}}, GlyphRole::detail), dot(12, 16.2)});
    switch (level) {
        case orlith::BannerLevel::info:
            return info;
        case orlith::BannerLevel::success:
            return success;
        case orlith::BannerLevel::warning:
            return warning;
        // Leaves the switch so that the return after it also serves a value outside the
        // enumerators.
        case orlith::BannerLevel::error:
            break;
    }
    return error;
}

orlith::Color InlineMessage::fillOf(orlith::BannerLevel level, const orlith::ColorScheme& scheme) {
    // An empty optional means the level brings no fill colour of its own.
    return orlith::BannerLevelExt::fillOf(level, scheme).value_or(scheme.surfaceContainerHighest);
}

ViewPtr InlineMessage::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const orlith::Color content = orlith::BannerLevelExt::contentOf(level, scheme);
    engine::TextStyle style = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
    style.color = orlith::toEngineColor(content);
    orlith::GlyphIcon::Options g;
    g.size = 18;
    g.color = content;
    engine::FlexConfig r = engine::rowConfig();
    // Keeps the glyph at the top when the text wraps; centred, it would drift down beside a long
    // message. The text does wrap, because Expanded limits it to the width left beside the glyph.
    r.crossAxisAlignment = engine::CrossAxisAlignment::start;
    r.spacing = 8;
    orlith::Surface::Options s;
    s.color = fillOf(level, scheme);
    s.shape = orlith::AppShape::all(16);
    return make<orlith::Surface>(
        s, make<engine::Padding>(engine::EdgeInsets::all(12),
                                 engine::row({make<orlith::GlyphIcon>(glyphOf(level), g),
                                              make<engine::Expanded>(engine::text(text, style))},
                                             r)));
}

}  // namespace velquin
