#pragma once
// The kit's own glyphs; the app defines its icon set from the same shape kinds.

#include "orlith_ui/icons/glyph.h"

namespace orlith::Glyphs {

// A panel with a movable divider and three lines, the sidebar toggle: the divider at 8.5 for
// 0 and at 11.5 for 1 (not clamped). Mirrors in right-to-left text.
GlyphPtr sidebar(double value);

// The check mark of selections and check boxes: one open line through (4.8, 12.5),
// (9.6, 17.3) and (19.4, 6.7).
const GlyphPtr& check();

}  // namespace orlith::Glyphs
