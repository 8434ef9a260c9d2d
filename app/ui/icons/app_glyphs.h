#pragma once
// The app's own animated glyphs.

#include "orlith_ui/icons/glyph.h"

namespace velquin::AppGlyphs {

// 0 is the play triangle, 1 the pause bars; between, the triangle's halves turn into the bars
// while the whole turns by progress × 90°.
orlith::GlyphPtr playPause(double progress);

// (x, y) turned about the grid's centre (12, 12) by `angle` radians, corner radius 1.2.
orlith::GlyphVertex turnedVertex(engine::Offset point, double angle);

}  // namespace velquin::AppGlyphs

namespace velquin::AppGlyphs {

// A forward chevron (mirrors in right-to-left text).
const orlith::GlyphPtr& chevronForward();
// A cloud with a circling arrow: data synced.
const orlith::GlyphPtr& cloudSync();
// A head and shoulders.
const orlith::GlyphPtr& person();
// A globe with a meridian and the equator.
const orlith::GlyphPtr& globe();

}  // namespace velquin::AppGlyphs
