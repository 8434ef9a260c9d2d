/*
 * Turns the shapes that make up an icon into paths in the icon's own grid coordinates. Boxes,
 * circles, ovals, arcs and links build a new path on every call, while SVG data and polylines are
 * worked out on first request and then shared. Callers receive shared pointers to constant paths,
 * so a cached path cannot be altered through them.
 */
#include "orlith_ui/icons/glyph.h"

#include <cmath>

#include "orlith_ui/icons/svg_path.h"

namespace orlith {

namespace {
GlyphPathPtr share(engine::Path p) {
    return std::make_shared<const engine::Path>(std::move(p));
}
double length(engine::Offset v) {
    return std::hypot(v.x(), v.y());
}
}  // namespace

GlyphPathPtr GlyphBox::path() const {
    const engine::Rect r(engine::Offset(left, top), engine::Offset(right, bottom));
    // Normalizing swaps reversed edges, so the two corners may be given in either order.
    return share(
        engine::RSuperellipse::fromRectAndRadius(r.normalized(), engine::Radius::circular(radius))
            .toPath());
}

GlyphPathPtr GlyphCircle::path() const {
    engine::Path p;
    p.addEllipse(engine::Offset(x, y), radius, radius);
    return share(std::move(p));
}

GlyphPathPtr GlyphOval::path() const {
    engine::Path p;
    p.addEllipse(engine::Rect(engine::Offset(left, top), engine::Offset(right, bottom)));
    return share(std::move(p));
}

GlyphPathPtr GlyphArc::path() const {
    // Qt measures angles counter-clockwise on screen, in degrees.
    const engine::Rect box(x - radius, y - radius, 2 * radius, 2 * radius);
    // The shape's angles are in radians and run clockwise on screen, hence the change of sign. A
    // sweep of pi/2 from 0 becomes -90 degrees and runs from the right side to the bottom.
    const double start = -startAngle * 180 / M_PI, sweep = -sweepAngle * 180 / M_PI;
    engine::Path p;
    // Without this move, arcTo would first draw a line from the origin to the start of the arc.
    p.arcMoveTo(box, start);
    p.arcTo(box, start, sweep);
    return share(std::move(p));
}

GlyphPathPtr GlyphLink::path() const {
    engine::Path p;
    const engine::Offset d = to - from;
    const double len = length(d);
    // Also keeps the division below from dividing by zero.
    if (len <= 0) {
        return share(std::move(p));  // equal ends: nothing to draw
    }
    const engine::Offset unit = d / len;
    // Each end is pulled in by kInset along the line, so the stroke stops short of both points.
    p.moveTo(from + unit * kInset);
    p.lineTo(to - unit * kInset);
    return share(std::move(p));
}

GlyphPathPtr GlyphPath::path() const {
    // Parsing runs once even when threads ask together; the others wait for the result. The data
    // is not read again after that.
    std::call_once(parsedOnce_, [this] { parsed_ = share(pathFromSvgData(data)); });
    return parsed_;
}

// Returns where the rounding of vertex i starts and ends, on the sides towards the previous and
// next vertices. Indices wrap around, so in an open line it is only meaningful for inner vertices.
std::pair<engine::Offset, engine::Offset> GlyphPolyline::corner(std::size_t i) const {
    const std::size_t n = vertices.size();
    const engine::Offset p = vertices[i].offset();
    const engine::Offset a = vertices[(i + n - 1) % n].offset();
    const engine::Offset b = vertices[(i + 1) % n].offset();
    const double r = vertices[i].radius;
    // A neighbour on the vertex itself has no direction: the corner stays sharp on that side.
    auto toward = [&](engine::Offset q) {
        const double d = length(q - p);
        // Half the side is the limit, so the roundings at its two ends can meet but not overlap:
        // on a side of 10, a radius of 8 is cut to 5.
        return d > 0 ? p + (q - p) / d * std::min(r, d / 2) : p;
    };
    return {toward(a), toward(b)};
}

GlyphPathPtr GlyphPolyline::path() const {
    std::call_once(madeOnce_, [this] {
        engine::Path p;
        const std::size_t n = vertices.size();
        // Open lines keep both ends sharp and round only the vertices between them; two vertices
        // give a plain segment. Fewer than two vertices leave the path empty.
        if (n >= 2 && !closed) {
            p.moveTo(vertices[0].offset());
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const auto [entry, exit] = corner(i);
                p.lineTo(entry);
                p.quadTo(vertices[i].offset(), exit);
            }
            p.lineTo(vertices[n - 1].offset());
        } else if (n >= 2) {
            // Starts where the rounding of vertex 0 ends and visits that vertex last: for three
            // vertices the order is 1, 2, 0. The last curve thus finishes at the starting point.
            p.moveTo(corner(0).second);
            for (std::size_t k = 1; k <= n; ++k) {
                const std::size_t i = k % n;
                const auto [entry, exit] = corner(i);
                p.lineTo(entry);
                // The vertex itself is the control point, so the curve leaves and meets both sides
                // along their direction.
                p.quadTo(vertices[i].offset(), exit);
            }
            p.closeSubpath();
        }
        made_ = share(std::move(p));
    });
    return made_;
}

// Shapes keep the order of the list. The strings are copied, so they need to live only for this
// call, and they are parsed when a shape's path is first requested.
GlyphPtr glyphOfPaths(const std::vector<std::pair<GlyphRole, const char*>>& paths,
                      bool mirrorsInRtl) {
    std::vector<GlyphShapePtr> shapes;
    shapes.reserve(paths.size());
    for (const auto& [role, d] : paths)
        shapes.push_back(std::make_shared<const GlyphPath>(role, false, QString::fromLatin1(d)));
    return std::make_shared<const Glyph>(std::move(shapes), mirrorsInRtl);
}

}  // namespace orlith
