// Goo outlines: distance fields, necks between row neighbours, bridges between a pane and one
// leaving it, and the inputs that give neither.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orlith_ui/detail/goo_geometry.h"
#include "orlith_ui/goo.h"

namespace orlith {
namespace {

using namespace goo_detail;
using engine::Offset;
using engine::Rect;

// Pixel centres of `area` inside the path.
int coverage(const engine::Path& path, const Rect& area) {
    int n = 0;
    for (double y = area.top() + 0.5; y < area.bottom(); y += 1) {
        for (double x = area.left() + 0.5; x < area.right(); x += 1) {
            n += path.contains(Offset(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(GooFieldTest, Distances) {
    const Rect r(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(roundedDistance(r, {50, 50}, 20), -50);
    EXPECT_DOUBLE_EQ(roundedDistance(r, {150, 50}, 20), 50);
    // Past a rounded corner the distance is to the arc.
    EXPECT_NEAR(roundedDistance(r, {110, 110}, 20), std::hypot(30, 30) - 20, 1e-12);
    // The radius is capped at half the shorter side: a 40 x 20 pill.
    EXPECT_DOUBLE_EQ(roundedDistance(Rect(0, 0, 40, 20), {20, -5}, 50), 5);
    EXPECT_DOUBLE_EQ(pillDistance(Rect(0, 0, 40, 20), {-5, 10}), 5);

    EXPECT_DOUBLE_EQ(smoothMin(1, 1, 8), -1);  // the middle column of the neck case below
    EXPECT_DOUBLE_EQ(smoothMin(-3, 10, 8), -3);
    EXPECT_DOUBLE_EQ(smoothMin(10, 2, 8), 2);
}

TEST(GooNeckTest, WhenNeighboursJoin) {
    const Rect a(0, 0, 40, 40);
    struct Case {
        double gap, k;
        bool joined;
    } cases[] = {{2, 8, true}, {10, 8, false}, {2, 0, false}, {7.9, 8, true}, {8, 8, false}};
    for (const Case& c : cases) {
        const auto n = neck(a, Rect(40 + c.gap, 0, 40, 40), c.k);
        EXPECT_EQ(n.has_value(), c.joined) << c.gap << " " << c.k;
    }
    // Cap centres that meet or cross give no neck, however close the panes.
    EXPECT_FALSE(neck(Rect(0, 0, 40, 40), Rect(0, 0, 40, 40), 8));
    EXPECT_FALSE(neck(Rect(0, 0, 40, 40), Rect(-5, 0, 40, 40), 8));
    EXPECT_TRUE(neck(Rect(0, 0, 40, 40), Rect(30, 0, 40, 40), 8));  // overlapping, caps apart
}

TEST(GooNeckTest, NeckFillsTheGapBetweenThePills) {
    const Rect a(0, 0, 40, 40), b(42, 0, 40, 40);
    const auto n = neck(a, b, 8);
    ASSERT_TRUE(n);
    ASSERT_FALSE(n->isEmpty());
    const Rect bounds = n->boundingRect();
    EXPECT_GT(bounds.left(), 20 - 1e-9);  // between the cap centres
    EXPECT_LT(bounds.right(), 62 + 1e-9);
    EXPECT_TRUE(n->contains(Offset(41, 20)));  // the gap itself
    EXPECT_FALSE(n->contains(Offset(41, 1)));  // the neck waists in

    const engine::Path joined = gooOutline({a, b}, {8});
    const engine::Path apart = gooOutline({a, b}, {0});
    const Rect area(0, -5, 82, 50);
    EXPECT_GT(coverage(joined, area), coverage(apart, area));
    EXPECT_TRUE(joined.contains(Offset(41, 20)));
    EXPECT_FALSE(apart.contains(Offset(41, 20)));
}

TEST(GooNeckTest, OffsetNeighboursFollowTheAxis) {
    // The right pane sits lower; the neck runs along the line between the centres.
    const auto n = neck(Rect(0, 0, 40, 40), Rect(42, 10, 40, 40), 8);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->contains(Offset(41, 25)));
}

TEST(GooNeckTest, EmptyOrNonFiniteRectanglesGiveNoNeck) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect ok(0, 0, 40, 40);
    EXPECT_FALSE(neck(ok, Rect(42, 0, inf, 40), 8));
    EXPECT_FALSE(neck(ok, Rect(42, nan, 40, 40), 8));
    EXPECT_FALSE(neck(Rect(0, 0, 0, 40), Rect(2, 0, 40, 40), 8));
    EXPECT_FALSE(neck(ok, Rect(42, 0, 40, 40), inf));
    // The row outline is then the plain pills.
    EXPECT_FALSE(gooOutline({ok, Rect(42, 0, inf, 40)}, {8}).isEmpty());
}

TEST(GooPairTest, DepthAndSwallowing) {
    const Rect big(0, 0, 100, 100), small(45, 45, 10, 10);
    EXPECT_DOUBLE_EQ(gooPairDepth(big, small, 20, 28), 17);
    EXPECT_LT(gooPairDepth(big, Rect(90, 45, 20, 10), 20, 28), 0);
    // A swallows B: A alone.
    const engine::Path swallowed = gooPairOutline(big, small, false, 20, 28);
    EXPECT_EQ(swallowed,
              engine::RSuperellipse::fromRectAndRadius(big, engine::Radius::circular(20)).toPath());
    // B swallows A: B's pill alone.
    const engine::Path inner = gooPairOutline(small, big, false, 3, 28);
    EXPECT_EQ(inner,
              engine::RSuperellipse::fromRectAndRadius(big, engine::Radius::circular(50)).toPath());
}

TEST(GooPairTest, BridgeWhileNearAndPlainUnionWhenFar) {
    const Rect a(0, 0, 100, 60);
    const double k = 16;
    // B leaving A's right edge: a bridge adds the liquid between them.
    const Rect leaving(104, 20, 20, 20);
    const auto link = bridge(a, leaving, 128, 12, k, 0.05);
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isEmpty());
    const engine::Path pair = gooPairOutline(a, leaving, false, 12, k);
    const engine::Path plain =
        engine::RSuperellipse::fromRectAndRadius(a, engine::Radius::circular(12))
            .toPath()
            .united(engine::RSuperellipse::fromRectAndRadius(leaving, engine::Radius::circular(10))
                        .toPath());
    const Rect area(-2, -2, 130, 66);
    EXPECT_GT(coverage(pair, area), coverage(plain, area));
    EXPECT_TRUE(pair.contains(Offset(102, 30)));  // the gap is filled
    const engine::Path coarse = gooPairOutline(a, leaving, true, 12, k);
    EXPECT_NEAR(coverage(coarse, area), coverage(pair, area), 40);

    // Far away no sample comes near A: the plain union.
    const Rect far(300, 20, 20, 20);
    EXPECT_FALSE(bridge(a, far, 128, 12, k, 0.05));
    const engine::Path apart = gooPairOutline(a, far, false, 12, k);
    EXPECT_FALSE(apart.contains(Offset(200, 30)));
    EXPECT_TRUE(apart.contains(Offset(310, 30)));
    EXPECT_TRUE(apart.contains(Offset(50, 30)));
}

TEST(GooPairTest, NoBridgeForUnusableInput) {
    const Rect a(0, 0, 100, 60), b(104, 20, 20, 20);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(bridge(a, b, 128, 12, 0, 0.05));
    EXPECT_FALSE(bridge(a, Rect(104, 20, 0, 20), 128, 12, 16, 0.05));
    EXPECT_FALSE(bridge(Rect(0, 0, inf, 60), b, 128, 12, 16, 0.05));
    EXPECT_FALSE(bridge(a, b, 128, std::nan(""), 16, 0.05));
    // The pair outline falls back to the plain union and so ends.
    gooPairOutline(Rect(0, 0, inf, 60), b, false, 12, 16);
    gooPairOutline(a, Rect(104, 20, std::nan(""), 20), true, 12, 16);
}

TEST(GooThinningTest, DouglasPeuckerAndChords) {
    const std::vector<Offset> two{{0, 0}, {5, 5}};
    EXPECT_EQ(douglasPeucker(two, 0.1), two);
    EXPECT_DOUBLE_EQ(offChord({0, 0}, {0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(offChord({0, 0}, {10, 0}, {3, 4}), 4);
    const std::vector<Offset> line{{0, 0}, {1, 0.01}, {2, 0}, {3, 2}, {4, 0}};
    EXPECT_EQ(douglasPeucker(line, 0.05), (std::vector<Offset>{{0, 0}, {2, 0}, {3, 2}, {4, 0}}));
    EXPECT_EQ(douglasPeucker(line, 5), (std::vector<Offset>{{0, 0}, {4, 0}}));
    // Equal distances: the first one is kept.
    const std::vector<Offset> twin{{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    EXPECT_EQ(douglasPeucker(twin, 0.9), (std::vector<Offset>{{0, 0}, {1, 1}, {3, 0}}));
}

}  // namespace
}  // namespace orlith
