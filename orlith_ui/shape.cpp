/*
 * Interpolates border sides and radii, and paints outlines on the engine canvas. Path, fill and
 * stroke of the rounded shape all go through shapeIn, which mirrors the corners for right-to-left
 * text and clamps the radii, so the three share one geometry. Edge borders are painted separately,
 * as filled strips or hairlines.
 */
#include "orlith_ui/shape.h"

#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"

namespace orlith {

// Scales the width alone: width 2 at 0.5 gives 1. At t <= 0 the style must go too, because
// EdgeBorder would draw a solid side of width 0 as a hairline.
BorderSide BorderSide::scale(double t) const {
    BorderSide s = *this;
    s.width = std::max(0.0, width * t);
    if (t <= 0) {
        s.style = BorderStyle::none;
    }
    return s;
}

// The ends return the inputs unchanged, so a side of style none survives at t = 0 or 1, while a
// blend with a visible side is solid in between.
BorderSide lerpBorderSide(const BorderSide& a, const BorderSide& b, double t) {
    if (t <= 0) {
        return a;
    }
    if (t >= 1) {
        return b;
    }
    if (!a.isVisible() && !b.isVisible()) {
        return b;
    }
    // A missing side fades in as a transparent copy of the other one.
    const Color ca = a.isVisible() ? a.color : b.color.withAlpha(0);
    const Color cb = b.isVisible() ? b.color : a.color.withAlpha(0);
    // An invisible side counts as width 0 whatever its field holds. From none to width 2, t = 0.25
    // gives width 0.5.
    const double wa = a.isVisible() ? a.width : 0;
    const double wb = b.isVisible() ? b.width : 0;
    BorderSide out;
    out.color = lerpColor(ca, cb, t);
    out.width = engine::lerpDouble(wa, wb, t);
    out.style = BorderStyle::solid;
    // An invisible side borrows the other's alignment, so the stroke grows in place. Otherwise a
    // fade from none() to an outside stroke would slide from -1 to 1.
    out.strokeAlign = engine::lerpDouble(a.isVisible() ? a.strokeAlign : b.strokeAlign,
                                         b.isVisible() ? b.strokeAlign : a.strokeAlign, t);
    return out;
}

// Works corner by corner without limiting t itself; a negative radius is raised to 0 later, in
// shapeIn.
BorderRadius lerpBorderRadius(const BorderRadius& a, const BorderRadius& b, double t) {
    return {engine::lerpDouble(a.topLeft, b.topLeft, t),
            engine::lerpDouble(a.topRight, b.topRight, t),
            engine::lerpDouble(a.bottomRight, b.bottomRight, t),
            engine::lerpDouble(a.bottomLeft, b.bottomLeft, t)};
}

engine::RSuperellipse RoundedSuperellipseBorder::shapeIn(const engine::Rect& rect,
                                                         engine::TextDirection direction) const {
    BorderRadius r = radius;
    if (direction == engine::TextDirection::rtl) {
        // The order is top left, top right, bottom right, bottom left, so radii {1, 2, 3, 4}
        // become {2, 1, 4, 3} in right-to-left text.
        r = {radius.topRight, radius.topLeft, radius.bottomLeft, radius.bottomRight};
    }
    auto c = [](double v) { return engine::Radius::circular(std::max(0.0, v)); };
    return {rect, c(r.topLeft), c(r.topRight), c(r.bottomRight), c(r.bottomLeft)};
}

engine::Path RoundedSuperellipseBorder::outerPath(const engine::Rect& rect,
                                                  engine::TextDirection direction) const {
    return shapeIn(rect, direction).toPath();
}

void RoundedSuperellipseBorder::paintInterior(engine::Canvas& canvas, const engine::Rect& rect,
                                              Color color, engine::TextDirection direction) const {
    if (color.a() <= 0 || rect.isEmpty()) {
        return;
    }
    canvas.drawRSuperellipse(shapeIn(rect, direction), engine::Paint::fill(toEngineColor(color)));
}

void RoundedSuperellipseBorder::paintSide(engine::Canvas& canvas, const engine::Rect& rect,
                                          engine::TextDirection direction) const {
    paintSide(canvas, rect, side, direction);
}

void RoundedSuperellipseBorder::paintSide(engine::Canvas& canvas, const engine::Rect& rect,
                                          const BorderSide& outline,
                                          engine::TextDirection direction) const {
    // A width of 0 draws nothing here, unlike in EdgeBorder, because isVisible needs a positive
    // width.
    if (!outline.isVisible() || outline.color.a() <= 0) {
        return;
    }
    // The stroke's centre line lies strokeAlign × width / 2 outside the edge.
    const double out = outline.strokeAlign * outline.width / 2;
    // Width 4 with strokeAlign -1 gives out = -2: the centre line runs 2 inside the edge and the
    // stroke's outer side just meets rect.
    const engine::RSuperellipse centre = shapeIn(rect, direction).inflated(out);
    // A thick inside stroke can use up the shape: width 10 in a box 10 wide moves the centre line
    // in by 5 on both sides and leaves no width to stroke.
    if (centre.rect.width() <= 0 || centre.rect.height() <= 0) {
        return;
    }
    canvas.drawRSuperellipse(centre,
                             engine::Paint::stroke(toEngineColor(outline.color), outline.width));
}

void EdgeBorder::paint(engine::Canvas& canvas, const engine::Rect& rect,
                       engine::TextDirection direction) const {
    const bool rtl = direction == engine::TextDirection::rtl;
    const BorderSide& left = rtl ? end : start;
    const BorderSide& right = rtl ? start : end;
    // A width of 0 is a hairline: one device pixel, drawn with a cosmetic pen.
    auto strip = [&](const BorderSide& s, engine::Rect r, engine::Offset a, engine::Offset b) {
        // Tests the style instead of isVisible, which would also reject the hairlines of width 0.
        if (s.style == BorderStyle::none || s.color.a() <= 0) {
            return;
        }
        if (s.width > 0) {
            canvas.drawRect(r, engine::Paint::fill(toEngineColor(s.color)));
        } else {
            canvas.drawLine(a, b, engine::Paint::stroke(toEngineColor(s.color), 0));
        }
    };
    // Half a unit inwards keeps a hairline within rect instead of on its boundary.
    const double h = 0.5;
    strip(top, {rect.left(), rect.top(), rect.width(), top.width}, {rect.left(), rect.top() + h},
          {rect.right(), rect.top() + h});
    strip(bottom, {rect.left(), rect.bottom() - bottom.width, rect.width(), bottom.width},
          {rect.left(), rect.bottom() - h}, {rect.right(), rect.bottom() - h});
    strip(left, {rect.left(), rect.top(), left.width, rect.height()}, {rect.left() + h, rect.top()},
          {rect.left() + h, rect.bottom()});
    strip(right, {rect.right() - right.width, rect.top(), right.width, rect.height()},
          {rect.right() - h, rect.top()}, {rect.right() - h, rect.bottom()});
}

}  // namespace orlith
