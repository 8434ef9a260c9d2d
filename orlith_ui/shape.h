#pragma once
// The kit's outlines: border sides, corner radii and the rounded-superellipse shape that every
// panel and control is drawn in, with the AppShape and AppRadius shorthands.

#include <string>

#include "engine/foundation/geometry.h"
#include "engine/painting/picture.h"
#include "orlith_ui/color.h"

namespace orlith {

enum class BorderStyle { none, solid };

// One outline stroke. `strokeAlign` places it: -1 inside the edge, 0 centred on it, 1 outside,
// and further out for larger values (the stroke's centre lies strokeAlign × width / 2 outside).
struct BorderSide {
    Color color = colors::black;
    double width = 1;
    BorderStyle style = BorderStyle::solid;
    double strokeAlign = -1;

    static constexpr double kAlignInside = -1;
    static constexpr double kAlignCenter = 0;
    static constexpr double kAlignOutside = 1;

    // Style none, width 0: draws nothing and takes no room.
    static BorderSide none() { return {colors::black, 0, BorderStyle::none, -1}; }
    bool isVisible() const { return style != BorderStyle::none && width > 0; }
    BorderSide copyWithColor(Color c) const {
        BorderSide s = *this;
        s.color = c;
        return s;
    }
    BorderSide scale(double t) const;
    friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

// Sides interpolate in colour, width and alignment; a side without style fades from a
// transparent copy of the other.
BorderSide lerpBorderSide(const BorderSide& a, const BorderSide& b, double t);

// Circular corner radii.
struct BorderRadius {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static constexpr BorderRadius all(double r) { return {r, r, r, r}; }
    bool isUniform() const {
        return topLeft == topRight && topLeft == bottomRight && topLeft == bottomLeft;
    }
    BorderRadius scale(double t) const {
        return {topLeft * t, topRight * t, bottomRight * t, bottomLeft * t};
    }
    friend bool operator==(const BorderRadius&, const BorderRadius&) = default;
};
BorderRadius lerpBorderRadius(const BorderRadius& a, const BorderRadius& b, double t);

// The radius that makes a pill of any box.
inline constexpr double kPillRadius = 1000;

// A rounded superellipse (continuous-curvature corners) with an outline side.
struct RoundedSuperellipseBorder {
    BorderSide side = BorderSide::none();
    BorderRadius radius;

    // The shape filling `rect`; start and end corners follow the text direction.
    engine::RSuperellipse shapeIn(const engine::Rect& rect, engine::TextDirection direction =
                                                                engine::TextDirection::ltr) const;
    engine::Path outerPath(const engine::Rect& rect,
                           engine::TextDirection direction = engine::TextDirection::ltr) const;
    // Fills the interior; nothing for a fully transparent colour.
    void paintInterior(engine::Canvas& canvas, const engine::Rect& rect, Color color,
                       engine::TextDirection direction = engine::TextDirection::ltr) const;
    // Draws `outline` (this shape's own side by default) along the shape in `rect`.
    void paintSide(engine::Canvas& canvas, const engine::Rect& rect,
                   engine::TextDirection direction = engine::TextDirection::ltr) const;
    void paintSide(engine::Canvas& canvas, const engine::Rect& rect, const BorderSide& outline,
                   engine::TextDirection direction = engine::TextDirection::ltr) const;

    RoundedSuperellipseBorder withSide(const BorderSide& s) const { return {s, radius}; }
    friend bool operator==(const RoundedSuperellipseBorder&,
                           const RoundedSuperellipseBorder&) = default;
};

// A rectangle with single edge lines (the sidebar's end edge, the window header's bottom).
struct EdgeBorder {
    BorderSide top = BorderSide::none();
    BorderSide bottom = BorderSide::none();
    BorderSide start = BorderSide::none();
    BorderSide end = BorderSide::none();
    void paint(engine::Canvas& canvas, const engine::Rect& rect,
               engine::TextDirection direction = engine::TextDirection::ltr) const;
    friend bool operator==(const EdgeBorder&, const EdgeBorder&) = default;
};

namespace AppRadius {
constexpr BorderRadius all(double r) {
    return BorderRadius::all(r);
}
}  // namespace AppRadius

namespace AppShape {
// A rounded superellipse without a side, radius `r` on every corner.
inline RoundedSuperellipseBorder all(double r) {
    return {BorderSide::none(), BorderRadius::all(r)};
}
inline RoundedSuperellipseBorder of(const BorderRadius& radius) {
    return {BorderSide::none(), radius};
}
// The pill.
inline RoundedSuperellipseBorder pill() {
    return all(kPillRadius);
}
}  // namespace AppShape

}  // namespace orlith
