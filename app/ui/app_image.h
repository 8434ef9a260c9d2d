#pragma once
// The app's picture views: AppSvg draws a vector asset or file over QSvgRenderer, scaled to
// contain or cover its box and clipped to it, with a fallback view where the picture cannot
// be loaded or drawn. Rasterised pictures are kept in one process-wide cache keyed by source,
// size and pixel ratio.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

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
