// The linear progress bar: the determinate fill, the indeterminate chase and its value text.

#include <gtest/gtest.h>

#include "engine/rendering/view.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/tests/painted.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;
using testing::opsOf;

// Pumps one bar, 200 wide, into a window of 400 by 100 and reads the result back as drawing
// operations, so fill widths can be checked as plain numbers.
class LinearProgressTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    void show(std::optional<double> value, double minHeight = 4,
              engine::TextDirection direction = engine::TextDirection::ltr) {
        // The alignment loosens the window's constraints, so the bar gets the box's width of 200
        // and picks its own height. The tree and key are the same on each call, so a second `show`
        // updates the existing bar and keeps its animation state.
        tester.pumpView(make<engine::Directionality>(
            direction,
            make<engine::Align>(
                engine::Alignment::topLeft(),
                make<engine::SizedBox>(200.0, std::nullopt,
                                       make<LinearProgressIndicator>(value, std::nullopt, minHeight,
                                                                     engine::valueKey("bar"))))));
    }
    // The pills drawn after the track, as rectangles.
    std::vector<engine::Rect> pills() {
        std::vector<engine::Rect> out;
        const auto paths = opsOf<engine::op::DrawRSuperellipse>(
            testing::paintedOps(*tester.host().renderView().rootLayer()));
        // The first shape is the track, so counting starts at 1. A bar that draws nothing but its
        // track gives an empty list.
        for (size_t i = 1; i < paths.size(); ++i) {
            out.push_back(paths[i].bounds());
        }
        return out;
    }

    engine::ViewTester tester{{400, 100}};
};

TEST_F(LinearProgressTest, DeterminateFill) {
    struct Case {
        std::optional<double> value;
        double width;
    } cases[] = {{0.0, 0}, {0.25, 50}, {1.0, 200}, {1.5, 200}, {-1.0, 0}};
    // The value is limited to 0 to 1 before it is multiplied by the width: 0.25 gives 50, 1.5
    // gives 200, and -1 gives 0. At width 0 there is no pill at all, not an empty one.
    for (const Case& c : cases) {
        show(c.value);
        const auto p = pills();
        if (c.width == 0) {
            EXPECT_TRUE(p.empty()) << *c.value;
            continue;
        }
        ASSERT_EQ(p.size(), 1u) << *c.value;
        EXPECT_NEAR(p[0].left(), 0, 1e-9);
        EXPECT_NEAR(p[0].width(), c.width, 1e-9);
        EXPECT_NEAR(p[0].height(), 4, 1e-9);
    }
    tester.pump(milliseconds(50));
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());  // a determinate bar does not animate
}

TEST_F(LinearProgressTest, RightToLeftFillsFromTheRight) {
    show(0.25, 4.0, engine::TextDirection::rtl);
    const auto p = pills();
    ASSERT_EQ(p.size(), 1u);
    // The fill is a quarter of 200, so 50 wide, and it ends at the right edge: from 150 to 200.
    EXPECT_NEAR(p[0].left(), 150, 1e-9);
    EXPECT_NEAR(p[0].right(), 200, 1e-9);
}

TEST_F(LinearProgressTest, FillsTheWidthAtItsMinimumHeight) {
    show(0.5, 6);
    const engine::Rect r = tester.globalRect(tester.findByKey(engine::valueKey("bar")).front());
    EXPECT_DOUBLE_EQ(r.width(), 200);
    EXPECT_DOUBLE_EQ(r.height(), 6);
    const auto* node =
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return n.config.value == "50%"; })
            .front();
    EXPECT_NE(node, nullptr);
    // The spoken value is in whole percent: 25.4 is reported as 25. An indeterminate bar has no
    // value to report, so afterwards no node may carry one.
    show(0.254);
    EXPECT_FALSE(
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return n.config.value == "25%"; })
            .empty());
    show(std::nullopt);
    EXPECT_TRUE(
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return !n.config.value.isEmpty(); })
            .empty());
}

TEST_F(LinearProgressTest, IndeterminateChase) {
    show(std::nullopt);
    EXPECT_TRUE(pills().empty());    // cycle position 0: no pill yet
    tester.pump(milliseconds(900));  // half the cycle: the first pill only
    auto p = pills();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_GT(p[0].left(), 0);
    // Since 900 ms is half of it, the cycle is 1800 ms long. At 1400 the count is one again, but
    // it is now the other pill.
    tester.pump(milliseconds(500));  // 1400 ms: the second pill has entered
    EXPECT_EQ(pills().size(), 1u);   // ... and the first has left
    EXPECT_GT(pills()[0].width(), 0);
    EXPECT_TRUE(tester.scheduler().hasScheduledFrame());
}

TEST_F(LinearProgressTest, SwitchingStopsAndRestartsTheChase) {
    show(std::nullopt);
    tester.pump(milliseconds(300));
    show(0.4);
    // A short pump after the switch lets any frame that was already requested run out, so a frame
    // still scheduled afterwards would mean that the chase had not stopped.
    tester.pump(milliseconds(20));
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
    show(std::nullopt);
    tester.pump(milliseconds(20));
    // It goes on from where the controller stood, so the pill is already on its way.
    ASSERT_EQ(pills().size(), 1u);
    EXPECT_GT(pills()[0].width(), 0);
    EXPECT_TRUE(tester.scheduler().hasScheduledFrame());
}

}  // namespace
}  // namespace orlith
