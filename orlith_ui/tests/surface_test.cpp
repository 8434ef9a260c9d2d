// Surface levels, the elevated scheme, plain surfaces and press sparkles.

#include "orlith_ui/surface.h"
#include "base/log.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/press_sparkle.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;

class SurfaceTest : public testing::KitTest {};

TEST_F(SurfaceTest, LevelsAndTheElevatedScheme) {
    SurfaceLevel level{}, raised{};
    auto read = testing::probe([&](engine::BuildContext& c) {
        level = SurfaceContext::surfaceLevel(c);
        raised = SurfaceContext::raisedSurfaceLevel(c);
    });
    show(read);
    EXPECT_EQ(level, SurfaceLevel::page);
    EXPECT_EQ(raised, SurfaceLevel::card);
    show(make<SurfaceScope>(SurfaceLevel::inset, read));
    EXPECT_EQ(raised, SurfaceLevel::inset);
    EXPECT_EQ(toString(SurfaceLevel::block), "SurfaceLevel.block");

    const ColorScheme& light = ThemeData::create()->scheme();
    EXPECT_EQ(ElevatedSurfaceExt::elevated(light), light);
    ThemeData::Options o;
    o.brightness = Brightness::dark;
    const ColorScheme& dark = ThemeData::create(o)->scheme();
    const ColorScheme up = ElevatedSurfaceExt::elevated(dark);
    EXPECT_EQ(up.surface, dark.surfaceContainer);
    EXPECT_EQ(up.surfaceContainer, dark.surfaceContainerHigh);
    EXPECT_GT(ColorExtension::tone(up.surfaceContainerHighest),
              ColorExtension::tone(dark.surfaceContainerHighest));
    EXPECT_EQ(up.primary, dark.primary);
    EXPECT_EQ(up.onSurface, dark.onSurface);

    // Nested elevated themes raise the surfaces once.
    o.elevatedColorScheme = std::make_shared<const ColorScheme>(up);
    scope.theme = ThemeData::create(o);
    Color once, twice;
    bool inside = false;
    show(make<ElevatedSurfaceTheme>(testing::probe([&](engine::BuildContext& c) {
        once = Theme::of(c)->scheme().surface;
        inside = ElevatedSurfaceTheme::isIn(c);
    })));
    show(make<ElevatedSurfaceTheme>(make<ElevatedSurfaceTheme>(
        testing::probe([&](engine::BuildContext& c) { twice = Theme::of(c)->scheme().surface; }))));
    EXPECT_TRUE(inside);
    EXPECT_EQ(once, dark.surfaceContainer);
    EXPECT_EQ(twice, once);
}

TEST_F(SurfaceTest, PlainSurfacesFillOutlineAndAbsorb) {
    auto pixel = [&](Offset p) {
        return QColor::fromRgba(tester.render().pixel(int(p.x()), int(p.y())));
    };
    // A shape without colour and without clipping paints its outline over the content.
    Surface::Options outline;
    RoundedSuperellipseBorder shape = AppShape::all(8);
    shape.side = BorderSide{colors::black, 2, BorderStyle::solid, -1};
    outline.shape = shape;
    show(make<engine::SizedBox>(100.0, 60.0,
                                make<Surface>(outline, make<engine::ColoredBox>(Qt::white))));
    EXPECT_EQ(pixel({50, 1}).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(pixel({50, 30}).rgb(), QColor(Qt::white).rgb());

    // A coloured surface fills its shape; the corner outside stays clear.
    Surface::Options filled;
    filled.color = Color::fromArgb32(0xFF3366CC);
    filled.shape = AppShape::all(16);
    show(make<engine::SizedBox>(100.0, 60.0, make<Surface>(filled, nullptr)));
    EXPECT_EQ(pixel({50, 30}).rgb(), 0xFF3366CCu);
    EXPECT_EQ(pixel({1, 1}).alpha(), 0);

    // Hits on its transparent parts stop at a surface that absorbs them.
    int behind = 0;
    engine::GestureCallbacks g;
    g.onTap = [&] { ++behind; };
    Surface::Options absorbing;
    absorbing.absorbsHits = true;
    show(make<engine::SizedBox>(
        100.0, 60.0,
        make<engine::Stack>(std::vector<engine::ViewPtr>{
            make<engine::GestureDetector>(g, make<engine::SizedBox>(100.0, 60.0),
                                          engine::HitTestBehavior::opaque),
            make<Surface>(absorbing, make<engine::SizedBox>(100.0, 60.0))})));
    tester.tapAt({50, 30});
    EXPECT_EQ(behind, 0);
    absorbing.absorbsHits = false;
    show(make<engine::SizedBox>(
        100.0, 60.0,
        make<engine::Stack>(std::vector<engine::ViewPtr>{
            make<engine::GestureDetector>(g, make<engine::SizedBox>(100.0, 60.0),
                                          engine::HitTestBehavior::opaque),
            make<Surface>(absorbing, make<engine::SizedBox>(100.0, 60.0))})));
    tester.tapAt({50, 30});
    EXPECT_EQ(behind, 1);
}

TEST_F(SurfaceTest, RaisedFillsTakeTheLevelAboveWhereTheyStandNotWhereTheyWereMade) {
    auto pixel = [&](Offset p) {
        return QColor::fromRgba(tester.render().pixel(int(p.x()), int(p.y()))).rgb();
    };
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
        ThemeData::Options to;
        to.brightness = brightness;
        scope.theme = ThemeData::create(to);
        const ColorScheme& s = scope.theme->scheme();
        // Made in one build beside the card's content, as a screen's helper makes its tiles;
        // they stand on the card, a card above the page.
        Surface::Options tile;
        tile.raised = true;
        tile.shape = AppShape::all(8);
        engine::BoxDecoration box;
        box.shape = engine::BoxShape::circle;
        Card::Options card;
        card.passive = true;
        card.padding = engine::EdgeInsets::all(10);
        show(make<engine::SizedBox>(
            300.0, 80.0,
            make<Card>(
                card,
                engine::row({make<engine::SizedBox>(100.0, 60.0, make<Surface>(tile, nullptr)),
                             make<engine::SizedBox>(60.0, 60.0, make<RaisedBox>(box, nullptr))}))));
        const auto rgb = [](const Color& c) { return toEngineColor(c).rgb(); };
        const QRgb cardFill = rgb(SurfaceLevelExt::colorOf(SurfaceLevel::card, s));
        const QRgb blockFill = rgb(SurfaceLevelExt::colorOf(SurfaceLevel::block, s));
        ASSERT_NE(cardFill, blockFill);
        EXPECT_EQ(pixel({5, 40}), cardFill);     // the card's padding
        EXPECT_EQ(pixel({60, 40}), blockFill);   // the tile
        EXPECT_EQ(pixel({140, 40}), blockFill);  // the circle's middle
        EXPECT_EQ(pixel({250, 40}), cardFill);   // beside them
        // A raised surface passes its level on: one inside it goes one step further.
        SurfaceLevel inside{};
        show(make<Surface>(tile, testing::probe([&](engine::BuildContext& c) {
                               inside = SurfaceContext::surfaceLevel(c);
                           })));
        EXPECT_EQ(inside, SurfaceLevel::card);
    }
}

class SparkleHost final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};
class SparkleHostState final : public engine::TickerProviderState<SparkleHost> {
public:
    engine::ViewPtr build(engine::BuildContext&) override {
        return make<engine::SizedBox>(0.0, 0.0);
    }
};
std::shared_ptr<engine::StateBase> SparkleHost::createState() const {
    return std::make_shared<SparkleHostState>();
}

TEST_F(SurfaceTest, SparklesRunAndAreRemovedAfterTheirEnd) {
    base::RecordingLogSink log;
    show(make<SparkleHost>());
    auto* host = tester.findByType<SparkleHost>().front();
    auto& vsync =
        static_cast<SparkleHostState&>(static_cast<engine::StatefulElement*>(host)->state());
    PressSparkles sparkles;
    int notified = 0;
    sparkles.addListener([&] { ++notified; });
    const auto full = [](engine::Duration d) { return d; };
    sparkles.start(Offset(10, 10), full, vsync);
    sparkles.start(std::nullopt, full, vsync);  // no cap: both run
    EXPECT_EQ(sparkles.count(), 2);
    pumpMs(300);
    EXPECT_GT(notified, 0);
    EXPECT_EQ(sparkles.count(), 2);
    pumpMs(400);
    EXPECT_TRUE(sparkles.isEmpty());
    // The program cannot load here: reported once, however many sparkles start.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("ink_sparkle.frag"));

    // With animations off a sparkle finishes at once and is gone after that turn.
    sparkles.start(
        std::nullopt, [](engine::Duration) { return engine::Duration(0); }, vsync);
    tester.pump();
    EXPECT_TRUE(sparkles.isEmpty());

    // Shader inputs: alphas and radius 0 at the start; alphas 0 and radius 1 at the end; a
    // sparkle without a press point starts at the centre.
    const auto u0 = PressSparkles::uniforms(0, 500, std::nullopt, {100, 40}, {}, colors::black);
    EXPECT_EQ(u0[4], 0);
    EXPECT_EQ(u0[5], 0);
    EXPECT_EQ(u0[7], 0);
    EXPECT_EQ(u0[8], 50);
    EXPECT_EQ(u0[9], 20);
    const auto u1 = PressSparkles::uniforms(1, 500, Offset(0, 0), {100, 40}, {}, colors::black);
    EXPECT_NEAR(u1[4], 0, 1e-6);
    EXPECT_NEAR(u1[5], 0, 1e-6);
    EXPECT_EQ(u1[7], 1);
    EXPECT_EQ(u1[8], 50);  // reached the centre
    EXPECT_NEAR(PressSparkles::sparkleAlpha(13.0 / 90), 1, 1e-9);
}

}  // namespace
}  // namespace orlith
