// Points, cubic segments and rounded polygons.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "orlith_ui/shapes/rounded_polygon.h"

namespace orlith {
namespace {

// Checks each coordinate by itself, so a failure shows which axis is off. The tolerance is
// absolute.
void expectPoint(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Returns the text of a std::invalid_argument. Other exceptions are not caught and fail the test
// that called it.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}

TEST(PointTest, Operations) {
    const Point p{3, 4};
    // The brackets around the braced points are needed: the preprocessor does not group by braces
    // and would split the macro's arguments at their commas.
    EXPECT_EQ(p - (Point{1, 1}), (Point{2, 3}));
    EXPECT_EQ(p + (Point{1, 1}), (Point{4, 5}));
    EXPECT_EQ(p * 2, (Point{6, 8}));
    EXPECT_EQ(p / 2, (Point{1.5, 2}));
    // Turns (x, y) into (-y, x).
    EXPECT_EQ(p.rotate90(), (Point{-4, 3}));
    // The length of (3, 4) is 5, which gives 3 / 5 and 4 / 5.
    expectPoint(p.getDirection(), {0.6, 0.8});
    expectPoint(directionVector(0, -2), {0, -1});
    expectPoint(directionVectorFromAngle(std::numbers::pi / 2), {0, 1});
    EXPECT_EQ(interpolate({0, 0}, {2, 4}, 0.25), (Point{0.5, 1}));
    EXPECT_GT((Point{1, 0}).cross({0, 1}), 0);  // a clockwise turn on a y-down screen
    EXPECT_EQ(p.transformed([](double x, double y) { return Point{y, x}; }), (Point{4, 3}));
    // A zero vector has no direction. Dividing by its length gives NaN rather than an exception,
    // so callers have to rule this case out first.
    EXPECT_TRUE(std::isnan(Point{}.getDirection().x));
}

TEST(CubicTest, StraightLineHasControlsAtThirds) {
    const Cubic c = Cubic::straightLine(0, 0, 3, 3);
    EXPECT_EQ(c.control0(), (Point{1, 1}));
    EXPECT_EQ(c.control1(), (Point{2, 2}));
    // Exact at both ends, so that cubics sharing an anchor meet without a gap.
    EXPECT_EQ(c.pointOnCurve(0), c.anchor0());
    EXPECT_EQ(c.pointOnCurve(1), c.anchor1());
    expectPoint(c.pointOnCurve(0.5), {1.5, 1.5});
}

TEST(CubicTest, CircularArcs) {
    // The handle length with which one cubic follows a quarter of the unit circle, about 0.5523.
    // Each control lies that far from its anchor along the tangent.
    const double k = 4.0 / 3 * (std::sqrt(2.0) - 1);
    const Cubic quarter = Cubic::circularArc(0, 0, 1, 0, 0, 1);
    expectPoint(quarter.anchor0(), {1, 0});
    expectPoint(quarter.control0(), {1, k});
    expectPoint(quarter.control1(), {k, 1});
    expectPoint(quarter.anchor1(), {0, 1});
    EXPECT_NEAR(k, 0.5523, 1e-4);
    // Counter-clockwise: the same arc run the other way.
    const Cubic back = Cubic::circularArc(0, 0, 0, 1, 1, 0);
    expectPoint(back.control0(), {k, 1});
    expectPoint(back.control1(), {1, k});
    // Ends within a cosine of 0.999 are taken to coincide.
    const double a = 0.04;
    // The cosine of 0.04 is about 0.9992, above the limit, so a straight line comes back instead
    // of an arc.
    EXPECT_EQ(Cubic::circularArc(0, 0, 1, 0, std::cos(a), std::sin(a)),
              Cubic::straightLine(1, 0, std::cos(a), std::sin(a)));
}

TEST(CubicTest, SplitReverseAndTransform) {
    const Cubic line = Cubic::straightLine(0, 0, 4, 2);
    const auto [first, second] = line.split(0.5);
    expectPoint(first.anchor1(), {2, 1});
    expectPoint(second.anchor0(), {2, 1});
    expectPoint(first.control0(), Cubic::straightLine(0, 0, 2, 1).control0());
    expectPoint(second.control1(), Cubic::straightLine(2, 1, 4, 2).control1());
    // A split at 0 is allowed and leaves an empty first half.
    EXPECT_TRUE(line.split(0).first.zeroLength());

    const Cubic c(0, 0, 1, 2, 3, 4, 5, 6);
    // Both the anchors and the controls swap places, so the same curve is run backwards.
    EXPECT_EQ(c.reverse(), Cubic(5, 6, 3, 4, 1, 2, 0, 0));
    EXPECT_EQ(c.transformed([](double x, double y) {
        return Point{x + 1, -y};
    }),
              Cubic(1, 0, 2, -2, 4, -4, 6, -6));
    // A split keeps the curve: both halves trace it.
    const auto [h1, h2] = c.split(0.3);
    // The first half covers 0 to 0.3, so its middle is 0.15 on the whole curve. The second covers
    // 0.3 to 1, and its middle is 0.3 + 0.7 / 2 = 0.65.
    expectPoint(h1.pointOnCurve(0.5), c.pointOnCurve(0.15));
    expectPoint(h2.pointOnCurve(0.5), c.pointOnCurve(0.65));
}

TEST(CubicTest, ZeroLengthLooksAtAnchorsOnly) {
    struct Case {
        double dx, dy;
        bool zero;
    } cases[] = {{0.000009, 0, true}, {0.00002, 0, false}, {0, 0.00002, false}, {0, 0, true}};
    for (const Case& k : cases) {
        // The controls lie far away, yet a cubic whose anchors coincide still counts as having
        // zero length. The cases place the limit between 0.000009 and 0.00002, and either axis
        // alone can exceed it.
        const Cubic c(1, 1, 50, -50, -50, 50, 1 + k.dx, 1 + k.dy);
        EXPECT_EQ(c.zeroLength(), k.zero) << k.dx << " " << k.dy;
    }
}

TEST(CubicTest, BoundsAreThePointsBox) {
    std::array<double, 4> b{};
    Cubic(0, 0, 1, -3, 2, 5, 3, 0).calculateBounds(b);  // bulges beyond its anchors
    // -3 and 5 are the y values of the controls. The curve does not reach them, so the box
    // encloses it but may be larger than needed.
    EXPECT_EQ(b, (std::array<double, 4>{0, -3, 3, 5}));
    Cubic(2, 3, 9, 9, -9, -9, 2, 3).calculateBounds(b);  // zero length: the anchor only
    // The controls at 9 and -9 are left out, or an empty cubic would stretch the bounds of an
    // outline.
    EXPECT_EQ(b, (std::array<double, 4>{2, 3, 2, 3}));
}

TEST(RoundedPolygonTest, ErrorTexts) {
    const CornerRounding none;
    struct Case {
        // Each case passes the checks that come before the one it aims at. Seven values are enough
        // for three vertices, so the odd count is reported; star(1, 1, 0.5) has valid radii but
        // yields just two vertices.
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {[] {
             RoundedPolygon::fromVertices({0, 0, 1, 1});
         },
         "Polygons must have at least 3 vertices."},
        {[] {
             RoundedPolygon::fromVertices({0, 0, 1, 1, 2, 2, 3});
         },
         "The vertices array should have even size."},
        {[] {
             RoundedPolygon::fromFeatures({std::make_shared<const EdgeFeature>(
                 std::vector<Cubic>{Cubic::straightLine(0, 0, 1, 1)})});
         },
         "Polygons must have at least 2 features."},
        {[] { RoundedPolygon::star(5, 0, 0.5); }, "Star radii must both be greater than 0."},
        {[] { RoundedPolygon::star(5, 1, -1); }, "Star radii must both be greater than 0."},
        {[] { RoundedPolygon::star(5, 1, 1); }, "innerRadius must be less than radius."},
        {[] { RoundedPolygon::star(1, 1, 0.5); }, "Polygons must have at least 3 vertices."},
        {[] { RoundedPolygon::circle(2); }, "Polygons must have at least 3 vertices."},
        {[&] {
             RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1}, {none, none});
         },
         "The rounding list should have one entry per vertex (vertices.size / 2)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.make), c.message);
    }
}

TEST(RoundedPolygonTest, SharpSquare) {
    const auto square = RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0});
    // A sharp corner is a cubic of zero length. It stays in the features but not in the outline,
    // hence four cubics here and eight features below.
    ASSERT_EQ(square->cubics().size(), 4u);
    EXPECT_EQ(square->cubics()[0].anchor0(), (Point{1, 1}));
    EXPECT_EQ(square->cubics()[0], Cubic::straightLine(1, 1, 0, 1));
    EXPECT_EQ(square->cubics()[3].anchor1(), (Point{1, 1}));
    EXPECT_EQ(square->center(), (Point{0.5, 0.5}));
    ASSERT_EQ(square->features().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(square->features()[i]->isCorner(), i % 2 == 0);
    }
    // Down, then left: a clockwise turn on a y-down screen.
    EXPECT_TRUE(square->features()[0]->convex());
    const auto given =
        RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0}, CornerRounding{}, 3.0, 4.0);
    EXPECT_EQ(given->center(), (Point{3, 4}));
    EXPECT_EQ(
        RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0}, CornerRounding{}, 3.0)->center(),
        (Point{0.5, 0.5}));  // one coordinate alone is not a centre
}

TEST(RoundedPolygonTest, DegenerateCornersStaySharp) {
    // Vertex 1 coincides with vertex 0; vertex 3 lies on the line between its neighbours.
    const auto p =
        RoundedPolygon::fromVertices({0, 0, 0, 0, 2, 0, 2, 1, 2, 2, 0, 2}, CornerRounding{0.3, 0});
    const auto& f = p->features();
    for (size_t corner : {0u, 1u, 3u}) {
        // Corners and edges alternate in the features, so vertex n has its corner at index 2n.
        ASSERT_EQ(f[2 * corner]->cubics().size(), 1u) << corner;
        EXPECT_TRUE(f[2 * corner]->cubics()[0].zeroLength()) << corner;
    }
    // Vertex 2 at (2, 0) gets a flanking curve, an arc and another flanking curve, also with
    // smoothing 0.
    EXPECT_EQ(f[4]->cubics().size(), 3u);  // a real corner is rounded
}

TEST(RoundedPolygonTest, RoundingsTooLargeForASideShareIt) {
    // Each corner of the unit square wants a cut of 1; the sides give each 0.5 and no
    // smoothing, so the outline is four arcs of radius 0.5: a circle.
    const auto p = RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0}, CornerRounding{1, 1});
    // The flanking curves and the edges shrink to nothing and are dropped, which leaves the four
    // arcs plus one for the split.
    ASSERT_EQ(p->cubics().size(), 5u);  // the first arc split in two
    for (const Cubic& c : p->cubics()) {
        EXPECT_NEAR((c.anchor0() - Point{0.5, 0.5}).distance(), 0.5, 1e-9);
        // A cubic only approximates a circle, so points between the anchors get a looser tolerance
        // than the anchors themselves.
        EXPECT_NEAR((c.pointOnCurve(0.5) - Point{0.5, 0.5}).distance(), 0.5, 1e-3);
    }
}

TEST(RoundedPolygonTest, TheKitsRoundedSquare) {
    const auto p = RoundedPolygon::rectangle(0.9, 0.9, CornerRounding{0.28, 1}, 0.5, 0.5);
    EXPECT_EQ(p->features().size(), 8u);
    // Four corners of three cubics make 12, and splitting the first arc adds one. The empty edges
    // add nothing.
    ASSERT_EQ(p->cubics().size(), 13u);
    // The outline starts in the middle of the first arc. Its circle is centred at 0.95 - 0.28 =
    // 0.67, and 0.28 * cos 45° adds about 0.198, giving 0.868.
    expectPoint(p->cubics()[0].anchor0(), {0.868, 0.868}, 1e-3);
    EXPECT_EQ(p->cubics().back().anchor1(), p->cubics().front().anchor0());
    // Corner 0 (0.95, 0.95) uses 0.45 of each side: its flanking curves start mid-side.
    const auto& corner = p->features()[0]->cubics();
    ASSERT_EQ(corner.size(), 3u);
    expectPoint(corner.front().anchor0(), {0.95, 0.5});
    expectPoint(corner.back().anchor1(), {0.5, 0.95});
    // The corners at both ends of this side of 0.9 take 0.45 each, so the edge between them is a
    // single point.
    EXPECT_TRUE(p->features()[1]->cubics()[0].zeroLength());
    const auto b = p->calculateBounds();
    EXPECT_NEAR(b[0], 0.05, 1e-9);
    EXPECT_NEAR(b[2], 0.95, 1e-9);
}

TEST(RoundedPolygonTest, TheUnitCircle) {
    const auto c = RoundedPolygon::circle(10, 0.5, 0.5, 0.5);
    ASSERT_EQ(c->cubics().size(), 11u);
    // The first vertex lies on the x axis to the right of the centre, so the middle of its arc is
    // the circle's rightmost point, 0.5 + 0.5.
    expectPoint(c->cubics().front().anchor0(), {1.0, 0.5});
    expectPoint(c->cubics().back().anchor1(), {1.0, 0.5});
    for (const Cubic& k : c->cubics()) {
        // Arcs of 36 degrees follow the circle far more closely than quarter arcs, which allows a
        // much tighter tolerance.
        EXPECT_NEAR((k.pointOnCurve(0.5) - Point{0.5, 0.5}).distance(), 0.5, 1e-5);
    }
}

TEST(RoundedPolygonTest, StarCornersAlternate) {
    const auto star = RoundedPolygon::star(9, 1, 0.8, CornerRounding{0.5, 0});
    ASSERT_EQ(star->features().size(), 36u);
    for (size_t i = 0; i < 36; i += 2) {
        EXPECT_TRUE(star->features()[i]->isCorner());
        // Nine outer and nine inner vertices give 18 corners and 18 edges. Corners sit at the even
        // indices, so multiples of 4 are the outer, convex ones and the rest point inwards.
        EXPECT_EQ(star->features()[i]->convex(), i % 4 == 0) << i;
    }
    EXPECT_EQ(star->center(), (Point{0, 0}));
}

TEST(RoundedPolygonTest, NormalizeTransformAndBounds) {
    const auto wide = RoundedPolygon::rectangle(2, 1, {}, 5, 5);
    const auto n = wide->normalized();
    const auto b = n->calculateBounds();
    EXPECT_NEAR(b[0], 0, 1e-12);
    // The width of 2 sets the scale of one half for both axes. The height becomes 0.5, and the 0.5
    // left over is shared above and below, giving 0.25 to 0.75.
    EXPECT_NEAR(b[1], 0.25, 1e-12);
    EXPECT_NEAR(b[2], 1, 1e-12);
    EXPECT_NEAR(b[3], 0.75, 1e-12);
    // The centre goes through the same transform as the cubics, from (5, 5) to the middle of the
    // unit square.
    expectPoint(n->center(), {0.5, 0.5});

    const auto negative = RoundedPolygon::rectangle(2, 2, {}, -5, -5);
    // All coordinates are negative, so a maximum that started from 0 would never come down to -4.
    EXPECT_EQ(negative->calculateBounds(), (std::array<double, 4>{-6, -6, -4, -4}));

    // A mirror keeps the corners' convexity flags as they were.
    const auto star = RoundedPolygon::star(4, 1, 0.5);
    const auto mirrored = star->transformed([](double x, double y) { return Point{-x, y}; });
    for (size_t i = 0; i < star->features().size(); ++i) {
        EXPECT_EQ(mirrored->features()[i]->convex(), star->features()[i]->convex());
    }
    // The points themselves are mirrored, so equal flags above do not just mean that nothing was
    // transformed.
    EXPECT_NEAR(mirrored->cubics()[0].anchor0X(), -star->cubics()[0].anchor0X(), 1e-12);
}

TEST(RoundedPolygonTest, NothingLeftIsAPointAtTheCentre) {
    const auto p = RoundedPolygon::fromVertices({2, 3, 2, 3, 2, 3}, CornerRounding{1, 0});
    // Every corner and edge has zero length and would be dropped. One point cubic takes their
    // place, so `cubics()` still has a first and a last element.
    ASSERT_EQ(p->cubics().size(), 1u);
    EXPECT_EQ(p->cubics()[0], Cubic(2, 3, 2, 3, 2, 3, 2, 3));
}

TEST(RoundedPolygonTest, FeaturesKeepAGivenCentreAndFillAMissingOne) {
    std::vector<FeaturePtr> features{
        std::make_shared<const CornerFeature>(std::vector<Cubic>{Cubic::straightLine(0, 0, 0, 0)},
                                              true),
        std::make_shared<const EdgeFeature>(std::vector<Cubic>{Cubic::straightLine(0, 0, 4, 0)}),
        std::make_shared<const EdgeFeature>(std::vector<Cubic>{Cubic::straightLine(4, 0, 0, 0)}),
    };
    // The mean takes in the start of the empty corner cubic as well: x values of 0, 0 and 4 give 4
    // / 3.
    EXPECT_EQ(RoundedPolygon::fromFeatures(features)->center(), (Point{4.0 / 3, 0}));
    // Each coordinate is filled in by itself here: 9 is kept while the NaN becomes the mean y of
    // 0. In `fromVertices` one coordinate alone is ignored.
    EXPECT_EQ(RoundedPolygon::fromFeatures(features, 9.0, std::nan(""))->center(), (Point{9, 0}));
    // The corner's empty cubic counts towards the centre but is left out of the outline.
    EXPECT_EQ(RoundedPolygon::fromFeatures(features)->cubics().size(), 2u);
}

}  // namespace
}  // namespace orlith
