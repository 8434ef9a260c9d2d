#pragma once
// The glass host's layer and its per-frame capture: gathering the glass layers below it,
// placing each pane's capture, ordering panes into levels, recording one backdrop atlas per
// level by replaying the layer tree, and publishing each pane's numbers and picture.

#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/painting/layer.h"
#include "orlith_ui/detail/liquid_glass_layer.h"

namespace orlith::detail {

// The tallest atlas a level may grow to; panes whose backdrop does not fit draw their frost.
inline constexpr int kAtlasMaxHeight = 8192;

// One value of what was drawn into an atlas band; pictures (and images, by their cache key)
// compare by identity, the rest by value.
using Drawn = std::variant<double, std::int64_t, engine::Rect, engine::Size, engine::Color,
                           engine::RRect, engine::RSuperellipse, engine::Path, engine::PicturePtr,
                           engine::ColorFilter, engine::ImageFilter, std::string>;

// Appends the 16 numbers of the matrix as a column-major 4 × 4 transform.
void appendMatrixTo(std::vector<Drawn>& drawn, const engine::Matrix& m);

struct AtlasBand {
    std::vector<Drawn> drawn;
    QRect rect;  // texels
    double sigma = 0;
    friend bool operator==(const AtlasBand&, const AtlasBand&) = default;
};

struct Atlas {
    std::vector<AtlasBand> bands;
    QImage image;
};

class LiquidGlassHostLayer;

// One pane's pass through a capture (its normal pass, or its haze pass).
struct Behind {
    LiquidGlassLayer* layer = nullptr;
    LiquidGlassStyle hostStyle;
    engine::Matrix toHost;
    engine::ContainerLayer* container = nullptr;
    engine::Matrix containerToHost;
    std::vector<const engine::ContainerLayer*> ancestors;  // host down to the pane's parent
    bool isHazePass = false;
    engine::Rect reach;
    engine::Rect capture;
    double texelScale = 1;
    double texelSigma = 0;
    double texelBlur = 0;
    QSize texels;
    QRect slot;
    int level = 0;
    Behind* hazePass = nullptr;
    engine::Color veil = Qt::transparent;
    // Placed but left out of its atlas (no room): draws its frost this frame.
    bool rejected = false;

    engine::Rect device() const { return toHost.mapRect(layer->rect); }
    bool hasAncestor(const engine::ContainerLayer* l) const;
};

// The layer's own transform (its offset, its matrix), or none.
std::optional<engine::Matrix> geometryOf(const engine::Layer& layer);
// Whether the layer composites its children off screen (an effect the replay cannot carry).
bool drawsOffscreen(const engine::Layer& layer);
// Layers below a host that hold no glass layer, with their versions when found so.
using PaneFree = std::unordered_map<const engine::Layer*, std::uint64_t>;
// The glass layers below `host` in paint order; `paneFree` gets the other layers without any.
std::vector<Behind> gather(LiquidGlassHostLayer& host, PaneFree* paneFree = nullptr);
enum class Placed { placed, hidden, uncapturable };
// Plans the entry's capture; `hidden` panes show nothing this frame, `uncapturable` ones (a
// transform that rotates, skews, mirrors or flattens them) draw their frost.
Placed place(Behind& entry, const LiquidGlassHostLayer& host);
// The entry's eight sampling numbers: offset and scale mapping pane to atlas, and the slot's
// texel-centre bounds.
std::array<double, 8> sampling(const Behind& entry);

// The shift that lands a picture drawn under `m` (layer to host) on whole texels of scale k;
// none under a rotation, skew or perspective.
engine::Offset wholeTexelShift(const engine::Matrix& m, double k);

struct SnapshotResult {
    QImage image;
    int bandsCopied = 0;
    bool madeImage = false;
};

class LiquidGlassHostLayer final : public engine::ContainerLayer {
public:
    LiquidGlassHostLayer() { setCapturesForChildren(); }
    ~LiquidGlassHostLayer() override;

    double devicePixelRatio = 1;
    LiquidGlassQuality quality = LiquidGlassQuality::ultra;
    engine::Rect hostRect;
    std::vector<Atlas> atlases;

    void raster(engine::RasterContext& ctx) override;
    const char* name() const override { return "LiquidGlassHostLayer"; }
    bool hasHostAbove() const;
    // Captures every pane below; runs once per composition of a host with no host above.
    // `hostToDevice` maps host coordinates onto the pixels being rastered.
    void capture(const engine::Matrix& hostToDevice = {});
    // The level's atlas for `entries` (each normal pass followed by its haze pass).
    SnapshotResult snapshot(int level, const std::vector<Behind*>& entries);
    int levelCount() const { return levels_; }

private:
    // What a capture depended on besides what lies within its reads.
    struct Inputs {
        engine::Rect hostRect;
        double devicePixelRatio = 1;
        LiquidGlassQuality quality = LiquidGlassQuality::ultra;
        engine::Matrix hostToDevice;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    // A pane as the last capture found it.
    struct Seen {
        const LiquidGlassLayer* layer = nullptr;
        std::uint64_t version = 0;
        const engine::ContainerLayer* parent = nullptr;
    };
    // A container on the way from the host to panes, as the last capture found it.
    struct Holder {
        std::uint64_t version = 0;
        const engine::ContainerLayer* parent = nullptr;
        std::optional<engine::Matrix> geometry;
        bool offscreen = false;
        // An offset layer moves without a version of its own.
        const engine::OffsetLayer* offsetLayer = nullptr;
        engine::Offset offset;
        std::size_t first = 0, last = 0;  // its panes in `seen_`
    };
    // Whether the last capture still holds for a raster through `painter`: nothing it read or
    // placed changed and nothing it published is drawn within the painter's clip.
    bool keepsCapture(const QPainter& painter, const Inputs& inputs) const;
    // Walks only what changed below `container` since the last capture, matching the panes it
    // meets, and those of the unchanged containers it passes, to `seen_` from `next` on.
    bool sameSince(const engine::ContainerLayer& container, std::size_t& next) const;
    void publish(Behind& entry, const QImage& atlas);
    std::vector<std::weak_ptr<LiquidGlassLayer>> knownPanes_;
    // Shadow masks and corner tiles of the atlas rasters, kept from frame to frame.
    engine::ShapeCache shapes_;
    int levels_ = 0;
    engine::Matrix hostToDevice_;
    Inputs captured_;
    std::vector<Seen> seen_;
    std::unordered_map<const engine::Layer*, Holder> holders_;
    PaneFree paneFree_;
    std::uint64_t since_ = 0;  // the host's version when last captured
    // Host coordinates of every capture's area and every pane's bounds.
    std::vector<engine::Rect> reads_;
    // The frame counter the last capture left, or -1.
    std::int64_t capturedAt_ = -1;
};

}  // namespace orlith::detail
