/*
 * Blends an old snapshot over a live frame in two painter steps, and leaves the frame untouched
 * when the snapshot is null or a is not above 0, NaN included.
 */
#include "orlith_ui/detail/cross_fade_composite.h"

#include <QColor>

namespace orlith::detail {

void paintCrossFadeOverlay(QPainter& painter, const QRectF& rect, const QImage& snapshot, double a,
                           QImage& scratch) {
    if (!(a > 0.0) || snapshot.isNull()) {
        return;
    }
    painter.save();
    QColor c(0, 0, 0);
    c.setAlphaF(float(a > 1.0 ? 1.0 : a));
    // At a = 0.25 a live value of 200 falls to 150, and the snapshot's 100 later adds 25.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillRect(rect, c);

    if (scratch.size() != snapshot.size() ||
        scratch.format() != QImage::Format_ARGB32_Premultiplied) {
        scratch = QImage(snapshot.size(), QImage::Format_ARGB32_Premultiplied);
    }
    scratch.setDevicePixelRatio(snapshot.devicePixelRatio());
    // A reused scratch needs this: at partial opacity the source mode would let the last frame's
    // pixels show through.
    scratch.fill(Qt::transparent);
    {
        QPainter scale(&scratch);
        scale.setCompositionMode(QPainter::CompositionMode_Source);
        scale.setOpacity(c.alphaF());  // onto transparent: exactly snapshot × a
        scale.drawImage(QPointF(0, 0), snapshot);
    }
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);  // bilinear
    painter.drawImage(rect, scratch, QRectF(scratch.rect()));
    painter.restore();
}

}  // namespace orlith::detail
