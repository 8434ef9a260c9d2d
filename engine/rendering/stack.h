// Children stacked on top of each other; positioned children are placed by their insets.
#pragma once

#include "engine/rendering/box.h"

namespace engine {

// A child counts as positioned as soon as one field holds a value, even 0: left = 0 pins it to the
// left edge, while an empty left leaves that side free.
struct StackParentData : BoxParentData {
    std::optional<double> left, top, right, bottom, width, height;
    bool isPositioned() const { return left || top || right || bottom || width || height; }
};

// Constraints for non-positioned children: loose drops the minimums, expand forces the biggest
// size, passthrough hands on the stack's own.
enum class StackFit { loose, expand, passthrough };

class RenderStack final : public RenderBoxContainer {
public:
    RenderStack(Alignment a = Alignment::topLeft(), StackFit fit = StackFit::loose,
                Clip clip = Clip::hardEdge)
        : alignment_(a), fit_(fit), clip_(clip) {}
    void set(Alignment a, StackFit fit, Clip clip);
    void setupParentData(RenderObject& child) override;
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override {
        return defaultHitTestChildren(result, position);
    }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override {
        return defaultComputeDistanceToHighestActualBaseline(b);
    }

private:
    // Only non-positioned children are sized here; performLayout lays out the others once the size
    // is known.
    Size computeSize(const BoxConstraints& c, bool dry);
    Alignment alignment_;
    StackFit fit_;
    Clip clip_;
    // Set by performLayout and read by paint, so it describes the last layout.
    bool overflow_ = false;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

}  // namespace engine
