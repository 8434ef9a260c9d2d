#pragma once
// Morphing one rounded polygon into another, drawable paths of polygons and morphs, and the
// kit's predefined shapes.

#include <utility>
#include <vector>

#include "engine/painting/paint.h"
#include "orlith_ui/shapes/rounded_polygon.h"

namespace orlith {

// Matches two outlines once, cubic against cubic; any progress then interpolates the pairs.
class Morph {
public:
    // Throws what measuring and mapping throw when an outline cannot be measured or mapped.
    Morph(const RoundedPolygon& start, const RoundedPolygon& end);

    // The in-between outline; progress is not clamped, so values outside 0..1 extrapolate.
    // The last cubic always ends exactly where the first starts.
    std::vector<Cubic> asCubics(double progress) const;
    // (start cubic, end cubic) in outline order.
    const std::vector<std::pair<Cubic, Cubic>>& pairs() const { return pairs_; }

private:
    std::vector<std::pair<Cubic, Cubic>> pairs_;
};

// Closed paths of move, cubic segments and close; each call builds a new path.
engine::Path toPath(const RoundedPolygon& polygon);
engine::Path toPath(const Morph& morph, double progress);

// The predefined shapes, each built on first use and shared for the life of the process.
namespace MaterialShapes {
// Ten arcs touching the sides of the unit square.
const RoundedPolygonPtr& circle();
// Nine and twelve soft lobes filling the unit square's width, the first lobe at the top.
const RoundedPolygonPtr& cookie9Sided();
const RoundedPolygonPtr& cookie12Sided();
}  // namespace MaterialShapes

}  // namespace orlith
