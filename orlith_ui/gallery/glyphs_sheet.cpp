// Glyphs at every selection fill, sizes and reading directions, and the caption symbols.

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/theme.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// Sample glyphs of each shape kind and role, for the sheet only.
GlyphPtr bell() {
    // Built at the first call and shared by later ones; the glyph is const, so many icons can use
    // the same one. The arc runs from 0 through half a turn, which with y pointing down is the
    // lower half of a circle: the curve hanging under the bell.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphPath>(GlyphRole::body, false,
                                    "M12 3.5c-3.3 0-6 2.7-6 6v3.8L4.5 16.5h15L18 13.3V9.5"
                                    "c0-3.3-2.7-6-6-6z"),
        std::make_shared<GlyphArc>(GlyphRole::line, false, 12, 18.2, 2.3, 0, M_PI),
        std::make_shared<GlyphCircle>(GlyphRole::detail, true, 12, 10.5, 1.4)});
    return g;
}

GlyphPtr person() {
    // The arc starts at 1.1 pi and sweeps 0.8 pi, from 198 to 342 degrees, so it is symmetric
    // about the top of its circle and forms the shoulders. Its top is at 21 - 7.5 = 13.5, and the
    // head ends at 8 + 3.8 = 11.8, which leaves a gap of 1.7.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 8, 3.8),
        std::make_shared<GlyphArc>(GlyphRole::line, false, 12, 21, 7.5, M_PI * 1.1, M_PI * 0.8)});
    return g;
}

GlyphPtr home() {
    // The closing flag joins the last vertex to the first, which draws the left wall. The door box
    // ends at y = 20, on the same line as the floor.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphPolyline>(
            GlyphRole::body, false,
            std::vector<GlyphVertex>{
                {4, 10.5, 1.5}, {12, 4, 1.5}, {20, 10.5, 1.5}, {20, 20, 2}, {4, 20, 2}},
            true),
        std::make_shared<GlyphBox>(GlyphRole::detail, false, 10, 14, 14, 20, 1.2)});
    return g;
}

GlyphPtr link() {
    // The ovals span x 3 to 13 and 11 to 21, so they overlap by 2 in the middle, and the link line
    // runs beneath both.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphOval>(GlyphRole::body, false, 3, 8, 13, 16),
        std::make_shared<GlyphOval>(GlyphRole::body, false, 11, 8, 21, 16),
        std::make_shared<GlyphLink>(GlyphRole::line, false, engine::Offset(2, 20),
                                    engine::Offset(22, 20))});
    return g;
}

}  // namespace

GallerySheet glyphsSheet() {
    auto build = [] {
        SheetBuilder b("Glyphs");
        const std::vector<std::pair<QString, GlyphPtr>> glyphs{
            {"sidebar", Glyphs::sidebar(0.5)}, {"check", Glyphs::check()},
            {"bell (path, arc, dot)", bell()}, {"person (circle, arc)", person()},
            {"home (polyline, box)", home()},  {"ovals and a link", link()}};
        std::vector<SheetBuilder::Column> fills;
        // The same five values appear again in the row builder below. Titles and cells are matched
        // only by position, so a value added here must be added there too, ahead of the two extra
        // columns.
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            // QString writes the number in its short form, giving "fill 0", "fill 0.25" and so on
            // up to "fill 1".
            fills.push_back({QString("fill %1").arg(f)});
        }
        fills.push_back({"32 px, fill 1"});
        fills.push_back({"right to left"});
        // The glyphs are captured by copy because the builder gets its context, and so runs, after
        // this function's locals are gone. The row count is given separately for the same reason:
        // it is needed before the rows exist.
        b.section(
            "Selection fill", fills,
            [glyphs](engine::BuildContext&) {
                std::vector<SheetBuilder::Row> rows;
                for (const auto& [name, g] : glyphs) {
                    // Each row ends with seven cells: five fills, the larger icon and the mirrored
                    // direction, one for each column.
                    SheetBuilder::Row r{name, {}};
                    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                        GlyphIcon::Options o;
                        o.fill = f;
                        o.size = 28;
                        r.cells.push_back(make<GlyphIcon>(g, o));
                    }
                    GlyphIcon::Options big;
                    big.fill = 1;
                    big.size = 32;
                    r.cells.push_back(make<GlyphIcon>(g, big));
                    // The fill is left at its default, so this column shows the reading direction
                    // alone.
                    GlyphIcon::Options plain;
                    plain.size = 28;
                    r.cells.push_back(make<engine::Directionality>(engine::TextDirection::rtl,
                                                                   make<GlyphIcon>(g, plain)));
                    rows.push_back(r);
                }
                return rows;
            },
            int(glyphs.size()), 100, 48);
        b.block("Sidebar toggle and caption symbols", [](engine::BuildContext& c) {
            std::vector<ViewPtr> items;
            // The toggle is drawn at both ends and halfway. These icons carry their 20 of padding
            // after them and the caption symbols before them, so the two groups stand 40 apart
            // while icons within a group stand 20 apart.
            for (double v : {0.0, 0.5, 1.0}) {
                GlyphIcon::Options o;
                o.size = 28;
                items.push_back(make<engine::Padding>(engine::EdgeInsets{0, 0, 20, 0},
                                                      make<GlyphIcon>(Glyphs::sidebar(v), o)));
            }
            for (CaptionGlyph g : {CaptionGlyph::minimize, CaptionGlyph::maximize,
                                   CaptionGlyph::restore, CaptionGlyph::close}) {
                items.push_back(
                    make<engine::Padding>(engine::EdgeInsets{20, 0, 0, 0}, make<CaptionIcon>(g)));
            }
            (void)c;
            return engine::row(items);
        });
        return b.finish();
    };
    return {"glyphs", engine::Size(1000, 560), build};
}

}  // namespace orlith::gallery
