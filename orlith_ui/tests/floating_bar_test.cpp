// The floating dock's geometry: sizes, slots, pointer positions, flings, the lens and its jelly.

#include "orlith_ui/floating_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orlith {
namespace {

using engine::TextDirection;

TEST(DockSize, HeightBoxAndInsetFollowTextScaleAndSafeArea) {
    struct Row {
        double textScale, bottomInset, height, box, inset;
    };
    const Row rows[] = {
        {1.0, 0, 62, 91, 83},
        {1.5, 0, 67, 96, 88},
        {1.0, 34, 62, 104, 96},
        {1.0, 21, 62, 91, 83},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.textScale << " " << r.bottomInset);
        EXPECT_DOUBLE_EQ(dockHeight(r.textScale), r.height);
        EXPECT_DOUBLE_EQ(dockBoxHeight(r.textScale, r.bottomInset), r.box);
        EXPECT_DOUBLE_EQ(dockInsetOf(r.textScale, r.bottomInset), r.inset);
    }
    EXPECT_DOUBLE_EQ(dockBarWidth(400), 358);
    EXPECT_DOUBLE_EQ(dockBarWidth(30), 0);
}

TEST(DockLayout, ThreeCasesOfTheRow) {
    struct Row {
        double inner;
        int count;
        DockLayout want;
    };
    const Row rows[] = {
        {350, 0, {4, 350, 342}},     // no destinations: one slot's numbers
        {350, 1, {4, 350, 342}},     // one destination spans the width
        {350, 3, {4, 122, 114}},     // wide slots: 4 wider than a slot on each side
        {350, 5, {8.75, 84, 66.5}},  // narrow slots: the lens keeps 84 and touches the ends
        {70, 3, {35, 70, 0}},        // no room to move at all
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.inner << " × " << r.count);
        const DockLayout got = dockLayout(r.inner, r.count);
        EXPECT_DOUBLE_EQ(got.lead, r.want.lead);
        EXPECT_DOUBLE_EQ(got.lensWidth, r.want.lensWidth);
        EXPECT_DOUBLE_EQ(got.stride, r.want.stride);
    }
    // In the narrow case the first and last lens positions touch the inner edges.
    const DockLayout narrow = dockLayout(350, 5);
    EXPECT_DOUBLE_EQ(narrow.lead + 0.5 * narrow.stride - narrow.lensWidth / 2, 0);
    EXPECT_DOUBLE_EQ(narrow.lead + 4.5 * narrow.stride + narrow.lensWidth / 2, 350);
}

TEST(DockGeometry, PositionsAreSlotCentresAndRubberBandPastTheEnds) {
    // A 358 wide bar with three destinations: slots 114 wide from x = 8.
    const DockGeometry ltr(358, 3, TextDirection::ltr);
    const DockGeometry rtl(358, 3, TextDirection::rtl);
    struct Row {
        double x, position;
    };
    const Row rows[] = {{65, 0}, {179, 1}, {293, 2}, {122, 0.5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_NEAR(*ltr.positionAt(r.x), r.position, 1e-9);
        EXPECT_NEAR(*rtl.positionAt(358 - r.x), r.position, 1e-9);
    }
    // Far past either end the lens never gets 0.35 of a slot beyond it, and resists on the way.
    for (double x : {-2000.0, -200.0, 0.0}) {
        const double p = *ltr.positionAt(x);
        EXPECT_LT(p, 0);
        EXPECT_GT(p, -kDockEndPull);
    }
    for (double x : {358.0, 600.0, 5000.0}) {
        const double p = *ltr.positionAt(x);
        EXPECT_GT(p, 2);
        EXPECT_LT(p, 2 + kDockEndPull);
    }
    const double raw = (0.0 - 4 - 4) / 114 - 0.5;
    EXPECT_GT(*ltr.positionAt(0), raw);
}

TEST(DockGeometry, IndexAndLean) {
    const DockGeometry g(358, 3, TextDirection::ltr);
    struct Row {
        double position;
        int index;
        double lean;
    };
    const Row rows[] = {
        {0.49, 0, 0.098}, {0.5, 1, 0.9},  {1.4, 1, 1.08},
        {-0.3, 0, -0.06}, {2.3, 2, 2.06}, {1e300, 2, 2 + (1e300 - 2) * 0.2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        EXPECT_EQ(g.indexAt(r.position), r.index);
        EXPECT_DOUBLE_EQ(g.leanAt(r.position), r.lean);
    }
    // Out-of-range and invalid positions clamp before they are converted.
    EXPECT_EQ(g.indexAt(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(g.indexAt(std::numeric_limits<double>::infinity()), 2);
    EXPECT_EQ(g.indexAt(std::numeric_limits<double>::quiet_NaN()), 0);
    for (int selected : {-3, 0, 2, 9}) {
        EXPECT_EQ(g.clampSelection(selected), std::clamp(selected, 0, 2));
    }
    EXPECT_EQ(DockGeometry(358, 0, TextDirection::ltr).clampSelection(4), 0);
}

TEST(DockGeometry, FlingsCommitAtMostOneBeyondThePressedDestination) {
    // Stride 66.5 with five destinations.
    const DockGeometry ltr(358, 5, TextDirection::ltr);
    const DockGeometry rtl(358, 5, TextDirection::rtl);
    struct Row {
        int pressed;
        double lens, velocity;
        int ltr, rtl;
    };
    const Row rows[] = {
        {2, 2, 0, 2, 2},       // no speed: where the lens is
        {2, 2, 400, 3, 1},     // 0.6 of a slot ahead rounds on
        {2, 2, 200, 2, 2},     // 0.3 of a slot does not
        {2, 2, 50000, 3, 1},   // a hard fling still moves one
        {2, 2, -50000, 1, 3},  // and the other way
        {0, 0, -50000, 0, 1},  // never below 0
        {4, 4, 50000, 4, 3},   // never above last
        {1, 1.6, 0, 2, 2},     // lens already past the half: its own rounding
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pressed << " " << r.velocity);
        EXPECT_EQ(ltr.flingTarget(r.pressed, r.lens, r.velocity), r.ltr);
        EXPECT_EQ(rtl.flingTarget(r.pressed, r.lens, r.velocity), r.rtl);
    }
}

TEST(DockGeometry, WithoutAPositiveStrideNothingMoves) {
    // A 120 wide window: the bar is 78, three lenses of 70 cannot be told apart.
    const DockGeometry squeezed(dockBarWidth(120), 3, TextDirection::ltr);
    EXPECT_EQ(squeezed.layout().stride, 0);
    EXPECT_FALSE(squeezed.canMove());
    EXPECT_EQ(squeezed.positionAt(40), std::nullopt);
    EXPECT_EQ(squeezed.flingTarget(1, 1, 1e6), 1);
    // One destination on a bar narrower than its padding has a negative stride.
    const DockGeometry tiny(6, 1, TextDirection::ltr);
    EXPECT_FALSE(tiny.canMove());
    EXPECT_EQ(tiny.positionAt(3), std::nullopt);
    EXPECT_EQ(tiny.flingTarget(0, 0, -1e6), 0);
    // A healthy bar moves; a non-finite velocity keeps the pressed index.
    const DockGeometry g(358, 3, TextDirection::ltr);
    EXPECT_TRUE(g.canMove());
    EXPECT_EQ(g.flingTarget(1, 1, std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(g.positionAt(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(DockLens, RectLiftsAndSquashes) {
    struct Row {
        double lift, position, jelly;
        engine::Rect want;
    };
    // Height 54, stride 114, resting width 122.
    const Row rows[] = {
        {0, 0, 0, {-4, 0, 122, 54}},
        {1, 0, 0, {-12, -8, 138, 70}},
        {0, 1, 0, {110, 0, 122, 54}},
        {0, 0, 0.1, {57 - 134.2 / 2, (54 - 54 * 0.86) / 2, 134.2, 54 * 0.86}},
        {0, 0, -0.1, {57 - 109.8 / 2, (54 - 54 * 1.14) / 2, 109.8, 54 * 1.14}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lift << " " << r.position << " " << r.jelly);
        const engine::Rect got = lensRect(54, r.lift, 114, r.position, r.jelly, 122);
        EXPECT_NEAR(got.left(), r.want.left(), 1e-9);
        EXPECT_NEAR(got.top(), r.want.top(), 1e-9);
        EXPECT_NEAR(got.width(), r.want.width(), 1e-9);
        EXPECT_NEAR(got.height(), r.want.height(), 1e-9);
    }
}

TEST(DockLens, JellyWidensWithSpeedAndNarrowsWhenBraking) {
    EXPECT_DOUBLE_EQ(jellyTarget(0, 0), 0);
    EXPECT_GT(jellyTarget(6, 0), 0);
    EXPECT_GT(jellyTarget(-6, 0), 0);
    EXPECT_LT(jellyTarget(6, 0), 0.2);
    // Braking against the motion narrows; speeding up does not.
    EXPECT_LT(jellyTarget(0.5, -200), 0);
    EXPECT_LT(jellyTarget(-0.5, 200), 0);
    EXPECT_DOUBLE_EQ(jellyTarget(0.5, 200), jellyTarget(0.5, 0));
    EXPECT_GT(jellyTarget(0.5, -200), -0.15);
}

TEST(DockLens, OnlyTheDestinationUnderTheMouseLeans) {
    struct Row {
        std::optional<double> hover;
        int index;
        double lean;
    };
    const Row rows[] = {
        {std::nullopt, 1, 0}, {1.3, 1, 0.03}, {0.7, 1, -0.03}, {1.6, 1, 0}, {1.6, 2, -0.04},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(contentLeanTarget(r.hover, r.index), r.lean, 1e-12);
    }
}

}  // namespace
}  // namespace orlith
