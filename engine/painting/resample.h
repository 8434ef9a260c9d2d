// The engine's own fillers for the large draws of page transitions (AVX2, chosen at run time):
// bilinear resampling of an opaque image straight into a premultiplied target, where Qt's
// smooth path costs about 2.5 ns a pixel on one core and this one about 0.6, and a solid
// translucent fill, which Qt hands to its pool a task per 64 rows even on one core. Both spread a
// tall area over the idle pool threads. Samples are taken where Qt takes them (pixel centres
// mapped back into the source, clamped at the source rectangle's pixels), with 1/64-pixel
// weights.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

namespace engine {

// Whether resampleOpaque and fillSolid can draw on this machine.
bool canResampleOpaque();

// Draws the device pixels `area` of `target` (ARGB32 premultiplied or RGB32) with `source`
// (RGB32: no alpha) stretched from `sourceRect` (source pixels) onto `deviceRect` (target
// pixels), faded by `alpha` (1..255) over what is there; pixels `deviceRect` covers in part are
// faded further by their coverage, as an anti-aliased draw. `area` must lie inside the target.
// Returns false, drawing nothing, when the formats or the machine do not allow.
bool resampleOpaque(QImage& target, const QRect& area, const QImage& source,
                    const QRectF& sourceRect, const QRectF& deviceRect, int alpha);

// Fills the device pixels `area` of `target` (ARGB32 premultiplied or RGB32) with the
// premultiplied `color` over what is there, with Qt's arithmetic for a solid source-over fill;
// pixels `deviceRect` covers in part take their share, as an anti-aliased fill. `area` must lie
// inside the target. Returns false, drawing nothing, when the format or the machine do not allow.
bool fillSolid(QImage& target, const QRect& area, const QRectF& deviceRect, QRgb color);

}  // namespace engine
