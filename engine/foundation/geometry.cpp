#include "engine/foundation/geometry.h"

#include <algorithm>

namespace engine {

Color lerpColor(const Color& a, const Color& b, double t) {
    return QColor::fromRgbF(lerpDouble(a.redF(), b.redF(), t),
                            lerpDouble(a.greenF(), b.greenF(), t),
                            lerpDouble(a.blueF(), b.blueF(), t),
                            std::clamp(lerpDouble(a.alphaF(), b.alphaF(), t), 0.0, 1.0));
}

Color withOpacity(const Color& c, double opacity) {
    Color r = c;
    r.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return r;
}

RRect RRect::inflated(double d) const {
    auto grow = [d](Radius r) { return Radius{std::max(0.0, r.x + d), std::max(0.0, r.y + d)}; };
    return {rect.adjusted(-d, -d, d, d), grow(topLeft), grow(topRight), grow(bottomRight),
            grow(bottomLeft)};
}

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
    if (!rect.contains(p))
        return false;
    if (isRect())
        return true;
    return toPath().contains(p);
}

RSuperellipse::CornerExtents RSuperellipse::cornerExtents() const {
    // Each corner is a quarter superellipse |x/a|^4 + |y/b|^4 = 1 over 1.3 times the radius:
    // it reads like a circular corner of the given radius but its curvature starts smoothly.
    RRect base = RRect{rect, topLeft, topRight, bottomRight, bottomLeft}.normalized();
    const double w = base.rect.width(), h = base.rect.height();
    auto extent = [&](Radius r) {
        if (r.isZero())
            return Size(0, 0);
        return Size(std::min(r.x * 1.3, w / 2), std::min(r.y * 1.3, h / 2));
    };
    return {extent(base.topLeft), extent(base.topRight), extent(base.bottomRight),
            extent(base.bottomLeft)};
}

std::vector<Offset> RSuperellipse::cornerCurve(double a, double b) {
    constexpr int kSteps = 16;
    std::vector<Offset> out;
    out.reserve(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        double t = double(i) / kSteps * M_PI / 2;
        out.emplace_back(a - a * std::sqrt(std::max(0.0, std::cos(t))),
                         b - b * std::sqrt(std::max(0.0, std::sin(t))));
    }
    return out;
}

RSuperellipse RSuperellipse::inflated(double d) const {
    auto grow = [d](Radius r) {
        return r.isZero() ? r : Radius{std::max(0.0, r.x + d), std::max(0.0, r.y + d)};
    };
    Rect r = rect.adjusted(-d, -d, d, d);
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
    const CornerExtents e = cornerExtents();
    // The top-left curve mirrored into each corner, clockwise from the top-right one.
    auto corner = [&](Offset k, Size ext, double sx, double sy, bool reversed) {
        std::vector<Offset> pts = cornerCurve(ext.width(), ext.height());
        if (reversed)
            std::reverse(pts.begin(), pts.end());
        for (const Offset& q : pts) {
            Offset pt(k.x() + sx * q.x(), k.y() + sy * q.y());
            if (p.elementCount() == 0)
                p.moveTo(pt);
            else
                p.lineTo(pt);
        }
    };
    corner(r.topRight(), e.topRight, -1, 1, true);
    corner(r.bottomRight(), e.bottomRight, -1, -1, false);
    corner(r.bottomLeft(), e.bottomLeft, 1, -1, true);
    corner(r.topLeft(), e.topLeft, 1, 1, false);
    p.closeSubpath();
    return p;
}

}  // namespace engine
