/*
 * Draws a glyph in up to three passes over its shapes, steered by one fill value: bodies filling
 * inward, then details, then outlines and lines. The passes work in grid units with an opaque
 * colour, and a translucent glyph gets its alpha once, from the layer around them. Their order
 * matters: cut-outs must follow the body fill they pierce, and outlines come last so that a detail
 * reaching the edge leaves them whole.
 */
#include "orlith_ui/icons/glyph_painter.h"

#include <algorithm>

#include "orlith_ui/engine_color.h"

namespace orlith {

namespace {

engine::Paint strokeOf(engine::Color c, double width) {
    engine::Paint p = engine::Paint::stroke(c, width);
    p.strokeCap = engine::StrokeCap::round;
    p.strokeJoin = engine::StrokeJoin::round;
    return p;
}

// Draws the path scaled about the centre of its bounds (solid marks grow and shrink in place).
void drawScaled(engine::Canvas& canvas, const engine::Path& path, const engine::Paint& paint,
                double factor) {
    const engine::Offset c = path.boundingRect().center();
    canvas.save();
    canvas.translate(c.x(), c.y());
    canvas.scale(factor, factor);
    canvas.translate(-c.x(), -c.y());
    canvas.drawPath(path, paint);
    canvas.restore();
}

}  // namespace

void GlyphPainter::paint(engine::Canvas& canvas, engine::Size size) const {
    if (!glyph) {
        return;
    }
    const engine::Color opaque = toEngineColor(color.withAlpha(1));
    const double f = fill;
    const engine::Paint outline = strokeOf(opaque, kOutlineWidth);
    const double w = kOutlineWidth + (2.2 - kOutlineWidth) * std::clamp(f, 0.0, 1.0);
    const engine::Paint line = strokeOf(opaque, w);
    const engine::Paint solid = engine::Paint::fill(opaque);
    const bool knockOut = f > 0.5;
    // Size of the details: 1 at fill 0, 0.5 at 0.25, 0 at 0.5, then 0.5 again at 0.75 and 1 at 1.
    // It is not clamped, so a fill of 1.2 gives 1.4.
    const double detail = knockOut ? (f - 0.5) / 0.5 : 1 - f / 0.5;

    canvas.save();
    const double scale = std::min(size.width(), size.height()) / 24;
    canvas.scale(scale, scale);
    // One layer for a translucent colour or a knock-out: strokes do not darken where they
    // overlap, and the cut-outs clear only the glyph's own pixels.
    const bool layered = color.a() < 1 || (knockOut && detail > 0);
    if (layered) {
        engine::Paint layer;
        layer.color =
            engine::Color(0, 0, 0, int(std::lround(std::clamp(color.a(), 0.0f, 1.0f) * 255)));
        canvas.saveLayer(engine::Rect(0, 0, 24, 24), layer);
    } else {
        // A plain save keeps the two restores at the end balanced in both cases.
        canvas.save();
    }

    // Pass 1: the bodies fill inward from their outlines.
    if (f > 0) {
        for (const GlyphShapePtr& shape : glyph->shapes) {
            if (shape->role != GlyphRole::body) {
                continue;
            }
            const GlyphPathPtr path = shape->path();
            if (f >= 1) {
                canvas.drawPath(*path, solid);
                continue;
            }
            const engine::Rect b = path->boundingRect();
            const double s = std::min(b.width(), b.height());
            canvas.save();
            canvas.clipPath(*path, true);
            // The clip hides the outer half of the stroke, so half its width is the depth filled.
            // For an 18 × 15 body at fill 0.5 that is 0.9 + (7.5 - 0.9) × 0.5 = 4.2. The depth
            // starts at the outline's inner edge and reaches the middle as the fill nears 1.
            canvas.drawPath(*path, strokeOf(opaque, 2 * (0.9 + (s / 2 - 0.9) * f)));
            canvas.restore();
        }
    }

    // Pass 2: the details shrink away, then return as cut-outs.
    if (detail > 0) {
        for (const GlyphShapePtr& shape : glyph->shapes) {
            if (shape->role != GlyphRole::detail) {
                continue;
            }
            const GlyphPathPtr path = shape->path();
            if (shape->solid) {
                engine::Paint p = engine::Paint::fill(opaque);
                if (knockOut) {
                    // Clear erases whatever lies below it; a knock-out with a detail above 0 has
                    // opened a layer, so the background stays.
                    p.blendMode = QPainter::CompositionMode_Clear;
                }
                drawScaled(canvas, *path, p, detail);
            } else {
                engine::Paint p = strokeOf(opaque, kOutlineWidth * detail);
                if (knockOut) {
                    p.blendMode = QPainter::CompositionMode_Clear;
                }
                canvas.drawPath(*path, p);
            }
        }
    }

    // Pass 3: outlines and lines.
    for (const GlyphShapePtr& shape : glyph->shapes) {
        if (shape->role == GlyphRole::detail) {
            continue;
        }
        const GlyphPathPtr path = shape->path();
        if (shape->role == GlyphRole::line && shape->solid) {
            // A solid line shape has no stroke to thicken, so it grows by the same ratio, up to
            // 2.2 / 1.8, about 1.22.
            drawScaled(canvas, *path, solid, w / kOutlineWidth);
        } else if (shape->solid) {
            canvas.drawPath(*path, solid);
        } else if (shape->role == GlyphRole::body) {
            canvas.drawPath(*path, outline);
        } else {
            canvas.drawPath(*path, line);
        }
    }

    canvas.restore();
    canvas.restore();
}

bool GlyphPainter::shouldRepaint(const engine::CustomPainter& old) const {
    const auto* o = dynamic_cast<const GlyphPainter*>(&old);
    return !o || o->glyph != glyph || o->fill != fill || o->color != color;
}

}  // namespace orlith
