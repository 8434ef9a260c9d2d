// Damage rasters that do not draw again what lies beneath a layer that keeps changing.
#pragma once

#include <QImage>
#include <QRect>
#include <vector>

#include "engine/painting/layer.h"
#include "engine/painting/raster.h"

namespace engine {

// Rasterises the `damage` area (device pixels of `target`) of `root`, after clearing it, and
// returns the area drawn. When all the change since the last damage raster of this tree lies in
// one layer (a looping animation over a still page), the pixels the layers beneath that layer
// drew are kept; while nothing beneath it changes, the next rasters copy them back and draw only
// that layer and what lies over it. When the layer moves out of the kept area, the next keep
// draws a little more than `damage`, so that the following rasters fall inside.
QRect rasterizeDamage(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                      RasterStats* stats, QRect damage);
// The same for several areas of one frame, each drawn on its own (those that overlap as one);
// the kept underlay serves the area whose change lies in the kept layer, else the largest.
// Returns the box around the areas drawn.
QRect rasterizeDamage(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                      RasterStats* stats, const std::vector<QRect>& damage);

// How many damage rasters of `root` drew from kept pixels.
int underlayReuses(const ContainerLayer& root);

// The bytes of pixels kept for the damage rasters of `root` (none for pixels of one colour).
qsizetype underlayBytes(const ContainerLayer& root);

}  // namespace engine
