// A view that can paint its child from an image taken once: while its controller allows it,
// the child is rasterised at the device pixel ratio on the first paint and the image is drawn
// from then on, however often the view repaints; withdrawing the permission drops the image
// and paints the child live again. Content that cannot be captured (anything that reads what
// lies beneath it, such as a backdrop filter) is painted live instead, so the view never shows
// a wrong picture. The image is taken again when the child's size changes. An opacity below
// one fades the image as it is drawn (no layer of its own), and the live child through a layer.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "engine/foundation/listenable.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"

namespace engine {

class SnapshotController final : public ChangeNotifier {
public:
    explicit SnapshotController(bool allowSnapshotting = false)
        : allowSnapshotting_(allowSnapshotting) {}
    bool allowSnapshotting() const { return allowSnapshotting_; }
    // Notifies only on a change.
    void setAllowSnapshotting(bool allow);
    // Snapshotting is likely to be allowed within a frame or two (a page starts to move): the
    // child's next raster is kept, so that taking the image then costs a copy.
    void expectSnapshot();
    // The same for a child not shown now (a page that is about to come in): it is taken as it
    // was last drawn if that raster is still kept, whatever it paints until it is allowed.
    void expectSnapshotAsLastDrawn();
    uint64_t expectations() const { return expectations_; }
    bool lastExpectationAsLastDrawn() const { return asLastDrawn_; }

private:
    bool allowSnapshotting_;
    uint64_t expectations_ = 0;
    bool asLastDrawn_ = false;
};
using SnapshotControllerPtr = std::shared_ptr<SnapshotController>;

// The layer's raster cache cut to `rect` (the layer's own coordinates), with `dpr` as its
// pixel ratio: the subtree as it was last rastered, when nothing in it changed since. None
// unless the cache is current, was drawn at `dpr` and covers the rectangle on whole pixels.
std::optional<QImage> cachedImageOf(const OffsetLayer& layer, const Rect& rect, double dpr);

class RenderSnapshot final : public RenderProxyBox {
public:
    explicit RenderSnapshot(SnapshotControllerPtr controller = nullptr);
    ~RenderSnapshot() override;

    void setController(SnapshotControllerPtr controller);
    const SnapshotControllerPtr& controller() const { return controller_; }
    // 0..1; nothing is painted at 0.
    void setOpacity(double opacity);
    double opacity() const { return alpha_ / 255.0; }

    // The image painted while snapshotting is allowed; none before the first such paint, after a
    // withdrawal, or while the child cannot be captured.
    const std::optional<QImage>& image() const { return image_; }
    // How many times the child was rasterised.
    int captures() const { return captures_; }

    // A live child faded through a layer.
    bool alwaysNeedsCompositing() const override { return child() && alpha_ > 0 && alpha_ < 255; }
    void attach(PipelineOwner* owner) override;
    void detach() override;
    void paint(PaintingContext& context, Offset offset) override;

private:
    bool allowed() const { return controller_ && controller_->allowSnapshotting(); }
    void listen();
    void unlisten();
    void drop();
    OffsetLayer* childBoundaryLayer() const;
    void keepNextChildRaster();
    std::optional<QImage> lastDrawnChild() const;
    double devicePixelRatio() const;
    void paintLive(PaintingContext& context, Offset offset,
                   const std::function<void(PaintingContext&, Offset)>& paint);

    SnapshotControllerPtr controller_;
    ListenerId listener_ = 0;
    uint64_t expectations_ = 0;
    std::optional<QImage> image_;
    // Taken from the child's kept raster when expected as last drawn; becomes the image at the
    // first allowed paint.
    std::optional<QImage> pending_;
    Size imageSize_;
    int captures_ = 0;
    int alpha_ = 255;
    std::shared_ptr<OpacityLayer> pushed_;
    // Corner tiles and shadow masks, kept from one capture to the next.
    ShapeCache shapes_;
};

class SnapshotView final : public SingleChildRenderObjectView {
public:
    SnapshotView(SnapshotControllerPtr controller, ViewPtr child, KeyPtr key = nullptr)
        : SnapshotView(std::move(controller), 1.0, std::move(child), std::move(key)) {}
    SnapshotView(SnapshotControllerPtr controller, double opacity, ViewPtr child,
                 KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          controller(std::move(controller)),
          opacity(opacity) {}
    SnapshotControllerPtr controller;
    double opacity;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        auto r = std::make_shared<RenderSnapshot>(controller);
        r->setOpacity(opacity);
        return r;
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        auto& r = static_cast<RenderSnapshot&>(ro);
        r.setController(controller);
        r.setOpacity(opacity);
    }
};

}  // namespace engine
