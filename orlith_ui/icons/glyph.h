#pragma once
// Vector glyphs: immutable lists of simple shapes on a 24 × 24 design grid (origin top left,
// y down). Each shape has a role that tells the painter how it answers the selection fill, and
// gives its outline as a path in grid units. Painters compare glyphs by identity.

#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/painting/paint.h"

namespace orlith {

// body: a closed outline, stroked at rest, filling in as the fill rises. line: a stroke that
// thickens with the fill. detail: an inner mark that shrinks away in the first half of the
// fill and comes back as a cut-out of the filled body in the second.
enum class GlyphRole { body, line, detail };

using GlyphPathPtr = std::shared_ptr<const engine::Path>;

class GlyphShape {
public:
    GlyphShape(GlyphRole role, bool solid) : role(role), solid(solid) {}
    virtual ~GlyphShape() = default;
    GlyphRole role;
    bool solid;  // filled instead of stroked (a dot, a solid wedge)
    // The outline in grid units. GlyphPath and GlyphPolyline keep the path they made first;
    // the other kinds make a new one on each call.
    virtual GlyphPathPtr path() const = 0;
};
using GlyphShapePtr = std::shared_ptr<const GlyphShape>;

class Glyph {
public:
    Glyph(std::vector<GlyphShapePtr> shapes, bool mirrorsInRtl = false)
        : shapes(std::move(shapes)), mirrorsInRtl(mirrorsInRtl) {}
    std::vector<GlyphShapePtr> shapes;
    // Flipped horizontally in right-to-left text.
    bool mirrorsInRtl;
};
using GlyphPtr = std::shared_ptr<const Glyph>;

// A rounded superellipse from (left, top) to (right, bottom).
class GlyphBox final : public GlyphShape {
public:
    GlyphBox(GlyphRole role, bool solid, double left, double top, double right, double bottom,
             double radius)
        : GlyphShape(role, solid),
          left(left),
          top(top),
          right(right),
          bottom(bottom),
          radius(radius) {}
    double left, top, right, bottom, radius;
    GlyphPathPtr path() const override;
};

class GlyphCircle final : public GlyphShape {
public:
    GlyphCircle(GlyphRole role, bool solid, double x, double y, double radius)
        : GlyphShape(role, solid), x(x), y(y), radius(radius) {}
    double x, y, radius;
    GlyphPathPtr path() const override;
};

class GlyphOval final : public GlyphShape {
public:
    GlyphOval(GlyphRole role, bool solid, double left, double top, double right, double bottom)
        : GlyphShape(role, solid), left(left), top(top), right(right), bottom(bottom) {}
    double left, top, right, bottom;
    GlyphPathPtr path() const override;
};

// An open arc; angles in radians, clockwise from +x (y points down).
class GlyphArc final : public GlyphShape {
public:
    GlyphArc(GlyphRole role, bool solid, double x, double y, double radius, double startAngle,
             double sweepAngle)
        : GlyphShape(role, solid),
          x(x),
          y(y),
          radius(radius),
          startAngle(startAngle),
          sweepAngle(sweepAngle) {}
    double x, y, radius, startAngle, sweepAngle;
    GlyphPathPtr path() const override;
};

// A straight segment with both ends pulled in by 4.2 units; equal ends draw nothing.
class GlyphLink final : public GlyphShape {
public:
    GlyphLink(GlyphRole role, bool solid, engine::Offset from, engine::Offset to)
        : GlyphShape(role, solid), from(from), to(to) {}
    engine::Offset from, to;
    static constexpr double kInset = 4.2;
    GlyphPathPtr path() const override;
};

// SVG path data, parsed on the first request and kept for the shape's life; later requests
// return the same path. Malformed data keeps what was parsed before the error.
class GlyphPath final : public GlyphShape {
public:
    GlyphPath(GlyphRole role, bool solid, QString data)
        : GlyphShape(role, solid), data(std::move(data)) {}
    QString data;
    GlyphPathPtr path() const override;

private:
    mutable std::once_flag parsedOnce_;
    mutable GlyphPathPtr parsed_;
};

// A glyph of outlined SVG paths, each with its role ("M5 4.5L19 19.5" …).
GlyphPtr glyphOfPaths(const std::vector<std::pair<GlyphRole, const char*>>& paths,
                      bool mirrorsInRtl = false);

struct GlyphVertex {
    double x = 0, y = 0;
    double radius = 0;  // the corner's rounding; 0 is sharp
    engine::Offset offset() const { return {x, y}; }
};

// A polyline through the vertices with rounded corners; closed ones are closed subpaths.
class GlyphPolyline final : public GlyphShape {
public:
    GlyphPolyline(GlyphRole role, bool solid, std::vector<GlyphVertex> vertices, bool closed)
        : GlyphShape(role, solid), vertices(std::move(vertices)), closed(closed) {}
    std::vector<GlyphVertex> vertices;
    bool closed;
    GlyphPathPtr path() const override;
    // Entry and exit points of the rounded corner at vertex i: each side gives at most half
    // its length to each of its corners. A vertex equal to its neighbour uses itself.
    std::pair<engine::Offset, engine::Offset> corner(std::size_t i) const;

private:
    // Made on the first request: every icon of the glyph paints it again each frame.
    mutable std::once_flag madeOnce_;
    mutable GlyphPathPtr made_;
};

}  // namespace orlith
