// The root of the render tree: lays its child out to the window's logical size and owns
// the root layer that the host rasterises at the device pixel ratio.
#pragma once

#include "engine/rendering/box.h"

namespace engine {

struct ViewConfiguration {
    Size logicalSize{800, 600};
    double devicePixelRatio = 1.0;
    bool operator==(const ViewConfiguration&) const = default;
};

class RenderView final : public RenderProxyBox {
public:
    explicit RenderView(ViewConfiguration c) : config_(c) {}
    const ViewConfiguration& configuration() const { return config_; }
    void setConfiguration(const ViewConfiguration& c);
    bool isRepaintBoundary() const override { return true; }
    void performLayout() override;
    bool hitTest(HitTestResult& result, Offset position) override;
    // The frame's layer tree, after paint.
    ContainerLayer* rootLayer() const { return layer().get(); }

private:
    ViewConfiguration config_;
};

}  // namespace engine
