// The area a damage raster on this thread can show, shared by the layer walk and the picture
// replay: what lies outside it is passed over without asking the painter for its clip.
#pragma once

#include <QPainter>
#include <QRect>
#include <utility>

namespace engine {

struct RasterReach {
    // The painter it holds for: offscreen painters drawn meanwhile have pixels of their own.
    const QPainter* painter = nullptr;
    QRect area;  // device pixels of that painter's device

    // Whether `device` (device pixels of `p`'s device) lies outside the area, where it holds.
    bool beyond(const QPainter* p, const QRectF& device) const {
        return p == painter && !device.intersects(QRectF(area));
    }
};

inline thread_local RasterReach t_rasterReach;

// Holds `area` for `painter` while it lives.
class ScopedRasterReach {
public:
    ScopedRasterReach(const QPainter& painter, const QRect& area)
        : outer_(std::exchange(t_rasterReach, RasterReach{&painter, area})) {}
    ~ScopedRasterReach() { t_rasterReach = outer_; }
    ScopedRasterReach(const ScopedRasterReach&) = delete;
    ScopedRasterReach& operator=(const ScopedRasterReach&) = delete;

private:
    const RasterReach outer_;
};

}  // namespace engine
