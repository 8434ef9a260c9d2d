// Glyph shapes and paths, SVG path data, and the glyph painter's passes.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/painting/picture.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyph_painter.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/icons/svg_path.h"

namespace orlith {
namespace {

using engine::Offset;

// The elements of a path as (type, x, y), rounded to 1e-6.
struct El {
    int type;
    double x, y;
    bool operator==(const El& o) const {
        return type == o.type && std::abs(x - o.x) < 1e-6 && std::abs(y - o.y) < 1e-6;
    }
};
std::ostream& operator<<(std::ostream& os, const El& e) {
    return os << "(" << e.type << " " << e.x << "," << e.y << ")";
}
std::vector<El> elements(const engine::Path& p) {
    std::vector<El> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        auto e = p.elementAt(i);
        out.push_back({int(e.type), e.x, e.y});
    }
    return out;
}
constexpr int M = QPainterPath::MoveToElement, L = QPainterPath::LineToElement,
              C = QPainterPath::CurveToElement, D = QPainterPath::CurveToDataElement;

GlyphPolyline line(std::vector<GlyphVertex> v, bool closed) {
    return GlyphPolyline(GlyphRole::line, false, std::move(v), closed);
}

TEST(GlyphTest, PolylineCorners) {
    // Two vertices: one straight segment, whatever the radii.
    EXPECT_EQ(elements(*line({{1, 1, 5}, {9, 1, 5}}, false).path()),
              (std::vector<El>{{M, 1, 1}, {L, 9, 1}}));
    // A sharp closed square.
    const auto square =
        elements(*line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true).path());
    EXPECT_EQ(square.front(), (El{M, 0, 0}));
    for (const El& e : square) {
        EXPECT_TRUE(e.x == 0 || e.x == 10) << e;
    }
    // Radius 2: every corner a curve between points 2 units from it.
    const GlyphPolyline round = line({{0, 0, 2}, {10, 0, 2}, {10, 10, 2}, {0, 10, 2}}, true);
    EXPECT_EQ(round.corner(1), std::make_pair(Offset(8, 0), Offset(10, 2)));
    EXPECT_EQ(round.corner(0), std::make_pair(Offset(0, 2), Offset(2, 0)));
    EXPECT_EQ(elements(*round.path()).front(), (El{M, 2, 0}));
    // Each side gives at most half its length: 4 and 14 long sides at radius 6.
    const GlyphPolyline bent = line({{0, 4, 0}, {0, 0, 6}, {14, 0, 0}}, false);
    EXPECT_EQ(bent.corner(1), std::make_pair(Offset(0, 2), Offset(6, 0)));
    EXPECT_EQ(line({{0, 4, 0}, {0, 0, 6}, {10, 0, 0}}, false).corner(1).second, Offset(5, 0));
    // A vertex on its neighbour keeps the path finite.
    const GlyphPolyline doubled = line({{0, 0, 0}, {5, 5, 3}, {5, 5, 3}, {10, 0, 0}}, false);
    for (const El& e : elements(*doubled.path())) {
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y)) << e;
    }
}

TEST(GlyphTest, LinksPathsAndTheSidebar) {
    const GlyphLink link(GlyphRole::line, false, {12, 5.2}, {12, 17.6});
    EXPECT_EQ(elements(*link.path()), (std::vector<El>{{M, 12, 9.4}, {L, 12, 13.4}}));
    EXPECT_TRUE(GlyphLink(GlyphRole::line, false, {3, 3}, {3, 3}).path()->isEmpty());

    const GlyphPath a(GlyphRole::body, false, "M0 0 L10 0"),
        b(GlyphRole::body, false, "M0 0 L10 0");
    EXPECT_EQ(a.path(), a.path());  // parsed once, the same path object
    EXPECT_NE(a.path(), b.path());  // another shape parses its own

    for (auto [v, divider, lineEnd] : {std::tuple{0.0, 8.5, 6.0}, {1.0, 11.5, 9.0}}) {
        const GlyphPtr g = Glyphs::sidebar(v);
        ASSERT_EQ(g->shapes.size(), 5u);
        EXPECT_TRUE(g->mirrorsInRtl);
        EXPECT_EQ(g->shapes[0]->role, GlyphRole::body);
        const auto d = elements(*g->shapes[1]->path());
        EXPECT_EQ(d, (std::vector<El>{{M, divider, 4.5}, {L, divider, 19.5}}));
        const auto l = elements(*g->shapes[2]->path());
        EXPECT_EQ(l, (std::vector<El>{{M, 5.5, 8.5}, {L, lineEnd, 8.5}}));
    }
}

TEST(SvgPathTest, CommandsReduceToMoveLineCubicAndClose) {
    struct Case {
        const char* data;
        std::vector<El> expected;
        bool ok = true;
    };
    const std::vector<Case> cases{
        // Implicit lines after a move; relative commands; H and V; exponents; commas.
        {"M1,2 3 4 l1-1h2v-3.5e0z",
         {{M, 1, 2}, {L, 3, 4}, {L, 4, 3}, {L, 6, 3}, {L, 6, -0.5}, {L, 1, 2}}},
        // Repeated numbers without separators: ".5.5" is two numbers.
        {"M0 0L.5.5", {{M, 0, 0}, {L, 0.5, 0.5}}},
        // Smooth cubic mirrors the last control point.
        {"M0 0C0 1 1 1 1 0S2 -1 2 0",
         {{M, 0, 0}, {C, 0, 1}, {D, 1, 1}, {D, 1, 0}, {C, 1, -1}, {D, 2, -1}, {D, 2, 0}}},
        // A quadratic becomes a cubic with controls at two thirds.
        {"M0 0Q3 3 6 0", {{M, 0, 0}, {C, 2, 2}, {D, 4, 2}, {D, 6, 0}}},
        // Malformed data keeps what came before the error.
        {"M0 0L5 5L#", {{M, 0, 0}, {L, 5, 5}}, false},
        {"L5 5", {}, false},
        {"M0 0 1e999 2", {{M, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        engine::Path p;
        struct Sink final : PathSink {
            engine::Path& p;
            explicit Sink(engine::Path& p) : p(p) {}
            void moveTo(double x, double y) override { p.moveTo(x, y); }
            void lineTo(double x, double y) override { p.lineTo(x, y); }
            void cubicTo(double a, double b, double cc, double d, double e, double f) override {
                p.cubicTo(a, b, cc, d, e, f);
            }
            void close() override { p.closeSubpath(); }
        } sink(p);
        EXPECT_EQ(parseSvgPathData(c.data, sink), c.ok) << c.data;
        EXPECT_EQ(elements(p), c.expected) << c.data;
    }
    // Arcs, with compact flags: a half circle of radius 5 from (0,0) to (10,0) through the top.
    const engine::Path arc = pathFromSvgData("M0 0a5 5 0 01 10 0");
    EXPECT_NEAR(arc.boundingRect().top(), -5, 0.05);
    EXPECT_NEAR(arc.currentPosition().x(), 10, 1e-9);
    EXPECT_NEAR(arc.pointAtPercent(0.5).y(), -5, 0.05);
    // Zero radii make a line.
    EXPECT_EQ(elements(pathFromSvgData("M0 0A0 5 0 0 1 4 4")),
              (std::vector<El>{{M, 0, 0}, {L, 4, 4}}));
}

// What a painter records, by kind.
struct Recorded {
    int layers = 0, clips = 0, paths = 0, clears = 0;
    std::vector<double> strokeWidths;
    std::vector<engine::PaintingStyle> styles;
};
Recorded record(const GlyphPtr& g, double fill, Color color) {
    engine::Canvas canvas;
    GlyphPainter(g, fill, color).paint(canvas, engine::Size(24, 24));
    Recorded r;
    const engine::PicturePtr picture = canvas.endRecording();
    for (const engine::DrawOp& op : picture->ops()) {
        if (std::holds_alternative<engine::op::SaveLayer>(op)) {
            ++r.layers;
        } else if (std::holds_alternative<engine::op::ClipPath>(op)) {
            ++r.clips;
        } else if (const auto* d = std::get_if<engine::op::DrawPath>(&op)) {
            ++r.paths;
            r.clears += d->paint.blendMode == QPainter::CompositionMode_Clear;
            r.styles.push_back(d->paint.style);
            if (d->paint.style == engine::PaintingStyle::stroke) {
                r.strokeWidths.push_back(d->paint.strokeWidth);
            }
        }
    }
    return r;
}

TEST(GlyphPainterTest, Passes) {
    auto body = std::make_shared<GlyphBox>(GlyphRole::body, false, 3, 3, 21, 21, 4);
    auto detail = std::make_shared<GlyphCircle>(GlyphRole::detail, true, 12, 12, 2);
    auto stroke = std::make_shared<GlyphPolyline>(
        GlyphRole::line, false, std::vector<GlyphVertex>{{4, 20, 0}, {20, 20, 0}}, false);
    const GlyphPtr g =
        std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{body, detail, stroke});

    // Opaque at rest: no layer; the body stroked 1.8, the detail full size, the line 1.8.
    Recorded r = record(g, 0, colors::black);
    EXPECT_EQ(r.layers, 0);
    EXPECT_EQ(r.clips, 0);
    EXPECT_EQ(r.strokeWidths, (std::vector<double>{1.8, 1.8}));
    // A translucent colour always draws in one layer.
    EXPECT_EQ(record(g, 0, colors::black.withAlpha(0.5f)).layers, 1);
    // Half filled: the body fills inward under its own clip, no detail, line 2.0.
    r = record(g, 0.5, colors::black);
    EXPECT_EQ(r.layers, 0);
    EXPECT_EQ(r.clips, 1);
    EXPECT_EQ(r.clears, 0);
    EXPECT_EQ(r.paths, 3);  // fill band, outline, line
    EXPECT_NEAR(r.strokeWidths.back(), 2.0, 1e-9);
    // Above half: a layer, and the detail cut out of the solid body.
    r = record(g, 1, colors::black);
    EXPECT_EQ(r.layers, 1);
    EXPECT_EQ(r.clears, 1);
    EXPECT_NEAR(r.strokeWidths.back(), 2.2, 1e-9);
    // Beyond 1 the line width is clamped.
    EXPECT_NEAR(record(g, 1.4, colors::black).strokeWidths.back(), 2.2, 1e-9);
    // A solid body is filled in the last pass, not outlined.
    auto solid = std::make_shared<GlyphCircle>(GlyphRole::body, true, 12, 12, 6);
    r = record(std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{solid}), 0, colors::black);
    EXPECT_EQ(r.styles, (std::vector<engine::PaintingStyle>{engine::PaintingStyle::fill}));
}

TEST(GlyphIconTest, MirrorsOnlyDirectionalGlyphsInRightToLeftText) {
    engine::ensureGuiApplication();
    engine::ViewTester t({100, 100});
    auto count = [&](GlyphPtr glyph, engine::TextDirection d) {
        t.pumpView(engine::make<engine::Directionality>(
            d, engine::make<engine::Align>(engine::Alignment::topLeft(),
                                           engine::make<GlyphIcon>(glyph))));
        return t.findByType<engine::Transform>().size();
    };
    EXPECT_EQ(count(Glyphs::sidebar(0), engine::TextDirection::rtl), 1u);
    EXPECT_EQ(count(Glyphs::sidebar(0), engine::TextDirection::ltr), 0u);
    EXPECT_EQ(count(Glyphs::check(), engine::TextDirection::rtl), 0u);
    EXPECT_EQ(t.globalRect(t.findByType<GlyphIcon>().front()).size(), engine::Size(24, 24));

    // The minimize caption symbol: one line across the box at y 5.5.
    t.pumpView(engine::make<engine::Align>(engine::Alignment::topLeft(),
                                           engine::make<CaptionIcon>(CaptionGlyph::minimize)));
    const QImage img = t.render();
    EXPECT_GT(qAlpha(img.pixel(1, 5)), 0);
    EXPECT_GT(qAlpha(img.pixel(8, 5)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 2)), 0);
}

}  // namespace
}  // namespace orlith
