#pragma once
// The choreography of the empty illustration's entrance: the poses of its shape and glyph and
// the motion of its accents at a point t of the 900 ms entrance, and the accent layouts. Every
// curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1, so each entrance ends at rest.

#include <array>
#include <vector>

#include "engine/animation/curves.h"

namespace orlith::detail {

enum class Entrance { spin, morph, orbit };
enum class AccentKind { dot, ring, tile, plus, dash, wave };

// Position (from the centre, y down) and size in fractions of the picture's shorter side.
struct Accent {
    AccentKind kind;
    double x, y, size, rotation;
};
const std::array<std::vector<Accent>, 8>& accentLayouts();

struct IllustrationPose {
    double morph;     // progress of the circle's morph into the shape; 1: the shape itself
    double scale;     // of the shape
    double rotation;  // of the shape, radians
    double glyphOpacity;
    double glyphFill;
    double glyphOffset;  // downwards, in fractions of the side
    double glyphScale;
};
IllustrationPose poseAt(Entrance entrance, double t);

struct AccentMotion {
    double distance;     // factor on the accent's distance from the centre
    double angleOffset;  // added to its angle about the centre
    double scale;
    double rotation;  // added to its own rotation
};
AccentMotion accentAt(Entrance entrance, int index, int count, double t);

// 2^(-10u) sin((u - p/4) 2π / p) + 1, with both ends pinned (the formula misses 1 at u = 1).
class ElasticOutCurve final : public engine::Curve {
public:
    explicit ElasticOutCurve(double period) : period_(period) {}
    double transformInternal(double u) const override;

private:
    double period_;
};

namespace curves {
const engine::CurvePtr& easeOutBack();  // overshoots
const engine::CurvePtr& easeOutCubic();
const engine::CurvePtr& easeInOutCubic();
}  // namespace curves

}  // namespace orlith::detail
