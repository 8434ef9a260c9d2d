/*
 * Copies, blends and paints the borders a text field can have. The free functions take the
 * InputBorder variant and pass the call to whichever kind it holds, so callers need not ask which
 * one that is. For the superellipse kind, the side, the interior and the outer path come from one
 * shape built out of the current side and radius, so a fill follows the same corners as its
 * outline. Blending mixes side and radius when both borders are of that kind, and otherwise picks
 * one border whole.
 */
#include "orlith_ui/input_border.h"

namespace orlith {

engine::EdgeInsets AppInputBorder::dimensions() const {
    const double w = borderSide.width;
    return {w, w, w, w};
}

AppInputBorder AppInputBorder::copyWith(std::optional<BorderSide> side,
                                        std::optional<BorderRadius> radius) const {
    return AppInputBorder(side.value_or(borderSide), radius.value_or(borderRadius));
}

AppInputBorder AppInputBorder::scale(double t) const {
    return AppInputBorder(borderSide.scale(t), borderRadius.scale(t));
}

std::optional<AppInputBorder> AppInputBorder::lerpFrom(const AppInputBorder* a, double t) const {
    if (!a) {
        return scale(t);
    }
    return AppInputBorder(lerpBorderSide(a->borderSide, borderSide, t),
                          lerpBorderRadius(a->borderRadius, borderRadius, t));
}

std::optional<AppInputBorder> AppInputBorder::lerpTo(const AppInputBorder* b, double t) const {
    if (!b) {
        return scale(1 - t);
    }
    return AppInputBorder(lerpBorderSide(borderSide, b->borderSide, t),
                          lerpBorderRadius(borderRadius, b->borderRadius, t));
}

void AppInputBorder::paint(engine::Canvas& canvas, const engine::Rect& rect, double, double, double,
                           engine::TextDirection direction) const {
    shape().paintSide(canvas, rect, direction);
}

void AppInputBorder::paintInterior(engine::Canvas& canvas, const engine::Rect& rect,
                                   const engine::Paint& paint,
                                   engine::TextDirection direction) const {
    if (rect.isEmpty()) {
        return;
    }
    canvas.drawRSuperellipse(shape().shapeIn(rect, direction), paint);
}

engine::Path AppInputBorder::outerPath(const engine::Rect& rect,
                                       engine::TextDirection direction) const {
    return shape().outerPath(rect, direction);
}

void NoInputBorder::paintInterior(engine::Canvas& canvas, const engine::Rect& rect,
                                  const engine::Paint& paint, engine::TextDirection) const {
    canvas.drawRect(rect, paint);
}

// A superellipse border whose side has style none counts as having no side; borderFor then returns
// it as it is instead of giving it a state colour.
bool hasSide(const InputBorder& b) {
    const auto* app = asAppInputBorder(b);
    return app && app->borderSide.style != BorderStyle::none;
}

void paintBorder(const InputBorder& b, engine::Canvas& canvas, const engine::Rect& rect,
                 engine::TextDirection direction) {
    // The generic lambda is compiled for both kinds, so each must offer paint with this parameter
    // list. The zeros are the label gap, which neither kind uses.
    std::visit([&](const auto& border) { border.paint(canvas, rect, 0, 0, 0, direction); }, b);
}

void paintBorderInterior(const InputBorder& b, engine::Canvas& canvas, const engine::Rect& rect,
                         const engine::Paint& paint, engine::TextDirection direction) {
    std::visit([&](const auto& border) { border.paintInterior(canvas, rect, paint, direction); },
               b);
}

InputBorder lerpInputBorder(const InputBorder& a, const InputBorder& b, double t) {
    const auto* from = asAppInputBorder(a);
    const auto* to = asAppInputBorder(b);
    if (from && to) {
        // lerpFrom returns a value on both of its paths, so the result is dereferenced without a
        // check.
        return *to->lerpFrom(from, t);
    }
    // At exactly 0.5 the result is already `b`.
    return t < 0.5 ? a : b;
}

}  // namespace orlith
