// The glass looks and their operations, the rim, the corner geometry and look block, pane
// painting with its shadows, the frost, and the glass view with its fade and veil.

#include "orlith_ui/liquid_glass.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/painting/raster.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/detail/liquid_glass_layer.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using detail::LiquidGlassLayer;
using engine::make;
using engine::ViewPtr;

// Both schemes are built on the first call, whichever is asked for, and live until the program
// ends, so references stay valid across tests. They are shared and const: a test that wants other
// colours copies one first, as the tint cache test does.
const ColorScheme& scheme(bool dark) {
    static const ColorSchemePtr light =
        seededColorScheme(Brightness::light, Color::fromArgb32(0xFF3366FF));
    static const ColorSchemePtr night =
        seededColorScheme(Brightness::dark, Color::fromArgb32(0xFF3366FF));
    return dark ? *night : *light;
}

// Collects the operations of one kind in the order they were recorded, so index 0 is what was
// painted first. The pointers reach into the picture, so the caller must keep the result of
// endRecording() in a local for as long as it reads them.
template <class Op>
std::vector<const Op*> opsOf(const engine::Picture& picture) {
    std::vector<const Op*> out;
    for (const engine::DrawOp& op : picture.ops()) {
        if (const auto* o = std::get_if<Op>(&op)) {
            out.push_back(o);
        }
    }
    return out;
}

// Depth first, a parent before its children, so the result runs in paint order. The const_cast
// lets tests hold plain pointers; nothing is changed during the walk. The type L is deduced from
// the vector passed in.
template <class L>
void layersOf(const engine::Layer& layer, std::vector<L*>& out) {
    if (auto* l = dynamic_cast<L*>(const_cast<engine::Layer*>(&layer))) {
        out.push_back(l);
    }
    if (const auto* c = dynamic_cast<const engine::ContainerLayer*>(&layer)) {
        for (const auto& child : c->children()) {
            layersOf(*child, out);
        }
    }
}

// The pointers are borrowed from the tester's current tree, so fetch them again after a pump
// instead of keeping them. Before a root layer exists the result is empty.
template <class L>
std::vector<L*> layersIn(engine::ViewTester& t) {
    std::vector<L*> out;
    if (auto* root = t.host().renderView().rootLayer()) {
        layersOf(*root, out);
    }
    return out;
}

// ---- Looks ----

TEST(LiquidGlassStyleTest, PresetsFollowTheirTables) {
    const ColorScheme& light = scheme(false);
    const ColorScheme& dark = scheme(true);
    // Worked out from the scheme instead of written as a literal, so the dark expectations follow
    // the seeded colours. The light presets below are checked against fixed values.
    const Color darkTint = ColorExtension::shiftTone(dark.surfaceContainer, 7);

    const LiquidGlassStyle regular = LiquidGlassStyle::regular(light);
    EXPECT_EQ(regular.tint, Color::fromArgb32(0x8AFDFDFD));
    EXPECT_EQ(regular.secondShade, 0.75);
    EXPECT_EQ(regular, LiquidGlassStyle::regular(light));

    const LiquidGlassStyle regularDark = LiquidGlassStyle::regular(dark);
    EXPECT_EQ(regularDark.tint, darkTint.withAlpha(0.62f));
    EXPECT_EQ(regularDark.saturation, 2.84);
    EXPECT_EQ(regularDark.shade, 0);

    const LiquidGlassStyle menuDark = LiquidGlassStyle::menu(dark);
    EXPECT_EQ(menuDark.lift, -0.53);
    EXPECT_EQ(menuDark.brightness, 1.8);
    EXPECT_FALSE(menuDark.secondShade);
    EXPECT_EQ(LiquidGlassStyle::menu(light).tint, light.surfaceBright.withAlpha(0.55f));

    LiquidGlassStyle alert = LiquidGlassStyle::alert(dark);
    EXPECT_EQ(alert.blur, 16);
    // With its blur brought to 12 the dark alert equals the dark menu in full, so the two looks
    // differ in blur alone. A change to one of the other menu numbers has to reach the alert too.
    EXPECT_EQ(alert.copyWith(12), menuDark);

    EXPECT_EQ(LiquidGlassStyle::pill(dark).saturation, 1.925);
    EXPECT_EQ(LiquidGlassStyle::pill(light).hazeBlur, 15.6);
    EXPECT_EQ(LiquidGlassStyle::lens(dark).brightness, 1.33);
    EXPECT_EQ(LiquidGlassStyle::lens(dark).highlight, 0.3);
    EXPECT_EQ(LiquidGlassStyle::lens(light).refraction, -4.3);
    EXPECT_EQ(LiquidGlassStyle::lensContent(light).bulgeBlur, 2.5);

    // The tint comes from the colour handed in, here the light scheme's primary on dark glass,
    // while the scheme picks the remaining numbers: the second shade is 0.73 in dark and 0.5 in
    // light.
    const LiquidGlassStyle tinted = LiquidGlassStyle::tinted(dark, light.primary);
    EXPECT_EQ(tinted.tint, light.primary.withAlpha(0.82f));
    EXPECT_EQ(tinted.shade, 0);
    EXPECT_EQ(tinted.secondShade, 0.73);
    EXPECT_EQ(LiquidGlassStyle::tinted(light, light.primary).secondShade, 0.5);

    const LiquidGlassStyle banner = LiquidGlassStyle::banner(light);
    EXPECT_EQ(banner.tint, Color::fromArgb32(0x86F9F9F9));
    EXPECT_EQ(banner.haze, 0.72);
    EXPECT_EQ(banner.sheen, regular.sheen);
    EXPECT_EQ(banner.secondShade, regular.secondShade);
    EXPECT_EQ(LiquidGlassStyle::banner(dark).tint,
              ColorExtension::shiftTone(dark.surfaceContainer, 18).withAlpha(0.42f));
    // A colour given to the banner takes the place of the shifted surface tone and brings its own
    // alpha, 0.8 instead of 0.42.
    EXPECT_EQ(LiquidGlassStyle::banner(dark, colors::white).tint, colors::white.withAlpha(0.8f));
    EXPECT_EQ(LiquidGlassStyle::banner(dark).saturation, 1.925);
}

TEST(LiquidGlassStyleTest, ScaleClampsAndFadesTowardAnUnchangedBackdrop) {
    const LiquidGlassStyle lens = LiquidGlassStyle::lens(scheme(false));
    EXPECT_EQ(lens.scale(-0.5), lens.scale(0));
    EXPECT_EQ(lens.scale(3), lens.scale(1));
    EXPECT_EQ(lens.scale(1), lens);

    // Fading to 0 means "no effect", which is not zero for every number. Saturation and brightness
    // rest at 1, the values that leave a colour as it is, and widths such as the bevel's 5.5 keep
    // their size because the strengths already fade.
    const LiquidGlassStyle none = lens.scale(0);
    EXPECT_EQ(none.tint.a(), 0);
    EXPECT_EQ(none.refraction, 0);
    EXPECT_EQ(none.dispersion, 0);
    EXPECT_EQ(none.bulge, 0);
    EXPECT_EQ(none.bulgeBlur, 0);
    EXPECT_EQ(none.shade, 0);
    EXPECT_EQ(none.saturation, 1);
    EXPECT_EQ(none.brightness, 1);
    EXPECT_EQ(none.bevelWidth, 5.5);
    EXPECT_EQ(none.highlightWidth, 1.1);
    EXPECT_FALSE(none.secondShade);

    const LiquidGlassStyle half = LiquidGlassStyle::regular(scheme(false)).scale(0.5);
    // Saturation fades toward 1, not 0: the regular look's 2.08 gives 1 + 1.08 × 0.5 = 1.54. The
    // second shade and the sheen fade toward 0, so 0.75 becomes 0.375 and 0.34 becomes 0.17.
    EXPECT_DOUBLE_EQ(half.saturation, 1.54);
    EXPECT_DOUBLE_EQ(*half.secondShade, 0.375);
    EXPECT_DOUBLE_EQ(half.sheen, 0.17);
}

TEST(LiquidGlassStyleTest, LerpCopyAndEquality) {
    const LiquidGlassStyle a = LiquidGlassStyle::menu(scheme(false));
    const LiquidGlassStyle b = LiquidGlassStyle::menu(scheme(true));
    // Both ends must lack a second shade for the next checks to mean anything: the blend then has
    // one all the same, with the plain shade standing in for the absent value at either end.
    ASSERT_FALSE(a.secondShade);
    ASSERT_FALSE(b.secondShade);
    const LiquidGlassStyle mid = LiquidGlassStyle::lerp(a, b, 0.5);
    ASSERT_TRUE(mid.secondShade);
    EXPECT_DOUBLE_EQ(*mid.secondShade, mid.shade);
    // The light menu has no lift and the dark one has -0.53, so halfway is -0.265. A factor of 2
    // runs past the dark end to -1.06.
    EXPECT_DOUBLE_EQ(mid.lift, -0.265);

    // At 0 every number is the first look's; only the second shade turns present.
    LiquidGlassStyle start = LiquidGlassStyle::lerp(a, b, 0);
    EXPECT_EQ(start.secondShade, a.shade);
    // Equality tells an absent second shade from a present one, so it has to be removed before the
    // blend at 0 can equal the first look.
    start.secondShade.reset();
    EXPECT_EQ(start, a);
    // Not clamped.
    EXPECT_DOUBLE_EQ(LiquidGlassStyle::lerp(a, b, 2).lift, -1.06);

    EXPECT_EQ(a.copyWith(a.blur), a);
    EXPECT_EQ(a.copyWith(a.blur).hash(), a.hash());
    EXPECT_EQ(a.copyWith(3, 7).hazeBlur, 7);

    // These two looks have the same numbers in effect, since an absent second shade is taken from
    // the shade when the look block is filled. They still compare as different, because one states
    // the value and the other leaves it out.
    LiquidGlassStyle x = a;
    x.shade = 0.25;
    LiquidGlassStyle y = x;
    y.secondShade = 0.25;
    EXPECT_NE(x, y);
}

TEST(LiquidGlassStyleTest, TheDarkTintCacheEmptiesPastEightColours) {
    // A copy, because the shared scheme is const and its surface colour is changed for each
    // lookup.
    ColorScheme s = scheme(true);
    // Look up new colours until the cache empties itself; it then holds one entry.
    std::uint32_t next = 0xFF101010u;
    auto lookUpNew = [&] {
        s.surfaceContainer = Color::fromArgb32(next);
        // Moves red by 3, green by 2 and blue by 1, so each lookup has a new colour. The test
        // makes at most 19 lookups, too few for a channel to overflow into the next or into the
        // alpha.
        next += 0x00030201u;
        detail::darkGlassTint(s);
    };
    // The cache belongs to the process, so earlier tests may have left entries in it. From two
    // entries it takes seven lookups to reach nine and an eighth to empty it, so ten tries are
    // enough from any size up to nine.
    for (int i = 0; i < 10 && detail::darkGlassTintCacheSize() != 1; ++i) {
        lookUpNew();
    }
    ASSERT_EQ(detail::darkGlassTintCacheSize(), 1u);
    for (int i = 0; i < 7; ++i) {
        lookUpNew();
    }
    ASSERT_EQ(detail::darkGlassTintCacheSize(), 8u);
    // The scheme still holds the colour of the last lookup, so this one is a hit: the size stays
    // at 8 and the stored tint must equal a freshly computed one.
    const Color again = detail::darkGlassTint(s);  // cached: no growth
    EXPECT_EQ(detail::darkGlassTintCacheSize(), 8u);
    EXPECT_EQ(again, ColorExtension::shiftTone(s.surfaceContainer, 7));
    lookUpNew();
    // The limit is tested before the new colour goes in. At 8 entries the cache is not yet past
    // its limit and takes a ninth; at 9 it is cleared and then takes one, so the sizes run 8, 9,
    // 1.
    EXPECT_EQ(detail::darkGlassTintCacheSize(), 9u);
    lookUpNew();  // past eight: emptied first
    EXPECT_EQ(detail::darkGlassTintCacheSize(), 1u);
}

TEST(LiquidGlassStyleTest, GlassFillAndMenuShadows) {
    EXPECT_EQ(glassFillOf(scheme(true)), colors::white.withAlpha(0.13f));
    EXPECT_EQ(glassFillOf(scheme(false)), colors::black.withAlpha(0.13f));
    const auto dark = menuShadows(scheme(true));
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_NEAR(dark[0].color.alphaF(), 0.177, 0.002);
    EXPECT_EQ(dark[0].offset, engine::Offset(0, 8));
    EXPECT_EQ(dark[0].blurRadius, 29);
    // A strength of 0 keeps the shadow in the list and makes its colour clear, so callers may
    // still read the first entry.
    EXPECT_EQ(menuShadows(scheme(true), 0)[0].color.alpha(), 0);
    EXPECT_NEAR(menuShadows(scheme(false))[0].color.alphaF(), 0.118, 0.002);
}

// ---- Rim ----

TEST(LiquidGlassRimTest, TurnsStopsAndShaderNumbers) {
    // The radius is held between 0 and half the shorter side: 100 on a 300 by 60 pane becomes 30,
    // and -4 becomes 0.
    EXPECT_EQ(LiquidGlassRim::roundOf({300, 60}, 100), 30);
    EXPECT_EQ(LiquidGlassRim::roundOf({300, 60}, -4), 0);

    // A 40 by 40 pane with radius 20 is a full circle without straight sides. Several of the eight
    // turns therefore share an angle: three at 0, one halfway round the corner and four at a
    // quarter turn.
    const auto turns = LiquidGlassRim::turns({40, 40}, 20);
    const double expected[8] = {0, 0, 0, M_PI / 4, M_PI / 2, M_PI / 2, M_PI / 2, M_PI / 2};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(turns[std::size_t(i)].angle, expected[i], 1e-12) << i;
    }
    EXPECT_EQ(turns[0].lit, 1);
    EXPECT_EQ(turns[7].lit, 0);

    const auto stops = LiquidGlassRim::sweepStops({200, 40}, 20);
    // Seven stops to a quarter make 28, and one more closes the circle. Stop 7 thus falls at 0.25
    // and stop 28 at 1.
    ASSERT_EQ(stops.size(), 29u);
    EXPECT_DOUBLE_EQ(stops.front().position, 0);
    EXPECT_EQ(stops.front().lit, 0);
    EXPECT_DOUBLE_EQ(stops[7].position, 0.25);  // the bottom edge's middle
    EXPECT_EQ(stops[7].lit, 1);
    EXPECT_DOUBLE_EQ(stops.back().position, 1);
    // Gradient stops must not run backwards. Equal neighbours are allowed, since stops can fall
    // together where a side has no length.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        EXPECT_LE(stops[i - 1].position, stops[i].position);
    }

    // With a shine of 0 the angles in slots 0 to 7 are still filled in, while the strengths in
    // slots 8 to 15 are zero.
    const LiquidGlassRim dull{0.1, 0.2, 0.3, 0};
    const auto u = dull.uniforms({200, 40}, 20);
    EXPECT_EQ(u[7], M_PI / 2);
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(u[std::size_t(i)], 0);
    }
    EXPECT_DOUBLE_EQ(u[16], 1.0 / 3);
    EXPECT_DOUBLE_EQ(u[24], 5);
    EXPECT_DOUBLE_EQ(u[27], 5);
    EXPECT_DOUBLE_EQ(u[28], 1.0);
    EXPECT_EQ(u[39], 0);
    // Strengths already at 1 stay there, so scaling by 4 cannot push the rim past full.
    EXPECT_EQ((LiquidGlassRim{1, 1, 1, 1}.scale(4)), (LiquidGlassRim{1, 1, 1, 1}));
}

TEST(LiquidGlassRimTest, TheLineShadesAcrossThePane) {
    const LiquidGlassRim rim{0.3, 0.2, 0.1, 0};
    struct Case {
        engine::Rect rect;
        double radius;
        double t;
    };
    // The fraction t is the clamped corner radius over the pane's width: 30 / 300 = 0.1. For the
    // circle 20 / 40 would be 0.5, but it stops at 0.4, which keeps the two middle stops apart, at
    // 0.4 and 0.6.
    for (const Case& c : {Case{{0, 0, 300, 60}, 100, 0.1}, Case{{0, 0, 40, 40}, 20, 0.4}}) {
        engine::Canvas canvas;
        rim.paintLine(canvas, c.rect, c.radius);
        const auto picture = canvas.endRecording();
        const auto paths = opsOf<engine::op::DrawPath>(*picture);
        ASSERT_EQ(paths.size(), 1u);
        const engine::Paint& p = paths[0]->paint;
        // The path is the middle of the stroke. It lies 0.335 outside the pane, half of this
        // width, so the line's inner side touches the pane's edge and the line does not cover the
        // glass.
        EXPECT_EQ(p.strokeWidth, 0.67);
        ASSERT_TRUE(p.shader);
        const std::vector<double> stops{0, c.t / 4, c.t, 1 - c.t, 1 - c.t / 4, 1};
        ASSERT_EQ(p.shader->stops.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(p.shader->stops[i], stops[i], 1e-12);
        }
        EXPECT_NEAR(p.shader->colors[0].alphaF(), 0.3, 0.005);
        EXPECT_NEAR(p.shader->colors[2].alphaF(), 0.1, 0.005);
        // Just outside the pane.
        EXPECT_NEAR(paths[0]->path.boundingRect().left(), c.rect.left() - 0.335, 1e-9);
    }
    engine::Canvas empty;
    // A pane without width records no operation at all, not even a save and restore pair.
    rim.paintLine(empty, engine::Rect(10, 10, 0, 20), 4);
    EXPECT_TRUE(empty.empty());
}

TEST(LiquidGlassRimTest, TheShineAddsNineBandsAndSaturates) {
    for (double shine : {0.0, 5.0}) {
        engine::Canvas canvas;
        LiquidGlassRim{0, 0, 0, shine}.paintShine(canvas, {0, 0, 200, 40}, 20);
        const auto picture = canvas.endRecording();
        const auto bands = opsOf<engine::op::DrawPath>(*picture);
        // The number of bands does not depend on the shine. At 0 all nine are still drawn, fully
        // clear, and at 5 the strongest colour stops at an alpha of exactly 1.
        ASSERT_EQ(bands.size(), 9u);
        double most = 0;
        for (const auto* b : bands) {
            EXPECT_EQ(b->paint.blendMode, engine::BlendMode::CompositionMode_Plus);
            ASSERT_TRUE(b->paint.shader);
            EXPECT_EQ(b->paint.shader->kind, engine::Shader::Kind::sweep);
            for (const engine::Color& c : b->paint.shader->colors) {
                most = std::max(most, double(c.alphaF()));
            }
        }
        EXPECT_EQ(most, shine == 0 ? 0.0 : 1.0);
    }
}

// ---- Corner geometry and the look block ----

TEST(LiquidGlassGeometryTest, OctantFitAndCorners) {
    auto fit = detail::octantFit(2.25);
    EXPECT_NEAR(fit.n, 2.412746, 1e-6);
    EXPECT_NEAR(fit.k, 0.245427, 1e-6);
    fit = detail::octantFit(7);
    EXPECT_NEAR(fit.n, 9.549437, 1e-6);
    EXPECT_NEAR(fit.k, 0.751603, 1e-6);
    // An input of 1 gives exponent 2, the exponent of a plain circle. The 0.1172 is where the
    // octant's joint lies as a share of the half side: 0.1172 × 20 = 2.344, the x checked below.
    fit = detail::octantFit(1);
    EXPECT_EQ(fit.n, 2);
    EXPECT_NEAR(fit.k, 0.1172, 1e-4);

    // Equal half side and radius give a true circle about the origin. The joint lies on it: 2.344²
    // + 19.862² is 400, the square of 20.
    const detail::Octant o = detail::superellipseOctant(20, 20);
    EXPECT_EQ(o.n, 2);
    EXPECT_NEAR(o.radius, 20, 1e-9);
    EXPECT_NEAR(o.joint.x(), 2.344, 1e-3);
    EXPECT_NEAR(o.joint.y(), 19.862, 1e-3);
    EXPECT_NEAR(o.center.x(), 0, 1e-9);
    EXPECT_NEAR(o.center.y(), 0, 1e-9);

    // The array has twelve numbers to a corner. Slot 0 of each is the exponent, and slots 3 and 7
    // come out at the circle's radius of 20.
    const auto curves = detail::liquidGlassCornerCurves({40, 40}, BorderRadius::all(20));
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(curves[std::size_t(corner * 12)], 2);
        EXPECT_NEAR(curves[std::size_t(corner * 12 + 3)], 20, 1e-9);
        EXPECT_NEAR(curves[std::size_t(corner * 12 + 7)], 20, 1e-9);
    }
    // A radius of 0.001 is treated like 0: the corner counts as square and its whole curve is
    // zeros, so no fit is made for a vanishing radius.
    for (double r : {0.0, 0.001}) {
        for (double v : detail::cornerCurve(50, 20, r)) {
            EXPECT_EQ(v, 0);
        }
    }
    // Sharper ratios give higher exponents and finite circles.
    const detail::Octant wide = detail::superellipseOctant(100, 10);
    EXPECT_GT(wide.n, 6);
    EXPECT_TRUE(std::isfinite(wide.center.x()) && std::isfinite(wide.center.y()));
}

TEST(LiquidGlassGeometryTest, GooNumbers) {
    // Seven panes and six necks are one more of each than the block has room for. It stores six
    // members of four numbers, then the count in slot 24, five necks, the radius, and six octants
    // from slot 32. The count still says 7.
    LiquidGlassGoo goo;
    for (int i = 0; i < 7; ++i) {
        goo.panes.push_back(engine::Rect(i * 50, 0, 40, 20));
    }
    goo.necks = {1, 2, 3, 4, 5, 6};
    goo.cornerRadius = 9;
    auto u = goo.uniforms();
    EXPECT_EQ(u[0], 20);  // first member's centre
    EXPECT_EQ(u[3], 10);
    EXPECT_EQ(u[24], 7);  // all members count
    EXPECT_EQ((std::vector<double>(u.begin() + 25, u.begin() + 30)),
              (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(u[30], 9);
    EXPECT_NEAR(u[32], 4.85481134, 1e-8);  // a 40 × 20 pill: ratio 4
    EXPECT_NE(u[32 + 20], 0);              // the sixth member's octant

    // The six necks stay in the goo, but a neck needs two panes to join. With one pane left their
    // slots are written as 0.
    goo.panes.resize(1);
    u = goo.uniforms();
    EXPECT_EQ(u[24], 1);
    for (int i = 25; i < 30; ++i) {
        EXPECT_EQ(u[std::size_t(i)], 0);
    }
    EXPECT_EQ(u[32 + 4], 0);  // missing members: zero octants
}

TEST(LiquidGlassGeometryTest, TheLookBlock) {
    LiquidGlassLayer layer;
    layer.rect = engine::Rect(10, 10, 120, 40);
    layer.borderRadius = BorderRadius::all(12);
    layer.glow = LiquidGlassGlow{{30, 20}, 28, 0.16, 0};
    LiquidGlassStyle look = LiquidGlassStyle::menu(scheme(false));
    // Set by hand to a number that is easy to find again. The menu look has no second shade, so
    // 0.4 must turn up in both shade slots.
    look.shade = 0.4;
    auto block = layer.look(look);
    EXPECT_EQ(block[0], 120);
    EXPECT_EQ(block[1], 40);
    EXPECT_EQ(block[3], 12);  // blur
    EXPECT_EQ(block[4], 12);
    // The glow's position is measured from the pane's own corner: 30 goes in unchanged although
    // the rect starts at 10. The block has the strength in slot 68 before the radius in slot 70,
    // the reverse of the struct's order.
    EXPECT_EQ(block[66], 30);
    EXPECT_EQ(block[68], 0.16);
    EXPECT_EQ(block[70], 28);
    EXPECT_EQ(block[72], 0.4);
    EXPECT_EQ(block[78], 0.4);  // no second shade: the shade again
    EXPECT_EQ(block[79], 0);
    for (int i = 80; i < 252; ++i) {
        EXPECT_EQ(block[std::size_t(i)], 0) << i;
    }
    // The rim's numbers start at slot 144 in the order LiquidGlassRim::uniforms gives them, angles
    // first and strengths eight slots later. A rim without shine therefore fills the angles and
    // leaves the strengths at 0.
    layer.rim = LiquidGlassRim{0.1, 0.1, 0.1, 0};
    block = layer.look(look);
    EXPECT_NE(block[144 + 3], 0);  // angles
    EXPECT_EQ(block[144 + 8], 0);  // no strength
    // An empty path is enough to switch the outline kind in slot 79 from 0 to 2: what counts is
    // that a path is set, not what it contains.
    layer.path = engine::Path();
    EXPECT_EQ(layer.look(look)[79], 2);
}

TEST(LiquidGlassGeometryTest, Optics) {
    // Four rows of five numbers, one row per output channel, with the constant to add in the last
    // column. Saturation 1 and brightness 1 must give exactly the identity, which is why a fully
    // faded look rests at those values.
    const auto same = detail::optics(1, 1);
    const std::array<float, 20> identity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                         0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(same, identity);
    // Without saturation the red, green and blue rows all hold the same luminance weights, so the
    // three channels come out equal and the result is grey. The weights add up to 1, which keeps
    // white white.
    const auto grey = detail::optics(0, 1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FLOAT_EQ(grey[std::size_t(row * 5)], 0.2126f);
        EXPECT_FLOAT_EQ(grey[std::size_t(row * 5 + 1)], 0.7152f);
        EXPECT_FLOAT_EQ(grey[std::size_t(row * 5 + 2)], 0.0722f);
    }
    EXPECT_EQ(grey[18], 1);
}

// ---- Pane painting ----

struct PaneFixture {
    // Paints one pane again and again under the same root. The root is emptied before each paint
    // but the pane lives on, so a test can see whether its layer is kept from one paint to the
    // next.
    std::shared_ptr<engine::ContainerLayer> root = std::make_shared<engine::ContainerLayer>();
    LiquidGlassPane pane{[] {}};
    void paint(const engine::Rect& rect, const LiquidGlassShape& shape,
               const LiquidGlassPane::Options& o) {
        root->removeAllChildren();
        engine::PaintingContext ctx(root.get(), engine::Rect(0, 0, 400, 400));
        pane.paint(ctx, rect, shape, LiquidGlassStyle::regular(scheme(false)), o);
        // Closes the picture still being recorded, so the root's children are complete before
        // kinds() lists them.
        ctx.stopRecordingIfNeeded();
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& c : root->children()) {
            out.push_back(c->name());
        }
        return out;
    }
};

TEST(LiquidGlassPaneTest, CornersClampAndShadowsGoAroundTheLayer) {
    PaneFixture f;
    LiquidGlassPane::Options o;
    o.shadows = menuShadows(scheme(false));
    f.paint({0, 0, 100, 40}, LiquidGlassCorners::circular(30), o);
    EXPECT_EQ(f.pane.layer()->borderRadius, BorderRadius::all(20));
    EXPECT_EQ(f.kinds(), (std::vector<std::string>{"PictureLayer", "LiquidGlassLayer"}));
    auto first = f.pane.layer();

    // With a hold the order turns round: the glass layer comes first and the shadow picture after
    // it. The layer object itself is the one from the first paint.
    o.hold = engine::Rect(0, 0, 200, 40);
    f.paint({0, 0, 100, 40}, LiquidGlassCorners::circular(30), o);
    EXPECT_EQ(f.kinds(), (std::vector<std::string>{"LiquidGlassLayer", "PictureLayer"}));
    EXPECT_EQ(f.pane.layer(), first);  // retained

    LiquidGlassGoo goo;
    goo.outline.addRect(0, 0, 60, 20);
    goo.panes = {engine::Rect(0, 0, 60, 20)};
    o.hold.reset();
    // The goo gets no shadow picture even though the options still carry the menu shadows. Its
    // outline is given from its own origin and is moved by the rect's, hence the bounds at 10, 5,
    // and the rounded corners of the earlier paints are gone.
    f.paint({10, 5, 60, 20}, goo, o);
    EXPECT_EQ(f.kinds(), (std::vector<std::string>{"LiquidGlassLayer"}));
    EXPECT_EQ(f.pane.layer()->path->boundingRect(), engine::Rect(10, 5, 60, 20));
    EXPECT_EQ(f.pane.layer()->borderRadius, BorderRadius{});

    f.pane.clear();
    f.paint({0, 0, 100, 40}, LiquidGlassCorners::circular(8), {});
    EXPECT_NE(f.pane.layer(), first);
}

TEST(LiquidGlassPaneTest, ShadowsAreClippedOutsideThePane) {
    engine::Canvas empty;
    // An empty shadow list still records a matching save and restore, so the canvas state is
    // balanced, but draws nothing.
    paintGlassShadows(empty, {0, 0, 50, 50}, BorderRadius::all(8), {});
    const auto none = empty.endRecording();
    EXPECT_EQ(opsOf<engine::op::Save>(*none).size(), 1u);
    EXPECT_EQ(opsOf<engine::op::Restore>(*none).size(), 1u);
    EXPECT_TRUE(opsOf<engine::op::DrawPath>(*none).empty());

    engine::BoxShadow hard;
    hard.blurRadius = 0;
    hard.offset = {0, 4};
    engine::BoxShadow soft = menuShadows(scheme(false))[0];
    engine::Canvas canvas;
    paintGlassShadows(canvas, {0, 0, 50, 50}, BorderRadius::all(8), {hard, soft});
    const auto picture = canvas.endRecording();
    const auto clips = opsOf<engine::op::ClipPath>(*picture);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_FALSE(clips[0]->path.contains(engine::Offset(25, 25)));  // not under the glass
    // The clip reaches the largest extent: offset 8 + 2 × blur 29.
    EXPECT_NEAR(clips[0]->path.boundingRect().left(), -66, 1e-9);
    const auto shadows = opsOf<engine::op::DrawPath>(*picture);
    ASSERT_EQ(shadows.size(), 2u);
    // A blur of 0 gives a sigma of exactly 0, a hard edge, without the 0.5 that other radii get.
    // For a blur of 29 the sigma is 29 × 0.57735 + 0.5, about 17.24.
    EXPECT_EQ(shadows[0]->paint.maskBlurSigma, 0);
    EXPECT_NEAR(shadows[1]->paint.maskBlurSigma, 29 * 0.57735 + 0.5, 1e-9);
}

// ---- Frost ----

TEST(LiquidGlassFrostTest, FrostIsMoreOpaqueWithoutABackdrop) {
    LiquidGlassLayer layer;
    layer.rect = engine::Rect(0, 0, 100, 40);
    layer.borderRadius = BorderRadius::all(20);
    layer.style.tint = colors::white.withAlpha(0.9f);
    layer.style.shade = 0.25;
    layer.style.secondShade = 0.75;
    engine::Canvas alone;
    layer.drawFrost(alone, false);
    const auto recorded = alone.endRecording();
    const auto frost = opsOf<engine::op::DrawPath>(*recorded);
    ASSERT_GE(frost.size(), 3u);
    // The same tint of 0.9 is drawn fully opaque when nothing is blurred behind the pane, and at
    // its own alpha over a capture.
    EXPECT_NEAR(frost[0]->paint.color.alphaF(), 1.0, 1e-4);
    EXPECT_NEAR(frost[2]->paint.color.alphaF(), 0.15, 0.003);  // (0.25 + 0.75) / 2 × 0.3
    // The dark edge: the 0.67-wide band just inside the outline.
    EXPECT_TRUE(frost[2]->path.contains(engine::Offset(0.4, 20)));
    // At 0.9 the point is already past the 0.67 band, and 50, 20 is the middle of the pane, so the
    // dark edge must be a ring and not a filled shape.
    EXPECT_FALSE(frost[2]->path.contains(engine::Offset(0.9, 20)));
    EXPECT_FALSE(frost[2]->path.contains(engine::Offset(50, 20)));

    engine::Canvas over;
    layer.drawFrost(over, true);
    const auto overCapture = over.endRecording();
    EXPECT_NEAR(opsOf<engine::op::DrawPath>(*overCapture)[0]->paint.color.alphaF(), 0.9, 1e-4);
}

TEST(LiquidGlassFrostTest, TheCapturedFrostFillsItsOutlineWithTheRecolouredBackdrop) {
    LiquidGlassLayer layer;
    layer.rect = engine::Rect(0, 0, 100, 40);
    layer.borderRadius = BorderRadius::all(20);
    // With a clear tint, the red that is measured comes from the backdrop, the haze and the veil
    // alone.
    layer.style.tint = colors::transparent;
    // A grey plain slot on the left, a white haze slot on the right, one texel per pixel.
    QImage atlas(200, 40, QImage::Format_ARGB32_Premultiplied);
    atlas.fill(Qt::white);
    QPainter(&atlas).fillRect(QRect(0, 0, 100, 40), QColor(100, 100, 100));
    // Starts as zeros, and what is not set below stays zero, the veil's colour among them, which
    // makes the veil black.
    detail::HostNumbers h{};
    h[2] = h[3] = h[12] = h[13] = 1;
    // The sampling bounds of the two slots are the centres of their outermost texels: 0.5 to 99.5
    // for the plain slot and 100.5 to 199.5 for the haze. Smoothing between texels then cannot mix
    // one slot into the other.
    h[4] = h[5] = h[15] = 0.5;
    h[6] = 99.5;
    h[7] = h[17] = 39.5;
    h[10] = -100;
    h[14] = 100.5;
    h[16] = 199.5;
    struct Case {
        double haze, veil;
        int red;  // of the fill's middle texel
    };
    // The backdrop alone is 100. Half a haze of white gives 100 + 0.5 × 155 = 177.5, rounded to
    // 178, and half a black veil gives 100 × 0.5 = 50.
    for (const Case& c : {Case{0, 0, 100}, Case{0.5, 0, 178}, Case{0, 0.5, 50}}) {
        h[18] = c.haze;
        h[22] = c.veil;  // a black veil
        engine::Canvas canvas;
        layer.frostFrom(canvas, atlas, h, engine::BlendMode::CompositionMode_SourceOver,
                        layer.style);
        const auto picture = canvas.endRecording();
        const auto fills = opsOf<engine::op::DrawPath>(*picture);
        ASSERT_FALSE(fills.empty());
        const engine::Paint& fill = fills[0]->paint;
        ASSERT_TRUE(fill.shader);
        ASSERT_EQ(fill.shader->kind, engine::Shader::Kind::image);
        // The shader's transform leads from its image to the pane, so its inverse finds the texel
        // under the pane's middle, wherever the fill's image begins and whatever its scale.
        const QPointF middle = fill.shader->imageTransform.inverted().map(QPointF(50, 20));
        EXPECT_NEAR(qRed(fill.shader->image.pixel(middle.toPoint())), c.red, 2)
            << c.haze << " " << c.veil;
    }
}

// A captured pane's outline and edges are rastered without the paint engine; they must come
// out as the engine paints `outline()` and `drawEdges`.
TEST(LiquidGlassFrostTest, CornerChromeLooksAsThePaintEngineDrawsIt) {
    struct Case {
        engine::Size size;
        double radius;
        QTransform toPixels;
        double highlightWidth;
        bool dark;
    };
    const Case cases[] = {
        {{120, 44}, 22, QTransform::fromTranslate(1, 1), 1.2, false},      // a pill
        {{260, 320}, 18, QTransform::fromTranslate(1.3, 1.6), 1.3, true},  // off the grid
        {{60, 30}, 10, QTransform(2, 0, 0, 2, 2.5, 2), 1.2, false},        // two pixels a unit
        {{40, 20}, 6, QTransform::fromTranslate(1.5, 1.25), 12, false},  // the light band fills it
    };
    auto worst = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                most = std::max({most, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return most;
    };
    for (const Case& c : cases) {
        LiquidGlassLayer layer;
        layer.rect = engine::Rect(engine::Offset(0, 0), c.size);
        layer.borderRadius = BorderRadius::all(c.radius);
        layer.style = LiquidGlassStyle::regular(scheme(c.dark));
        layer.style.highlightWidth = c.highlightWidth;
        // The size leaves out where the rect starts, so three spare pixels make room for the
        // offset and the soft edge. In the doubled case 2.5 to 122.5 is 121 whole pixels wide, and
        // 124 columns reach past the last one, 122.
        const QSize pixels = c.toPixels.mapRect(layer.rect).toAlignedRect().size() + QSize(3, 3);
        QImage mask, edges;
        detail::cornerChrome(detail::superellipseOf(layer.rect, layer.borderRadius), layer.style,
                             c.toPixels, pixels, mask, edges);

        QImage paintedMask(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it is cleared before painting. The edges image is
        // copied from it afterwards and starts clear as well.
        paintedMask.fill(Qt::transparent);
        QImage paintedEdges = paintedMask;
        {
            QPainter p(&paintedMask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.toPixels);
            p.fillPath(layer.outline(), Qt::white);
        }
        {
            engine::Canvas canvas;
            layer.drawEdges(canvas);
            const auto picture = canvas.endRecording();
            QPainter p(&paintedEdges);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.toPixels);
            // The context is told the scale of the transform, 2 in the doubled case, so it knows
            // how many pixels a unit covers.
            engine::RasterContext ctx(p, c.toPixels.m11());
            ctx.drawPicture(*picture);
        }
        // A pixel just below the middle of the top edge must have been painted. Otherwise two
        // blank edge images would agree and the comparison would prove nothing.
        const QPoint top = c.toPixels.map(QPointF(c.size.width() / 2, 0.5)).toPoint();
        ASSERT_GT(qAlpha(paintedEdges.pixel(top)), 0) << c.size.width();
        EXPECT_LE(worst(mask, paintedMask), 4) << c.size.width();
        EXPECT_LE(worst(edges, paintedEdges), 3) << c.size.width();
    }
}

TEST(LiquidGlassFrostTest, TheChromeIsLaidOnAsThePaintEngineLaysIt) {
    // Every mix of a backdrop, a coverage and an edge, opaque and clear ones included.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QImage mask = image, edges = image;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int a = (x * 37 + y * 11) % 256, e = (x * 5 + y * 53) % 256;
            // setPixel stores the number as it is in this format, so the colours are premultiplied
            // by hand.
            image.setPixel(x, y, qPremultiply(qRgba(200, 90 + x, 30 + y, a)));
            // The coverage y × 4 + x / 16 runs from 0 in the first pixel to 255 in the last, so
            // each of the 256 values occurs, in sixteen neighbouring pixels.
            mask.setPixel(x, y, qPremultiply(qRgba(255, 255, 255, (y * 4 + x / 16) % 256)));
            edges.setPixel(x, y, qPremultiply(qRgba(255 - x, 250, 3 * y, x < 4 ? 255 : e)));
        }
    }
    QImage painted = image;
    {
        QPainter p(&painted);
        // The order matters: first the backdrop is cut to the coverage, then the edges go on top.
        // Laid on earlier, the edges would be cut too.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, edges);
    }
    QImage plain = image;
    detail::keepInsideWithEdges(plain, mask, edges);
    // Exact equality, with no tolerance: the hand-written blend has to round as QPainter does for
    // each of these mixes.
    EXPECT_EQ(plain, painted);

    // A pane's shape: whole inside, edges and partial cover only near its sides, odd runs
    // between them; passed over by the runs or not, the same pixels.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The distance to the nearest side, 0 on the border. Coverage climbs 0, 80, 160 and is
            // whole from 3 inward, while edges reach to 4. Column 31 adds a lone edge pixel in
            // every ninth row to break the clear run.
            const int side = std::min({x, y, 63 - x, 63 - y});
            const int a = side >= 3 ? 255 : side * 80;
            mask.setPixel(x, y, qRgba(a, a, a, a));
            const bool edged = side < 5 || (x == 31 && y % 9 == 0);
            edges.setPixel(x, y, edged ? qPremultiply(qRgba(250, 250, 250, 40 + x)) : 0);
        }
    }
    painted = image;
    {
        QPainter p(&painted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, edges);
    }
    const detail::PackedChrome packed = detail::packChrome(mask, edges);
    // A run is its first column and the one after its last. Row 32 is clear from 5 to 58. In row
    // 36 the pixel at 31 splits that into 26 columns from 5 and 27 from 32, and the second is
    // kept.
    EXPECT_EQ(packed.inside[32], std::pair(5, 59));
    EXPECT_EQ(packed.inside[36], std::pair(32, 59));  // the longer of the two
    QImage alone = image, byPacked = image;
    detail::keepInsideWithEdges(alone, mask, edges);
    detail::keepInsideWithEdges(byPacked, packed);
    EXPECT_EQ(alone, painted);
    EXPECT_EQ(byPacked, painted);
}

TEST(LiquidGlassFrostTest, FrostIsRecordedOncePerPlaceAndNotWhilePanesAreHidden) {
    engine::ensureGuiApplication();
    LiquidGlassLayer layer;
    layer.rect = engine::Rect(0, 0, 100, 40);
    QImage target(120, 60, QImage::Format_ARGB32_Premultiplied);
    // Draws the layer onto a cleared target and returns how many pictures that took, so 1 means
    // the frost was drawn and 0 that the pane was skipped.
    auto raster = [&] {
        target.fill(Qt::transparent);
        QPainter p(&target);
        engine::RasterContext ctx(p, 1.0);
        layer.raster(ctx);
        return ctx.stats().picturesDrawn;
    };
    // The counter runs for the whole process, so the test compares with its value at the start. A
    // second draw at the same place reuses the recording; moving the rect by 4 makes a new one.
    const int before = detail::glassCounters().frostRecordings;
    EXPECT_EQ(raster(), 1);
    EXPECT_EQ(raster(), 1);
    EXPECT_EQ(detail::glassCounters().frostRecordings, before + 1);
    layer.rect = engine::Rect(4, 0, 100, 40);
    raster();
    EXPECT_EQ(detail::glassCounters().frostRecordings, before + 2);

    EXPECT_EQ(LiquidGlass::withoutPanes(raster), 0);
    // The exception must come out to the caller and still undo the hiding. If the depth stayed
    // above 0, later draws would show no panes. The lambda names its return type because it has no
    // return statement to deduce int from.
    EXPECT_THROW(LiquidGlass::withoutPanes([]() -> int { throw std::runtime_error("snapshot"); }),
                 std::runtime_error);
    EXPECT_EQ(LiquidGlass::panelessDepth(), 0);
    EXPECT_EQ(raster(), 1);
}

// ---- Views ----

class LiquidGlassViewTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }
    engine::ViewTester tester{{300, 200}};
    MediaQueryData media;

    // Showing again updates the same tree, so a pane keeps its state, such as a running glow,
    // between calls. The alignment lets the view take its own size at the top left, which is why
    // the expected rects start at 0, 0. Changes to media take effect with the next call.
    void show(ViewPtr v) {
        tester.pumpView(make<MediaQuery>(
            media, make<engine::Align>(engine::Alignment::topLeft(), std::move(v))));
    }
    // Gives the pane's layer when there is exactly one, and null for none or several.
    LiquidGlassLayer* layer() {
        auto all = layersIn<LiquidGlassLayer>(tester);
        return all.size() == 1 ? all[0] : nullptr;
    }
    ViewPtr glass(LiquidGlass::Options o, double w = 200, double h = 40) {
        // An opaque child, so presses on the pane reach it.
        return make<LiquidGlass>(
            LiquidGlassStyle::regular(scheme(false)), std::move(o),
            make<engine::Listener>(engine::PointerCallbacks{}, make<engine::SizedBox>(w, h),
                                   engine::HitTestBehavior::opaque));
    }
};

TEST_F(LiquidGlassViewTest, APaneWithoutCornersIsAPill) {
    show(glass({}));
    ASSERT_TRUE(layer());
    EXPECT_EQ(layer()->borderRadius, BorderRadius::all(20));
    EXPECT_EQ(layer()->rect, engine::Rect(0, 0, 200, 40));
    // A pane without width puts no glass layer in the tree.
    show(glass({}, 0, 40));
    EXPECT_FALSE(layer());
}

TEST_F(LiquidGlassViewTest, PressGrowsAGlowThatWidensAsItFades) {
    LiquidGlass::Options o;
    show(glass(o));
    EXPECT_EQ(layer()->glow.strength, 0);
    o.pressed = true;
    show(glass(o));
    // After 48 ms the glow is still rising; the 120 ms that follow bring it to its full 0.16. Its
    // radius is fixed from the start at the shorter side over √2, about 28.3, and without a
    // pointer it sits at the pane's centre.
    tester.pump(std::chrono::milliseconds(48));
    const double rising = layer()->glow.strength;
    EXPECT_GT(rising, 0);
    EXPECT_LT(rising, 0.16);
    EXPECT_NEAR(layer()->glow.radius, 40 / std::sqrt(2.0), 1e-9);
    EXPECT_EQ(layer()->glow.position, engine::Offset(100, 20));
    tester.pump(std::chrono::milliseconds(120));
    EXPECT_NEAR(layer()->glow.strength, 0.16, 1e-9);

    o.pressed = false;
    show(glass(o));
    // On release the strength falls while the radius grows, up to four times its start, about 113.
    // The radius stays there once the strength has reached 0.
    tester.pump(std::chrono::milliseconds(100));
    EXPECT_GT(layer()->glow.radius, 40 / std::sqrt(2.0));
    tester.pump(std::chrono::milliseconds(400));
    EXPECT_EQ(layer()->glow.strength, 0);
    EXPECT_NEAR(layer()->glow.radius, 4 * 40 / std::sqrt(2.0), 1e-9);

    // Without animations the press jumps.
    media.disableAnimations = true;
    o.pressed = true;
    show(glass(o));
    tester.pump();
    EXPECT_NEAR(layer()->glow.strength, 0.16, 1e-9);
}

TEST_F(LiquidGlassViewTest, TheGlowFollowsThePointerWhilePressed) {
    LiquidGlass::Options o;
    show(glass(o));
    // A move while unpressed is remembered without a repaint.
    const int pointer = tester.pointerDown({30, 10});
    tester.pointerMove(pointer, {40, 12});
    EXPECT_FALSE(tester.host().pipeline().hasDirtyNodes());
    o.pressed = true;
    show(glass(o));
    tester.pump(std::chrono::milliseconds(200));
    EXPECT_EQ(layer()->glow.position, engine::Offset(40, 12));
    tester.pointerUp(pointer, {40, 12});
    o.pressed = false;
    show(glass(o));
    tester.pump(std::chrono::milliseconds(100));
    EXPECT_EQ(layer()->glow.position, engine::Offset(40, 12));  // the release glow stays put
    // The release fade has to finish first, because the remembered position is dropped when the
    // glow comes to rest. The next press then starts from the centre.
    tester.pump(std::chrono::milliseconds(400));
    o.pressed = true;
    show(glass(o));
    tester.pump(std::chrono::milliseconds(50));
    EXPECT_EQ(layer()->glow.position, engine::Offset(100, 20));  // forgotten at rest
}

TEST_F(LiquidGlassViewTest, AGivenGlowIgnoresPressed) {
    LiquidGlass::Options o;
    o.pressed = true;
    o.glow = LiquidGlassGlow{{5, 6}, 28, 0.06, 0.7};
    o.borderRadius = BorderRadius::all(8);
    show(glass(o));
    tester.pump(std::chrono::milliseconds(200));
    // The whole glow is compared after 200 ms of being pressed, so neither the press animation nor
    // the centre position may touch a glow that was handed in.
    EXPECT_EQ(layer()->glow, *o.glow);
    EXPECT_EQ(layer()->borderRadius, BorderRadius::all(8));
}

// An animation without a clock: the test sets the value by hand. The value is stored before the
// listeners are told, so they read the new one.
class Opacity final : public engine::Animation<double> {
public:
    double v = 0;
    double value() const override { return v; }
    engine::AnimationStatus status() const override { return engine::AnimationStatus::completed; }
    void set(double x) {
        v = x;
        notifyListeners();
    }
};

// Works like Opacity, with a colour that may be absent; no value means no veil.
class Veil final : public engine::Animation<std::optional<Color>> {
public:
    std::optional<Color> v;
    std::optional<Color> value() const override { return v; }
    engine::AnimationStatus status() const override { return engine::AnimationStatus::completed; }
    void set(std::optional<Color> c) {
        v = c;
        notifyListeners();
    }
};

TEST_F(LiquidGlassViewTest, AFadeAtZeroShowsNothingAndHidesItsSemantics) {
    auto opacity = std::make_shared<Opacity>();
    engine::SemanticsConfiguration label;
    label.label = "pane";
    show(make<LiquidGlassFade>(opacity, make<engine::Semantics>(label, glass({}))));
    // Builds the semantics once before the builds are counted below, so the one extra build at the
    // end belongs to the fade leaving 0.
    tester.semantics();
    EXPECT_TRUE(layersIn<detail::LiquidGlassFadeLayer>(tester).empty());
    EXPECT_FALSE(layer());
    EXPECT_FALSE(tester.semantics()->findByLabel("pane"));
    const int builds = tester.host().pipeline().stats().semanticsBuilds;
    opacity->set(0.5);
    tester.pump();
    auto fades = layersIn<detail::LiquidGlassFadeLayer>(tester);
    ASSERT_EQ(fades.size(), 1u);
    // 0.5 × 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(fades[0]->alpha(), 128);
    EXPECT_TRUE(layer());
    EXPECT_TRUE(tester.semantics()->findByLabel("pane"));
    EXPECT_EQ(tester.host().pipeline().stats().semanticsBuilds, builds + 1);
}

TEST_F(LiquidGlassViewTest, AVeilWithoutColourLeavesNoLayer) {
    auto veil = std::make_shared<Veil>();
    show(make<LiquidGlassVeil>(veil, glass({})));
    EXPECT_TRUE(layersIn<detail::LiquidGlassVeilLayer>(tester).empty());
    EXPECT_TRUE(layer());
    // A colour with alpha 0 is treated like no colour: the veil layer is left out and the glass
    // beneath is still shown.
    veil->set(colors::black.withAlpha(0));
    tester.pump();
    EXPECT_TRUE(layersIn<detail::LiquidGlassVeilLayer>(tester).empty());
    veil->set(colors::black.withAlpha(0.3f));
    tester.pump();
    auto veils = layersIn<detail::LiquidGlassVeilLayer>(tester);
    ASSERT_EQ(veils.size(), 1u);
    EXPECT_EQ(veils[0]->rect, engine::Rect(0, 0, 200, 40));
    EXPECT_TRUE(layer());
}

TEST_F(LiquidGlassViewTest, ScopeAndGroupLookups) {
    // The three start values are the opposite of what the first lookup must give. If the probe
    // were not built, the checks would fail instead of passing on leftovers.
    bool enabled = true;
    LiquidGlassQuality quality = LiquidGlassQuality::standard;
    const void* token = &enabled;
    auto probe = make<engine::Builder>([&](engine::BuildContext& c) -> ViewPtr {
        enabled = LiquidGlassScope::of(c);
        quality = LiquidGlassScope::qualityOf(c);
        token = LiquidGlassGroup::tokenOf(c);
        return make<engine::SizedBox>(0.0, 0.0);
    });
    show(probe);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(quality, LiquidGlassQuality::ultra);
    EXPECT_EQ(token, nullptr);
    // A scope that leaves both settings open gives the same answers as no scope: disabled, and
    // ultra quality. The group's token is found independently of the scope around it.
    show(make<LiquidGlassScope>(std::nullopt, std::nullopt,
                                make<LiquidGlassGroup>(LiquidGlassGroup::kitToken(), probe)));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(quality, LiquidGlassQuality::ultra);
    EXPECT_EQ(token, LiquidGlassGroup::kitToken());
    show(make<LiquidGlassScope>(true, LiquidGlassQuality::standard, probe));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(quality, LiquidGlassQuality::standard);
    EXPECT_EQ(toString(LiquidGlassQuality::ultra), "LiquidGlassQuality.ultra");
}

}  // namespace
}  // namespace orlith
