// Scales and places one child inside the box by a BoxFit.
#pragma once

#include "engine/rendering/proxy_box.h"

namespace engine {

struct FittedSizes {
    Size source;       // the part of the child that is shown, in the child's units
    Size destination;  // where that part is drawn, in the box's units
};
// How `fit` maps a child of size `input` into a box of size `output`.
FittedSizes applyBoxFit(BoxFit fit, Size input, Size output);

// Lays its child out unconstrained, takes the child's size as far as the constraints allow
// (keeping its aspect ratio) and paints the child scaled into that size by `fit`, placed by
// `alignment`. Intrinsic sizes are the child's.
class RenderFittedBox final : public RenderProxyBox {
public:
    RenderFittedBox(BoxFit fit = BoxFit::contain, Alignment alignment = Alignment::center(),
                    Clip clip = Clip::none)
        : fit_(fit), alignment_(alignment), clip_(clip) {}
    void set(BoxFit fit, Alignment alignment, Clip clip);
    BoxFit fit() const { return fit_; }
    // The child-to-box transform of the last layout.
    const Matrix& transform() const { return transform_; }

    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;

protected:
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDryBaseline(const BoxConstraints&, TextBaseline) override {
        return std::nullopt;
    }
    std::optional<double> computeDistanceToActualBaseline(TextBaseline) override {
        return std::nullopt;
    }

private:
    Size sizeFor(const BoxConstraints& c, Size child) const;
    void updateTransform();
    BoxFit fit_;
    Alignment alignment_;
    Clip clip_;
    Matrix transform_;
    bool clips_ = false;
    std::shared_ptr<ClipRectLayer> clipLayer_;
    std::shared_ptr<TransformLayer> transformLayer_;
};

}  // namespace engine
