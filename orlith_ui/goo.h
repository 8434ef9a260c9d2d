#pragma once
// Goo: rounded panes that stand close together are joined by a smooth neck, and a small pane
// leaving a larger one stays attached by a bridge, as if they were drops of one liquid. These
// pure functions turn rectangles into that one outline; they draw and cache nothing. Lengths
// are logical pixels.

#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/painting/paint.h"

namespace orlith {

// The pills of a row of panes (corner radius half the shorter side), neighbours j and j + 1
// joined by a neck of blend width blends[j] (0 joins nothing).
engine::Path gooOutline(const std::vector<engine::Rect>& rects, const std::vector<double>& blends);

// Pane A (corner radius `radiusA`) and the pill of pane B, joined by a bridge of blend width
// `blend` while B is near A; the pane that swallows the other alone. `coarse` halves the
// directions sampled and triples the tolerance.
engine::Path gooPairOutline(const engine::Rect& a, const engine::Rect& b, bool coarse,
                            double radiusA, double blend);

// >= 0 exactly when every corner of B lies at least `blend` inside A's rounded rectangle.
double gooPairDepth(const engine::Rect& a, const engine::Rect& b, double radiusA, double blend);

}  // namespace orlith
