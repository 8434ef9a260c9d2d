#pragma once
// The shape library's 2-D point, the point transforms that shapes are moved with, and the
// tolerances every shape computation shares. All arithmetic is in doubles.

#include <cmath>
#include <functional>

namespace orlith {

// Distances below this count as zero throughout the shape library.
inline constexpr double kDistanceEpsilon = 1e-5;
// The finer tolerance of morph matching.
inline constexpr double kAngleEpsilon = 1e-6;

struct Point;
// Maps a point to a new one; shapes are moved, scaled and rotated by such functions.
using PointTransformer = std::function<Point(double x, double y)>;

struct Point {
    double x = 0;
    double y = 0;

    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator*(double k) const { return {x * k, y * k}; }
    Point operator/(double k) const { return {x / k, y / k}; }
    Point operator-() const { return {-x, -y}; }

    double dot(Point o) const { return x * o.x + y * o.y; }
    // Positive when the turn from this vector to `o` is clockwise (y grows downwards).
    double cross(Point o) const { return x * o.y - y * o.x; }
    double distance() const { return std::sqrt(x * x + y * y); }
    double distanceSquared() const { return x * x + y * y; }
    Point rotate90() const { return {-y, x}; }
    // The unit vector along this one; a zero vector gives non-numbers.
    Point getDirection() const { return *this / distance(); }
    Point transformed(const PointTransformer& f) const { return f(x, y); }

    bool operator==(const Point&) const = default;
};

inline Point directionVector(double dx, double dy) {
    const double d = std::sqrt(dx * dx + dy * dy);
    return {dx / d, dy / d};
}

inline Point directionVectorFromAngle(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

inline Point interpolate(Point a, Point b, double t) {
    return {a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t};
}

}  // namespace orlith
