/*
 * Turns a decoration into drawing calls and answers whether a point lies on the decorated shape.
 * Painting layers the shadows first, then the fill or gradient, then the border, so later layers
 * cover earlier ones. Painting and hit testing each derive the outline from the shape and corner
 * radius, so a change to the outline must be made in both.
 */
#include "engine/rendering/decoration.h"

namespace engine {

Shader Gradient::createShader(const Rect& r) const {
    switch (kind) {
        case Kind::linear:
            return Shader::linear(begin.withinRect(r), end.withinRect(r), colors, stops, tileMode);
        case Kind::radial:
            // For a 200x100 rect and a radius of 0.5 the gradient circle has radius 50.
            return Shader::radial(begin.withinRect(r), radius * std::min(r.width(), r.height()),
                                  colors, stops, tileMode);
        case Kind::sweep:
            return Shader::sweep(begin.withinRect(r), colors, stops, startAngle, endAngle);
    }
    return {};
}

void BoxDecoration::paint(Canvas& canvas, const Rect& rect) const {
    auto shapePath = [&](const Rect& r) {
        QPainterPath p;
        if (shape == BoxShape::circle) {
            // The circle takes the shorter side as its diameter and is centred, the same circle
            // hitTest() checks.
            double d = std::min(r.width(), r.height());
            p.addEllipse(Rect(r.center() - Offset(d / 2, d / 2), Size(d, d)));
        } else {
            p = RRect::fromRectAndRadius(r, borderRadius).toPath();
        }
        return p;
    };
    for (const BoxShadow& s : boxShadow) {
        Rect r = rect.translated(s.offset).adjusted(-s.spreadRadius, -s.spreadRadius,
                                                    s.spreadRadius, s.spreadRadius);
        Paint p = Paint::fill(s.color);
        p.maskBlurSigma = s.blurSigma();
        if (shape == BoxShape::rectangle) {
            // Spread widens the corners by the same amount: radius 8 with spread 4 gives 12.
            // Square corners stay square.
            Radius rad = borderRadius.isZero() ? Radius{}
                                               : Radius{borderRadius.x + s.spreadRadius,
                                                        borderRadius.y + s.spreadRadius};
            canvas.drawRRect(RRect::fromRectAndRadius(r, rad), p);
        } else {
            canvas.drawPath(shapePath(r), p);
        }
    }
    if (color || gradient) {
        // Black stands in as the paint colour when there is a gradient but no colour.
        Paint p = Paint::fill(color.value_or(Qt::black));
        if (gradient)
            p.shader = gradient->createShader(rect);
        if (shape == BoxShape::rectangle)
            canvas.drawRRect(RRect::fromRectAndRadius(rect, borderRadius), p);
        else
            canvas.drawPath(shapePath(rect), p);
    }
    if (border && border->width > 0) {
        Paint p = Paint::stroke(border->color, border->width);
        // Insetting by half the width keeps the stroke's outer edge on the box edge: width 4
        // insets by 2 and turns radius 10 into 8.
        double h = border->width / 2;
        Rect inner = rect.adjusted(h, h, -h, -h);
        if (shape == BoxShape::rectangle) {
            Radius rad = borderRadius.isZero() ? Radius{}
                                               : Radius{std::max(0.0, borderRadius.x - h),
                                                        std::max(0.0, borderRadius.y - h)};
            canvas.drawRRect(RRect::fromRectAndRadius(inner, rad), p);
        } else {
            canvas.drawPath(shapePath(inner), p);
        }
    }
}

bool BoxDecoration::hitTest(Size size, Offset position) const {
    Rect r(Offset(), size);
    if (shape == BoxShape::circle) {
        double rad = std::min(size.width(), size.height()) / 2;
        Offset d = position - r.center();
        // Comparing squares avoids a root; a point exactly on the edge is a hit.
        return d.x() * d.x() + d.y() * d.y() <= rad * rad;
    }
    return RRect::fromRectAndRadius(r, borderRadius).contains(position);
}

}  // namespace engine
