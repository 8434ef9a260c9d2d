#pragma once
// The two drawing operations of the theme cross-fade, over a live frame already painted:
// a destination-out fill keeps (1 - a) of the live frame, then the snapshot is added at
// opacity a, giving new × (1 - a) + old × a.
//
// Qt's raster engine applies opacity to the plus mode by weighting the saturated sum against
// the destination, which loses coverage wherever the sum passes 1 (always so for alpha). So the
// snapshot is first scaled by a into `scratch` (kept by the caller across frames) and then
// added at full opacity.

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace orlith::detail {

void paintCrossFadeOverlay(QPainter& painter, const QRectF& rect, const QImage& snapshot, double a,
                           QImage& scratch);

}  // namespace orlith::detail
