// Fills that Qt draws on the calling thread.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>

namespace engine {

// Qt hands a fill of this many spans or more, or a picture drawn over this many rows (a span
// each), to its thread pool, even on one core, and wakes its workers for it.
inline constexpr int kQtPoolSpans = 96;

// A solid fill of kQtPoolSpans spans or more (a few rows of a shape's anti-aliased edge) goes to
// Qt's pool unless the colour is opaque and laid over or copied. Filled with this brush instead
// (a one-stop vertical gradient), a shape gets the same pixels as with `color` on a
// premultiplied or RGB32 image under a scale-and-translate transform, and Qt fills it on the
// calling thread. Only for colours where fillsInline() holds.
QBrush inlineFillBrush(const QColor& color);
bool fillsInline(const QColor& color);

// Multiplies every pixel of `img` by the alpha of `mask`'s pixel at the same place, with the
// rounding of Qt's DestinationIn, on the calling thread.
void keepByMaskAlpha(QImage& img, const QImage& mask);

}  // namespace engine
