/*
 * Draws the page's line icons as lists of shapes, each shape tagged with a role. Small helpers
 * build the shapes, and one function per icon assembles them into a glyph. A glyph is made on the
 * first call, kept in a function-local static and returned by reference, so later calls share the
 * same object and initialization is thread-safe. Coordinates grow to the right and downwards, and
 * the drawings are laid out around the point (12, 12).
 */
#include "app/views/simple/me_glyphs.h"

#include <vector>

namespace velquin::MeGlyphs {

namespace {

using orlith::GlyphRole;
using orlith::GlyphShapePtr;

GlyphShapePtr path(GlyphRole role, const char* d) {
    return std::make_shared<const orlith::GlyphPath>(role, false, QString::fromLatin1(d));
}
// The solid flag is off unless asked for; the dots and knobs of info, allowLan and sliders turn it
// on.
GlyphShapePtr circle(GlyphRole role, double x, double y, double r, bool solid = false) {
    return std::make_shared<const orlith::GlyphCircle>(role, solid, x, y, r);
}
// A straight segment from end to end.
GlyphShapePtr line(GlyphRole role, double x1, double y1, double x2, double y2) {
    // The numbers fill the markers in order, so 12, 14.4, 12, 17 gives "M12 14.4L12 17". Plain
    // markers format without the user's locale, which keeps the decimal point a point; a comma
    // would change how the path reads.
    return std::make_shared<const orlith::GlyphPath>(
        role, false, QStringLiteral("M%1 %2L%3 %4").arg(x1).arg(y1).arg(x2).arg(y2));
}
// Takes the four edges, not a width and height: 5, 10.5, 19, 20.8 is a box 14 wide and 10.3 high.
GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius) {
    return std::make_shared<const orlith::GlyphBox>(role, false, l, t, r, b, radius);
}
// Takes a start angle and a sweep, not an end angle, both in radians.
GlyphShapePtr arc(GlyphRole role, double x, double y, double r, double start, double sweep) {
    return std::make_shared<const orlith::GlyphArc>(role, false, x, y, r, start, sweep);
}
orlith::GlyphPtr glyph(std::vector<GlyphShapePtr> shapes, bool mirrors = false) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes), mirrors);
}

}  // namespace

// The shackle starts and ends at 10.5, the top edge of the body, so moving one means moving the
// other. Its arc radius of 3.5 is half the 7 between its legs.
const orlith::GlyphPtr& lock() {
    static const orlith::GlyphPtr g =
        glyph({box(GlyphRole::body, 5, 10.5, 19, 20.8, 2.5),
               path(GlyphRole::line, "M8.5 10.5V7A3.5 3.5 0 0 1 15.5 7V10.5"),
               line(GlyphRole::detail, 12, 14.4, 12, 17)});
    return g;
}

// The two hooks are the same shape turned half a circle about (12, 12): 11.01, 8.46 and 12.99,
// 15.54 add up to 24, 24.
const orlith::GlyphPtr& link() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::line, "M11.01 8.46L14.55 4.93A3.2 3.2 0 0 1 19.07 9.45L15.54 12.99"),
               path(GlyphRole::line, "M12.99 15.54L9.45 19.07A3.2 3.2 0 0 1 4.93 14.55L8.46 11.01"),
               line(GlyphRole::line, 9.17, 14.83, 14.83, 9.17)});
    return g;
}

// The open outline of the back sheet sits 4.5 to the left of the front box and 4.5 above it, and
// its corner value of 2.5 equals the box's radius.
const orlith::GlyphPtr& copy() {
    static const orlith::GlyphPtr g = glyph(
        {box(GlyphRole::body, 8.5, 7.5, 20.5, 21, 2.5),
         std::make_shared<const orlith::GlyphPolyline>(
             GlyphRole::line, false,
             std::vector<orlith::GlyphVertex>{{4, 16.5, 0}, {4, 3, 2.5}, {16, 3, 0}}, false)});
    return g;
}

const orlith::GlyphPtr& plus() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::line, 12, 12, 8.8), path(GlyphRole::line, "M12 7.8V16.2"),
               path(GlyphRole::line, "M7.8 12H16.2")});
    return g;
}

const orlith::GlyphPtr& info() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 12, 8.8), circle(GlyphRole::detail, 12, 7.5, 1.4, true),
               line(GlyphRole::detail, 12, 11.8, 12, 16.7)});
    return g;
}

// Two arcs of 2.7018 with gaps of 0.4398 between them, centred on the left and right: 2 x 2.7018 +
// 2 x 0.4398 is 6.2832, a full turn.
const orlith::GlyphPtr& bypassPrivate() {
    static const orlith::GlyphPtr g = glyph({arc(GlyphRole::line, 12, 12, 8.8, -2.9217, 2.7018),
                                             arc(GlyphRole::line, 12, 12, 8.8, 0.2199, 2.7018),
                                             circle(GlyphRole::body, 12, 12, 2)});
    return g;
}

// Both arcs share a centre near (12, 19.9), so they stay parallel; changing a radius means working
// out new end points.
const orlith::GlyphPtr& allowLan() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::line, "M3.32 9.56A13.5 13.5 0 0 1 20.68 9.56"),
               path(GlyphRole::line, "M6.54 13.39A8.5 8.5 0 0 1 17.46 13.39"),
               circle(GlyphRole::body, 12, 18.6, 1.7, true)});
    return g;
}

const orlith::GlyphPtr& gift() {
    // The lid's bottom and the box's top meet at 11. The bow's path is two adjacent literals that
    // join into one, and the space before the break keeps 13.5 and 4 apart as numbers.
    static const orlith::GlyphPtr g = glyph(
        {box(GlyphRole::body, 4.5, 11, 19.5, 20.5, 2),
         box(GlyphRole::line, 3.5, 7.5, 20.5, 11, 1.5), line(GlyphRole::detail, 12, 7.5, 12, 20.5),
         path(GlyphRole::line,
              "M12 7.5C10.5 4 7 4 7.5 6.2C7.8 7.4 10 7.5 12 7.5C14 7.5 16.2 7.4 16.5 6.2C17 4 13.5 "
              "4 12 7.5")});
    return g;
}

const orlith::GlyphPtr& history() {
    static const orlith::GlyphPtr g = glyph(
        {circle(GlyphRole::body, 12, 12, 8.5),
         std::make_shared<const orlith::GlyphPolyline>(
             GlyphRole::detail, false,
             std::vector<orlith::GlyphVertex>{{12, 7.5, 0}, {12, 12, 0.8}, {15, 14, 0}}, false)});
    return g;
}

const orlith::GlyphPtr& devices() {
    static const orlith::GlyphPtr g =
        glyph({box(GlyphRole::body, 3, 5, 21, 16, 2.2), line(GlyphRole::line, 9, 19.5, 15, 19.5),
               line(GlyphRole::line, 12, 16, 12, 19.5)});
    return g;
}

// The ribbon starts at 8.8, 14 and ends at 15.2, 14, points that lie on the circle's edge.
const orlith::GlyphPtr& badge() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 9.5, 5.5),
               path(GlyphRole::line, "M8.8 14L7.5 20.5L12 18.3L16.5 20.5L15.2 14")});
    return g;
}

// The path leaves at x 9, the right edge of the lower circle (6.5 + 2.5). Each bend of radius 3
// climbs 6, from 17.5 to 11.5 to 5.5.
const orlith::GlyphPtr& route() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 6.5, 17.5, 2.5), circle(GlyphRole::body, 17.5, 6.5, 2.5),
               path(GlyphRole::line, "M9 17.5H14.5A3 3 0 0 0 14.5 11.5H9.5A3 3 0 0 1 9.5 5.5H15")});
    return g;
}

// The sweep of 5.0 leaves about 1.28 of the turn open at the top, where the upright stroke passes
// through.
const orlith::GlyphPtr& power() {
    static const orlith::GlyphPtr g = glyph(
        {arc(GlyphRole::line, 12, 13, 7.5, -0.9, 5.0), line(GlyphRole::line, 12, 3.5, 12, 11.5)});
    return g;
}

const orlith::GlyphPtr& launch() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M12 3C15.5 5.5 16.5 9.5 15.5 15H8.5C7.5 9.5 8.5 5.5 12 3Z"),
               path(GlyphRole::line, "M8.5 12L5.5 15.5V18.5L8.5 17"),
               path(GlyphRole::line, "M15.5 12L18.5 15.5V18.5L15.5 17"),
               line(GlyphRole::detail, 12, 17.5, 12, 21)});
    return g;
}

const orlith::GlyphPtr& shield() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body,
                    "M12 3L19 5.8V11.2C19 15.6 16.1 19.3 12 21C7.9 19.3 5 15.6 5 11.2V5.8Z"),
               path(GlyphRole::detail, "M9 12L11.2 14.2L15.2 9.8")});
    return g;
}

const orlith::GlyphPtr& bell() {
    static const orlith::GlyphPtr g =
        glyph({path(GlyphRole::body, "M6 17V11A6 6 0 0 1 18 11V17L19.5 18.5H4.5Z"),
               path(GlyphRole::line, "M10 20.5A2.2 2.2 0 0 0 14 20.5")});
    return g;
}

const orlith::GlyphPtr& language() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 12, 12, 8.8), line(GlyphRole::detail, 3.2, 12, 20.8, 12),
               path(GlyphRole::detail, "M12 3.2C9.3 6 9.3 18 12 20.8C14.7 18 14.7 6 12 3.2")});
    return g;
}

// The filled half runs from 3.5 to 20.5, which is 12 less and plus the ring's radius of 8.5, so
// its curve follows the ring.
const orlith::GlyphPtr& theme() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::line, 12, 12, 8.5),
               path(GlyphRole::body, "M12 3.5A8.5 8.5 0 0 1 12 20.5Z")});
    return g;
}

// The knobs sit on their tracks at 7 and 17, so a track and its knob have to move together.
const orlith::GlyphPtr& sliders() {
    static const orlith::GlyphPtr g = glyph(
        {line(GlyphRole::line, 4, 7, 20, 7), line(GlyphRole::line, 4, 17, 20, 17),
         circle(GlyphRole::body, 9, 7, 2.5, true), circle(GlyphRole::body, 15, 17, 2.5, true)});
    return g;
}

}  // namespace velquin::MeGlyphs
