/*
 * Builds cubic segments from points, lines and arcs, and evaluates, splits, reverses, bounds and
 * maps them. Coordinates alternate x and y in one array, so indices i, i + 2, i + 4 and i + 6 give
 * one axis of the four points.
 */
#include "orlith_ui/shapes/cubic.h"

#include <algorithm>
#include <cmath>

namespace orlith {

Cubic Cubic::fromPoints(Point a0, Point c0, Point c1, Point a1) {
    return Cubic(a0.x, a0.y, c0.x, c0.y, c1.x, c1.y, a1.x, a1.y);
}

// Controls at the thirds make the parameter run evenly: from 0 to 3 they lie at 1 and 2, and t =
// 0.5 gives 1.5.
Cubic Cubic::straightLine(double x0, double y0, double x1, double y1) {
    auto at = [](double a, double b, double f) { return a * (1 - f) + b * f; };
    return Cubic(x0, y0, at(x0, x1, 1.0 / 3), at(y0, y1, 1.0 / 3), at(x0, x1, 2.0 / 3),
                 at(y0, y1, 2.0 / 3), x1, y1);
}

// Both points must be equally far from the centre, as the radius is taken from the first one
// alone.
Cubic Cubic::circularArc(double centerX, double centerY, double x0, double y0, double x1,
                         double y1) {
    const Point p0d = directionVector(x0 - centerX, y0 - centerY);
    const Point p1d = directionVector(x1 - centerX, y1 - centerY);
    const Point rotatedP0 = p0d.rotate90();
    const Point rotatedP1 = p1d.rotate90();
    // The sign tells whether the end lies on the side that rotate90 turns the start direction
    // towards; it decides which way the controls point.
    const bool clockwise = rotatedP0.dot(Point{x1 - centerX, y1 - centerY}) >= 0;
    const double cosa = p0d.dot(p1d);
    // Near cosa = 1 the division by 1 - cosa below would break down.
    if (cosa > 0.999) {
        return straightLine(x0, y0, x1, y1);
    }
    // Distance of the controls from their anchors along the tangents. A quarter circle of radius 1
    // has cosa = 0 and k = 4/3 × (√2 - 1), about 0.552.
    double k = Point{x0 - centerX, y0 - centerY}.distance() * 4 / 3 *
               (std::sqrt(2 * (1 - cosa)) - std::sqrt(1 - cosa * cosa)) / (1 - cosa);
    if (!clockwise) {
        k = -k;
    }
    return Cubic(x0, y0, x0 + rotatedP0.x * k, y0 + rotatedP0.y * k, x1 - rotatedP1.x * k,
                 y1 - rotatedP1.y * k, x1, y1);
}

// Bernstein form; at t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8.
Point Cubic::pointOnCurve(double t) const {
    const double u = 1 - t;
    const double r = 3 * t;
    auto along = [&](int i) {
        return points_[i] * (u * u * u) + points_[i + 2] * (r * u * u) +
               points_[i + 4] * (r * t * u) + points_[i + 6] * (t * t * t);
    };
    return {along(0), along(1)};
}

bool Cubic::zeroLength() const {
    return std::abs(anchor0X() - anchor1X()) < kDistanceEpsilon &&
           std::abs(anchor0Y() - anchor1Y()) < kDistanceEpsilon;
}

// De Casteljau's construction. Both halves use the same p, so they join without a gap, and
// together they trace the original curve.
std::pair<Cubic, Cubic> Cubic::split(double t) const {
    const double u = 1 - t;
    const Point p = pointOnCurve(t);
    const Point a0 = anchor0(), c0 = control0(), c1 = control1(), a1 = anchor1();
    return {
        fromPoints(a0, a0 * u + c0 * t, a0 * (u * u) + c0 * (2 * u * t) + c1 * (t * t), p),
        fromPoints(p, c0 * (u * u) + c1 * (2 * u * t) + a1 * (t * t), c1 * u + a1 * t, a1),
    };
}

Cubic Cubic::reverse() const {
    return fromPoints(anchor1(), control1(), control0(), anchor0());
}

void Cubic::calculateBounds(std::array<double, 4>& bounds) const {
    if (zeroLength()) {
        bounds = {anchor0X(), anchor0Y(), anchor0X(), anchor0Y()};
        return;
    }
    const double xs[] = {anchor0X(), control0X(), control1X(), anchor1X()};
    const double ys[] = {anchor0Y(), control0Y(), control1Y(), anchor1Y()};
    // The curve stays within the hull of its points. With anchors at y = 0 and controls at y = 4
    // the box reaches 4, though the curve peaks at 3.
    bounds = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
              *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
}

// Moves the four points, not the curve itself, so the result is the exact image only when f is
// affine.
Cubic Cubic::transformed(const PointTransformer& f) const {
    std::array<double, 8> out = points_;
    for (int i = 0; i < 8; i += 2) {
        const Point p = f(out[i], out[i + 1]);
        out[i] = p.x;
        out[i + 1] = p.y;
    }
    return Cubic(out);
}

}  // namespace orlith
