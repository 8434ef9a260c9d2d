// The arc and relay activity indicators and the loading bar, read from what they paint.

#include <gtest/gtest.h>

#include "engine/rendering/view.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/tests/painted.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;
using testing::opsOf;
using testing::PaintedOp;

// show mounts the children, rectOf reads their layout and ops reads what was painted. Keep the two
// readings apart: the loading bar can take up its full height while it paints less.
class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // A loading bar 300 wide with room to grow.
    static ViewPtr barSlot(bool active) {
        // Align loosens the 300 by 40 slot, so the bar picks its own height and can collapse to 0.
        return make<engine::SizedBox>(
            300.0, 40.0,
            make<engine::Align>(engine::Alignment::topLeft(),
                                make<LoadingBar>(active, engine::valueKey("bar"))));
    }
    // The reduced flag and the screen height reach the children through the media data alone; the
    // test surface stays 800 by 800. Showing a matching tree again updates the mounted views,
    // which lets a test switch a bar from inactive to active and watch it animate.
    void show(std::vector<ViewPtr> children, bool reduced = false, double screenHeight = 800) {
        MediaQueryData media;
        media.size = {800, screenHeight};
        media.disableAnimations = reduced;
        tester.pumpView(make<MediaQuery>(
            media,
            make<engine::Align>(engine::Alignment::topLeft(),
                                engine::row(std::move(children),
                                            engine::rowConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::start,
                                                              engine::MainAxisSize::min)))));
    }
    std::vector<PaintedOp> ops() {
        return testing::paintedOps(*tester.host().renderView().rootLayer());
    }
    // The key has to be in the tree, since front() needs at least one match.
    engine::Rect rectOf(const char* key) {
        return tester.globalRect(tester.findByKey(engine::valueKey(key)).front());
    }

    engine::ViewTester tester{{800, 800}};
};

TEST_F(LoadingTest, ArcStrokeAndRadiusFollowTheSize) {
    struct Case {
        std::optional<double> size;
        // The numbers fit a stroke of a ninth of the side, held between 1.5 and 4, and a radius of
        // half the side less a twelfth of it and half the stroke. For 24: stroke 24/9, radius 12 -
        // 2 - 4/3 = 26/3.
        double side, stroke, radius;
    } cases[] = {{12, 12, 1.5, 4.25}, {48, 48, 4, 18}, {std::nullopt, 24, 24.0 / 9, 26.0 / 3}};
    for (const Case& c : cases) {
        show({make<ActivityIndicator>(c.size, false, engine::valueKey("arc"))});
        EXPECT_DOUBLE_EQ(rectOf("arc").width(), c.side);
        const auto ovals = opsOf<engine::op::DrawOval>(ops());
        ASSERT_EQ(ovals.size(), 1u);  // the track; the arc is a path
        // The bounds follow the middle of the stroke and leave its thickness out, so their width
        // is exactly twice the radius, 8.5 for the 12 wide indicator.
        EXPECT_NEAR(ovals[0].bounds().width(), 2 * c.radius, 1e-9);
        EXPECT_NEAR(ovals[0].paint()->strokeWidth, c.stroke, 1e-9);
        EXPECT_NEAR(ovals[0].paint()->color.alphaF(), 0.2, 0.01);
        const auto arcs = opsOf<engine::op::DrawPath>(ops());
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].paint()->strokeCap, engine::StrokeCap::round);
    }
    // The ambient icon size, when there is one.
    engine::IconThemeData icons;
    // With no size passed, this replaces the fallback of 24 seen in the third case above. Center
    // keeps the constraints loose, so the indicator is not stretched to the surface.
    icons.size = 36;
    MediaQueryData media;
    tester.pumpView(make<MediaQuery>(
        media, make<engine::IconTheme>(icons, make<engine::Center>(make<ActivityIndicator>(
                                                  std::nullopt, false, engine::valueKey("arc"))))));
    EXPECT_DOUBLE_EQ(rectOf("arc").width(), 36);
}

TEST_F(LoadingTest, IndicatorsMadeApartTurnInStep) {
    show({make<ActivityIndicator>(24, false, engine::valueKey("a"))});
    // The first indicator is a second into its turning when the second one is mounted. If each
    // counted from its own mounting, the arcs would now be out of phase.
    tester.pump(milliseconds(1000));
    show({make<ActivityIndicator>(24, false, engine::valueKey("a")),
          make<ActivityIndicator>(24, false, engine::valueKey("b"))});
    for (int frame = 0; frame < 3; ++frame) {
        tester.pump(milliseconds(20));
        const auto arcs = opsOf<engine::op::DrawPath>(ops());
        ASSERT_EQ(arcs.size(), 2u);
        // Reads the path as recorded, without its place in the row: b sits 24 to the right of a,
        // so positions on the surface would differ even when the arcs are in step.
        const engine::Rect a = arcs[0].as<engine::op::DrawPath>()->path.boundingRect();
        const engine::Rect b = arcs[1].as<engine::op::DrawPath>()->path.boundingRect();
        EXPECT_NEAR(a.left(), b.left(), 0.05);
        EXPECT_NEAR(a.top(), b.top(), 0.05);
        EXPECT_NEAR(a.width(), b.width(), 0.05);
        EXPECT_NEAR(a.height(), b.height(), 0.05);
    }
}

TEST_F(LoadingTest, ReducedMotionArcOnlyPulses) {
    show({make<ActivityIndicator>(24)}, true);
    std::vector<double> alphas;
    for (int i = 0; i < 8; ++i) {
        const auto all = ops();
        EXPECT_TRUE(opsOf<engine::op::DrawPath>(all).empty());
        const auto ovals = opsOf<engine::op::DrawOval>(all);
        // In place of the arc a second full ring is drawn over the track with the same bounds. It
        // comes second in paint order, so its opacity is the one sampled.
        ASSERT_EQ(ovals.size(), 2u);
        EXPECT_EQ(ovals[0].bounds(), ovals[1].bounds());
        alphas.push_back(ovals[1].paint()->color.alphaF());
        tester.pump(milliseconds(200));
    }
    const auto [lo, hi] = std::minmax_element(alphas.begin(), alphas.end());
    EXPECT_GE(*lo, 0.3 - 0.01);
    EXPECT_LE(*hi, 0.8 + 0.01);
    // The range checks would pass for a constant opacity too. The spread over eight samples, 200
    // ms apart, shows that it really pulses.
    EXPECT_GT(*hi - *lo, 0.2);
}

// Circle, scalloped circle and squircle reach 1, 1.055 and 0.92 of their 20 units.
constexpr double kShapeReach[] = {1, 1.055, 0.92};

// The relay's shapes (its pads are superellipses).
std::vector<engine::Rect> relayShapes(const std::vector<PaintedOp>& all) {
    // Taking DrawPath alone leaves out the pads, which are drawn with another operation. Paint
    // order is kept, so entry i belongs with kShapeReach[i].
    std::vector<engine::Rect> shapes;
    for (const PaintedOp& p : opsOf<engine::op::DrawPath>(all)) {
        shapes.push_back(p.bounds());
    }
    return shapes;
}

TEST_F(LoadingTest, RelaySizeFollowsTheScreen) {
    show({make<ActivityIndicator>(std::nullopt, true, engine::valueKey("relay"))}, false, 800);
    EXPECT_DOUBLE_EQ(rectOf("relay").width(), 128);
    // The relay does not scale in proportion to the screen: 128 * 500 / 800 would be 80, but 96 is
    // expected.
    show({make<ActivityIndicator>(std::nullopt, true, engine::valueKey("relay"))}, false, 500);
    EXPECT_DOUBLE_EQ(rectOf("relay").width(), 96);
}

TEST_F(LoadingTest, RelayGrowsInThenHopsInTurn) {
    show({make<ActivityIndicator>(std::nullopt, true)});
    EXPECT_TRUE(ops().empty());  // nothing grown yet
    tester.pump(milliseconds(100));
    auto shapes = relayShapes(ops());
    ASSERT_EQ(shapes.size(), 3u);
    // Full height for the first shape is 40 units of 128 / 160 = 0.8, that is 32. At 100 ms it
    // must still be below that.
    EXPECT_LT(shapes[0].height(), 40 * 128.0 / 160);
    tester.pump(milliseconds(200));
    const double unit = 128.0 / 160;
    // The relay is laid out on 160 units, so at 128 wide a resting centre lies at 64 + 6 * 0.8 =
    // 68.8.
    const double rest = 64 + 6 * unit;  // centre of a resting shape
    // y grows downwards, so the smallest centre seen is the top of a hop. The start value is
    // larger than any position on the surface.
    std::vector<double> lowest(3, 1e9);
    for (int frame = 0; frame < 80; ++frame) {
        shapes = relayShapes(ops());
        ASSERT_EQ(shapes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The height must hold in the middle of a hop as well: 32, 33.76 and 29.44 for the
            // three shapes.
            EXPECT_NEAR(shapes[i].height(), 40 * unit * kShapeReach[i], 0.1);
            lowest[i] = std::min(lowest[i], shapes[i].center().y());
        }
        tester.pump(milliseconds(17));
    }
    for (size_t i = 0; i < 3; ++i) {
        // A rise of 30 units is 24, which puts the top of a hop at 44.8. The tolerance of 2 units
        // covers a peak that falls between two 17 ms samples.
        EXPECT_NEAR(lowest[i], rest - 30 * unit, 2 * unit) << i;  // each rises 30 units
    }
}

TEST_F(LoadingTest, ReducedMotionRelayIsGrownAndStill) {
    show({make<ActivityIndicator>(std::nullopt, true)}, true);
    const double unit = 128.0 / 160;
    // The first pass reads the frame before time has moved, so the shapes must be full size at
    // once, with no growing in. The later passes show that they stay at 68.8.
    for (int frame = 0; frame < 10; ++frame) {
        const auto shapes = relayShapes(ops());
        ASSERT_EQ(shapes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(shapes[i].center().y(), 64 + 6 * unit, 1e-6);
            EXPECT_NEAR(shapes[i].height(), 40 * unit * kShapeReach[i], 0.1);
        }
        tester.pump(milliseconds(100));
    }
}

TEST_F(LoadingTest, RelayShrinksWithItsPresence) {
    engine::AnimationController::Options o;
    // The controller is set to a value and not run, so the presence holds still at one half.
    o.value = 0.5;
    auto fade =
        std::make_shared<engine::AnimationController>(engine::DefaultTickerProvider::instance(), o);
    show({make<ActivityPresence>(fade, make<ActivityIndicator>(std::nullopt, true))});
    // Lets the relay finish its own growing in first. What remains is the factor from the
    // presence: 32 * 0.5 = 16.
    tester.pump(milliseconds(400));
    const double unit = 128.0 / 160;
    auto shapes = relayShapes(ops());
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_NEAR(shapes[0].height(), 40 * unit * 0.5, 0.1);
    fade->setValue(0);
    tester.pump(milliseconds(20));
    EXPECT_TRUE(relayShapes(ops()).empty());
}

TEST_F(LoadingTest, LoadingBarGrowsAndShrinksAway) {
    show({barSlot(false)});
    EXPECT_DOUBLE_EQ(rectOf("bar").height(), 0);
    EXPECT_TRUE(ops().empty());

    show({barSlot(true)});
    // Layout takes the full 3 at once, while the painted track is still growing at 120 ms and
    // complete at 320 ms.
    EXPECT_DOUBLE_EQ(rectOf("bar").height(), 3);
    EXPECT_DOUBLE_EQ(rectOf("bar").width(), 300);
    tester.pump(milliseconds(120));
    auto track = opsOf<engine::op::DrawRect>(ops());
    ASSERT_EQ(track.size(), 1u);
    EXPECT_GT(track[0].bounds().height(), 0);
    EXPECT_LT(track[0].bounds().height(), 3);
    tester.pump(milliseconds(200));
    track = opsOf<engine::op::DrawRect>(ops());
    EXPECT_DOUBLE_EQ(track[0].bounds().height(), 3);
    EXPECT_DOUBLE_EQ(track[0].bounds().width(), 300);

    show({barSlot(false)});
    tester.pump(milliseconds(100));
    // Closing is the reverse: the space is held at 3 while the track shrinks and is given up in
    // one step, before 250 ms have passed.
    EXPECT_DOUBLE_EQ(rectOf("bar").height(), 3);  // shrinking, still in place
    tester.pump(milliseconds(150));
    EXPECT_DOUBLE_EQ(rectOf("bar").height(), 0);
    // The loop has to stop once the bar is gone, or an inactive bar would keep frames coming.
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(LoadingTest, LoadingBarSegmentsEnterInTurn) {
    show({make<engine::SizedBox>(300.0, 3.0, make<LoadingBar>(true))});
    using Segment = engine::op::DrawRSuperellipse;
    // Loop value 0: only the track.
    EXPECT_TRUE(opsOf<Segment>(ops()).empty());
    // Up to 45 % of the 1800 ms loop only the first segment shows.
    tester.pump(milliseconds(400));
    // 400 of 1800 ms is 0.22 of the loop. The pumps add up: 790 ms is 0.44, just before the second
    // segment enters, and 990 ms is 0.55, just after.
    EXPECT_EQ(opsOf<Segment>(ops()).size(), 1u);
    tester.pump(milliseconds(390));  // 0.44 of the loop
    EXPECT_EQ(opsOf<Segment>(ops()).size(), 1u);
    tester.pump(milliseconds(200));  // 0.55
    const auto segments = opsOf<Segment>(ops());
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR(segments[1].bounds().height(), 3, 1e-9);
}

TEST_F(LoadingTest, ReducedMotionLoadingBarPulses) {
    show({make<engine::SizedBox>(300.0, 3.0, make<LoadingBar>(true))}, true);
    std::vector<double> alphas;
    for (int i = 0; i < 6; ++i) {
        const auto all = ops();
        EXPECT_TRUE(opsOf<engine::op::DrawRSuperellipse>(all).empty());
        const auto rects = opsOf<engine::op::DrawRect>(all);
        // The track and one pulsing rectangle over it; the moving segments use another operation
        // and must be absent. The second rectangle's opacity is sampled at 300 ms steps.
        ASSERT_EQ(rects.size(), 2u);
        alphas.push_back(rects[1].paint()->color.alphaF());
        tester.pump(milliseconds(300));
    }
    const auto [lo, hi] = std::minmax_element(alphas.begin(), alphas.end());
    EXPECT_GE(*lo, 0.3 - 0.01);
    EXPECT_LE(*hi, 0.8 + 0.01);
    EXPECT_GT(*hi - *lo, 0.2);
}

}  // namespace
}  // namespace orlith
