// Measuring outlines, mapping their corners, morphing and the predefined shapes.

#include <gtest/gtest.h>

#include <QPolygonF>
#include <cmath>
#include <stdexcept>

#include "orlith_ui/shapes/double_mapper.h"
#include "orlith_ui/shapes/feature_mapping.h"
#include "orlith_ui/shapes/morph.h"
#include "orlith_ui/shapes/polygon_measure.h"

namespace orlith {
namespace {

// Runs `f` and hands back the message of the `E` it throws, so a test can compare exact texts. An
// exception that is not an `E` passes through and fails the test. Since std::invalid_argument
// derives from std::logic_error, asking for the latter accepts both.
template <class E, class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

// Spans 0.05 to 0.95 on both axes. With smoothing 1 a corner wants 2 * 0.28 = 0.56 of each side,
// more than its half of 0.45, so neighbouring corners meet mid-side and leave no straight edge
// between them.
RoundedPolygonPtr kitRoundedSquare() {
    return RoundedPolygon::rectangle(0.9, 0.9, CornerRounding{0.28, 1}, 0.5, 0.5);
}

// The filled area of a path, from its flattened polygons (scaled up, as curves flatten to
// about a unit's precision).
double areaOf(const engine::Path& path) {
    constexpr double scale = 1000;
    double area = 0;
    for (const QPolygonF& poly : path.toSubpathPolygons(QTransform::fromScale(scale, scale))) {
        // Shoelace sum over neighbouring points. It adds no term from the last point back to the
        // first, so it relies on each polygon ending where it began.
        for (int i = 0; i + 1 < poly.size(); ++i) {
            area += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
        }
    }
    // The sum is twice the area and its sign depends on the direction of travel, hence the
    // absolute value and the half. The scale grew both axes, so it is divided out squared.
    return std::abs(area) / 2 / (scale * scale);
}

// A corner shrunk to one point. The mapping tests need just a position and a convexity, so the
// cubic has no length.
FeaturePtr corner(double x, double y, bool convex) {
    return std::make_shared<const CornerFeature>(
        std::vector<Cubic>{Cubic::straightLine(x, y, x, y)}, convex);
}

// Measures like the chord measurer but answers what it is told.
class FixedMeasurer final : public Measurer {
public:
    // `size` is the answer for every cubic and `cut` for every cut, whatever is passed in. Values
    // no real measurer would give, such as -1 or 2, reach the checks on a measurer's results.
    FixedMeasurer(double size, double cut) : size_(size), cut_(cut) {}
    double measureCubic(const Cubic&) const override { return size_; }
    double findCubicCutPoint(const Cubic&, double) const override { return cut_; }

private:
    double size_, cut_;
};

TEST(MeasureTest, ChordLengths) {
    const auto& m = *LengthMeasurer::instance();
    const Cubic line = Cubic::straightLine(0, 0, 3, 0);
    EXPECT_NEAR(m.measureCubic(line), 3, 1e-12);
    EXPECT_NEAR(m.findCubicCutPoint(line, 1), 1.0 / 3, 1e-12);
    EXPECT_NEAR(m.findCubicCutPoint(line, 2.5), 2.5 / 3, 1e-12);
    // Asking for 10 along a line of length 3 runs past its end, and the answer is held at exactly
    // 1 instead of 10 / 3.
    EXPECT_EQ(m.findCubicCutPoint(line, 10), 1);
    EXPECT_NEAR(m.measureCubic(Cubic::straightLine(1, 1, 1, 1)), 0, 1e-12);
}

TEST(MeasureTest, CircleAndRoundedSquare) {
    const auto circle = MeasuredPolygon::measurePolygon(*MaterialShapes::circle());
    // The polygon's own list has 11 cubics, because its first arc is split in the middle.
    // Measuring starts at a corner's beginning, so that arc stays whole and ten equal arcs of 0.1
    // remain.
    ASSERT_EQ(circle.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(circle[i].startOutlineProgress(), 0.1 * i, 1e-9);
        EXPECT_NEAR(circle[i].endOutlineProgress(), 0.1 * (i + 1), 1e-9);
    }
    // Compared exactly: ten added steps of 0.1 could end slightly off 1, and the last cubic has to
    // close the progress range without a gap.
    EXPECT_EQ(circle[9].endOutlineProgress(), 1.0);
    ASSERT_EQ(circle.features().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // A corner's progress is the middle of its stretch of the outline: the first arc covers 0
        // to 0.1, so its corner sits at 0.05.
        EXPECT_NEAR(circle.features()[size_t(i)].progress, 0.05 + 0.1 * i, 1e-9);
    }
    EXPECT_EQ(circle.getOrNull(10), nullptr);
    EXPECT_EQ(circle.getOrNull(-1), nullptr);

    const auto square = MeasuredPolygon::measurePolygon(*kitRoundedSquare());
    // Three cubics for each of the four corners. The edges have zero length here and add none.
    EXPECT_EQ(square.size(), 12);
    // The polygon itself has eight features, but its edges are not listed among the measured ones.
    // Each corner covers a quarter of the outline, which puts the first at 0.125.
    ASSERT_EQ(square.features().size(), 4u);
    const double expected[] = {0.125, 0.375, 0.625, 0.875};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(square.features()[i].progress, expected[i], 1e-9);
    }
}

TEST(MeasureTest, CutAndShift) {
    const auto circle = MeasuredPolygon::measurePolygon(*MaterialShapes::circle());
    // A cut this close to 0 leaves the outline as it is; cutting there would add a sliver of a
    // cubic with almost no length.
    const auto same = circle.cutAndShift(0.000005);
    ASSERT_EQ(same.size(), circle.size());
    EXPECT_EQ(same[0].cubic(), circle[0].cubic());

    const auto shifted = circle.cutAndShift(0.25);
    ASSERT_EQ(shifted.size(), 11);  // the arc at 0.2..0.3 is cut in two
    // The piece from 0.25 to 0.3 now comes first, so its range is moved to 0 to 0.05.
    EXPECT_NEAR(shifted[0].endOutlineProgress(), 0.05, 1e-9);
    EXPECT_EQ(shifted[10].endOutlineProgress(), 1.0);
    const Point start = shifted[0].cubic().anchor0();
    // The new start lies on the circle of radius 0.5, within the small error of a cubic standing
    // in for an arc.
    EXPECT_NEAR((start - Point{0.5, 0.5}).distance(), 0.5, 1e-3);
    EXPECT_NEAR(shifted.features()[0].progress, 0.8, 1e-9);  // 0.05 - 0.25, wrapped
    // Exact equality, as the two halves of the cut arc now form the seam and the outline must
    // still close without a gap.
    EXPECT_EQ(shifted[10].cubic().anchor1(), start);

    EXPECT_EQ(errorOf<std::invalid_argument>([&] { circle.cutAndShift(1.5); }),
              "Cutting point is expected to be between 0 and 1");
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { circle.cutAndShift(-0.1); }),
              "Cutting point is expected to be between 0 and 1");
}

TEST(MeasureTest, ErrorTexts) {
    const auto square = RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0});
    // The size of -1 is refused during measuring itself, before any progress is worked out from
    // it.
    EXPECT_EQ(errorOf<std::logic_error>([&] {
                  MeasuredPolygon::measurePolygon(*square,
                                                  std::make_shared<FixedMeasurer>(-1, 0.5));
              }),
              "Measured cubic is expected to be greater or equal to zero");
    // Measuring succeeds although the cut answer of 2 is out of range, because that answer is
    // first used when a cubic is cut.
    const auto measured =
        MeasuredPolygon::measurePolygon(*square, std::make_shared<FixedMeasurer>(1, 2));
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { measured[0].cutAtProgress(0.1); }),
              "Cubic cut point is expected to be between 0 and 1.");
    // A copy that can be changed, as `measured` is const. A range running backwards, from 0.5 to
    // 0.4, has to be refused.
    MeasuredCubic c = measured[0];
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { c.updateProgressRange(0.5, 0.4); }),
              "endOutlineProgress is expected to be equal or greater than startOutlineProgress");
    // An outline of zero length has no progress scale; it is refused rather than made NaN.
    const auto point = RoundedPolygon::fromVertices({2, 3, 2, 3, 2, 3});
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { MeasuredPolygon::measurePolygon(*point); }),
              "A polygon whose outline has zero length cannot be measured.");
}

TEST(MeasureTest, CutAtProgressSplitsTheRange) {
    const auto square = RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0});
    const auto measured = MeasuredPolygon::measurePolygon(*square);
    // The sharp corners have no length and drop out, leaving four edges of 0.25 progress each.
    ASSERT_EQ(measured.size(), 4);
    const auto [a, b] = measured[1].cutAtProgress(0.3);  // the edge (0, 1)-(0, 0) at 0.25..0.5
    EXPECT_DOUBLE_EQ(a.startOutlineProgress(), 0.25);
    EXPECT_EQ(a.endOutlineProgress(), 0.3);
    EXPECT_EQ(b.startOutlineProgress(), 0.3);
    // Progress 0.3 is 0.05 into a range of 0.25, one fifth of the edge. The edge runs from y = 1
    // to y = 0, so the cut falls at y = 0.8 and the first piece measures 0.2.
    EXPECT_NEAR(a.cubic().anchor1().y, 0.8, 1e-9);
    EXPECT_NEAR(a.measuredSize(), 0.2, 1e-9);
    const auto [c, d] = measured[1].cutAtProgress(0.9);  // clamped to the end
    EXPECT_DOUBLE_EQ(c.endOutlineProgress(), 0.5);
    EXPECT_NEAR(d.measuredSize(), 0, 1e-9);
}

TEST(ProgressTest, ModuloDistanceAndRanges) {
    EXPECT_DOUBLE_EQ(positiveModulo(1.25), 0.25);
    EXPECT_DOUBLE_EQ(positiveModulo(-0.25), 0.75);
    // The result lies in 0 to 1 with 1 left out: a full turn is the same place as the start.
    EXPECT_EQ(positiveModulo(1.0), 0.0);
    // Distance goes the short way round: 0.9 and 0.1 differ by 0.8 directly, but by 0.2 across the
    // seam.
    EXPECT_DOUBLE_EQ(progressDistance(0.9, 0.1), 0.2);
    // A range whose start is greater than its end crosses the seam, so 0.9 to 0.1 holds 0.95 and
    // 0.05 but not 0.5.
    EXPECT_TRUE(progressInRange(0.95, 0.9, 0.1));
    EXPECT_TRUE(progressInRange(0.05, 0.9, 0.1));
    EXPECT_FALSE(progressInRange(0.5, 0.9, 0.1));
    EXPECT_TRUE(progressInRange(0.5, 0.1, 0.9));
}

TEST(ProgressTest, ValidateProgress) {
    EXPECT_NO_THROW(validateProgress({0.2, 0.5, 0.9}));
    EXPECT_NO_THROW(validateProgress({0.9, 0.2, 0.5}));
    // A list may fall once on its way round, counting the step from last to first. The list 0.5,
    // 0.2, 0.9, 0.1 falls twice. A single value is its own neighbour at distance 0, so it counts
    // as a repeat.
    struct Case {
        std::vector<double> values;
        const char* message;
    } cases[] = {
        {{}, "List is empty."},
        {{0.5, 0.2, 0.9, 0.1}, "FloatMapping - Progress wraps more than once: 0.5, 0.2, 0.9, 0.1"},
        {{0.3, 0.300001}, "FloatMapping - Progress repeats a value: 0.3, 0.300001"},
        {{1.0}, "FloatMapping - Progress outside of range: 1.0"},
        {{0.2, -0.1}, "FloatMapping - Progress outside of range: 0.2, -0.1"},
        {{0.4}, "FloatMapping - Progress repeats a value: 0.4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { validateProgress(c.values); }), c.message);
    }
}

TEST(ProgressTest, LinearMapWrapsAndFailsOutsideEverySegment) {
    const std::vector<double> xs{0.1, 0.6}, ys{0.2, 0.4};
    // 0.35 is halfway from 0.1 to 0.6, so the result is halfway from 0.2 to 0.4.
    EXPECT_NEAR(linearMap(xs, ys, 0.35), 0.3, 1e-12);
    // The last segment wraps: 0.85 is halfway from 0.6 to 1.1, and the targets run from 0.4 to
    // 1.2, giving 0.8.
    EXPECT_NEAR(linearMap(xs, ys, 0.85), 0.8, 1e-12);
    // Each finite progress falls into some segment, as they cover the whole circle. NaN fails
    // every comparison and so finds none.
    EXPECT_EQ(errorOf<std::logic_error>([&] { linearMap(xs, ys, std::nan("")); }),
              "segmentStartIndex not found.");
    const DoubleMapper m({{0.1, 0.2}, {0.6, 0.4}});
    EXPECT_NEAR(m.map(0.35), 0.3, 1e-12);
    EXPECT_NEAR(m.mapBack(0.3), 0.35, 1e-12);
    EXPECT_NEAR(DoubleMapper::identity().map(0.3), 0.3, 1e-12);
    // Two sources sharing the target 0.5 could not be mapped back, so the constructor refuses
    // them.
    EXPECT_THROW(DoubleMapper({{0.1, 0.5}, {0.6, 0.5}}), std::invalid_argument);
}

TEST(ProgressTest, BinarySearch) {
    const std::vector<double> v{0.1, 0.3, 0.5};
    auto key = [](double d) { return d; };
    EXPECT_EQ(binarySearchBy(v, key, 0.3), 1);
    EXPECT_EQ(binarySearchBy(v, key, 0.0), -1);
    // A missing key gives -(insertion index) - 1. 0.4 belongs at index 2, hence -3; the extra 1
    // keeps an insertion at index 0 apart from a match there.
    EXPECT_EQ(binarySearchBy(v, key, 0.4), -3);
    EXPECT_EQ(binarySearchBy(v, key, 0.9), -4);
    // Unlike `<`, this order puts -0.0 before 0.0 and NaN after the numbers, so each value has one
    // definite place.
    EXPECT_EQ(compareTotalOrder(-0.0, 0.0), -1);
    EXPECT_EQ(compareTotalOrder(std::nan(""), 1e300), 1);
}

TEST(FeatureMappingTest, CornersOfOneConvexityPair) {
    // Only concave against convex: nothing pairs, the mapping is the identity.
    const std::vector<ProgressableFeature> a{{0.1, corner(0, 0, true)}, {0.6, corner(1, 0, true)}};
    const std::vector<ProgressableFeature> b{{0.2, corner(0, 0, false)},
                                             {0.7, corner(1, 0, false)}};
    // The identity needs two points, since a list with a single progress does not pass validation.
    EXPECT_EQ(doMapping(a, b), (std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0.5}}));
    // One candidate: it and the point opposite it.
    const std::vector<ProgressableFeature> mixed{{0.1, corner(0, 0, true)},
                                                 {0.6, corner(1, 0, false)}};
    const std::vector<ProgressableFeature> one{{0.8, corner(0, 0, true)}};
    // The convex corners pair up as 0.1 and 0.8, and the concave one is left out. The second point
    // is half a turn on from both: 0.6, and 1.3 wrapped to 0.3.
    const auto single = doMapping(mixed, one);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0], (std::pair<double, double>{0.1, 0.8}));
    EXPECT_NEAR(single[1].first, 0.6, 1e-12);
    EXPECT_NEAR(single[1].second, 0.3, 1e-12);
    // Nearest first, sorted by the first shape's progress, never crossing.
    const std::vector<ProgressableFeature> c{{0.3, corner(1, 0, true)}, {0.9, corner(0, 0, true)}};
    // Corners pair by position, not by list order: the one at (0, 0) has progress 0.1 in `a` and
    // 0.9 in `c`. The targets then fall from 0.9 to 0.3, which is the one wrap allowed.
    EXPECT_EQ(doMapping(a, c), (std::vector<std::pair<double, double>>{{0.1, 0.9}, {0.6, 0.3}}));
    // Edges never take part.
    const std::vector<ProgressableFeature> edges{
        {0.5,
         std::make_shared<const EdgeFeature>(std::vector<Cubic>{Cubic::straightLine(0, 0, 1, 0)})}};
    EXPECT_EQ(featureMapper(a, edges).sourceValues(), (std::vector<double>{0, 0.5}));
}

TEST(FeatureMappingTest, TwoCornersAtOneProgressAreAnError) {
    const std::vector<ProgressableFeature> a{{0.2, corner(0, 0, true)}, {0.2, corner(5, 5, true)}};
    const std::vector<ProgressableFeature> b{{0.3, corner(0, 0, true)}, {0.7, corner(5, 5, true)}};
    EXPECT_EQ(errorOf<std::logic_error>([&] { doMapping(a, b); }),
              "There can't be two features with the same progress.");
}

TEST(MorphTest, CircleToItself) {
    const Morph m(*MaterialShapes::circle(), *MaterialShapes::circle());
    // Both outlines have their cuts at the same progress, so matching them adds no further pieces
    // to the ten arcs.
    EXPECT_EQ(m.pairs().size(), 10u);
    for (double t : {0.0, 0.4, 1.0}) {
        const auto cubics = m.asCubics(t);
        for (size_t i = 0; i < cubics.size(); ++i) {
            for (size_t j = 0; j < 8; ++j) {
                EXPECT_NEAR(cubics[i].points()[j], m.pairs()[i].first.points()[j], 1e-9);
            }
        }
    }
}

TEST(MorphTest, EndsTraceTheShapesAndTheOutlineAlwaysCloses) {
    const RoundedPolygonPtr targets[] = {MaterialShapes::cookie9Sided(),
                                         MaterialShapes::cookie12Sided(), kitRoundedSquare(),
                                         MaterialShapes::circle()};
    for (const auto& target : targets) {
        const Morph m(*MaterialShapes::circle(), *target);
        ASSERT_FALSE(m.pairs().empty());
        // Values below 0 and above 1 extrapolate beyond the two shapes. The outline must stay
        // closed there too, exactly at the seam and within 1e-6 at the inner joins.
        for (double t : {-0.5, 0.0, 0.3, 0.5, 1.0, 1.7}) {
            const auto cubics = m.asCubics(t);
            EXPECT_EQ(cubics.back().anchor1(), cubics.front().anchor0()) << t;
            for (size_t i = 0; i + 1 < cubics.size(); ++i) {
                EXPECT_NEAR((cubics[i].anchor1() - cubics[i + 1].anchor0()).distance(), 0, 1e-6);
            }
        }
        // Morphing cuts the cubics further and may begin elsewhere on the outline, so the lists
        // cannot be compared one by one. The filled area does not depend on either.
        EXPECT_NEAR(areaOf(toPath(m, 0)), areaOf(toPath(*MaterialShapes::circle())), 5e-4);
        EXPECT_NEAR(areaOf(toPath(m, 1)), areaOf(toPath(*target)), 5e-4);
    }
    // At 0 the morph starts where the circle's first measured cubic starts (its first
    // corner), not at the middle of its first arc as the circle's own path does.
    const Morph m(*MaterialShapes::circle(), *kitRoundedSquare());
    const auto measured = MeasuredPolygon::measurePolygon(*MaterialShapes::circle());
    const auto start = m.asCubics(0).front().anchor0();
    EXPECT_NEAR((start - measured[0].cubic().anchor0()).distance(), 0, 1e-9);
    // Half of a 36 degree arc of radius 0.5 has a chord of about 0.156, so a limit of 0.1 tells
    // the two starts apart.
    EXPECT_GT((start - MaterialShapes::circle()->cubics()[0].anchor0()).distance(), 0.1);
}

TEST(MorphTest, PathsAreMoveCubicsClose) {
    const auto square = RoundedPolygon::fromVertices({1, 1, 0, 1, 0, 0, 1, 0});
    const engine::Path p = toPath(*square);
    ASSERT_EQ(p.elementCount(), 1 + 4 * 3);  // the close adds nothing: the last cubic ends there
    EXPECT_TRUE(p.elementAt(0).isMoveTo());
    EXPECT_EQ(p.elementAt(1).type, QPainterPath::CurveToElement);
    // Element 0 is the move and each cubic takes three, so element 12 is the end of the fourth
    // cubic, back at the first vertex.
    EXPECT_EQ(QPointF(p.elementAt(12)), QPointF(1, 1));
    EXPECT_NEAR(areaOf(p), 1, 1e-12);
    EXPECT_TRUE(toPath(Morph(*square, *square), 0.5).contains(QPointF(0.5, 0.5)));
}

TEST(MaterialShapesTest, CookiesFillTheUnitSquareWidth) {
    for (const auto& cookie : {MaterialShapes::cookie9Sided(), MaterialShapes::cookie12Sided()}) {
        const auto b = cookie->calculateBounds();
        // Width is the longer side and fills 0 to 1. The height may fall short, which is why the y
        // bounds are checked as limits and by their sum.
        EXPECT_NEAR(b[0], 0, 1e-9);
        EXPECT_NEAR(b[2], 1, 1e-9);
        EXPECT_GE(b[1], -1e-9);
        EXPECT_LE(b[3], 1 + 1e-9);
        EXPECT_NEAR(b[1] + b[3], 1, 1e-9);  // centred vertically
    }
    const Point start = MaterialShapes::cookie9Sided()->cubics().front().anchor0();
    EXPECT_NEAR(start.x, 0.5, 1e-9);
    EXPECT_NEAR(start.y, 0.014, 1e-3);
    // Compares the pointers, not the outlines: both calls return the same shared object.
    EXPECT_EQ(MaterialShapes::cookie9Sided(), MaterialShapes::cookie9Sided());  // built once
    // Twelve outer and twelve inner vertices make 24, each with a corner and an edge.
    EXPECT_EQ(MaterialShapes::cookie12Sided()->features().size(), 48u);
}

}  // namespace
}  // namespace orlith
