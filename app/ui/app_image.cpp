/*
 * Turns image sources into pictures for the two views, through one cache limited by total pixels.
 * AppSvg draws its picture during build, on the calling thread. AppImageState looks for a cached
 * raster picture first and otherwise has precacheAppImage decode it on a worker and store it. When
 * the decode returns, the state shows it only if it is still the one wanted. Failures are stored
 * as null images, so a source that failed is not tried again until its entry is evicted or the
 * cache is cleared.
 */
#include "app/ui/app_image.h"
#include "engine/painting/image_format.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <list>
#include <map>
#include <mutex>

#include "app/common/util/path.h"
#include "base/worker.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"

namespace velquin {

namespace {

std::optional<QString>& assetsRootOverride() {
    static std::optional<QString> root;
    return root;
}

// Least recently used pictures go first once the cache holds more than this many pixels.
constexpr qint64 kCachePixels = 32LL * 1024 * 1024;

// Each list node has one index entry, and pixels is the sum of width times height over the list;
// every change must keep the three in step under the mutex. The pictures stored take 4 bytes a
// pixel, so the limit comes to 128 MiB.
struct Cache {
    std::mutex mutex;
    std::list<std::pair<QString, QImage>> order;  // front: most recently used
    std::map<QString, std::list<std::pair<QString, QImage>>::iterator> index;
    qint64 pixels = 0;

    // No value means the key is not stored, while a null image is a remembered failure. A hit also
    // reorders the list, so reading needs the lock too.
    std::optional<QImage> get(const QString& key) {
        std::lock_guard lock(mutex);
        auto it = index.find(key);
        if (it == index.end())
            return std::nullopt;
        // splice moves the node without invalidating iterators, so the index stays correct.
        order.splice(order.begin(), order, it->second);
        return it->second->second;
    }
    void put(const QString& key, const QImage& image) {
        std::lock_guard lock(mutex);
        // The same key can come twice when two callers miss and both decode. The old picture's
        // pixels are taken off first, or the total would drift upwards.
        if (auto it = index.find(key); it != index.end()) {
            pixels -= qint64(it->second->second.width()) * it->second->second.height();
            order.erase(it->second);
            index.erase(it);
        }
        order.emplace_front(key, image);
        index[key] = order.begin();
        pixels += qint64(image.width()) * image.height();
        // The newest picture stays even if it exceeds the limit alone: one of 8000 × 5000 is
        // 40,000,000 pixels against 33,554,432, so only the others go. Null images count as 0
        // pixels.
        while (pixels > kCachePixels && order.size() > 1) {
            const auto& last = order.back();
            pixels -= qint64(last.second.width()) * last.second.height();
            // last refers into the node, so its key must be used before pop_back destroys it.
            index.erase(last.first);
            order.pop_back();
        }
    }
    void clear() {
        std::lock_guard lock(mutex);
        order.clear();
        index.clear();
        pixels = 0;
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

QImage rasterise(const ImageSource& source, engine::Size size, ImageFit fit, double dpr) {
    QSvgRenderer renderer;
    if (source.kind == ImageSource::Kind::bytes) {
        renderer.load(source.bytes);
    } else {
        QFile file(source.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        renderer.load(file.readAll());
    }
    const QSizeF natural = renderer.viewBoxF().size();
    if (!renderer.isValid() || natural.isEmpty() || size.isEmpty())
        return {};
    // At least one pixel each way, so a tiny box still gives a valid image. A 24 × 16 box at ratio
    // 1.5 becomes 36 × 24.
    const QSize pixels(qMax(1, qRound(size.width() * dpr)), qMax(1, qRound(size.height() * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double sx = pixels.width() / natural.width(), sy = pixels.height() / natural.height();
    // For a 30 × 20 picture in 40 × 40 pixels the factors are 1.33 and 2. Contain takes 1.33 and
    // draws 40 × 26.7, centred 6.7 down; cover takes 2 and draws 60 × 40, starting at x = -10,
    // with the sides cut off.
    const double scale = fit == ImageFit::cover ? qMax(sx, sy) : qMin(sx, sy);
    const QSizeF drawn = natural * scale;
    const QRectF target(
        QPointF((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2),
        drawn);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRect(QPoint(0, 0), pixels));
    renderer.render(&painter, target);
    painter.end();
    return image;
}

}  // namespace

QString ImageSource::filePath() const {
    switch (kind) {
        case Kind::asset:
            return appAssetsRoot() + QLatin1Char('/') + path;
        case Kind::file:
            return path;
        case Kind::bytes:
            break;
    }
    return {};
}

// The prefixes keep an asset and a file with the same path apart. For bytes only the given name
// counts, so different bytes need different names.
QString ImageSource::cacheKey() const {
    switch (kind) {
        case Kind::asset:
            return QStringLiteral("asset:") + path;
        case Kind::file:
            return QStringLiteral("file:") + path;
        case Kind::bytes:
            break;
    }
    return QStringLiteral("bytes:") + path;
}

QString appAssetsRoot() {
    if (assetsRootOverride())
        return *assetsRootOverride();
    return QString::fromStdString(appPath().assetsDirPath());
}

void setAppAssetsRoot(std::optional<QString> root) {
    // Asset keys hold only the relative path, so pictures from the former root would otherwise
    // still be found.
    assetsRootOverride() = std::move(root);
    clearAppImageCache();
}

QImage renderSvgSource(const ImageSource& source, engine::Size size, ImageFit fit,
                       double devicePixelRatio) {
    // Joined rather than formatted with arg(): every flag of a list row looks its image up.
    const auto number = [](double v) {
        // The shortest text that reads back as the same double, so different sizes do not share a
        // key.
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    };
    const QString key = QStringLiteral("svg|") + source.cacheKey() + QLatin1Char('|') +
                        number(size.width()) + QLatin1Char('x') + number(size.height()) +
                        (fit == ImageFit::cover ? QStringLiteral("|1|") : QStringLiteral("|0|")) +
                        number(devicePixelRatio);
    if (auto hit = cache().get(key))
        return *hit;
    QImage image = rasterise(source, size, fit, devicePixelRatio);
    cache().put(key, image);  // a failure is remembered too: a missing flag is not read again
    return image;
}

void clearAppImageCache() {
    cache().clear();
}

namespace {

// coverHeight is part of the key, so a picture precached with one is not found by AppImage, which
// asks with 0.
QString rasterKey(const ImageSource& source, int pixelWidth, int coverHeight = 0) {
    return QStringLiteral("raster|%1|%2|%3")
        .arg(source.cacheKey())
        .arg(pixelWidth)
        .arg(coverHeight);
}

}  // namespace

QImage decodeRasterSource(const ImageSource& source, int pixelWidth, int coverHeight) {
    // The reader keeps only a pointer to its device, so the buffer and the file are declared
    // before it and outlive it.
    QBuffer buffer;
    QFile file;
    QImageReader reader;
    if (source.kind == ImageSource::Kind::bytes) {
        buffer.setData(source.bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        engine::nameImageFormat(reader);
    } else {
        engine::readImageFile(reader, file, source.filePath());
    }
    reader.setAutoTransform(true);
    // Invalid when the size cannot be told before decoding; the picture is then read at its full
    // size.
    const QSize natural = reader.size();
    // For a 400 × 200 picture, width 100 and coverHeight 80, the width needed is 400 × 80 / 200 =
    // 160, which gives a height of 80.
    if (natural.isValid() && natural.height() > 0 && coverHeight > 0)
        pixelWidth = qMax(pixelWidth,
                          int(std::ceil(double(natural.width()) * coverHeight / natural.height())));
    // Only ever scales down: a width of 0 or less, or one not below the picture's own, leaves it
    // at its own size.
    if (natural.isValid() && pixelWidth > 0 && pixelWidth < natural.width()) {
        const int h = qMax(1, qRound(double(natural.height()) * pixelWidth / natural.width()));
        reader.setScaledSize(QSize(pixelWidth, h));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> cachedRasterImage(const ImageSource& source, int pixelWidth,
                                        int coverHeight) {
    return cache().get(rasterKey(source, pixelWidth, coverHeight));
}

base::Task<QImage> precacheAppImage(ImageSource source, int pixelWidth, int coverHeight) {
    if (auto hit = cachedRasterImage(source, pixelWidth, coverHeight))
        co_return *hit;
    // The job gets a copy of the source, because the key is built from it again after the wait.
    auto job = [source, pixelWidth, coverHeight] {
        return decodeRasterSource(source, pixelWidth, coverHeight);
    };
    QImage image = co_await base::onWorker(std::move(job));
    cache().put(rasterKey(source, pixelWidth, coverHeight), image);
    co_return image;
}

namespace {

class AppImageState final : public engine::State<AppImage> {
public:
    void didChangeDependencies() override { request(); }
    void didUpdateView(const AppImage& old) override {
        if (old.source.cacheKey() != view().source.cacheKey() || old.width != view().width ||
            old.source.bytes != view().source.bytes)
            request();
    }

    // shown_ has three states: empty while the first picture loads, a null image after a failure,
    // or a picture. Without a set height, loading takes a box of height 0 and a picture its own
    // proportion: 200 × 100 at width 80 gives 40.
    engine::ViewPtr build(engine::BuildContext&) override {
        const auto& o = view().options;
        const double w = view().width;
        if (!shown_ || shown_->isNull()) {
            const double h = o.height.value_or(w);
            if (shown_ && o.fallback)  // read and failed
                return engine::make<engine::SizedBox>(w, h,
                                                      engine::make<engine::Center>(o.fallback));
            return engine::make<engine::SizedBox>(w, o.height.value_or(0.0));
        }
        const double h = o.height.value_or(w * shown_->height() / double(shown_->width()));
        return engine::make<engine::SizedBox>(
            w, h,
            engine::make<engine::ClipRect>(engine::make<engine::RawImage>(
                *shown_, w, h,
                o.fit == ImageFit::cover ? engine::BoxFit::cover : engine::BoxFit::contain)));
    }

private:
    void request() {
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context());
        const double dpr = media ? media->devicePixelRatio : 1.0;
        const int px = qMax(1, qRound(view().width * dpr));
        const QString key = rasterKey(view().source, px);
        // The update hooks may run with nothing changed that matters here; the same key means the
        // picture is already shown or on its way.
        if (key == wanted_)
            return;
        wanted_ = key;
        if (auto hit = cachedRasterImage(view().source, px)) {
            shown_ = *hit;
            return;
        }
        // The old picture stays until the new one is there.
        load(view().source, px, key, weak(this)).detach();
    }

    // Static and given a weak reference, because the state may be gone by the time the decode
    // ends.
    static base::Task<void> load(ImageSource source, int px, QString key,
                                 engine::WeakRef<AppImageState> self) {
        QImage image = co_await precacheAppImage(std::move(source), px);
        AppImageState* state = self.get();
        // If the view went from 100 to 200 pixels wide meanwhile, the late result for 100 is
        // dropped here but stays in the cache.
        if (!state || state->wanted_ != key)
            co_return;
        state->setState([state, image] { state->shown_ = image; });
    }

    std::optional<QImage> shown_;
    QString wanted_;
};

}  // namespace

std::shared_ptr<engine::StateBase> AppImage::createState() const {
    return std::make_shared<AppImageState>();
}

engine::ViewPtr AppSvg::build(engine::BuildContext& context) const {
    const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
    const double dpr = media ? media->devicePixelRatio : 1.0;
    // Already fitted and drawn at the device's pixel size, so the view below only fills the box
    // with it. On failure the box keeps its size, with the fallback or nothing inside.
    const QImage image = renderSvgSource(source, size, options.fit, dpr);
    engine::ViewPtr content;
    if (image.isNull()) {
        content = options.fallback ? engine::make<engine::Center>(options.fallback) : nullptr;
    } else {
        content = engine::make<engine::ClipRect>(engine::make<engine::RawImage>(
            image, size.width(), size.height(), engine::BoxFit::fill));
    }
    return engine::make<engine::SizedBox>(size.width(), size.height(), content);
}

}  // namespace velquin
