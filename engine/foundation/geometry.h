// Geometry values the engine speaks in: logical pixels, 2D offsets, sizes, rectangles,
// rounded rectangles and affine/projective transforms.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using Offset = QPointF;
using Size = QSizeF;
using Rect = QRectF;
using Matrix = QTransform;
using Color = QColor;

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline bool isFiniteSize(const Size& s) {
    return std::isfinite(s.width()) && std::isfinite(s.height());
}

inline double lerpDouble(double a, double b, double t) {
    return a + (b - a) * t;
}
Color lerpColor(const Color& a, const Color& b, double t);
inline Offset lerpOffset(const Offset& a, const Offset& b, double t) {
    return a + (b - a) * t;
}

// Argb from a 32-bit 0xAARRGGBB value, as colours are written in code.
inline Color colorFromArgb(uint32_t argb) {
    return QColor::fromRgba(argb);
}
Color withOpacity(const Color& c, double opacity);

struct Radius {
    double x = 0;
    double y = 0;
    static Radius circular(double r) { return {r, r}; }
    bool isZero() const { return x <= 0 || y <= 0; }
    bool operator==(const Radius&) const = default;
};

// Rounded rectangle with independent corner radii.
struct RRect {
    Rect rect;
    Radius topLeft, topRight, bottomRight, bottomLeft;

    static RRect fromRectAndRadius(const Rect& r, Radius rad) { return {r, rad, rad, rad, rad}; }
    static RRect fromRectAndCorners(const Rect& r, Radius tl, Radius tr, Radius br, Radius bl) {
        return {r, tl, tr, br, bl};
    }
    bool isRect() const {
        return topLeft.isZero() && topRight.isZero() && bottomRight.isZero() && bottomLeft.isZero();
    }
    bool hasUniformRadius() const {
        return topLeft == topRight && topLeft == bottomRight && topLeft == bottomLeft;
    }
    RRect shifted(const Offset& o) const {
        RRect r = *this;
        r.rect.translate(o);
        return r;
    }
    RRect inflated(double d) const;
    // Radii scaled down so adjacent corners never overlap.
    RRect normalized() const;
    QPainterPath toPath() const;
    bool contains(const Offset& p) const;
    bool operator==(const RRect&) const = default;
};

// Rounded superellipse: corners follow a continuous-curvature curve instead of circular arcs.
struct RSuperellipse {
    Rect rect;
    Radius topLeft, topRight, bottomRight, bottomLeft;
    static RSuperellipse fromRectAndRadius(const Rect& r, Radius rad) {
        return {r, rad, rad, rad, rad};
    }
    QPainterPath toPath() const;
    // One corner after the radii are fitted to the rectangle: its circular radius and how far
    // its curve reaches along both edges (outside these corner squares the shape is its
    // rectangle). The curve is a circular arc eased into the edges by cubic transitions; with
    // no room to ease (a pill) it is the plain arc.
    struct Corner {
        double radius = 0;
        double extent = 0;
        bool operator==(const Corner&) const = default;
    };
    struct Corners {
        Corner topLeft, topRight, bottomRight, bottomLeft;
    };
    Corners corners() const;
    // The top-left corner's outline from (0, extent) on the left edge to (extent, 0) on the
    // top edge, with the rectangle's corner at the origin; empty for a sharp corner.
    static QPainterPath cornerPath(const Corner& corner);
    // How much of each transition eases into the edges, where there is room.
    static constexpr double kSmoothing = 0.6;
    bool isRect() const {
        return topLeft.isZero() && topRight.isZero() && bottomRight.isZero() && bottomLeft.isZero();
    }
    RSuperellipse shifted(const Offset& o) const {
        RSuperellipse r = *this;
        r.rect.translate(o);
        return r;
    }
    // Grown (or shrunk, for negative d) by d on every side, the radii with it (never below 0).
    RSuperellipse inflated(double d) const;
    bool contains(const Offset& p) const { return toPath().contains(p); }
    bool operator==(const RSuperellipse&) const = default;
};

struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    static EdgeInsets only(double l, double t, double r, double b) { return {l, t, r, b}; }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
    Offset topLeft() const { return {left, top}; }
    Rect deflateRect(const Rect& r) const { return r.adjusted(left, top, -right, -bottom); }
    Size deflateSize(const Size& s) const {
        return {std::max(0.0, s.width() - horizontal()), std::max(0.0, s.height() - vertical())};
    }
    EdgeInsets operator+(const EdgeInsets& o) const {
        return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
    }
    bool operator==(const EdgeInsets&) const = default;
};

// A point within a box: (-1,-1) is the top left corner, (1,1) the bottom right.
struct Alignment {
    double x = 0, y = 0;
    static constexpr Alignment topLeft() { return {-1, -1}; }
    static constexpr Alignment topCenter() { return {0, -1}; }
    static constexpr Alignment topRight() { return {1, -1}; }
    static constexpr Alignment centerLeft() { return {-1, 0}; }
    static constexpr Alignment center() { return {0, 0}; }
    static constexpr Alignment centerRight() { return {1, 0}; }
    static constexpr Alignment bottomLeft() { return {-1, 1}; }
    static constexpr Alignment bottomCenter() { return {0, 1}; }
    static constexpr Alignment bottomRight() { return {1, 1}; }
    // Offset of a child of `inner` size inside `outer` size at this alignment.
    Offset alongOffset(const Size& delta) const {
        return {delta.width() / 2 * (1 + x), delta.height() / 2 * (1 + y)};
    }
    Offset withinRect(const Rect& r) const { return r.topLeft() + alongOffset(r.size()); }
    Rect inscribe(const Size& size, const Rect& r) const {
        Offset o = r.topLeft() + alongOffset(r.size() - size);
        return {o, size};
    }
    bool operator==(const Alignment&) const = default;
};

enum class Axis { horizontal, vertical };
inline Axis flipAxis(Axis a) {
    return a == Axis::horizontal ? Axis::vertical : Axis::horizontal;
}
enum class TextDirection { ltr, rtl };
enum class TextBaseline { alphabetic, ideographic };
enum class Clip { none, hardEdge, antiAlias, antiAliasWithSaveLayer };

// A point within a box by reading direction: start is -1 and end 1 along x, left and right in
// left-to-right text, mirrored in right-to-left.
struct AlignmentDirectional {
    double start = 0, y = 0;
    static constexpr AlignmentDirectional topStart() { return {-1, -1}; }
    static constexpr AlignmentDirectional topEnd() { return {1, -1}; }
    static constexpr AlignmentDirectional centerStart() { return {-1, 0}; }
    static constexpr AlignmentDirectional centerEnd() { return {1, 0}; }
    static constexpr AlignmentDirectional bottomStart() { return {-1, 1}; }
    static constexpr AlignmentDirectional bottomEnd() { return {1, 1}; }
    Alignment resolve(TextDirection d) const {
        return {d == TextDirection::rtl ? -start : start, y};
    }
    bool operator==(const AlignmentDirectional&) const = default;
};

// Either kind of alignment, resolved where the direction is known.
struct AlignmentGeometry {
    double x = 0, start = 0, y = 0;
    constexpr AlignmentGeometry() = default;
    constexpr AlignmentGeometry(Alignment a) : x(a.x), y(a.y) {}
    constexpr AlignmentGeometry(AlignmentDirectional a) : start(a.start), y(a.y) {}
    Alignment resolve(TextDirection d) const {
        return {x + (d == TextDirection::rtl ? -start : start), y};
    }
    bool operator==(const AlignmentGeometry&) const = default;
};

// Insets by reading direction: start and end are left and right in left-to-right text.
struct EdgeInsetsDirectional {
    double start = 0, top = 0, end = 0, bottom = 0;
    static EdgeInsetsDirectional only(double start, double top, double end, double bottom) {
        return {start, top, end, bottom};
    }
    EdgeInsets resolve(TextDirection d) const {
        return d == TextDirection::rtl ? EdgeInsets{end, top, start, bottom}
                                       : EdgeInsets{start, top, end, bottom};
    }
    bool operator==(const EdgeInsetsDirectional&) const = default;
};

// Insets given either absolutely (left, right) or by reading direction (start, end), resolved
// against the ambient direction where they are applied.
struct EdgeInsetsGeometry {
    // start and end are left and right in left-to-right text; for absolute insets always.
    double start = 0, top = 0, end = 0, bottom = 0;
    bool directional = false;

    constexpr EdgeInsetsGeometry() = default;
    constexpr EdgeInsetsGeometry(double start, double top, double end, double bottom,
                                 bool directional)
        : start(start), top(top), end(end), bottom(bottom), directional(directional) {}
    constexpr EdgeInsetsGeometry(const EdgeInsets& e)
        : start(e.left), top(e.top), end(e.right), bottom(e.bottom) {}
    constexpr EdgeInsetsGeometry(const EdgeInsetsDirectional& e)
        : start(e.start), top(e.top), end(e.end), bottom(e.bottom), directional(true) {}

    static EdgeInsetsGeometry of(const EdgeInsets& e) { return e; }
    static EdgeInsetsGeometry symmetric(double horizontal, double vertical) {
        return EdgeInsets::symmetric(horizontal, vertical);
    }
    static EdgeInsetsGeometry all(double v) { return EdgeInsets::all(v); }
    static EdgeInsetsGeometry directionalOnly(double start, double top, double end, double bottom) {
        return EdgeInsetsDirectional{start, top, end, bottom};
    }
    EdgeInsets resolve(TextDirection d) const {
        if (directional && d == TextDirection::rtl)
            return {end, top, start, bottom};
        return {start, top, end, bottom};
    }
    bool operator==(const EdgeInsetsGeometry&) const = default;
};

// Component by component; directional when either side is.
inline EdgeInsetsGeometry lerpInsets(const EdgeInsetsGeometry& a, const EdgeInsetsGeometry& b,
                                     double t) {
    return {lerpDouble(a.start, b.start, t), lerpDouble(a.top, b.top, t),
            lerpDouble(a.end, b.end, t), lerpDouble(a.bottom, b.bottom, t),
            a.directional || b.directional};
}

}  // namespace engine
