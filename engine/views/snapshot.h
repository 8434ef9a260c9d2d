// A view that can paint its child from an image taken once: while its controller allows it,
// the child is rasterised at the device pixel ratio on the first paint and the image is drawn
// from then on, however often the view repaints; withdrawing the permission drops the image
// and paints the child live again. Content that cannot be captured (anything that reads what
// lies beneath it, such as a backdrop filter) is painted live instead, so the view never shows
// a wrong picture. The image is taken again when the child's size changes.
#pragma once

#include <QImage>
#include <memory>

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

private:
    bool allowSnapshotting_;
};
using SnapshotControllerPtr = std::shared_ptr<SnapshotController>;

class RenderSnapshot final : public RenderProxyBox {
public:
    explicit RenderSnapshot(SnapshotControllerPtr controller = nullptr);
    ~RenderSnapshot() override;

    void setController(SnapshotControllerPtr controller);
    const SnapshotControllerPtr& controller() const { return controller_; }

    // The image painted while snapshotting is allowed; none before the first such paint, after a
    // withdrawal, or while the child cannot be captured.
    const std::optional<QImage>& image() const { return image_; }
    // How many times the child was rasterised.
    int captures() const { return captures_; }

    void attach(PipelineOwner* owner) override;
    void detach() override;
    void paint(PaintingContext& context, Offset offset) override;

private:
    bool allowed() const { return controller_ && controller_->allowSnapshotting(); }
    void listen();
    void unlisten();
    void drop();
    double devicePixelRatio() const;

    SnapshotControllerPtr controller_;
    ListenerId listener_ = 0;
    std::optional<QImage> image_;
    Size imageSize_;
    int captures_ = 0;
};

class SnapshotView final : public SingleChildRenderObjectView {
public:
    SnapshotView(SnapshotControllerPtr controller, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          controller(std::move(controller)) {}
    SnapshotControllerPtr controller;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderSnapshot>(controller);
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        static_cast<RenderSnapshot&>(ro).setController(controller);
    }
};

}  // namespace engine
