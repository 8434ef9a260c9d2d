#pragma once
// The app's picture views. AppImage shows a raster asset, file or byte source decoded on a
// worker at the width it is drawn at (WebP through Qt's image plugins), keeping the previous
// picture while a new one decodes. AppSvg draws a vector asset or file over QSvgRenderer,
// scaled to contain or cover its box and clipped to it. Both fall back to a view where the
// picture cannot be read, and both keep what they made in one process-wide cache keyed by
// source and size.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

enum class ImageFit { contain, cover };

// Where a picture comes from: an asset (a path under the app's assets folder), a file, or
// bytes with a key naming them in the cache.
struct ImageSource {
    enum class Kind { asset, file, bytes };
    Kind kind = Kind::asset;
    QString path;  // asset-relative path, file path or the bytes' cache key
    QByteArray bytes;

    static ImageSource asset(QString relativePath) {
        return {Kind::asset, std::move(relativePath), {}};
    }
    static ImageSource file(QString path) { return {Kind::file, std::move(path), {}}; }
    static ImageSource data(QString key, QByteArray bytes) {
        return {Kind::bytes, std::move(key), std::move(bytes)};
    }
    // The file an asset or file source names; empty for bytes.
    QString filePath() const;
    QString cacheKey() const;
};

// The folder assets are read from: the installed "data/app_assets" beside the executable
// unless set (tests, tools).
QString appAssetsRoot();
void setAppAssetsRoot(std::optional<QString> root);

// The SVG drawn into `size` logical pixels at `devicePixelRatio`; a null image when it
// cannot be read or has nothing to draw. Cached.
QImage renderSvgSource(const ImageSource& source, engine::Size size, ImageFit fit,
                       double devicePixelRatio);
void clearAppImageCache();

// The raster picture decoded at `pixelWidth` pixels wide (its height kept in proportion; never
// above its own width); a null image when it cannot be read. With a `coverHeight`, wider so
// far as its height reaches that many pixels, as a box it covers needs. Runs on the calling
// thread; the views and precacheAppImage call it on a worker.
QImage decodeRasterSource(const ImageSource& source, int pixelWidth, int coverHeight = 0);
// The cached decode, if one is there.
std::optional<QImage> cachedRasterImage(const ImageSource& source, int pixelWidth,
                                        int coverHeight = 0);
// Decodes on a worker into the cache (a later AppImage of that source and width shows at once).
base::Task<QImage> precacheAppImage(ImageSource source, int pixelWidth, int coverHeight = 0);

struct AppImageOptions {
    ImageFit fit = ImageFit::contain;
    std::optional<double> height;  // none: the picture's own proportion
    engine::ViewPtr fallback;      // shown when the picture cannot be read
};

// A raster picture `width` logical pixels wide.
class AppImage final : public engine::StatefulView {
public:
    using Options = AppImageOptions;
    AppImage(ImageSource source, double width, Options options = {}, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          source(std::move(source)),
          width(width),
          options(std::move(options)) {}
    ImageSource source;
    double width;
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

struct AppSvgOptions {
    ImageFit fit = ImageFit::contain;
    engine::ViewPtr fallback;  // shown when the picture cannot be drawn; empty box if none
};

class AppSvg final : public engine::StatelessView {
public:
    using Options = AppSvgOptions;
    AppSvg(ImageSource source, engine::Size size, Options options = {},
           engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          source(std::move(source)),
          size(size),
          options(std::move(options)) {}
    ImageSource source;
    engine::Size size;
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
