// Replays pictures and layer trees into a QPainter. Owns the caches that make raster fast:
// nine-patch tiles for rounded rectangles and blurred shadow masks.
#pragma once

#include <QImage>
#include <QPainter>
#include <functional>
#include <optional>
#include <unordered_map>

#include "engine/painting/picture.h"

namespace engine {

// Whether the renderer runs fragment programs (shaders written for the GPU). This raster
// renderer does not; effects that would use one draw their fallback.
inline constexpr bool kRunsFragmentPrograms = false;

struct RasterStats {
    int picturesDrawn = 0;
    int cachedLayersDrawn = 0;
    int layersCached = 0;
    int layersMended = 0;  // kept layer rasters drawn again only where they changed
    int tileHits = 0;
    int shadowCacheHits = 0;
    int imagesResampled = 0;  // large scaled images drawn by the engine's own filler
    int rectsFilled = 0;      // large solid rectangles filled by it
};

class ShapeCache {
public:
    // Corner tile of a circle of `radius` device pixels, top-left quarter, in `color`.
    const QImage& cornerTile(int radius, QRgb color, int quadrant);
    // Any other cached tile: `draw` paints it once into a transparent image of `size`.
    const QImage& tile(uint64_t key, QSize size, const std::function<void(QPainter&)>& draw);
    // Blurred mask image for a path at a device scale; `origin` is where the image's top left
    // goes relative to the path's device bounds' top left.
    const QImage* blurredMask(size_t key) const;
    void storeBlurredMask(size_t key, QImage image);
    void trim();

private:
    std::unordered_map<uint64_t, QImage> tiles_;
    std::unordered_map<uint64_t, QImage> shapeTiles_;
    std::unordered_map<size_t, QImage> masks_;
};

// Current target of a raster pass.
class RasterContext {
public:
    RasterContext(QPainter& painter, double dpr, ShapeCache* cache = nullptr);
    QPainter& painter() { return *painter_; }
    double dpr() const { return dpr_; }
    ShapeCache& cache() { return *cache_; }
    RasterStats& stats() { return stats_; }

    void drawPicture(const Picture& picture);
    // Renders `body` into an offscreen image covering `localBounds` under the current
    // transform and clip, then hands it to `composite` with its device origin. Skips when
    // nothing would be visible.
    void offscreen(const Rect& localBounds, const std::function<void()>& body,
                   const std::function<void(QImage&, QPoint origin)>& composite);
    // Device-space rect visible under the current clip.
    QRect visibleDeviceRect() const;
    // Draws an image in device coordinates at `origin`.
    void drawDeviceImage(const QImage& img, QPoint origin, double opacity = 1.0,
                         BlendMode mode = QPainter::CompositionMode_SourceOver);

private:
    friend class Replayer;
    QPainter* painter_;
    double dpr_;
    ShapeCache ownCache_;
    ShapeCache* cache_;
    RasterStats stats_;
};

// Keeps only the anti-aliased coverage of `devicePath` in `img`, whose top left is at
// `origin` in device pixels.
void applyPathMask(QImage& img, QPoint origin, const QPainterPath& devicePath);

QPen penFor(const Paint& p);
QBrush brushFor(const Paint& p);

}  // namespace engine
