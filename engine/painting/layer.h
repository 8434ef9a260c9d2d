// The retained layer tree that painting produces and the rasteriser replays. Repaint
// boundaries keep their layers between frames; a layer's version changes whenever it or any
// descendant changes, which is what the raster cache keys on.
#pragma once

#include <QImage>
#include <QTransform>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/painting/picture.h"
#include "engine/painting/raster.h"

namespace engine {

class ContainerLayer;

// What a layer is, for the walks that ask it of many layers every frame (a type test compares
// names on this ABI): one of the engine's own classes, or `other` for any other class, those
// derived from the engine's included.
enum class LayerKind : uint8_t {
    picture,
    container,
    offset,
    transform,
    opacity,
    colorFilter,
    imageFilter,
    backdropFilter,
    clipRect,
    clipRRect,
    clipRSuperellipse,
    clipPath,
    other,
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    virtual ~Layer() = default;
    LayerKind kind() const { return kindChecked_ ? kind_ : exactKind(); }
    ContainerLayer* parent() const { return parent_; }
    uint64_t version() const { return version_; }
    // The version of the last change made to this layer itself (its properties, its list of
    // children), not through a descendant.
    uint64_t ownVersion() const { return ownVersion_; }
    void remove();
    virtual void raster(RasterContext& ctx) = 0;
    // Bounds of what this layer draws, in its parent's coordinates.
    virtual Rect paintBounds() const = 0;
    virtual const char* name() const = 0;
    // True when rastering this layer reads what is already drawn beneath it, which rules
    // out caching it (or an ancestor) as an image.
    virtual bool readsBackdrop() const { return false; }
    // For a layer that reads its backdrop itself: the area beneath it (own coordinates) whose
    // change alters what it draws.
    virtual Rect backdropReach() const { return paintBounds(); }
    // Bumps the version of this layer and every ancestor.
    void markChanged();

protected:
    // Set by each of the engine's classes. The kind of one that others derive from holds only
    // for an object of exactly that class: checked against its type when it joins a parent.
    void setKind(LayerKind kind, bool final) {
        kind_ = kind;
        kindChecked_ = final;
    }

private:
    friend class ContainerLayer;
    friend struct CoverMemoAccess;
    LayerKind exactKind() const;
    ContainerLayer* parent_ = nullptr;
    uint64_t version_ = 0;
    uint64_t ownVersion_ = 0;
    LayerKind kind_ = LayerKind::other;
    bool kindChecked_ = true;
    // What the search for the opaque cover of this subtree (for pictures of one fill) last
    // found, under `transform` at this version: the raster asks it of every layer below each
    // container it draws, every frame.
    struct CoverMemo {
        uint64_t version = 0;
        QTransform transform;
        Offset offset;    // an offset layer moves without a version of its own
        int levels = -1;  // the depth the search needs to see all of it; < 0 when none is kept
        QRect cover;
        bool reads = false;
    };
    mutable CoverMemo coverMemo_;
};
using LayerPtr = std::shared_ptr<Layer>;

class PictureLayer final : public Layer {
public:
    explicit PictureLayer(PicturePtr picture = nullptr) : picture_(std::move(picture)) {
        setKind(LayerKind::picture, true);
    }
    const PicturePtr& picture() const { return picture_; }
    void setPicture(PicturePtr p);
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override;
    const char* name() const override { return "PictureLayer"; }

private:
    PicturePtr picture_;
};

class ContainerLayer : public Layer {
public:
    ContainerLayer() { setKind(LayerKind::container, false); }
    // Children that outlive this layer (retained by their render objects) forget it.
    ~ContainerLayer() override;
    void append(LayerPtr child);
    void removeAllChildren();
    const std::vector<LayerPtr>& children() const { return children_; }
    // Bounds of the children, in this layer's own coordinates.
    Rect contentBounds() const { return childrenBounds(); }
    void raster(RasterContext& ctx) override { rasterChildren(ctx); }
    bool readsBackdrop() const override;
    Rect paintBounds() const override;
    const char* name() const override { return "ContainerLayer"; }
    // Renders this layer's subtree to an image covering `bounds` (in this layer's
    // coordinates) at `dpr`, synchronously.
    QImage toImage(const Rect& bounds, double dpr);
    // True for a container that captures the backdrop for layers inside it. Layers ask it up
    // their parent chain many times a frame, so it is a flag rather than a type test.
    bool capturesForChildren() const { return capturesForChildren_; }

protected:
    void rasterChildren(RasterContext& ctx);
    Rect childrenBounds() const;
    void setCapturesForChildren() { capturesForChildren_ = true; }

private:
    friend class Layer;
    std::vector<LayerPtr> children_;
    bool capturesForChildren_ = false;
};

// Children drawn at an offset. Repaint boundaries own one; when `cacheable`, its rasterised
// subtree is kept and reused while nothing in it changes.
class OffsetLayer : public ContainerLayer {
public:
    explicit OffsetLayer(Offset o = {}) : offset_(o) { setKind(LayerKind::offset, false); }
    Offset offset() const { return offset_; }
    void setOffset(Offset o);
    void setCacheable(bool c) { cacheable_ = c; }
    // Keeps the next raster of a cacheable layer even if its subtree just changed: it is about
    // to be drawn again unchanged (a page that starts to move is then painted from an image).
    void keepNextRaster() { keepNext_ = true; }
    // The subtree as last rasterised, while nothing in it has changed since: the image and
    // the rectangle it covers in this layer's own coordinates.
    struct CachedImage {
        QImage image;
        Rect rect;
    };
    std::optional<CachedImage> cachedImage() const;
    // A layer below was drawn again within `area` (this layer's coordinates; none when not
    // known), taking this layer's version from `before` to `after`. A kept raster is then mended
    // over that area instead of drawn whole, while every change since it was kept is known so.
    void noteRedrawn(uint64_t before, uint64_t after, const std::optional<Rect>& area);
    bool keepsRaster() const { return cache_.has_value(); }
    // Whether its next raster may draw its subtree from a kept image rather than directly.
    bool mayRasterFromImage() const {
        return cacheable_ && (cache_ || keepNext_ || version() == stableVersion_);
    }
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override { return childrenBounds().translated(offset_); }
    const char* name() const override { return "OffsetLayer"; }

private:
    Offset offset_;
    bool cacheable_ = false;
    bool keepNext_ = false;
    struct Cache {
        QImage image;
        QPoint deviceOffset;  // from the layer's device origin, rounded, to the image
        uint64_t version = 0;
        QTransform scale;
        QPointF phase;  // the origin's distance from whole device pixels, drawn into the image
    };
    // Draws the cache again over `area` (own coordinates); false when it is not one to mend.
    bool mend(RasterContext& ctx, const QTransform& placed, const Rect& area);
    std::optional<Cache> cache_;
    // The area changed since the cache's version, known up to `mendTo_`.
    std::optional<Rect> mend_;
    uint64_t mendTo_ = 0;
    uint64_t stableVersion_ = 0;
    QPointF stablePhase_;
    int stableFrames_ = 0;
    // Frames in a row that mended the kept raster, and how many unchanged ones keep it anew.
    int mendedFrames_ = 0;
    int framesToKeep_ = 1;
    uint64_t rasterFrame_ = 0;
};

class TransformLayer final : public ContainerLayer {
public:
    explicit TransformLayer(Matrix m = {}) : transform_(m) { setKind(LayerKind::transform, true); }
    const Matrix& transform() const { return transform_; }
    void setTransform(const Matrix& m);
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override { return transform_.mapRect(childrenBounds()); }
    const char* name() const override { return "TransformLayer"; }

private:
    Matrix transform_;
};

// Open for layers that fade like an opacity layer but that a reader of the tree must tell
// apart from it.
class OpacityLayer : public ContainerLayer {
public:
    OpacityLayer(int alpha = 255, Offset o = {}) : alpha_(alpha), offset_(o) {
        setKind(LayerKind::opacity, false);
    }
    int alpha() const { return alpha_; }
    Offset offset() const { return offset_; }
    void setAlpha(int a);
    void setOffset(Offset o);
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override { return childrenBounds().translated(offset_); }
    const char* name() const override { return "OpacityLayer"; }

private:
    int alpha_;
    Offset offset_;
};

class ColorFilterLayer final : public ContainerLayer {
public:
    explicit ColorFilterLayer(ColorFilter f) : filter_(f) { setKind(LayerKind::colorFilter, true); }
    const ColorFilter& filter() const { return filter_; }
    void setFilter(const ColorFilter& f);
    void raster(RasterContext& ctx) override;
    const char* name() const override { return "ColorFilterLayer"; }

private:
    ColorFilter filter_;
};

class ImageFilterLayer final : public ContainerLayer {
public:
    explicit ImageFilterLayer(ImageFilter f, Offset o = {}) : filter_(f), offset_(o) {
        setKind(LayerKind::imageFilter, true);
    }
    const ImageFilter& filter() const { return filter_; }
    Offset offset() const { return offset_; }
    void setFilter(const ImageFilter& f);
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override;
    const char* name() const override { return "ImageFilterLayer"; }

private:
    ImageFilter filter_;
    Offset offset_;
};

// Filters what is already drawn beneath its clip (frosted glass), then draws its children.
class BackdropFilterLayer final : public ContainerLayer {
public:
    explicit BackdropFilterLayer(ImageFilter f) : filter_(f) {
        setKind(LayerKind::backdropFilter, true);
    }
    const ImageFilter& filter() const { return filter_; }
    void setFilter(const ImageFilter& f);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& r);
    void raster(RasterContext& ctx) override;
    // The filtered backdrop covers the bounds, whatever the children cover.
    Rect paintBounds() const override;
    bool readsBackdrop() const override { return true; }
    const char* name() const override { return "BackdropFilterLayer"; }

private:
    ImageFilter filter_;
    Rect bounds_;
};

class ClipLayer : public ContainerLayer {
public:
    explicit ClipLayer(Clip behavior) : behavior_(behavior) { setKind(LayerKind::other, true); }
    Clip clipBehavior() const { return behavior_; }
    void raster(RasterContext& ctx) override;
    Rect paintBounds() const override { return childrenBounds().intersected(clipBounds()); }
    // The clip's outline and its bounds, in this layer's (and its parent's) coordinates.
    virtual QPainterPath clipPath() const = 0;
    virtual Rect clipBounds() const = 0;

protected:
    virtual bool isRect() const { return false; }
    // A rounded rectangle is its plain rectangle between the bands its corners reach into
    // (top and bottom heights); only those bands need the anti-aliased coverage pass.
    struct CornerBands {
        double top = 0, bottom = 0;
    };
    virtual std::optional<CornerBands> cornerBands() const { return std::nullopt; }
    void setBehavior(Clip c);

private:
    // Rasters the children in the corner bands through `masked` (local bounds) and hard-clips
    // the rest; false when the shape or the transform does not allow it.
    bool rasterBanded(RasterContext& ctx, const std::function<void(const Rect&)>& masked);
    Clip behavior_;
};

class ClipRectLayer final : public ClipLayer {
public:
    ClipRectLayer(Rect r, Clip c = Clip::hardEdge) : ClipLayer(c), rect_(r) {
        setKind(LayerKind::clipRect, true);
    }
    void setRect(const Rect& r);
    const Rect& rect() const { return rect_; }
    const char* name() const override { return "ClipRectLayer"; }

    QPainterPath clipPath() const override;
    Rect clipBounds() const override { return rect_; }

protected:
    bool isRect() const override { return true; }

private:
    Rect rect_;
};

class ClipRRectLayer final : public ClipLayer {
public:
    ClipRRectLayer(RRect r, Clip c = Clip::antiAlias) : ClipLayer(c), rrect_(r) {
        setKind(LayerKind::clipRRect, true);
    }
    void setRRect(const RRect& r);
    const RRect& rrect() const { return rrect_; }
    const char* name() const override { return "ClipRRectLayer"; }

    QPainterPath clipPath() const override { return rrect_.toPath(); }
    Rect clipBounds() const override { return rrect_.rect; }

protected:
    std::optional<CornerBands> cornerBands() const override;

private:
    RRect rrect_;
};

class ClipRSuperellipseLayer final : public ClipLayer {
public:
    ClipRSuperellipseLayer(RSuperellipse r, Clip c = Clip::antiAlias) : ClipLayer(c), shape_(r) {
        setKind(LayerKind::clipRSuperellipse, true);
    }
    void setShape(const RSuperellipse& r);
    const RSuperellipse& shape() const { return shape_; }
    const char* name() const override { return "ClipRSuperellipseLayer"; }

    QPainterPath clipPath() const override { return shape_.toPath(); }
    Rect clipBounds() const override { return shape_.rect; }

protected:
    std::optional<CornerBands> cornerBands() const override;

private:
    RSuperellipse shape_;
};

class ClipPathLayer final : public ClipLayer {
public:
    ClipPathLayer(Path p, Clip c = Clip::antiAlias) : ClipLayer(c), path_(std::move(p)) {
        setKind(LayerKind::clipPath, true);
    }
    void setPath(const Path& p);
    const Path& path() const { return path_; }
    const char* name() const override { return "ClipPathLayer"; }

    QPainterPath clipPath() const override { return path_; }
    Rect clipBounds() const override { return path_.boundingRect(); }

private:
    Path path_;
};

// `layer` as a T when it is one: told by its kind for the engine's own classes, by a cast for
// any other.
template <class T>
const T* layerCast(const Layer* layer) {
    if (!layer)
        return nullptr;
    const LayerKind k = layer->kind();
    if (k == LayerKind::other) {
        if constexpr (std::is_final_v<T>)
            return nullptr;
        else
            return dynamic_cast<const T*>(layer);
    }
    bool is = false;
    if constexpr (std::is_same_v<T, ContainerLayer>)
        is = k != LayerKind::picture;
    else if constexpr (std::is_same_v<T, ClipLayer>)
        is = k == LayerKind::clipRect || k == LayerKind::clipRRect ||
             k == LayerKind::clipRSuperellipse || k == LayerKind::clipPath;
    else if constexpr (std::is_same_v<T, PictureLayer>)
        is = k == LayerKind::picture;
    else if constexpr (std::is_same_v<T, OffsetLayer>)
        is = k == LayerKind::offset;
    else if constexpr (std::is_same_v<T, TransformLayer>)
        is = k == LayerKind::transform;
    else if constexpr (std::is_same_v<T, OpacityLayer>)
        is = k == LayerKind::opacity;
    else if constexpr (std::is_same_v<T, ImageFilterLayer>)
        is = k == LayerKind::imageFilter;
    else if constexpr (std::is_same_v<T, BackdropFilterLayer>)
        is = k == LayerKind::backdropFilter;
    else
        static_assert(std::is_same_v<T, ContainerLayer>, "a layer class without a kind");
    return is ? static_cast<const T*>(layer) : nullptr;
}
template <class T>
T* layerCast(Layer* layer) {
    return const_cast<T*>(layerCast<T>(static_cast<const Layer*>(layer)));
}

// Tells the kept offset layers above a layer that is drawn again where it changed: made
// before the layer changes, told after what it covered before and after (its own coordinates).
class LayerRedraw {
public:
    explicit LayerRedraw(const Layer& layer);
    void done(const Layer& layer, const Rect& before, const Rect& after);

private:
    struct Above {
        OffsetLayer* layer;
        uint64_t version;
    };
    std::vector<Above> above_;
};

// `damage` (root coordinates) grown by every layer that reads its backdrop within reach of
// it, until nothing more is reached: such a layer must be drawn again whole.
Rect expandDamageForBackdrop(const ContainerLayer& root, Rect damage);

// Rasterises a layer tree into `target` (whose pixels are device pixels).
void rasterizeTree(ContainerLayer& root, QImage& target, double dpr, ShapeCache* cache,
                   RasterStats* stats = nullptr, std::optional<QRect> deviceClip = std::nullopt);

}  // namespace engine
