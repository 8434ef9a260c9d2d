// How a shape is painted: colour or shader, style, stroke geometry, blend mode, colour
// filter and mask blur. Plain values, so pictures can be recorded, compared and replayed.
#pragma once

#include <QImage>
#include <QPainter>
#include <array>
#include <optional>
#include <vector>

#include "engine/foundation/geometry.h"

namespace engine {

using Path = QPainterPath;
using BlendMode = QPainter::CompositionMode;

enum class PaintingStyle { fill, stroke };
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
enum class TileMode { clamp, repeated, mirror };

// A gradient, or an image, in the canvas's local coordinates.
struct Shader {
    enum class Kind { linear, radial, sweep, image } kind = Kind::linear;
    Offset from, to;  // linear: end points; radial/sweep: `from` is the centre
    double radius = 0;
    double startAngle = 0, endAngle = 2 * M_PI;  // sweep, radians clockwise from +x
    std::vector<Color> colors;
    std::vector<double> stops;  // empty: evenly spaced
    TileMode tileMode = TileMode::clamp;
    // image: sampled (bilinear) through `imageTransform`, from image pixels to local
    // coordinates; it repeats beyond its edges, so callers keep their fills inside it.
    QImage image;
    Matrix imageTransform;

    static Shader linear(Offset from, Offset to, std::vector<Color> colors,
                         std::vector<double> stops = {}, TileMode tile = TileMode::clamp);
    static Shader radial(Offset center, double radius, std::vector<Color> colors,
                         std::vector<double> stops = {}, TileMode tile = TileMode::clamp);
    static Shader sweep(Offset center, std::vector<Color> colors, std::vector<double> stops = {},
                        double startAngle = 0, double endAngle = 2 * M_PI);
    static Shader imageShader(QImage image, const Matrix& imageToLocal);
    QBrush toBrush() const;
    // Images compare by identity.
    bool operator==(const Shader&) const;
};

// Either a 4x5 colour matrix (rows r, g, b, a; the fifth column is an offset in 0..255) or a
// colour blended onto the source with a blend mode.
struct ColorFilter {
    enum class Kind { matrix, mode } kind = Kind::matrix;
    std::array<float, 20> matrix{};
    Color color;
    BlendMode mode = QPainter::CompositionMode_SourceOver;

    static ColorFilter fromMatrix(const std::array<float, 20>& m) {
        ColorFilter f;
        f.matrix = m;
        return f;
    }
    static ColorFilter fromMode(Color c, BlendMode m) {
        ColorFilter f;
        f.kind = Kind::mode;
        f.color = c;
        f.mode = m;
        return f;
    }
    static ColorFilter identity();
    static ColorFilter saturation(double s);
    bool operator==(const ColorFilter&) const = default;
};

struct ImageFilter {
    enum class Kind { blur, matrix } kind = Kind::blur;
    double sigmaX = 0, sigmaY = 0;
    Matrix transform;
    // A blur that repeats the edge pixels outward instead of fading into transparency; as a
    // save layer's filter it keeps to the layer's bounds.
    bool clampEdges = false;
    static ImageFilter blur(double sx, double sy, bool clampEdges = false) {
        return {Kind::blur, sx, sy, {}, clampEdges};
    }
    static ImageFilter matrixFilter(const Matrix& m) { return {Kind::matrix, 0, 0, m}; }
    bool operator==(const ImageFilter&) const = default;
};

struct Paint {
    Color color = Qt::black;
    PaintingStyle style = PaintingStyle::fill;
    double strokeWidth = 0;
    StrokeCap strokeCap = StrokeCap::butt;
    StrokeJoin strokeJoin = StrokeJoin::miter;
    double strokeMiterLimit = 4;
    bool antiAlias = true;
    BlendMode blendMode = QPainter::CompositionMode_SourceOver;
    std::optional<Shader> shader;
    std::optional<ColorFilter> colorFilter;
    std::optional<ImageFilter> imageFilter;  // used by saveLayer
    double maskBlurSigma = 0;                // blurred mask, for shadows and glows
    bool operator==(const Paint&) const = default;

    static Paint fill(Color c) {
        Paint p;
        p.color = c;
        return p;
    }
    static Paint stroke(Color c, double width) {
        Paint p;
        p.color = c;
        p.style = PaintingStyle::stroke;
        p.strokeWidth = width;
        return p;
    }
};

// Applies a colour matrix to premultiplied pixels in place.
void applyColorFilter(QImage& image, const ColorFilter& f);
// Gaussian blur of a premultiplied image; large sigmas blur a down-sampled copy. Beyond the
// image's edges lies transparency, or, with `clampEdges`, the edge pixels repeated.
QImage gaussianBlur(const QImage& src, double sigmaX, double sigmaY, bool clampEdges = false);

}  // namespace engine
