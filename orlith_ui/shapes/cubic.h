#pragma once
// A cubic Bézier segment, the piece every outline of the shape library is made of. Cubics are
// values: every operation returns a new one.

#include <array>
#include <utility>

#include "orlith_ui/shapes/point.h"

namespace orlith {

class Cubic {
public:
    // Anchor 0, control 0, control 1, anchor 1, each as x then y.
    explicit Cubic(const std::array<double, 8>& points) : points_(points) {}
    Cubic(double anchor0X, double anchor0Y, double control0X, double control0Y, double control1X,
          double control1Y, double anchor1X, double anchor1Y)
        : points_{anchor0X,  anchor0Y,  control0X, control0Y,
                  control1X, control1Y, anchor1X,  anchor1Y} {}

    static Cubic fromPoints(Point anchor0, Point control0, Point control1, Point anchor1);
    // Controls at one and two thirds of the way.
    static Cubic straightLine(double x0, double y0, double x1, double y1);
    // An arc of the circle about the centre from (x0, y0) to (x1, y1), the short way round;
    // ends closer than a cosine of 0.999 give the straight segment.
    static Cubic circularArc(double centerX, double centerY, double x0, double y0, double x1,
                             double y1);

    const std::array<double, 8>& points() const { return points_; }
    double anchor0X() const { return points_[0]; }
    double anchor0Y() const { return points_[1]; }
    double control0X() const { return points_[2]; }
    double control0Y() const { return points_[3]; }
    double control1X() const { return points_[4]; }
    double control1Y() const { return points_[5]; }
    double anchor1X() const { return points_[6]; }
    double anchor1Y() const { return points_[7]; }
    Point anchor0() const { return {points_[0], points_[1]}; }
    Point control0() const { return {points_[2], points_[3]}; }
    Point control1() const { return {points_[4], points_[5]}; }
    Point anchor1() const { return {points_[6], points_[7]}; }

    Point pointOnCurve(double t) const;
    // Both anchors within the distance tolerance of each other; the controls do not count.
    bool zeroLength() const;
    std::pair<Cubic, Cubic> split(double t) const;
    Cubic reverse() const;
    // Min x, min y, max x, max y of the four points (a zero-length cubic: of anchor 0). The box
    // contains the curve but is not its tight box.
    void calculateBounds(std::array<double, 4>& bounds) const;
    Cubic transformed(const PointTransformer& f) const;

    bool operator==(const Cubic&) const = default;

private:
    std::array<double, 8> points_;
};

}  // namespace orlith
