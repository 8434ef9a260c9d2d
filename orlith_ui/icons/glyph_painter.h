#pragma once
// Paints one glyph at any size with a selection fill: at 0 a light outline drawing, at 1 solid
// bodies with their details cut out; in between the bodies fill inward from their outlines
// while the details shrink away and come back as cut-outs.

#include "engine/rendering/proxy_box.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

class GlyphPainter final : public engine::CustomPainter {
public:
    GlyphPainter(GlyphPtr glyph, double fill, Color color)
        : glyph(std::move(glyph)), fill(fill), color(color) {}
    GlyphPtr glyph;
    double fill;  // 0 outline … 1 filled; values outside are allowed
    Color color;  // its alpha applies to the whole glyph as one layer

    // The 24-unit grid spans the shorter side of `size`, anchored at the top left.
    void paint(engine::Canvas& canvas, engine::Size size) const override;
    bool shouldRepaint(const engine::CustomPainter& old) const override;

    static constexpr double kOutlineWidth = 1.8;
};

}  // namespace orlith
