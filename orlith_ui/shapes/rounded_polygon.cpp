/*
 * Builds polygons with rounded corners as a list of features and joins those into one closed
 * outline of cubics. The shape factories compute vertices that end up in fromVertices, which
 * shares out the sides between neighbouring corners, lets RoundedCorner produce the curves and
 * hands alternating corners and edges to fromFeatures. Construction ends in make, whose
 * constructor call assembles the outline. Polygons are handed out as const, so transformed and
 * normalized return a new one, rebuilt from moved features.
 */
#include "orlith_ui/shapes/rounded_polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace orlith {
namespace {

// The rounding of one vertex while a polygon is built.
class RoundedCorner {
public:
    // d1_ and d2_ are unit vectors from the vertex towards its neighbours. If a neighbour
    // coincides with the vertex there is no direction, so the sizes stay 0 and getCubics leaves
    // the corner sharp.
    RoundedCorner(Point previous, Point vertex, Point next, CornerRounding rounding)
        : previous_(previous), vertex_(vertex), next_(next) {
        const Point v01 = previous - vertex;
        const Point v21 = next - vertex;
        const double d01 = v01.distance();
        const double d21 = v21.distance();
        if (d01 > 0 && d21 > 0) {
            d1_ = v01 / d01;
            d2_ = v21 / d21;
            cornerRadius_ = rounding.radius;
            smoothing_ = rounding.smoothing;
            cosAngle_ = d1_.dot(d2_);
            sinAngle_ = std::sqrt(1 - cosAngle_ * cosAngle_);
            // The distance from the vertex to where the circle touches each side: a right angle
            // gives the radius itself, 60 degrees about 1.73 times it. Almost straight or
            // folded-back corners get 0, as does a non-number sine caused by rounding in the
            // cosine.
            expectedRoundCut_ = sinAngle_ > 1e-3 ? cornerRadius_ * (cosAngle_ + 1) / sinAngle_ : 0;
        }
    }

    double expectedRoundCut() const { return expectedRoundCut_; }
    double expectedCut() const { return (1 + smoothing_) * expectedRoundCut_; }
    Point center() const { return center_; }

    // Returns flank, arc and flank in outline order. allowedCut0 is the room on the side towards
    // the previous vertex, allowedCut1 on the side towards the next. The smaller one limits the
    // circle, which must touch both sides at equal distance, while smoothing is fitted to each
    // side separately.
    std::vector<Cubic> getCubics(double allowedCut0, double allowedCut1) {
        const double allowedCut = std::min(allowedCut0, allowedCut1);
        if (expectedRoundCut_ < kDistanceEpsilon || allowedCut < kDistanceEpsilon ||
            cornerRadius_ < kDistanceEpsilon) {
            center_ = vertex_;
            // One cubic of zero length keeps the corner present as a feature; assembleOutline
            // leaves it out of the outline.
            return {Cubic::straightLine(vertex_.x, vertex_.y, vertex_.x, vertex_.y)};
        }
        const double actualRoundCut = std::min(allowedCut, expectedRoundCut_);
        const double actualSmoothing0 = actualSmoothing(allowedCut0);
        const double actualSmoothing1 = actualSmoothing(allowedCut1);
        // The radius shrinks with the cut, so the circle still touches both sides. For a right
        // angle with radius 4 and only 2 of room, the radius becomes 2.
        const double actualR = cornerRadius_ * actualRoundCut / expectedRoundCut_;
        const double centerDistance =
            std::sqrt(actualR * actualR + actualRoundCut * actualRoundCut);
        // center_ must be set before flankingCurve runs, which reads it.
        center_ = vertex_ + ((d1_ + d2_) / 2).getDirection() * centerDistance;
        const Point circleIntersection0 = vertex_ + d1_ * actualRoundCut;
        const Point circleIntersection2 = vertex_ + d2_ * actualRoundCut;
        const Cubic flanking0 = flankingCurve(actualRoundCut, actualSmoothing0, previous_,
                                              circleIntersection0, circleIntersection2, actualR);
        // Built from the side into the circle like the first flank, then reversed so that the
        // outline leaves the circle and ends on the side.
        const Cubic flanking2 = flankingCurve(actualRoundCut, actualSmoothing1, next_,
                                              circleIntersection2, circleIntersection0, actualR)
                                    .reverse();
        return {flanking0,
                Cubic::circularArc(center_.x, center_.y, flanking0.anchor1X(), flanking0.anchor1Y(),
                                   flanking2.anchor0X(), flanking2.anchor0Y()),
                flanking2};
    }

private:
    // Full smoothing if it fits, none if at most the round cut does, linear in between: with a
    // round cut of 2, smoothing 0.5 and so a full cut of 3, room for 2.5 gives 0.25.
    double actualSmoothing(double allowedCut) const {
        if (allowedCut > expectedCut()) {
            return smoothing_;
        }
        if (allowedCut > expectedRoundCut_) {
            return smoothing_ * (allowedCut - expectedRoundCut_) /
                   (expectedCut() - expectedRoundCut_);
        }
        return 0;
    }

    static std::optional<Point> lineIntersection(Point p0, Point d0, Point p1, Point d1) {
        const Point rotatedD1 = d1.rotate90();
        const double den = d0.dot(rotatedD1);
        if (std::abs(den) < kDistanceEpsilon) {
            return std::nullopt;
        }
        const double num = (p1 - p0).dot(rotatedD1);
        // Rejects a crossing more than 100000 lengths of d0 away, which nearly parallel lines can
        // produce.
        if (std::abs(den) < kDistanceEpsilon * std::abs(num)) {
            return std::nullopt;
        }
        return p0 + d0 * (num / den);
    }

    // The curve from the side (`sideEnd` is the side's far end) into the rounding circle.
    Cubic flankingCurve(double actualRoundCut, double smoothing, Point sideEnd,
                        Point circleIntersection, Point otherCircleIntersection,
                        double actualR) const {
        const Point sideDirection = (sideEnd - vertex_).getDirection();
        const Point curveStart = vertex_ + sideDirection * (actualRoundCut * (1 + smoothing));
        // Smoothing moves the flank's end along the circle: 0 keeps the touching point, 1 aims at
        // the middle of the chord and so reaches the middle of the arc, leaving no arc between the
        // flanks.
        const Point p = interpolate(circleIntersection,
                                    (circleIntersection + otherCircleIntersection) / 2, smoothing);
        const Point curveEnd =
            center_ + directionVector(p.x - center_.x, p.y - center_.y) * actualR;
        const Point circleTangent = (curveEnd - center_).rotate90();
        // The control point lies where the side meets the circle's tangent at curveEnd, so the
        // curve starts along the side and joins the circle without a kink. With smoothing 0 the
        // two lines coincide and the touching point is used.
        const Point anchorEnd = lineIntersection(sideEnd, sideDirection, curveEnd, circleTangent)
                                    .value_or(circleIntersection);
        const Point anchorStart = (curveStart + anchorEnd * 2) / 3;
        return Cubic::fromPoints(curveStart, anchorStart, anchorEnd, curveEnd);
    }

    Point previous_, vertex_, next_;
    Point d1_, d2_;
    double cornerRadius_ = 0;
    double smoothing_ = 0;
    double cosAngle_ = 0;
    double sinAngle_ = 0;
    double expectedRoundCut_ = 0;
    Point center_;
};

// Reads x and y alternately. An empty list divides 0 by 0 and gives non-numbers.
Point meanOf(const std::vector<double>& vertices) {
    double x = 0, y = 0;
    for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
        x += vertices[i];
        y += vertices[i + 1];
    }
    const double n = double(vertices.size() / 2);
    return {x / n, y / n};
}

Point vertexAt(const std::vector<double>& vertices, size_t i) {
    return {vertices[2 * i], vertices[2 * i + 1]};
}

// Joins the features into one closed outline of non-degenerate cubics (see the header).
std::vector<Cubic> assembleOutline(const std::vector<FeaturePtr>& features, Point center) {
    std::vector<Cubic> result;
    std::optional<Cubic> firstCubic;
    std::optional<Cubic> lastCubic;
    std::optional<std::vector<Cubic>> splitStart, splitEnd;
    // A first feature of three cubics is split in the middle of its second: the outline starts
    // with the later half and closes with the earlier half after the other features.
    if (!features.empty() && features.front()->cubics().size() == 3) {
        const auto& first = features.front()->cubics();
        auto [start, end] = first[1].split(0.5);
        splitStart = std::vector<Cubic>{first[0], start};
        splitEnd = std::vector<Cubic>{end, first[2]};
    }
    // The newest cubic is held back in lastCubic instead of being stored, because a zero-length
    // cubic after it still moves its end, and so does the closing step.
    auto take = [&](const std::vector<Cubic>& cubics) {
        for (const Cubic& cubic : cubics) {
            if (!cubic.zeroLength()) {
                if (lastCubic) {
                    result.push_back(*lastCubic);
                }
                lastCubic = cubic;
                if (!firstCubic) {
                    firstCubic = cubic;
                }
            } else if (lastCubic) {
                // Keep the outline closed over a run of tiny cubics.
                std::array<double, 8> p = lastCubic->points();
                p[6] = cubic.anchor1X();
                p[7] = cubic.anchor1Y();
                lastCubic = Cubic(p);
            }
        }
    };
    for (size_t i = 0; i < features.size(); ++i) {
        take(i == 0 && splitEnd ? *splitEnd : features[i]->cubics());
    }
    if (splitStart) {
        take(*splitStart);
    }
    if (lastCubic && firstCubic) {
        // Makes the end match the start exactly, also when tiny cubics before the first kept one
        // were skipped.
        std::array<double, 8> p = lastCubic->points();
        p[6] = firstCubic->anchor0X();
        p[7] = firstCubic->anchor0Y();
        result.push_back(Cubic(p));
    } else {
        // With no cubic kept, one point at the centre prevents an empty outline.
        result.push_back(
            Cubic(center.x, center.y, center.x, center.y, center.x, center.y, center.x, center.y));
    }
    return result;
}

}  // namespace

std::vector<Cubic> Feature::transformedCubics(const PointTransformer& f) const {
    std::vector<Cubic> out;
    out.reserve(cubics_.size());
    for (const Cubic& c : cubics_) {
        out.push_back(c.transformed(f));
    }
    return out;
}

FeaturePtr CornerFeature::transformed(const PointTransformer& f) const {
    // The convexity is carried over, not recomputed from the moved cubics.
    return std::make_shared<const CornerFeature>(transformedCubics(f), convex_);
}

FeaturePtr EdgeFeature::transformed(const PointTransformer& f) const {
    return std::make_shared<const EdgeFeature>(transformedCubics(f));
}

// assembleOutline reads the member features_, not the moved-from parameter, so features_ must be
// declared ahead of cubics_.
RoundedPolygon::RoundedPolygon(Token, std::vector<FeaturePtr> features, Point center)
    : features_(std::move(features)),
      center_(center),
      cubics_(assembleOutline(features_, center)) {}

RoundedPolygonPtr RoundedPolygon::make(std::vector<FeaturePtr> features, Point center) {
    return std::make_shared<const RoundedPolygon>(Token{}, std::move(features), center);
}

RoundedPolygonPtr RoundedPolygon::fromVertices(const std::vector<double>& vertices,
                                               const std::vector<CornerRounding>& rounding,
                                               std::optional<double> centerX,
                                               std::optional<double> centerY) {
    if (vertices.size() < 6) {
        throw std::invalid_argument("Polygons must have at least 3 vertices.");
    }
    if (vertices.size() % 2 == 1) {
        throw std::invalid_argument("The vertices array should have even size.");
    }
    const size_t n = vertices.size() / 2;
    if (rounding.size() != n) {
        throw std::invalid_argument(
            "The rounding list should have one entry per vertex (vertices.size / 2).");
    }
    std::vector<RoundedCorner> corners;
    corners.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        corners.emplace_back(vertexAt(vertices, (i + n - 1) % n), vertexAt(vertices, i),
                             vertexAt(vertices, (i + 1) % n), rounding[i]);
    }
    // Per side: how much of the rounding (first) and of the smoothing (second) fits.
    std::vector<std::pair<double, double>> cutAdjusts(n);
    for (size_t i = 0; i < n; ++i) {
        const RoundedCorner& a = corners[i];
        const RoundedCorner& b = corners[(i + 1) % n];
        const double roundCuts = a.expectedRoundCut() + b.expectedRoundCut();
        const double cuts = a.expectedCut() + b.expectedCut();
        const double side = (vertexAt(vertices, i) - vertexAt(vertices, (i + 1) % n)).distance();
        // Entry i is the side from vertex i to the next. On a side of 10, round cuts of 16 in
        // total are scaled by 0.625 and lose all smoothing; round cuts of 8 with full cuts of 12
        // keep the rounding and (10 - 8) / (12 - 8) = 0.5 of the smoothing.
        if (roundCuts > side) {
            cutAdjusts[i] = {side / roundCuts, 0};
        } else if (cuts > side) {
            cutAdjusts[i] = {1, (side - roundCuts) / (cuts - roundCuts)};
        } else {
            cutAdjusts[i] = {1, 1};
        }
    }
    std::vector<std::vector<Cubic>> cornerCubics;
    cornerCubics.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        RoundedCorner& c = corners[i];
        double allowed[2];
        // delta 0 reads the side before the vertex, delta 1 the side after it.
        for (size_t delta = 0; delta < 2; ++delta) {
            const auto [roundRatio, cutRatio] = cutAdjusts[(i + n - 1 + delta) % n];
            allowed[delta] = c.expectedRoundCut() * roundRatio +
                             (c.expectedCut() - c.expectedRoundCut()) * cutRatio;
        }
        cornerCubics.push_back(c.getCubics(allowed[0], allowed[1]));
    }
    std::vector<FeaturePtr> features;
    features.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const Point previous = vertexAt(vertices, (i + n - 1) % n);
        const Point current = vertexAt(vertices, i);
        const Point next = vertexAt(vertices, (i + 1) % n);
        // Turning clockwise on screen counts as convex, so the vertices must run clockwise for
        // outward corners to be marked convex.
        const bool convex = (current - previous).cross(next - current) > 0;
        features.push_back(std::make_shared<const CornerFeature>(cornerCubics[i], convex));
        const Cubic& last = cornerCubics[i].back();
        const Cubic& following = cornerCubics[(i + 1) % n].front();
        // The edge fills what the two cuts leave of the side; it is added even at zero length, so
        // corners and edges keep alternating.
        features.push_back(
            std::make_shared<const EdgeFeature>(std::vector<Cubic>{Cubic::straightLine(
                last.anchor1X(), last.anchor1Y(), following.anchor0X(), following.anchor0Y())}));
    }
    Point center;
    // One coordinate given alone is not used: both then come from the mean of the vertices.
    if (!centerX || !centerY) {
        center = meanOf(vertices);
    } else {
        center = {*centerX, *centerY};
    }
    return fromFeatures(std::move(features), center.x, center.y);
}

RoundedPolygonPtr RoundedPolygon::fromVertices(const std::vector<double>& vertices,
                                               CornerRounding rounding,
                                               std::optional<double> centerX,
                                               std::optional<double> centerY) {
    return fromVertices(vertices, std::vector<CornerRounding>(vertices.size() / 2, rounding),
                        centerX, centerY);
}

RoundedPolygonPtr RoundedPolygon::fromFeatures(std::vector<FeaturePtr> features,
                                               std::optional<double> centerX,
                                               std::optional<double> centerY) {
    if (features.size() < 2) {
        throw std::invalid_argument("Polygons must have at least 2 features.");
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double cx = centerX.value_or(nan);
    double cy = centerY.value_or(nan);
    // A non-number stands for a missing coordinate, and here each is filled in on its own. The
    // mean is taken over the cubics' start points, without weighting by length.
    if (std::isnan(cx) || std::isnan(cy)) {
        std::vector<double> starts;
        for (const FeaturePtr& f : features) {
            for (const Cubic& c : f->cubics()) {
                starts.push_back(c.anchor0X());
                starts.push_back(c.anchor0Y());
            }
        }
        const Point mean = meanOf(starts);
        if (std::isnan(cx)) {
            cx = mean.x;
        }
        if (std::isnan(cy)) {
            cy = mean.y;
        }
    }
    return make(std::move(features), {cx, cy});
}

RoundedPolygonPtr RoundedPolygon::fromVerticesNum(int numVertices, double radius, double centerX,
                                                  double centerY, CornerRounding rounding) {
    if (numVertices < 3) {
        throw std::invalid_argument("Polygons must have at least 3 vertices.");
    }
    std::vector<double> vertices;
    vertices.reserve(2 * size_t(numVertices));
    for (int i = 0; i < numVertices; ++i) {
        // The first vertex lies on the positive x axis and the angle grows clockwise on screen;
        // four vertices of radius 1 around the origin give (1, 0), (0, 1), (-1, 0) and (0, -1).
        const Point v = directionVectorFromAngle(std::numbers::pi / numVertices * 2 * i) * radius +
                        Point{centerX, centerY};
        vertices.push_back(v.x);
        vertices.push_back(v.y);
    }
    return fromVertices(vertices, rounding, centerX, centerY);
}

RoundedPolygonPtr RoundedPolygon::circle(int numVertices, double radius, double centerX,
                                         double centerY) {
    if (numVertices < 3) {
        throw std::invalid_argument("Polygons must have at least 3 vertices.");
    }
    const double theta = std::numbers::pi / numVertices;
    // Dividing by the cosine puts the middles of the sides, not the vertices, at the wanted
    // radius. Rounding with that radius cuts half of each side, so the arcs meet: with 4 vertices
    // and radius 1 the vertices lie at about 1.414, a side is 2 and each cut is 1.
    return fromVerticesNum(numVertices, radius / std::cos(theta), centerX, centerY,
                           CornerRounding{radius, 0});
}

RoundedPolygonPtr RoundedPolygon::star(int numVerticesPerRadius, double radius, double innerRadius,
                                       CornerRounding rounding, double centerX, double centerY) {
    // The negated comparisons also reject non-numbers.
    if (!(radius > 0) || !(innerRadius > 0)) {
        throw std::invalid_argument("Star radii must both be greater than 0.");
    }
    if (!(innerRadius < radius)) {
        throw std::invalid_argument("innerRadius must be less than radius.");
    }
    std::vector<double> vertices;
    // A negative count becomes 0; counts below 2 are left to fromVertices, which throws for fewer
    // than 6 values.
    const int n = std::max(numVerticesPerRadius, 0);
    vertices.reserve(4 * size_t(n));
    for (int i = 0; i < n; ++i) {
        const Point outer = directionVectorFromAngle(std::numbers::pi / n * 2 * i) * radius +
                            Point{centerX, centerY};
        const Point inner =
            directionVectorFromAngle(std::numbers::pi / n * (2 * i + 1)) * innerRadius +
            Point{centerX, centerY};
        vertices.insert(vertices.end(), {outer.x, outer.y, inner.x, inner.y});
    }
    return fromVertices(vertices, rounding, centerX, centerY);
}

RoundedPolygonPtr RoundedPolygon::rectangle(double width, double height, CornerRounding rounding,
                                            double centerX, double centerY) {
    const double left = centerX - width / 2;
    const double top = centerY - height / 2;
    const double right = centerX + width / 2;
    const double bottom = centerY + height / 2;
    // Clockwise on screen from the bottom right, so with positive sizes all four corners are
    // convex.
    return fromVertices({right, bottom, left, bottom, left, top, right, top}, rounding, centerX,
                        centerY);
}

std::array<double, 4> RoundedPolygon::calculateBounds() const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::array<double, 4> bounds{inf, inf, -inf, -inf};
    std::array<double, 4> box{};
    for (const Cubic& c : cubics_) {
        c.calculateBounds(box);
        bounds[0] = std::min(bounds[0], box[0]);
        bounds[1] = std::min(bounds[1], box[1]);
        bounds[2] = std::max(bounds[2], box[2]);
        bounds[3] = std::max(bounds[3], box[3]);
    }
    return bounds;
}

RoundedPolygonPtr RoundedPolygon::normalized() const {
    const auto b = calculateBounds();
    const double width = b[2] - b[0];
    const double height = b[3] - b[1];
    // Scaling by the longer side keeps the proportions, and the shorter direction is centred.
    // Bounds of 2 to 6 across and 1 to 3 down give side 4 and offsets -2 and 0, so x fills 0 to 1
    // and y runs from 0.25 to 0.75. The polygon needs some extent, as side is the divisor.
    const double side = std::max(width, height);
    const double offsetX = (side - width) / 2 - b[0];
    const double offsetY = (side - height) / 2 - b[1];
    return transformed([=](double x, double y) {
        return Point{(x + offsetX) / side, (y + offsetY) / side};
    });
}

// Moves the features, not cubics_; make assembles a new outline, so which cubics count as zero
// length is decided again at the new size.
RoundedPolygonPtr RoundedPolygon::transformed(const PointTransformer& f) const {
    std::vector<FeaturePtr> features;
    features.reserve(features_.size());
    for (const FeaturePtr& feature : features_) {
        features.push_back(feature->transformed(f));
    }
    return make(std::move(features), center_.transformed(f));
}

}  // namespace orlith
