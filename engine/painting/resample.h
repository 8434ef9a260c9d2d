// Bilinear resampling of an opaque image straight into a premultiplied target, for the large
// scaled snapshots of page transitions: Qt's smooth path costs about 2.5 ns a pixel on one core,
// this one (AVX2, chosen at run time) about 1.3, and like Qt it spreads a tall area over the
// thread pool. Samples are taken where Qt takes them (pixel centres mapped back into the
// source, clamped at the source rectangle's pixels), with 1/64-pixel weights.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

namespace engine {

// Whether resampleOpaque can draw on this machine.
bool canResampleOpaque();

// Draws the device pixels `area` of `target` (ARGB32 premultiplied or RGB32) with `source`
// (RGB32: no alpha) stretched from `sourceRect` (source pixels) onto `deviceRect` (target
// pixels), faded by `alpha` (1..255) over what is there; pixels `deviceRect` covers in part are
// faded further by their coverage, as an anti-aliased draw. `area` must lie inside the target.
// Returns false, drawing nothing, when the formats or the machine do not allow.
bool resampleOpaque(QImage& target, const QRect& area, const QImage& source,
                    const QRectF& sourceRect, const QRectF& deviceRect, int alpha);

}  // namespace engine
