#pragma once
// The retained scene layer of one glass pane, its shader numbers and corner geometry, and its
// frost: what the pane shows when no host captured it in the current frame, and what a capture
// draws from the backdrop atlas where no fragment program runs.

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/painting/layer.h"
#include "orlith_ui/liquid_glass.h"

namespace orlith::detail {

// The superellipse of `corners` over `rect` (circular radii, never below 0).
engine::RSuperellipse superellipseOf(const engine::Rect& rect, const BorderRadius& corners);
// Shrunk (or grown, for negative d) by d on every side, the radii with it.
engine::RSuperellipse deflated(const engine::RSuperellipse& shape, double d);

// One eighth of a rounded superellipse corner of half-size a: from the middle of the side a
// superellipse of exponent n runs to `joint`, where a circular arc of `radius` around `center`
// takes over up to the diagonal. All zero for a corner without rounding.
struct Octant {
    engine::Offset center{0, 0};
    engine::Offset joint{0, 0};
    double n = 0;
    double radius = 0;
};
struct OctantFitResult {
    double n;
    double k;
};
OctantFitResult octantFit(double ratio);
Octant superellipseOctant(double a, double r);
std::array<double, 12> cornerCurve(double halfWidth, double halfHeight, double radius);
std::array<double, 48> liquidGlassCornerCurves(engine::Size size, const BorderRadius& corners);

// The chrome of a pane with corners on `size` device pixels (`toPixels` maps the shape onto
// them): the outline's coverage as white in `mask`, and in `edges` what the glass layer's
// `drawEdges` paints there without a rim.
void cornerChrome(const engine::RSuperellipse& shape, const LiquidGlassStyle& style,
                  const QTransform& toPixels, QSize size, QImage& mask, QImage& edges);

// Keeps `image` inside the outline that `mask` covers and lays `edges` over it: what the paint
// engine's destination-in and then source-over give (images of one size, premultiplied).
void keepInsideWithEdges(QImage& image, const QImage& mask, const QImage& edges);

// The same chrome with each row's longest run that the mask covers whole and the edges leave
// clear cut out, and the rest of the mask's alpha and the edges packed in row order: laying it
// on reads only what changes pixels, in order.
struct PackedChrome {
    QSize size;
    std::vector<std::pair<int, int>> inside;  // per row, the run [first, last) passed over
    std::vector<std::uint8_t> cover;
    std::vector<QRgb> edges;
};
PackedChrome packChrome(const QImage& mask, const QImage& edges);
// `keepInsideWithEdges` from the packed chrome (of the image's size).
void keepInsideWithEdges(QImage& image, const PackedChrome& chrome);

// A saturation matrix with the Rec. 709 luma weights, times the brightness; alpha unchanged.
std::array<float, 20> optics(double saturation, double brightness);

// The scheme's surfaceContainer seven tones lighter, cached for at most nine colours.
Color darkGlassTint(const ColorScheme& scheme);
std::size_t darkGlassTintCacheSize();

// The fragment program of the glass material, loaded once per process by renderers that run
// fragment programs. None runs here, so every pane draws its frost.
class GlassProgram {
public:
    // The program, or none (loading, failed, or no such renderer).
    static const GlassProgram* request(const std::shared_ptr<std::function<void()>>& repaint);
    static void forget(const std::shared_ptr<std::function<void()>>& repaint);
};

// The host's frame counter: grows at the start of every capture and whenever a host releases
// its layer. A glass layer whose stamp equals it was handled in the current frame.
std::int64_t& glassFrameCounter();

// Work counters that tests and benchmarks read.
struct GlassCounters {
    int frostRecordings = 0;
    int paneRecordings = 0;  // captured pictures recorded
    int atlasImages = 0;     // atlas images made
    int captures = 0;
    int keptCaptures = 0;  // damage frames that left the last capture as it was
};
GlassCounters& glassCounters();

// How a pane's backdrop is captured, kept while the pane is held.
struct SamplingPlan {
    double texelBlur = 0;
    double texelSigma = 0;
    engine::Rect captureRect;
    QSize texels;
    double texelScale = 1;
    friend bool operator==(const SamplingPlan&, const SamplingPlan&) = default;
};

using HostNumbers = std::array<double, 23>;

class LiquidGlassLayer final : public engine::Layer {
public:
    LiquidGlassLayer() = default;
    ~LiquidGlassLayer() override;

    // Written by the pane on every paint.
    const GlassProgram* program = nullptr;
    engine::Rect rect;
    BorderRadius borderRadius;
    std::optional<engine::Path> path;  // goo outline, layer coordinates
    std::array<double, 68> goo{};
    LiquidGlassStyle style = LiquidGlassStyle::neutral();
    LiquidGlassGlow glow;
    std::optional<engine::Rect> hold;
    std::optional<double> holdFrost;
    bool steadyFrost = false;
    std::optional<LiquidGlassRim> rim;
    const void* group = nullptr;

    // Kept by the host.
    std::optional<SamplingPlan> plainSampling;
    std::optional<SamplingPlan> hazeSampling;
    std::int64_t stamp = -1;
    engine::PicturePtr captured;

    // The 252-number look block for `look` and this layer's geometry, glow, rim and goo.
    std::array<double, 252> look(const LiquidGlassStyle& look) const;
    // The pane's outline in layer coordinates.
    engine::Path outline() const;

    void raster(engine::RasterContext& ctx) override;
    engine::Rect paintBounds() const override;
    // Only below a host: a pane no host captures draws its frost, which reads nothing beneath.
    bool readsBackdrop() const override;
    // A captured pane depends on the backdrop within its capture margin; its frost on none.
    engine::Rect backdropReach() const override;
    const char* name() const override { return "LiquidGlassLayer"; }

    // Tells the layer its fields changed, so anything that caches by version sees it.
    void touched() { markChanged(); }

    // Replaces the captured picture.
    void holdPicture(engine::PicturePtr picture);
    void dropCaptured();
    // Records (or keeps) the pane's picture from the level's atlas; `toDevice` maps the
    // layer's coordinates onto device pixels.
    void captureFrom(std::int64_t counter, const QImage& atlas, const HostNumbers& numbers,
                     engine::BlendMode mode, const LiquidGlassStyle& look,
                     const engine::Matrix& toDevice = {});
    // The frost's fill and edges; over a capture the tint keeps its own alpha.
    void drawFrost(engine::Canvas& canvas, bool overCapture) const;
    // The light and dark edges and the rim shine.
    void drawEdges(engine::Canvas& canvas) const;
    // The frost drawn from the atlas slots that `numbers` locate.
    void frostFrom(engine::Canvas& canvas, const QImage& atlas, const HostNumbers& numbers,
                   engine::BlendMode mode, const LiquidGlassStyle& look) const;

    const engine::PicturePtr& frostPicture() const { return frost_; }
    // What the last capture published: the 281 shader numbers (the atlas size, the pane's
    // origin, two ones, the host's 23 numbers, the look block) and the blend mode.
    const std::vector<float>* publishedUniforms() const {
        return captureKey_ ? &captureKey_->uniforms : nullptr;
    }
    std::optional<engine::BlendMode> publishedMode() const {
        return captureKey_ ? std::optional(captureKey_->mode) : std::nullopt;
    }

private:
    struct FrostKey {
        engine::Rect rect;
        BorderRadius corners;
        std::optional<engine::Path> path;
        LiquidGlassStyle look;
        std::optional<LiquidGlassRim> rim;
        friend bool operator==(const FrostKey&, const FrostKey&) = default;
    };
    struct CaptureKey {
        qint64 atlas = 0;
        std::optional<engine::Path> path;
        engine::BlendMode mode = engine::BlendMode::CompositionMode_SourceOver;
        const GlassProgram* program = nullptr;
        std::vector<float> uniforms;
        engine::Matrix toDevice;
        friend bool operator==(const CaptureKey&, const CaptureKey&) = default;
    };
    // The outline's coverage and the edges, on the pane's device pixels.
    struct ChromeKey {
        engine::Size size;
        BorderRadius corners;
        std::optional<engine::Path> path;  // relative to the rect
        double highlight, highlightWidth, shade;
        std::optional<double> secondShade;
        std::optional<LiquidGlassRim> rim;
        double scaleX, scaleY;
        engine::Offset phase;
        QSize pixels;
        friend bool operator==(const ChromeKey&, const ChromeKey&) = default;
    };
    struct Chrome {
        ChromeKey key;
        QImage mask;
        QImage edges;
        PackedChrome packed;
    };
    // The recoloured backdrop texels behind the pane and their map into layer coordinates.
    struct Backdrop {
        QImage image;
        engine::Matrix toLayer;
    };
    void rasterFrost(engine::RasterContext& ctx);
    std::optional<Backdrop> composeBackdrop(const QImage& atlas, const HostNumbers& numbers,
                                            const LiquidGlassStyle& look) const;
    void drawGlow(engine::Canvas& canvas) const;
    engine::PicturePtr devicePicture(const QImage& atlas, const HostNumbers& numbers,
                                     engine::BlendMode mode, const LiquidGlassStyle& look,
                                     const engine::Matrix& toDevice);
    const Chrome& chromeFor(const QRect& pixels, const engine::Matrix& toDevice);

    engine::PicturePtr frost_;
    std::optional<FrostKey> frostKey_;
    std::optional<CaptureKey> captureKey_;
    std::optional<Chrome> chrome_;
};

// An opacity layer that the glass host does not count as drawing its children off screen.
class LiquidGlassFadeLayer final : public engine::OpacityLayer {
public:
    using OpacityLayer::OpacityLayer;
    const char* name() const override { return "LiquidGlassFadeLayer"; }
};

// A veil over a rectangle (its picture child fills it); glass panes above see it as a flat
// colour where it lies evenly over their capture.
class LiquidGlassVeilLayer final : public engine::ContainerLayer {
public:
    engine::Color color = Qt::transparent;
    engine::Rect rect;
    const char* name() const override { return "LiquidGlassVeilLayer"; }
};

}  // namespace orlith::detail
