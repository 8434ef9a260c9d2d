// Images drawn scaled with Qt's own smooth sampling, on the calling thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace engine {

// Draws `source` of `image` onto `target` as QPainter::drawImage does, pixel for pixel. Qt hands
// a draw of 96 rows or more to its thread pool in tasks of 64 rows, even on one core, and waking
// its workers costs more than drawing a small picture stretched tall (a shadow's piece); under a
// scale-and-translate transform this draws it in bands of fewer rows, so Qt draws it here.
void drawImageInline(QPainter& painter, const QRectF& target, const QImage& image,
                     const QRectF& source);

// The same draw once per band of `rows` rows of `device` (device pixels), each clipped to its
// band; each band holds the pixels the single draw gives there.
void drawImageInBands(QPainter& painter, const QRect& device, int rows, const QRectF& target,
                      const QImage& image, const QRectF& source);

}  // namespace engine
