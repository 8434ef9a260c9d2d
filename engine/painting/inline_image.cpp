/*
 * Splits a tall image draw into clipped bands, each below the row count at which Qt turns to its
 * thread pool.
 */
#include "engine/painting/inline_image.h"

#include <QTransform>

#include "engine/painting/inline_fill.h"

namespace engine {

namespace {

// Qt draws fewer than kQtPoolSpans rows on the calling thread.
constexpr int kBandRows = 64;

}  // namespace

void drawImageInline(QPainter& painter, const QRectF& target, const QImage& image,
                     const QRectF& source) {
    const QTransform world = painter.worldTransform();
    const QRect rows = world.mapRect(target).toAlignedRect();
    // Rotated or sheared draws, and those under 96 device rows, go to Qt in one call.
    if (world.type() > QTransform::TxScale || rows.height() < kQtPoolSpans) {
        painter.drawImage(target, image, source);
        return;
    }
    drawImageInBands(painter, rows, kBandRows, target, image, source);
}

void drawImageInBands(QPainter& painter, const QRect& device, int rows, const QRectF& target,
                      const QImage& image, const QRectF& source) {
    const QTransform world = painter.worldTransform();
    // 200 rows in bands of 64 take four draws, starting at rows 0, 64, 128 and 192.
    for (int y = device.top(); y <= device.bottom(); y += rows) {
        painter.save();
        // The band is in device pixels, so it is clipped under the identity transform.
        painter.setWorldTransform(QTransform());
        painter.setClipRect(QRect(device.left(), y, device.width(), rows), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.drawImage(target, image, source);
        painter.restore();
    }
}

}  // namespace engine
