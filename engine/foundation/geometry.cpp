/*
 * Interpolates and fades colours, and turns rounded rectangles and superellipses into closed
 * painter paths. Radii are fitted to the rectangle on demand and the stored values stay untouched:
 * normalized() scales them, and corners() starts from that result to give each superellipse corner
 * a radius and a reach. cornerPath() draws one top-left corner from those two numbers, and
 * RSuperellipse::toPath() mirrors it into place. Nothing is cached, so a path is rebuilt on each
 * call.
 */
#include "engine/foundation/geometry.h"

#include <algorithm>

namespace engine {

// Only alpha is clamped: with t outside 0..1 the colour channels may overshoot, but fromRgbF
// returns an invalid colour for an alpha out of range.
Color lerpColor(const Color& a, const Color& b, double t) {
    return QColor::fromRgbF(lerpDouble(a.redF(), b.redF(), t),
                            lerpDouble(a.greenF(), b.greenF(), t),
                            lerpDouble(a.blueF(), b.blueF(), t),
                            std::clamp(lerpDouble(a.alphaF(), b.alphaF(), t), 0.0, 1.0));
}

// The opacity replaces the alpha of c instead of multiplying it, so a half-transparent colour at
// opacity 1 comes out opaque.
Color withOpacity(const Color& c, double opacity) {
    Color r = c;
    r.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return r;
}

// A zero radius grows too: with d = 4 a square corner gets radius 4, unlike in
// RSuperellipse::inflated().
RRect RRect::inflated(double d) const {
    auto grow = [d](Radius r) { return Radius{std::max(0.0, r.x + d), std::max(0.0, r.y + d)}; };
    return {rect.adjusted(-d, -d, d, d), grow(topLeft), grow(topRight), grow(bottomRight),
            grow(bottomLeft)};
}

// One factor, set by the most crowded side, scales all the radii, so the corners keep their
// proportions. Top radii of 80 and 40 on a width of 100 give 100 / 120, and become about 66.7 and
// 33.3.
RRect RRect::normalized() const {
    double w = rect.width(), h = rect.height();
    double scale = 1.0;
    auto limit = [&](double sum, double extent) {
        if (sum > extent && sum > 0)
            scale = std::min(scale, extent / sum);
    };
    limit(topLeft.x + topRight.x, w);
    limit(bottomLeft.x + bottomRight.x, w);
    limit(topLeft.y + bottomLeft.y, h);
    limit(topRight.y + bottomRight.y, h);
    RRect r = *this;
    if (scale < 1.0) {
        for (Radius* c : {&r.topLeft, &r.topRight, &r.bottomRight, &r.bottomLeft}) {
            c->x *= scale;
            c->y *= scale;
        }
    }
    return r;
}

QPainterPath RRect::toPath() const {
    RRect n = normalized();
    const Rect& r = n.rect;
    QPainterPath p;
    if (n.isRect()) {
        p.addRect(r);
        return p;
    }
    // Runs clockwise from the top edge. arcTo counts angles counter-clockwise from three o'clock,
    // hence the sweeps of -90.
    p.moveTo(r.left() + n.topLeft.x, r.top());
    p.lineTo(r.right() - n.topRight.x, r.top());
    if (!n.topRight.isZero())
        p.arcTo(Rect(r.right() - 2 * n.topRight.x, r.top(), 2 * n.topRight.x, 2 * n.topRight.y), 90,
                -90);
    p.lineTo(r.right(), r.bottom() - n.bottomRight.y);
    if (!n.bottomRight.isZero())
        p.arcTo(Rect(r.right() - 2 * n.bottomRight.x, r.bottom() - 2 * n.bottomRight.y,
                     2 * n.bottomRight.x, 2 * n.bottomRight.y),
                0, -90);
    p.lineTo(r.left() + n.bottomLeft.x, r.bottom());
    if (!n.bottomLeft.isZero())
        p.arcTo(
            Rect(r.left(), r.bottom() - 2 * n.bottomLeft.y, 2 * n.bottomLeft.x, 2 * n.bottomLeft.y),
            270, -90);
    p.lineTo(r.left(), r.top() + n.topLeft.y);
    if (!n.topLeft.isZero())
        p.arcTo(Rect(r.left(), r.top(), 2 * n.topLeft.x, 2 * n.topLeft.y), 180, -90);
    p.closeSubpath();
    return p;
}

bool RRect::contains(const Offset& p) const {
    // Rejects points outside the bounds before the cost of building a path.
    if (!rect.contains(p))
        return false;
    if (isRect())
        return true;
    return toPath().contains(p);
}

RSuperellipse::Corners RSuperellipse::corners() const {
    RRect base = RRect{rect, topLeft, topRight, bottomRight, bottomLeft}.normalized();
    // Each corner may take half the shorter side: neighbours never meet.
    const double budget = std::min(base.rect.width(), base.rect.height()) / 2;
    auto fit = [budget](Radius r) -> Corner {
        const double radius = std::min(std::min(r.x, r.y), budget);
        if (radius <= 0 || budget <= 0) {
            return {};
        }
        // With a budget of 20, radius 10 gets the full 0.6 and reaches 16, radius 16 gets 0.25 and
        // reaches 20, and radius 20 gets 0, a plain arc.
        const double smoothing = std::clamp(budget / radius - 1, 0.0, kSmoothing);
        return {radius, std::min((1 + smoothing) * radius, budget)};
    };
    return {fit(base.topLeft), fit(base.topRight), fit(base.bottomRight), fit(base.bottomLeft)};
}

QPainterPath RSuperellipse::cornerPath(const Corner& corner) {
    QPainterPath path;
    const double r = corner.radius, p = corner.extent;
    if (r <= 0 || p <= 0) {
        return path;
    }
    // The smoothing that fits this extent: p = (1 + s) r.
    const double s = std::clamp(p / r - 1, 0.0, kSmoothing);
    const auto rad = [](double deg) { return deg * M_PI / 180; };
    const double arcMeasure = 90 * (1 - s);
    // The horizontal, and equally the vertical, run of the arc's chord, which lies at 45 degrees.
    const double arcLength = std::sin(rad(arcMeasure / 2)) * r * std::sqrt(2.0);
    const double alpha = (90 - arcMeasure) / 2;
    const double p3ToP4 = r * std::tan(rad(alpha / 2));
    const double beta = 45 * s;
    const double c = p3ToP4 * std::cos(rad(beta));
    const double d = c * std::tan(rad(beta));
    // What the arc and the c and d offsets leave of the extent is split 2:1 between the handles on
    // the edge. At s = 0 nothing is left and both cubics shrink to points.
    const double b = (p - arcLength - c - d) / 3;
    const double a = 2 * b;
    // From the top edge to the left edge: ease in, arc about (r, r), ease out.
    const Offset p1(p - a - b - c, d);
    const Offset p2(p1.x() - arcLength, p1.y() + arcLength);
    path.moveTo(p, 0);
    path.cubicTo(p - a, 0, p - a - b, 0, p1.x(), p1.y());
    // y is negated because arcTo measures angles with y pointing up.
    const auto angle = [r](Offset q) { return std::atan2(-(q.y() - r), q.x() - r) * 180 / M_PI; };
    double start = angle(p1), sweep = angle(p2) - start;
    // atan2 jumps at 180 degrees. A plain arc ends at (0, r), which can read as -180: -180 - 90 =
    // -270 becomes the intended 90.
    if (sweep > 180) {
        sweep -= 360;
    } else if (sweep < -180) {
        sweep += 360;
    }
    path.arcTo(Rect(0, 0, 2 * r, 2 * r), start, sweep);
    path.cubicTo(p2.x() - d, p2.y() + c, p2.x() - d, p2.y() + b + c, 0, p);
    return path.toReversed();
}

RSuperellipse RSuperellipse::inflated(double d) const {
    auto grow = [d](Radius r) {
        return r.isZero() ? r : Radius{std::max(0.0, r.x + d), std::max(0.0, r.y + d)};
    };
    Rect r = rect.adjusted(-d, -d, d, d);
    // Shrinking past either dimension collapses the shape to a point at its centre, not to an
    // inverted rectangle.
    if (r.width() < 0 || r.height() < 0)
        r = Rect(r.center(), Size(0, 0));
    return {r, grow(topLeft), grow(topRight), grow(bottomRight), grow(bottomLeft)};
}

QPainterPath RSuperellipse::toPath() const {
    const Rect& r = rect;
    QPainterPath p;
    if (isRect() || r.isEmpty()) {
        p.addRect(r);
        return p;
    }
    const Corners k = corners();
    // The top-left corner mirrored into each corner, clockwise from the top-right one.
    auto corner = [&](Offset at, const Corner& c, double sx, double sy, bool reversed) {
        QPainterPath local = cornerPath(c);
        if (local.isEmpty()) {
            // A square corner: connectPath skips a lone point, so step to it directly.
            if (p.elementCount() == 0) {
                p.moveTo(at);
            } else {
                p.lineTo(at);
            }
            return;
        }
        // Mirroring along one axis flips the drawing direction, so those corners are reversed
        // first to keep the outline clockwise. Mirroring along both axes, or neither, keeps it.
        if (reversed) {
            local = local.toReversed();
        }
        const QPainterPath placed = QTransform(sx, 0, 0, sy, at.x(), at.y()).map(local);
        if (p.elementCount() == 0) {
            p = placed;
        } else {
            // After a lone corner point the path counts as empty, and connectPath would drop it.
            const QPainterPath::Element first = placed.elementAt(0);
            p.lineTo(first.x, first.y);
            p.connectPath(placed);
        }
    };
    corner(r.topRight(), k.topRight, -1, 1, true);
    corner(r.bottomRight(), k.bottomRight, -1, -1, false);
    corner(r.bottomLeft(), k.bottomLeft, 1, -1, true);
    corner(r.topLeft(), k.topLeft, 1, 1, false);
    p.closeSubpath();
    return p;
}

}  // namespace engine
