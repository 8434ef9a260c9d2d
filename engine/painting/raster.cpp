#include "engine/painting/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/painting/image_buffers.h"
#include "engine/painting/inline_fill.h"
#include "engine/painting/inline_image.h"
#include "engine/painting/paragraph.h"
#include "engine/painting/raster_reach.h"
#include "engine/painting/resample.h"
#include "engine/painting/sparse_image.h"
#include "engine/painting/turned_image.h"

namespace engine {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void hashCombine(size_t& seed, size_t v) {
    seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// `v` in 256ths of a pixel, rounded half away from zero as llround rounds, without its call.
int64_t roundedFixed(double v) {
    const double f = v * 256;
    return int64_t(f >= 0 ? f + 0.5 : f - 0.5);
}

size_t pathShapeKey(const Path& path, const Matrix& m, double sigma, QRgb color) {
    // Shape relative to its own device bounds, so the same card anywhere shares one mask.
    QPainterPath dev = m.map(path);
    QRectF b = dev.boundingRect();
    size_t h = 0;
    for (int i = 0; i < dev.elementCount(); ++i) {
        auto e = dev.elementAt(i);
        hashCombine(h, std::hash<long>{}(std::lround((e.x - b.x()) * 8)));
        hashCombine(h, std::hash<long>{}(std::lround((e.y - b.y()) * 8)));
        hashCombine(h, size_t(e.type));
    }
    // Sub-pixel phase changes the anti-aliasing, so it is part of the key.
    hashCombine(h, std::hash<long>{}(std::lround((b.x() - std::floor(b.x())) * 4)));
    hashCombine(h, std::hash<long>{}(std::lround((b.y() - std::floor(b.y())) * 4)));
    hashCombine(h, std::hash<long>{}(std::lround(sigma * 16)));
    hashCombine(h, color);
    return h;
}

bool isAxisAligned(const Matrix& m) {
    return m.type() <= QTransform::TxScale;
}

// Released pixel buffers kept for the next image of about their size. Below the threshold
// malloc serves from warm memory anyway.
class BufferPool {
public:
    static constexpr std::size_t kMinBytes = std::size_t(256) << 10;
    static constexpr std::size_t kMaxHeld = std::size_t(64) << 20;
    static constexpr std::size_t kHeader = 64;  // keeps the pixels 64-byte aligned

    static BufferPool& instance() {
        // Never destroyed: images held by other statics release into it at exit.
        static auto* pool = new BufferPool;
        return *pool;
    }

    // A buffer of at least `bytes` pixel bytes, zeroed unless `zeroed` is false (then it holds
    // what its last image drew); its header records its capacity.
    uchar* take(std::size_t bytes, bool zeroed = true) {
        {
            std::lock_guard lock(mutex_);
            std::size_t best = free_.size();
            for (std::size_t i = 0; i < free_.size(); ++i) {
                const std::size_t cap = capacityOf(free_[i]);
                if (cap >= bytes && cap <= bytes + bytes / 2 &&
                    (best == free_.size() || cap < capacityOf(free_[best])))
                    best = i;
            }
            if (best != free_.size()) {
                uchar* base = free_[best];
                free_.erase(free_.begin() + std::ptrdiff_t(best));
                held_ -= capacityOf(base);
                if (zeroed)
                    std::memset(base + kHeader, 0, bytes);
                return base;
            }
        }
        // Fresh pages from calloc are zero already and are only touched where drawn.
        auto* base = static_cast<uchar*>(std::calloc(1, bytes + kHeader));
        if (base)
            std::memcpy(base, &bytes, sizeof bytes);
        return base;
    }

    void give(uchar* base) {
        const std::size_t cap = capacityOf(base);
        std::lock_guard lock(mutex_);
        if (cap > kMaxHeld) {
            std::free(base);
            return;
        }
        free_.push_back(base);
        held_ += cap;
        while (held_ > kMaxHeld) {
            held_ -= capacityOf(free_.front());
            std::free(free_.front());
            free_.erase(free_.begin());
        }
    }

private:
    static std::size_t capacityOf(const uchar* base) {
        std::size_t cap;
        std::memcpy(&cap, base, sizeof cap);
        return cap;
    }

    std::mutex mutex_;
    std::vector<uchar*> free_;  // oldest first
    std::size_t held_ = 0;
};

void releaseBuffer(void* base) {
    BufferPool::instance().give(static_cast<uchar*>(base));
}

}  // namespace

namespace {

// An image over `image`'s pixels, to paint them through: a painted image keeps its paint
// engine (a few kB with its buffers) until it goes, and a cache holds thousands of tiles.
QImage paintedThrough(QImage& image) {
    return QImage(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                  image.format());
}

QImage pooledImage(QSize size, bool zeroed) {
    size = size.expandedTo(QSize(1, 1));
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    if (bytes < BufferPool::kMinBytes) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    uchar* base = BufferPool::instance().take(bytes, zeroed);
    if (!base)
        return QImage();
    return QImage(base + BufferPool::kHeader, size.width(), size.height(), bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied, releaseBuffer, base);
}

}  // namespace

QImage transparentImage(QSize size) {
    return pooledImage(size, true);
}

QImage imageToCover(QSize size) {
    return pooledImage(size, false);
}

const QImage& ShapeCache::cornerTile(int radius, QRgb color, int quadrant) {
    uint64_t key = (uint64_t(color) << 24) | (uint64_t(radius & 0xfffff) << 2) | uint64_t(quadrant);
    auto it = tiles_.find(key);
    if (it != tiles_.end())
        return it->second;
    QImage tile(radius, radius, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QImage pixels = paintedThrough(tile);
        QPainter p(&pixels);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        // Quadrant 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
        double cx = (quadrant == 1 || quadrant == 2) ? 0 : radius;
        double cy = (quadrant == 2 || quadrant == 3) ? 0 : radius;
        p.drawEllipse(QPointF(cx, cy), radius, radius);
    }
    return tiles_.emplace(key, std::move(tile)).first->second;
}

const QImage& ShapeCache::tile(uint64_t key, QSize size,
                               const std::function<void(QPainter&)>& draw) {
    auto it = shapeTiles_.find(key);
    if (it != shapeTiles_.end())
        return it->second;
    if (shapeTiles_.size() > 2048)
        shapeTiles_.clear();
    QImage tile(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QImage pixels = paintedThrough(tile);
        QPainter p(&pixels);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return shapeTiles_.emplace(key, std::move(tile)).first->second;
}

const QImage* ShapeCache::blurredMask(size_t key) const {
    auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : &it->second;
}

void ShapeCache::storeBlurredMask(size_t key, QImage image) {
    if (masks_.size() > 512)
        masks_.clear();
    masks_[key] = std::move(image);
}

void ShapeCache::trim() {
    if (tiles_.size() > 1024)
        tiles_.clear();
    if (shapeTiles_.size() > 2048)
        shapeTiles_.clear();
    if (masks_.size() > 512)
        masks_.clear();
}

namespace {
std::optional<QRegion> pixelClip(QPainter& p);
}  // namespace

RasterContext::RasterContext(QPainter& painter, double dpr, ShapeCache* cache)
    : painter_(&painter), dpr_(dpr), cache_(cache ? cache : &ownCache_) {}

QRect RasterContext::visibleDeviceRect() const {
    QRect dev(QPoint(0, 0), QSize(painter_->device()->width(), painter_->device()->height()));
    if (painter_->hasClipping()) {
        QRectF clip = painter_->transform().mapRect(painter_->clipBoundingRect());
        dev = dev.intersected(clip.toAlignedRect());
    }
    return dev;
}

void RasterContext::drawDeviceImage(const QImage& img, QPoint origin, double opacity,
                                    BlendMode mode) {
    QPainter& p = *painter_;
    // A damage raster walks the whole tree: most cached layers it meets lie outside its area.
    const QRect placed(origin, img.size());
    if (t_rasterReach.beyond(painter_, placed) || !placed.intersects(visibleDeviceRect()))
        return;
    if (mode == QPainter::CompositionMode_SourceOver &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver && drawsSparse(img) &&
        p.device() && p.device()->devType() == QInternal::Image) {
        auto* target = static_cast<QImage*>(p.device());
        QRegion reach(target->rect());
        if (p.hasClipping()) {
            const std::optional<QRegion> clip = pixelClip(p);
            reach = clip ? reach & *clip : QRegion();
        }
        if (!reach.isEmpty() && drawSparseImage(*target, reach, img, origin, p.opacity() * opacity))
            return;
    }
    QTransform saved = p.worldTransform();
    double savedOpacity = p.opacity();
    auto savedMode = p.compositionMode();
    p.setWorldTransform(QTransform());
    p.setOpacity(savedOpacity * opacity);
    p.setCompositionMode(mode);
    p.drawImage(origin, img);
    p.setCompositionMode(savedMode);
    p.setOpacity(savedOpacity);
    p.setWorldTransform(saved);
}

void RasterContext::offscreen(const Rect& localBounds, const std::function<void()>& body,
                              const std::function<void(QImage&, QPoint)>& composite) {
    QRect dev = painter_->transform().mapRect(localBounds).toAlignedRect();
    dev = dev.intersected(visibleDeviceRect());
    if (dev.isEmpty())
        return;
    QImage img = transparentImage(dev.size());
    {
        QPainter p(&img);
        p.setRenderHints(painter_->renderHints());
        p.setTransform(painter_->transform() * QTransform::fromTranslate(-dev.x(), -dev.y()));
        QPainter* saved = painter_;
        painter_ = &p;
        body();
        painter_ = saved;
    }
    composite(img, dev.topLeft());
}

QBrush inlineFillBrush(const QColor& color) {
    QLinearGradient g(0, 0, 0, 1);
    g.setColorAt(0, color);
    return QBrush(g);
}

bool fillsInline(const QColor& color) {
    return color.spec() != QColor::ExtendedRgb;
}

void keepByMaskAlpha(QImage& img, const QImage& mask) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied ||
        mask.format() != QImage::Format_ARGB32_Premultiplied) {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        return;
    }
    const int w = std::min(img.width(), mask.width()), h = std::min(img.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint a = qAlpha(m[x]);
            if (a == 255)
                continue;
            // Qt's product of a pixel and an alpha, rounded as its DestinationIn rounds it.
            uint64_t t = ((uint64_t(d[x]) | (uint64_t(d[x]) << 24)) & 0x00ff00ff00ff00ffULL) * a;
            t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
            t &= 0x00ff00ff00ff00ffULL;
            d[x] = uint(t) | uint(t >> 24);
        }
    }
}

void applyPathMask(QImage& img, QPoint origin, const QPainterPath& devicePath) {
    if (devicePath.fillRule() == Qt::OddEvenFill) {
        // The image's rectangle with the shape cut out is cleared with its coverage, which
        // keeps the shape's coverage inside: only the pixels outside the shape or on its edge
        // are touched, where a full mask would be built and applied over every pixel.
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(QRectF(origin, img.size()));
        outside.addPath(devicePath);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.translate(-origin);
        p.fillPath(outside, inlineFillBrush(Qt::black));
        return;
    }
    // Composition modes only touch pixels under the source, so the mask is a full image.
    QImage mask = transparentImage(img.size());
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(-origin);
        mp.fillPath(devicePath, Qt::black);
    }
    keepByMaskAlpha(img, mask);
}

QPen penFor(const Paint& p) {
    if (p.style == PaintingStyle::fill)
        return Qt::NoPen;
    QPen pen(brushFor(p), p.strokeWidth);
    pen.setCosmetic(p.strokeWidth == 0);
    pen.setCapStyle(p.strokeCap == StrokeCap::round    ? Qt::RoundCap
                    : p.strokeCap == StrokeCap::square ? Qt::SquareCap
                                                       : Qt::FlatCap);
    pen.setJoinStyle(p.strokeJoin == StrokeJoin::round   ? Qt::RoundJoin
                     : p.strokeJoin == StrokeJoin::bevel ? Qt::BevelJoin
                                                         : Qt::MiterJoin);
    pen.setMiterLimit(p.strokeMiterLimit);
    return pen;
}

QBrush brushFor(const Paint& p) {
    if (p.shader)
        return p.shader->toBrush();
    return QBrush(p.color);
}

namespace {

// Whether `v` is a whole number of device pixels.
bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

// Whether `src` lands on device pixels one to one: no resampling, whole-pixel offsets.
bool landsOnPixels(const QTransform& t, const QRectF& dst, const QRectF& src) {
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return false;
    const QRectF dev = t.mapRect(dst);
    return std::abs(dev.width() - src.width()) < 1e-6 &&
           std::abs(dev.height() - src.height()) < 1e-6 && whole(dev.left()) && whole(dev.top()) &&
           whole(src.left()) && whole(src.top()) && whole(src.width()) && whole(src.height());
}

// Below this many device pixels Qt's own sampling is cheap enough.
constexpr qint64 kOwnResampleMinPixels = 128 * 128;

// The painter's clip in device pixels, where it is made of whole pixels: a path of straight
// lines along pixel edges (Qt's own region of a clip rounds rectangles in the units they were set
// in). Empty where a curve, a slant or a fraction of a pixel is in it.
std::optional<QRegion> pixelClip(QPainter& p) {
    const QTransform world = p.worldTransform();
    p.setWorldTransform(QTransform());
    const QPainterPath clip = p.clipPath();
    p.setWorldTransform(world);
    int subpaths = 0;
    for (int i = 0; i < clip.elementCount(); ++i) {
        const QPainterPath::Element e = clip.elementAt(i);
        if (!e.isMoveTo() && !e.isLineTo())
            return std::nullopt;
        if (!whole(e.x) || !whole(e.y))
            return std::nullopt;
        if (e.isMoveTo()) {
            ++subpaths;
            continue;
        }
        const QPainterPath::Element from = clip.elementAt(i - 1);
        if (from.x != e.x && from.y != e.y)
            return std::nullopt;
    }
    if (subpaths > 1 && clip.fillRule() != Qt::OddEvenFill)
        return std::nullopt;
    // One rectangle (a damage area, a clipped box): its pixels, without scan converting it.
    auto at = [&clip](int i) { return QPointF(clip.elementAt(i).x, clip.elementAt(i).y); };
    if (subpaths == 1 && clip.elementCount() == 5 && at(4) == at(0)) {
        const QRectF box = clip.boundingRect();
        // Its four corners, each once: the edges, all along pixel edges, are then its outline.
        bool corners = true;
        for (int i = 0; i < 4 && corners; ++i) {
            const QPointF e = at(i);
            corners = (e.x() == box.left() || e.x() == box.right()) &&
                      (e.y() == box.top() || e.y() == box.bottom());
            for (int j = 0; j < i && corners; ++j)
                corners = at(j) != e;
        }
        if (corners)
            return box.width() > 0 && box.height() > 0 ? QRegion(box.toRect()) : QRegion();
    }
    QRegion region;
    for (const QPolygonF& polygon : clip.toSubpathPolygons())
        region ^= QRegion(polygon.toPolygon(), Qt::OddEvenFill);
    return region;
}

// The target image and the device pixels of `dev` the engine's own fillers may draw in place of
// the painter: a large area on a premultiplied image, under a scale-and-translate transform and a
// clip of whole pixels, blended source-over with edges anti-aliased. Empty where that is not so.
struct OwnDraw {
    QImage* target;
    QRegion reach;
};
std::optional<OwnDraw> ownDraw(QPainter& p, const QRectF& dev) {
    if (!canResampleOpaque() || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !p.testRenderHint(QPainter::Antialiasing) || !p.device() ||
        p.device()->devType() != QInternal::Image)
        return std::nullopt;
    auto* target = static_cast<QImage*>(p.device());
    if ((target->format() != QImage::Format_ARGB32_Premultiplied &&
         target->format() != QImage::Format_RGB32) ||
        target->devicePixelRatio() != 1.0)
        return std::nullopt;
    const QTransform t = p.combinedTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0 || !(dev.width() > 0) ||
        !(dev.height() > 0))
        return std::nullopt;
    // Qt's cost follows the whole draw, however little of it a clip or the target lets through.
    if (dev.width() * dev.height() < double(kOwnResampleMinPixels))
        return std::nullopt;
    QRegion reach(dev.toAlignedRect().intersected(target->rect()));
    if (p.hasClipping()) {
        const std::optional<QRegion> clip = pixelClip(p);
        if (!clip)
            return std::nullopt;
        reach &= *clip;
    }
    return OwnDraw{target, reach};
}

// Runs `draw` on each rectangle the engine's fillers may draw in. Every one takes the same
// checks, so only the first can refuse, and then nothing is drawn.
template <class F>
bool drawEach(const OwnDraw& own, F&& draw) {
    bool first = true;
    for (const QRect& r : own.reach) {
        if (!draw(*own.target, r) && first)
            return false;
        first = false;
    }
    return true;
}

// Draws a large opaque image scaled with the engine's own filler, twice as fast as Qt's smooth
// path on one core. Returns false, drawing nothing, where that does not apply.
bool drawScaledSnapshot(QPainter& p, const QImage& image, const QRectF& dst, const QRectF& src) {
    if (image.format() != QImage::Format_RGB32)
        return false;
    const int alpha = qRound(p.opacity() * 255);
    if (alpha <= 0)
        return false;
    const QRectF dev = p.combinedTransform().mapRect(dst);
    // Unscaled, Qt places the image at whole pixels at the cost of a copy.
    if (std::abs(dev.width() - src.width()) < 1e-6 && std::abs(dev.height() - src.height()) < 1e-6)
        return false;
    const std::optional<OwnDraw> own = ownDraw(p, dev);
    if (!own)
        return false;
    return drawEach(*own, [&](QImage& target, const QRect& r) {
        return resampleOpaque(target, r, image, src, dev, alpha);
    });
}

// Whether every pixel on the edge of `src` in `image` is fully transparent: turned, the image's
// quad then needs no anti-aliased edge of its own.
bool transparentEdges(const QImage& image, const QRectF& src) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRect r = src.toAlignedRect().intersected(image.rect());
    if (r.width() < 2 || r.height() < 2 || r != src)
        return false;
    auto clear = [&](int x, int y) { return qAlpha(image.pixel(x, y)) == 0; };
    for (int x = r.left(); x <= r.right(); ++x)
        if (!clear(x, r.top()) || !clear(x, r.bottom()))
            return false;
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        if (!clear(r.left(), y) || !clear(r.right(), y))
            return false;
    return true;
}

// Draws an image turned or sheared (an affine transform beyond scale) whose edges are
// transparent with the engine's own filler, which skips what the picture leaves clear: a
// swaying character's picture, every frame. Returns false, drawing nothing, where that does
// not apply.
bool drawTurnedOwn(QPainter& p, const QImage& image, const QRectF& dst, const QRectF& src) {
    const QTransform t = p.combinedTransform();
    if (t.type() <= QTransform::TxScale || t.type() == QTransform::TxProject || !t.isInvertible() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || !p.device() ||
        p.device()->devType() != QInternal::Image || src != QRectF(image.rect()) ||
        !(dst.width() > 0) || !(dst.height() > 0))
        return false;
    auto* target = static_cast<QImage*>(p.device());
    const int alpha = qRound(p.opacity() * 255);
    if (target->devicePixelRatio() != 1.0 || alpha <= 0)
        return false;
    QRegion reach(
        t.mapRect(dst).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target->rect()));
    if (p.hasClipping()) {
        const std::optional<QRegion> clip = pixelClip(p);
        if (!clip)
            return false;
        reach &= *clip;
    }
    // Device pixels back to the destination, then into the source's pixels.
    const QTransform toSource =
        t.inverted() * QTransform::fromTranslate(-dst.left(), -dst.top()) *
        QTransform::fromScale(src.width() / dst.width(), src.height() / dst.height());
    bool first = true;
    for (const QRect& r : reach) {
        if (!drawTurnedImage(*target, r, image, toSource, alpha) && first)
            return false;
        first = false;
    }
    return true;
}

// Rows per band of a turned image's draw: Qt hands a draw over 96 rows or more to its thread
// pool, in tasks of 64 rows, even on one core.
constexpr int kTurnedBandRows = 64;

// Draws an image turned or sheared (an affine transform beyond scale) whose edges are
// transparent in bands of rows, without the anti-aliased edge it does not need, so Qt draws it
// on this thread (a moving character's picture, every frame). Returns false, drawing nothing,
// where that does not apply.
bool drawTurnedInBands(QPainter& p, const QImage& image, const QRectF& dst, const QRectF& src) {
    const QTransform t = p.transform();
    if (t.type() <= QTransform::TxScale || t.type() == QTransform::TxProject || !p.device())
        return false;
    QRect dev = t.mapRect(dst).toAlignedRect().intersected(
        QRect(0, 0, p.device()->width(), p.device()->height()));
    if (dev.height() < kQtPoolSpans || !transparentEdges(image, src))
        return false;
    const bool aa = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawImageInBands(p, dev, kTurnedBandRows, dst, image, src);
    p.setRenderHint(QPainter::Antialiasing, aa);
    return true;
}

// Rows per band of a scaled image's draw: with anti-aliased edges a row is up to three spans,
// and Qt counts spans.
constexpr int kScaledBandRows = 30;

// Draws an image scaled (a banner, a photo) in bands of rows, each clipped to its rows, so Qt
// draws it on this thread: a draw of 96 spans or more it hands to its pool, whose threads each
// start and end again with a carousel's every turn. The pixels of a band are those the whole
// draw gives there. Returns false, drawing nothing, where that does not apply.
bool drawScaledInBands(QPainter& p, const QImage& image, const QRectF& dst, const QRectF& src) {
    const QTransform t = p.transform();
    if (t.type() > QTransform::TxScale || !p.device())
        return false;
    const QRect dev = t.mapRect(dst).toAlignedRect().intersected(
        QRect(0, 0, p.device()->width(), p.device()->height()));
    if (dev.height() <= kScaledBandRows)
        return false;
    drawImageInBands(p, dev, kScaledBandRows, dst, image, src);
    return true;
}

// Fills a large rectangle with a translucent solid colour by the engine's own filler, which Qt
// would hand to its pool in tasks of 64 rows. Returns false, drawing nothing, where that does not
// apply.
bool fillSolidRect(QPainter& p, const QRectF& rect, const Paint& paint) {
    if (paint.shader)
        return false;
    // The colour as Qt sets up a solid fill: its opacity in whole 256ths, premultiplied in 16
    // bits.
    QRgba64 c = paint.color.rgba64();
    const int opacity = int(p.opacity() * 256);
    if (opacity < 256)
        c.setAlpha(quint16((uint(c.alpha()) * uint(opacity)) >> 8));
    const QRgb color = qPremultiply(c).toArgb32();
    // An opaque fill is a plain copy of the colour in Qt too.
    if (qAlpha(color) == 255)
        return false;
    const QRectF dev = p.combinedTransform().mapRect(rect);
    const std::optional<OwnDraw> own = ownDraw(p, dev);
    if (!own)
        return false;
    if (qAlpha(color) == 0)
        return true;
    return drawEach(
        *own, [&](QImage& target, const QRect& r) { return fillSolid(target, r, dev, color); });
}

}  // namespace

// Replays one picture. Save layers and anti-aliased clips open offscreen frames that are
// composited when the save that owns them is restored.
class Replayer {
public:
    explicit Replayer(RasterContext& ctx) : ctx_(ctx) {}

    void run(const Picture& pic) { runRange(pic.ops(), 0, pic.ops().size()); }

    // The ops in [from, to), every save they leave open closed at the end.
    void runRange(const std::vector<DrawOp>& ops, std::size_t from, std::size_t to) {
        int baseDepth = int(saves_.size());
        ctx_.painter().save();
        for (std::size_t i = from; i < to; ++i) {
            if (const auto* s = std::get_if<op::SaveLayer>(&ops[i])) {
                if (const std::size_t end = tryLayerTile(*s, ops, i, to)) {
                    i = end;  // the layer's restore
                    continue;
                }
            }
            apply(ops[i]);
        }
        while (int(saves_.size()) > baseDepth)
            restore();
        closeMasksAbove(-1);
        ctx_.painter().restore();
    }

private:
    struct Frame {
        enum class Kind { layer, mask } kind;
        QImage image;
        QPoint origin;
        std::unique_ptr<QPainter> painter;
        QPainter* parent;
        Paint paint;
        QPainterPath deviceMask;  // mask frames: clip in device coordinates
        int saveDepth;            // closed when the save stack drops below this
    };

    QPainter& p() { return ctx_.painter(); }

    void pushFrame(Frame::Kind kind, QRect dev, Paint paint, QPainterPath mask) {
        auto f = std::make_unique<Frame>();
        f->kind = kind;
        f->image = transparentImage(dev.size());
        f->origin = dev.topLeft();
        f->painter = std::make_unique<QPainter>(&f->image);
        f->painter->setRenderHints(p().renderHints());
        f->painter->setTransform(p().transform() * QTransform::fromTranslate(-dev.x(), -dev.y()));
        f->parent = ctx_.painter_;
        f->paint = std::move(paint);
        f->deviceMask = std::move(mask);
        f->saveDepth = int(saves_.size());
        ctx_.painter_ = f->painter.get();
        frames_.push_back(std::move(f));
    }

    void popFrame() {
        auto f = std::move(frames_.back());
        frames_.pop_back();
        f->painter->end();
        ctx_.painter_ = f->parent;
        QImage& img = f->image;
        if (f->kind == Frame::Kind::mask) {
            applyMask(img, f->origin, f->deviceMask);
            ctx_.drawDeviceImage(img, f->origin);
            return;
        }
        const Paint& paint = f->paint;
        QPoint origin = f->origin;
        if (paint.imageFilter && paint.imageFilter->kind == ImageFilter::Kind::blur) {
            double s = ctx_.dpr();
            img = gaussianBlur(img, paint.imageFilter->sigmaX * s, paint.imageFilter->sigmaY * s,
                               paint.imageFilter->clampEdges);
        }
        if (paint.colorFilter)
            applyColorFilter(img, *paint.colorFilter);
        ctx_.drawDeviceImage(img, origin, paint.color.alphaF(), paint.blendMode);
    }

    // applyPathMask with the mask kept by its shape relative to the frame, so the same rounded
    // clip anywhere on whole pixels draws its coverage once.
    void applyMask(QImage& img, QPoint origin, const QPainterPath& devicePath) {
        const int count = devicePath.elementCount();
        if (img.width() * img.height() > 16384 || count > 256) {
            applyPathMask(img, origin, devicePath);
            return;
        }
        size_t key = 0x3a5cULL;
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = devicePath.elementAt(i);
            hashCombine(key, size_t(std::llround((e.x - origin.x()) * 256)));
            hashCombine(key, size_t(std::llround((e.y - origin.y()) * 256)));
            hashCombine(key, size_t(e.type));
        }
        hashCombine(key, size_t(devicePath.fillRule()));
        hashCombine(key, size_t(img.width()) << 16 | size_t(img.height()));
        const QImage& mask = ctx_.cache().tile(key, img.size(), [&](QPainter& mp) {
            mp.translate(-origin);
            mp.fillPath(devicePath, Qt::black);
        });
        keepByMaskAlpha(img, mask);
    }

    void closeMasksAbove(int depth) {
        while (!frames_.empty() && frames_.back()->saveDepth > depth)
            popFrame();
    }

    void restore() {
        if (saves_.empty())
            return;
        bool isLayer = saves_.back();
        saves_.pop_back();
        int depth = int(saves_.size());
        // Mask frames opened inside this save end with it.
        while (!frames_.empty() && frames_.back()->kind == Frame::Kind::mask &&
               frames_.back()->saveDepth > depth)
            popFrame();
        if (isLayer) {
            popFrame();
        } else {
            p().restore();
        }
    }

    void clipAntiAliased(const QPainterPath& local) {
        QPainterPath dev = p().transform().map(local);
        QRect bounds = dev.boundingRect().toAlignedRect().intersected(ctx_.visibleDeviceRect());
        pushFrame(Frame::Kind::mask, bounds, Paint{}, dev);
    }

    void clipRectOp(const Rect& r, bool aa) {
        QRectF dev = p().transform().mapRect(r);
        bool pixelAligned = isAxisAligned(p().transform()) &&
                            std::abs(dev.x() - std::round(dev.x())) < 1e-3 &&
                            std::abs(dev.y() - std::round(dev.y())) < 1e-3 &&
                            std::abs(dev.right() - std::round(dev.right())) < 1e-3 &&
                            std::abs(dev.bottom() - std::round(dev.bottom())) < 1e-3;
        if (!aa || pixelAligned) {
            p().setClipRect(r, Qt::IntersectClip);
            return;
        }
        QPainterPath path;
        path.addRect(r);
        clipAntiAliased(path);
    }

    bool tryNinePatch(const RRect& rr, const Paint& paint) {
        if (paint.shader || paint.maskBlurSigma > 0 || paint.style != PaintingStyle::fill ||
            paint.blendMode != QPainter::CompositionMode_SourceOver || !paint.antiAlias ||
            paint.colorFilter)
            return false;
        const Matrix& m = p().transform();
        if (!isAxisAligned(m) || !rr.hasUniformRadius() || rr.topLeft.x != rr.topLeft.y)
            return false;
        if (std::abs(std::abs(m.m11()) - std::abs(m.m22())) > 1e-6)
            return false;
        QRect dev = m.mapRect(rr.rect).toRect();
        int radius = int(std::lround(rr.topLeft.x * std::abs(m.m11())));
        if (radius < 1 || 2 * radius > dev.width() || 2 * radius > dev.height())
            return false;
        QRgb color = paint.color.rgba();
        QTransform saved = p().worldTransform();
        p().setWorldTransform(QTransform());
        int x = dev.x(), y = dev.y(), w = dev.width(), h = dev.height();
        auto& cache = ctx_.cache();
        p().drawImage(QPoint(x, y), cache.cornerTile(radius, color, 0));
        p().drawImage(QPoint(x + w - radius, y), cache.cornerTile(radius, color, 1));
        p().drawImage(QPoint(x + w - radius, y + h - radius), cache.cornerTile(radius, color, 2));
        p().drawImage(QPoint(x, y + h - radius), cache.cornerTile(radius, color, 3));
        const QBrush c = solidBrush(p(), paint.color);
        p().fillRect(QRect(x + radius, y, w - 2 * radius, h), c);
        p().fillRect(QRect(x, y + radius, radius, h - 2 * radius), c);
        p().fillRect(QRect(x + w - radius, y + radius, radius, h - 2 * radius), c);
        p().setWorldTransform(saved);
        ctx_.stats().tileHits++;
        return true;
    }

    // A solid superellipse fill or centred stroke as a nine-patch: four cached corner tiles
    // (anti-aliased once per extent, stroke width and colour) and plain rectangles between
    // them. Needs an axis-aligned uniform scale, equal corners and a pixel-aligned rectangle.
    bool tryNinePatch(const RSuperellipse& shape, const Paint& paint) {
        if (paint.shader || paint.maskBlurSigma > 0 ||
            paint.blendMode != QPainter::CompositionMode_SourceOver || !paint.antiAlias ||
            paint.colorFilter)
            return false;
        const Matrix& m = p().transform();
        if (!isAxisAligned(m) || m.m11() <= 0 || m.m22() <= 0 || std::abs(m.m11() - m.m22()) > 1e-6)
            return false;
        if (!(shape.topLeft == shape.topRight && shape.topLeft == shape.bottomRight &&
              shape.topLeft == shape.bottomLeft))
            return false;
        const double scale = m.m11();
        const QRectF devF = m.mapRect(shape.rect);
        auto aligned = [](double v) { return std::abs(v - std::round(v)) < 1e-3; };
        if (!aligned(devF.left()) || !aligned(devF.top()) || !aligned(devF.right()) ||
            !aligned(devF.bottom()))
            return false;
        const QRect dev = devF.toRect();
        RSuperellipse::Corner corner = shape.corners().topLeft;
        corner.radius *= scale;
        corner.extent *= scale;
        const Size ext(corner.extent, corner.extent);
        const int tw = int(std::ceil(ext.width() - 1e-6)), th = int(std::ceil(ext.height() - 1e-6));
        if (tw < 1 || th < 1 || 2 * tw > dev.width() || 2 * th > dev.height())
            return false;
        const bool stroke = paint.style == PaintingStyle::stroke;
        const double sw = stroke ? paint.strokeWidth * scale : 0;
        if (stroke && sw <= 0)
            return false;
        const int pad = stroke ? int(std::ceil(sw / 2)) : 0;
        const QRgb color = paint.color.rgba();
        auto q = [](double v) { return uint64_t(std::lround(v * 64)) & 0xFFFFF; };
        const uint64_t base = (uint64_t(color) << 32) ^ (q(ext.width()) << 42) ^
                              (q(corner.radius) << 22) ^ (q(sw) << 2) ^ (stroke ? 1ull << 63 : 0);
        // The top-left tile spans [-pad, tw] x [-pad, th] around the rectangle's corner; the
        // other three are its mirror images.
        const QSize tileSize(tw + pad, th + pad);
        auto drawTile = [&](QPainter& tp, int quadrant) {
            const double fx = (quadrant == 1 || quadrant == 2) ? -1 : 1;
            const double fy = (quadrant == 2 || quadrant == 3) ? -1 : 1;
            // Corner-local coordinates: origin at the rectangle's corner, interior at +x, +y.
            tp.translate(fx > 0 ? pad : tw, fy > 0 ? pad : th);
            tp.scale(fx, fy);
            const QPainterPath curve = RSuperellipse::cornerPath(corner);
            QPainterPath path;
            if (stroke) {
                path.moveTo(0, th + 1);
                path.lineTo(0, corner.extent);
                path.connectPath(curve);
                path.lineTo(tw + 1, 0);
                QPen pen(paint.color, sw);
                pen.setCapStyle(Qt::FlatCap);
                tp.setClipRect(QRectF(-pad, -pad, tw + pad, th + pad));
                tp.strokePath(path, pen);
            } else {
                path = curve;
                path.lineTo(tw, 0);
                path.lineTo(tw, th);
                path.lineTo(0, th);
                path.closeSubpath();
                tp.fillPath(path, paint.color);
            }
        };
        auto& cache = ctx_.cache();
        const int x = dev.x(), y = dev.y(), w = dev.width(), h = dev.height();
        const QPoint at[4] = {{x - pad, y - pad},
                              {x + w - tw, y - pad},
                              {x + w - tw, y + h - th},
                              {x - pad, y + h - th}};
        QTransform saved = p().worldTransform();
        p().setWorldTransform(QTransform());
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const QImage& img = cache.tile(base ^ uint64_t(quadrant), tileSize,
                                           [&](QPainter& tp) { drawTile(tp, quadrant); });
            p().drawImage(at[quadrant], img);
        }
        const QColor c = paint.color;
        if (stroke) {
            const bool aa = p().testRenderHint(QPainter::Antialiasing);
            p().setRenderHint(QPainter::Antialiasing, true);
            const double hw = sw / 2;
            p().fillRect(QRectF(x + tw, y - hw, w - 2 * tw, sw), c);
            p().fillRect(QRectF(x + tw, y + h - hw, w - 2 * tw, sw), c);
            p().fillRect(QRectF(x - hw, y + th, sw, h - 2 * th), c);
            p().fillRect(QRectF(x + w - hw, y + th, sw, h - 2 * th), c);
            p().setRenderHint(QPainter::Antialiasing, aa);
        } else {
            p().fillRect(QRect(x + tw, y, w - 2 * tw, h), c);
            p().fillRect(QRect(x, y + th, tw, h - 2 * th), c);
            p().fillRect(QRect(x + w - tw, y + th, tw, h - 2 * th), c);
        }
        p().setWorldTransform(saved);
        ctx_.stats().tileHits++;
        return true;
    }

    // Fills `path` blurred by `sigma` logical pixels, from the mask cache when possible.
    void drawBlurred(const QPainterPath& path, const QBrush& brush, QRgb keyColor, double sigma,
                     Offset shift = {}) {
        const Matrix m = QTransform::fromTranslate(shift.x(), shift.y()) * p().transform();
        double scale = std::sqrt(std::abs(m.determinant()));
        double devSigma = sigma * scale;
        QPainterPath dev = m.map(path);
        QRectF b = dev.boundingRect();
        int pad = int(std::ceil(devSigma * 3)) + 1;
        QPoint origin(int(std::floor(b.x())) - pad, int(std::floor(b.y())) - pad);
        // A shader colours the blurred coverage afterwards, so its mask is kept in white and
        // the shader may change from frame to frame (a turning gradient) without a new blur.
        const bool solid = brush.style() == Qt::SolidPattern;
        const QRgb maskColor = solid ? keyColor : qRgba(255, 255, 255, 255);
        size_t key = pathShapeKey(path, m, devSigma, maskColor) ^ (solid ? 0 : 0x5bd1e995u);
        ShapeCache& cache = ctx_.cache();
        const QImage* hit = cache.blurredMask(key);
        if (!hit) {
            QSize sz(int(std::ceil(b.right())) - origin.x() + pad,
                     int(std::ceil(b.bottom())) - origin.y() + pad);
            QImage img = transparentImage(sz);
            {
                QPainter ip(&img);
                ip.setRenderHint(QPainter::Antialiasing);
                ip.translate(-origin);
                ip.fillPath(dev, solid ? brush : QBrush(QColor::fromRgba(maskColor)));
            }
            cache.storeBlurredMask(key, gaussianBlur(img, devSigma, devSigma));
            hit = cache.blurredMask(key);
        } else {
            ctx_.stats().shadowCacheHits++;
        }
        if (solid) {
            ctx_.drawDeviceImage(*hit, origin);
            return;
        }
        QImage colored = transparentImage(hit->size());
        {
            QPainter cp(&colored);
            cp.setTransform(m * QTransform::fromTranslate(-origin.x(), -origin.y()));
            const QRectF local = m.inverted().mapRect(QRectF(QPointF(origin), QSizeF(hit->size())));
            cp.fillRect(local, brush);
            cp.setTransform(QTransform());
            cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            cp.drawImage(0, 0, *hit);
        }
        ctx_.drawDeviceImage(colored, origin);
    }

    // The area a stroke covers, as a path to fill. A hairline is one device pixel wide.
    QPainterPath strokeOutline(const QPainterPath& path, const Paint& paint) {
        QPen pen = penFor(paint);
        if (paint.strokeWidth <= 0) {
            const double scale = std::sqrt(std::abs(p().transform().determinant()));
            pen.setWidthF(scale > 0 ? 1 / scale : 1);
        }
        pen.setCosmetic(false);
        QPainterPathStroker stroker(pen);
        return stroker.createStroke(path);
    }

    // Room around a tile's shape: a stroke reaches out by its width (more at mitres), and
    // anti-aliasing by a pixel or two.
    static int tilePad(const Paint& paint, bool stroke, double scale) {
        const double reach = stroke ? std::max(paint.strokeWidth * scale, 1.0) *
                                          (paint.strokeJoin == StrokeJoin::miter
                                               ? std::max(paint.strokeMiterLimit, 1.0)
                                               : 1.0)
                                    : 0;
        return int(std::ceil(reach)) + 2;
    }

    // Blits the tile kept under `key` at `origin` in device pixels, drawing the path that
    // `makePath` gives into it first when it is not kept yet.
    template <class MakePath>
    void drawTile(size_t key, QPoint origin, QSize size, const Paint& paint, MakePath&& makePath) {
        const Matrix& m = p().transform();
        hashCombine(key, size_t(size.width()) << 16 | size_t(size.height()));
        const QImage& img = ctx_.cache().tile(key, size, [&](QPainter& tp) {
            tp.setTransform(
                QTransform(m.m11(), 0, 0, m.m22(), m.dx() - origin.x(), m.dy() - origin.y()));
            const QPainterPath path = makePath();
            if (paint.style == PaintingStyle::stroke)
                tp.strokePath(path, penFor(paint));
            else if (!paint.shader && qint64(size.width()) * size.height() < kQtPoolSpans)
                // Too few pixels for the spans that would go to Qt's pool: the plain colour
                // gives the same pixels without building a gradient's table (a spark whose
                // fade changes every frame would miss Qt's cache of them).
                tp.fillPath(path, QBrush(paint.color));
            else
                tp.fillPath(path, fillBrush(tp, paint));
        });
        // Under a plain translation Qt places the image at the rounded device point, so the tile
        // lands on `origin` without the transform set aside and back.
        if (m.type() <= QTransform::TxTranslate) {
            p().drawImage(QPointF(origin.x() - m.dx(), origin.y() - m.dy()), img);
            return;
        }
        const QTransform saved = p().worldTransform();
        p().setWorldTransform(QTransform());
        p().drawImage(origin, img);
        p().setWorldTransform(saved);
    }

    // A small solid fill or stroke drawn once into a tile, kept by its device shape and
    // sub-pixel phase, so icons on new rows are blits. The tile is only shifted by whole
    // pixels, so its coverage is that of drawing the path in place.
    bool tryPathTile(const QPainterPath& path, const Paint& paint) {
        if (paint.shader || !paint.antiAlias ||
            paint.blendMode != QPainter::CompositionMode_SourceOver ||
            p().compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
        const Matrix& m = p().transform();
        const int count = path.elementCount();
        if (!isAxisAligned(m) || count == 0 || count > 256)
            return false;
        const bool stroke = paint.style == PaintingStyle::stroke;
        const double sx = m.m11(), sy = m.m22(), dx = m.dx(), dy = m.dy();
        // One pass over the elements: the shape is keyed relative to the whole pixel under its
        // first point, and the tile's origin relative to that pixel joins the key below.
        const QPainterPath::Element first = path.elementAt(0);
        const double fx = std::floor(sx * first.x + dx), fy = std::floor(sy * first.y + dy);
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        size_t key = 0x7a11e5ULL;
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const double x = sx * e.x + dx, y = sy * e.y + dy;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            hashCombine(key, size_t(roundedFixed(x - fx)));
            hashCombine(key, size_t(roundedFixed(y - fy)));
            hashCombine(key, size_t(e.type));
        }
        // Control points bound the curves.
        const double scale = std::max(std::abs(sx), std::abs(sy));
        const int pad = tilePad(paint, stroke, scale);
        const QPoint origin(int(std::floor(x0)) - pad, int(std::floor(y0)) - pad);
        const QSize size(int(std::ceil(x1)) + pad - origin.x(),
                         int(std::ceil(y1)) + pad - origin.y());
        if (size.width() * size.height() > 4096)
            return false;
        hashCombine(key, size_t(int64_t(origin.x() - fx)) << 32 ^ size_t(int64_t(origin.y() - fy)));
        hashCombine(key, size_t(path.fillRule()));
        hashCombine(key, size_t(paint.color.rgba()));
        hashCombine(key, size_t(std::llround(sx * 4096)));
        hashCombine(key, size_t(std::llround(sy * 4096)));
        if (stroke) {
            hashCombine(key, size_t(std::llround(paint.strokeWidth * 4096)));
            hashCombine(key, size_t(paint.strokeCap) * 8 + size_t(paint.strokeJoin));
            hashCombine(key, size_t(std::llround(paint.strokeMiterLimit * 64)));
        }
        drawTile(key, origin, size, paint, [&] { return path; });
        return true;
    }

    // A small layer of plain path draws (an icon in a translucent colour, whose strokes must
    // not darken where they cross) is rastered once per content and sub-pixel position and then
    // composited like the layer itself: a page of like icons fills one layer, not one each.
    // The tile is the layer's own image (same size, transform and hints, nothing beneath it), so
    // the result is that of drawing the layer in place. Returns the index of the layer's
    // restore, or 0 when the layer is drawn as usual.
    std::size_t tryLayerTile(const op::SaveLayer& s, const std::vector<DrawOp>& ops, std::size_t at,
                             std::size_t to) {
        const Paint& lp = s.paint;
        if (!s.bounds || lp.shader || lp.colorFilter || lp.imageFilter)
            return 0;
        const Matrix& m = p().transform();
        if (!isAxisAligned(m))
            return 0;
        const QRect dev = m.mapRect(*s.bounds).toAlignedRect();
        if (dev.isEmpty() || dev.width() * dev.height() > 4096 ||
            !ctx_.visibleDeviceRect().contains(dev))
            return 0;
        size_t key = 0x1a7e7113ULL;
        auto bits = [&key](double v) { hashCombine(key, std::bit_cast<uint64_t>(v)); };
        auto paintKey = [&](const Paint& paint) {
            hashCombine(key, size_t(paint.color.rgba64()));
            hashCombine(key, size_t(paint.style) << 24 | size_t(paint.strokeCap) << 16 |
                                 size_t(paint.strokeJoin) << 8 | size_t(paint.antiAlias));
            hashCombine(key, size_t(paint.blendMode));
            bits(paint.strokeWidth);
            bits(paint.strokeMiterLimit);
        };
        std::size_t end = 0;
        int depth = 0;
        for (std::size_t i = at + 1; i < to && !end; ++i) {
            const DrawOp& o = ops[i];
            hashCombine(key, o.index());
            if (std::holds_alternative<op::Save>(o)) {
                ++depth;
            } else if (std::holds_alternative<op::Restore>(o)) {
                if (depth-- == 0)
                    end = i;
            } else if (const auto* t = std::get_if<op::Transform>(&o)) {
                const Matrix& tm = t->matrix;
                for (double v : {tm.m11(), tm.m12(), tm.m13(), tm.m21(), tm.m22(), tm.m23(),
                                 tm.m31(), tm.m32(), tm.m33()})
                    bits(v);
            } else if (const auto* d = std::get_if<op::DrawPath>(&o)) {
                const Paint& paint = d->paint;
                if (paint.shader || paint.colorFilter || paint.imageFilter ||
                    paint.maskBlurSigma > 0 || d->path.elementCount() > 256)
                    return 0;
                paintKey(paint);
                hashCombine(key, size_t(d->path.fillRule()));
                for (int e = 0; e < d->path.elementCount(); ++e) {
                    const QPainterPath::Element el = d->path.elementAt(e);
                    hashCombine(key, size_t(el.type));
                    bits(el.x);
                    bits(el.y);
                }
            } else {
                return 0;
            }
        }
        if (!end)
            return 0;
        // The layer's own transform, as its frame would get it.
        const QTransform inFrame = m * QTransform::fromTranslate(-dev.x(), -dev.y());
        for (double v : {inFrame.m11(), inFrame.m12(), inFrame.m21(), inFrame.m22(), inFrame.dx(),
                         inFrame.dy()})
            bits(v);
        hashCombine(key, size_t(dev.width()) << 16 | size_t(dev.height()));
        hashCombine(key, size_t(p().renderHints()));
        const QImage& img = ctx_.cache().tile(key, dev.size(), [&](QPainter& tp) {
            tp.setRenderHints(tp.renderHints(), false);
            tp.setRenderHints(p().renderHints());
            tp.setTransform(inFrame);
            RasterContext inner(tp, ctx_.dpr(), &ctx_.cache());
            Replayer(inner).runRange(ops, at + 1, end);
        });
        ++ctx_.stats().tileHits;
        ctx_.drawDeviceImage(img, dev.topLeft(), lp.color.alphaF(), lp.blendMode);
        return end;
    }

    // A small superellipse that is no nine-patch (too tight for its corners), tiled like any
    // small path but keyed by its shape, so a page of like cards builds its outline once.
    bool tryShapeTile(const RSuperellipse& shape, const Paint& paint) {
        if (paint.shader || !paint.antiAlias || paint.maskBlurSigma > 0 || paint.colorFilter ||
            paint.blendMode != QPainter::CompositionMode_SourceOver ||
            p().compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
        const Matrix& m = p().transform();
        if (!isAxisAligned(m))
            return false;
        const bool stroke = paint.style == PaintingStyle::stroke;
        const double scale = std::max(std::abs(m.m11()), std::abs(m.m22()));
        const int pad = tilePad(paint, stroke, scale);
        const QRectF dev = m.mapRect(QRectF(shape.rect));
        const QPoint origin(int(std::floor(dev.left())) - pad, int(std::floor(dev.top())) - pad);
        const QSize size(int(std::ceil(dev.right())) + pad - origin.x(),
                         int(std::ceil(dev.bottom())) + pad - origin.y());
        if (size.width() * size.height() > 4096)
            return false;
        size_t key = 0x5e11b5eULL;
        auto fixed = [&](double v) { hashCombine(key, size_t(std::llround(v * 256))); };
        fixed(dev.left() - origin.x());
        fixed(dev.top() - origin.y());
        fixed(dev.width());
        fixed(dev.height());
        for (const Radius& r :
             {shape.topLeft, shape.topRight, shape.bottomRight, shape.bottomLeft}) {
            fixed(r.x * m.m11());
            fixed(r.y * m.m22());
        }
        hashCombine(key, size_t(m.m11() < 0) * 2 + size_t(m.m22() < 0));
        hashCombine(key, size_t(paint.color.rgba()));
        if (stroke) {
            hashCombine(key, size_t(std::llround(paint.strokeWidth * scale * 4096)));
            hashCombine(key, size_t(paint.strokeCap) * 8 + size_t(paint.strokeJoin));
            hashCombine(key, size_t(std::llround(paint.strokeMiterLimit * 64)));
        }
        drawTile(key, origin, size, paint, [&] { return shape.toPath(); });
        return true;
    }

    // The brush to fill with `paint` through `painter`: a solid colour on this thread where
    // Qt would hand a large fill of it to its pool.
    static QBrush fillBrush(QPainter& painter, const Paint& paint) {
        return paint.shader ? brushFor(paint) : solidBrush(painter, paint.color);
    }
    static QBrush solidBrush(QPainter& painter, const QColor& color) {
        // Qt fills an opaque colour laid over or copied on this thread, and faster, and skips
        // a clear one laid over.
        const auto mode = painter.compositionMode();
        const bool over = mode == QPainter::CompositionMode_SourceOver;
        const bool opaque = color.alpha() == 255 && painter.opacity() >= 1.0 &&
                            (over || mode == QPainter::CompositionMode_Source);
        if (opaque || (over && color.alpha() == 0) || !fillsInline(color) || !painter.device() ||
            painter.device()->devType() != QInternal::Image ||
            !isAxisAligned(painter.combinedTransform()))
            return QBrush(color);
        const auto format = static_cast<QImage*>(painter.device())->format();
        if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
            return QBrush(color);
        return inlineFillBrush(color);
    }

    void fillOrStroke(const QPainterPath& path, const Paint& paint) {
        if (paint.maskBlurSigma <= 0 && tryPathTile(path, paint))
            return;
        if (paint.maskBlurSigma > 0) {
            // A blurred stroke is its outline filled and blurred, as a glow around a border.
            drawBlurred(paint.style == PaintingStyle::fill ? path : strokeOutline(path, paint),
                        brushFor(paint), paint.color.rgba(), paint.maskBlurSigma);
            return;
        }
        withPaint(paint, [&] {
            if (paint.style == PaintingStyle::fill)
                p().fillPath(path, fillBrush(p(), paint));
            else
                p().strokePath(path, penFor(paint));
        });
    }

    void fillRect(const Rect& r, const Paint& paint) {
        withPaint(paint, [&] {
            if (fillSolidRect(p(), r, paint))
                ++ctx_.stats().rectsFilled;
            else
                p().fillRect(r, brushFor(paint));
        });
    }

    template <class F>
    void withPaint(const Paint& paint, F&& draw) {
        auto mode = p().compositionMode();
        bool aa = p().testRenderHint(QPainter::Antialiasing);
        const bool image = paint.shader && paint.shader->kind == Shader::Kind::image;
        const bool smooth = p().testRenderHint(QPainter::SmoothPixmapTransform);
        if (paint.blendMode != mode)
            p().setCompositionMode(paint.blendMode);
        if (aa != paint.antiAlias)
            p().setRenderHint(QPainter::Antialiasing, paint.antiAlias);
        if (image && !smooth)
            p().setRenderHint(QPainter::SmoothPixmapTransform, true);
        draw();
        if (paint.blendMode != mode)
            p().setCompositionMode(mode);
        if (aa != paint.antiAlias)
            p().setRenderHint(QPainter::Antialiasing, aa);
        if (image && !smooth)
            p().setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    // A draw op whose paint has a colour filter draws through a filtered layer of its own.
    static const Paint* paintOf(const DrawOp& o) {
        return std::visit(
            [](const auto& x) -> const Paint* {
                if constexpr (requires { x.paint; }) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, op::SaveLayer>)
                        return &x.paint;
                }
                return nullptr;
            },
            o);
    }

    void apply(const DrawOp& o) {
        if (const Paint* pt = paintOf(o); pt && pt->colorFilter) {
            Paint layer;
            layer.colorFilter = pt->colorFilter;
            apply(op::SaveLayer{std::nullopt, layer});
            DrawOp plain = o;
            std::visit(
                [](auto& x) {
                    if constexpr (requires { x.paint; })
                        x.paint.colorFilter.reset();
                },
                plain);
            apply(plain);
            apply(op::Restore{});
            return;
        }
        std::visit(
            Overloaded{
                [&](const op::Save&) {
                    saves_.push_back(false);
                    p().save();
                },
                [&](const op::SaveLayer& s) {
                    Rect local =
                        s.bounds
                            ? *s.bounds
                            : p().transform().inverted().mapRect(QRectF(ctx_.visibleDeviceRect()));
                    QRect dev = p().transform().mapRect(local).toAlignedRect();
                    // A clamped blur keeps to the bounds; otherwise the blur spills over.
                    if (s.paint.imageFilter &&
                        s.paint.imageFilter->kind == ImageFilter::Kind::blur &&
                        !s.paint.imageFilter->clampEdges) {
                        int pad = int(std::ceil(
                            3 * ctx_.dpr() *
                            std::max(s.paint.imageFilter->sigmaX, s.paint.imageFilter->sigmaY)));
                        dev.adjust(-pad, -pad, pad, pad);
                    }
                    dev = dev.intersected(ctx_.visibleDeviceRect());
                    saves_.push_back(true);
                    pushFrame(Frame::Kind::layer, dev, s.paint, {});
                },
                [&](const op::Restore&) { restore(); },
                [&](const op::Transform& t) { p().setTransform(t.matrix, true); },
                [&](const op::ClipRect& c) { clipRectOp(c.rect, c.antiAlias); },
                [&](const op::ClipRRect& c) {
                    if (c.antiAlias)
                        clipAntiAliased(c.rrect.toPath());
                    else
                        p().setClipPath(c.rrect.toPath(), Qt::IntersectClip);
                },
                [&](const op::ClipPath& c) {
                    if (c.antiAlias)
                        clipAntiAliased(c.path);
                    else
                        p().setClipPath(c.path, Qt::IntersectClip);
                },
                [&](const op::DrawColor& d) {
                    auto mode = p().compositionMode();
                    p().setCompositionMode(d.mode);
                    QTransform saved = p().worldTransform();
                    p().setWorldTransform(QTransform());
                    p().fillRect(ctx_.visibleDeviceRect(), d.color);
                    p().setWorldTransform(saved);
                    p().setCompositionMode(mode);
                },
                [&](const op::DrawRect& d) {
                    if (d.paint.maskBlurSigma > 0 || d.paint.style == PaintingStyle::stroke) {
                        QPainterPath path;
                        path.addRect(d.rect);
                        fillOrStroke(path, d.paint);
                        return;
                    }
                    fillRect(d.rect, d.paint);
                },
                [&](const op::DrawRRect& d) {
                    if (d.rrect.isRect() && d.paint.maskBlurSigma <= 0 &&
                        d.paint.style == PaintingStyle::fill) {
                        fillRect(d.rrect.rect, d.paint);
                        return;
                    }
                    if (tryNinePatch(d.rrect, d.paint))
                        return;
                    fillOrStroke(d.rrect.toPath(), d.paint);
                },
                [&](const op::DrawRSuperellipse& d) {
                    if (d.shape.isRect() && d.paint.maskBlurSigma <= 0 &&
                        d.paint.style == PaintingStyle::fill) {
                        fillRect(d.shape.rect, d.paint);
                        return;
                    }
                    if (tryNinePatch(d.shape, d.paint) || tryShapeTile(d.shape, d.paint))
                        return;
                    fillOrStroke(d.shape.toPath(), d.paint);
                },
                [&](const op::DrawDRRect& d) {
                    QPainterPath path = d.outer.toPath();
                    path.addPath(d.inner.toPath());
                    path.setFillRule(Qt::OddEvenFill);
                    fillOrStroke(path, d.paint);
                },
                [&](const op::DrawOval& d) {
                    QPainterPath path;
                    path.addEllipse(d.rect);
                    fillOrStroke(path, d.paint);
                },
                [&](const op::DrawLine& d) {
                    if (d.paint.maskBlurSigma > 0) {
                        Paint s = d.paint;
                        s.style = PaintingStyle::stroke;
                        QPainterPath line(d.p1);
                        line.lineTo(d.p2);
                        fillOrStroke(line, s);
                        return;
                    }
                    withPaint(d.paint, [&] {
                        Paint s = d.paint;
                        s.style = PaintingStyle::stroke;
                        p().setPen(penFor(s));
                        p().drawLine(d.p1, d.p2);
                    });
                },
                [&](const op::DrawPath& d) { fillOrStroke(d.path, d.paint); },
                [&](const op::DrawImage& d) {
                    withPaint(d.paint, [&] {
                        double opacity = p().opacity();
                        p().setOpacity(opacity * d.paint.color.alphaF());
                        // Qt blends through its slow sampling path whenever the hint is on, even
                        // for an image that lands pixel for pixel.
                        const bool smooth = p().testRenderHint(QPainter::SmoothPixmapTransform);
                        const bool resampled = !landsOnPixels(p().transform(), d.dst, d.src);
                        p().setRenderHint(QPainter::SmoothPixmapTransform, resampled);
                        if (resampled && drawScaledSnapshot(p(), d.image, d.dst, d.src))
                            ++ctx_.stats().imagesResampled;
                        else if (resampled && drawTurnedOwn(p(), d.image, d.dst, d.src))
                            ++ctx_.stats().imagesResampled;
                        else if (!resampled || (!drawTurnedInBands(p(), d.image, d.dst, d.src) &&
                                                !drawScaledInBands(p(), d.image, d.dst, d.src)))
                            p().drawImage(d.dst, d.image, d.src);
                        p().setRenderHint(QPainter::SmoothPixmapTransform, smooth);
                        p().setOpacity(opacity);
                    });
                },
                [&](const op::DrawParagraph& d) { d.paragraph->paint(p(), d.offset); },
                [&](const op::DrawShadow& d) {
                    // One soft shadow, offset down by a third of the elevation.
                    double sigma = d.elevation * 0.5;
                    drawBlurred(d.path, QBrush(d.color), d.color.rgba(), sigma,
                                Offset(0, d.elevation / 3));
                },
                [&](const op::DrawPicture& d) {
                    Replayer inner(ctx_);
                    inner.run(*d.picture);
                },
            },
            o);
    }

    RasterContext& ctx_;
    std::vector<bool> saves_;  // true: a save layer
    std::vector<std::unique_ptr<Frame>> frames_;
};

void RasterContext::drawPicture(const Picture& picture) {
    // Cull pictures entirely outside the visible area.
    QRectF dev = painter_->transform().mapRect(picture.bounds());
    if (t_rasterReach.beyond(painter_, dev) || !dev.intersects(QRectF(visibleDeviceRect())))
        return;
    stats_.picturesDrawn++;
    Replayer r(*this);
    r.run(picture);
}

}  // namespace engine
