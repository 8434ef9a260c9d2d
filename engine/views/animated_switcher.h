#pragma once
// AnimatedSwitcher: when its child is replaced by one with another key, the new child runs in
// while the old ones run out, each through the transition builder on its own animation; the
// layout builder stacks them. AnimatedSize: a box that follows its child's size over time.

#include <functional>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"

namespace engine {

class AnimatedSwitcher final : public StatefulView {
public:
    using TransitionBuilder = std::function<ViewPtr(ViewPtr child, DoubleAnimationPtr animation)>;
    // The incoming child (or null) over the outgoing ones, oldest first.
    using LayoutBuilder = std::function<ViewPtr(ViewPtr current, std::vector<ViewPtr> previous)>;
    struct Options {
        Duration duration{0};
        CurvePtr switchInCurve = curves::linear;
        CurvePtr switchOutCurve = curves::linear;
        TransitionBuilder transitionBuilder;  // a fade when empty
        LayoutBuilder layoutBuilder;          // a centred stack when empty
    };
    AnimatedSwitcher(Options options, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

class RenderAnimatedSize;

class AnimatedSize final : public StatefulView {
public:
    AnimatedSize(ViewPtr child, Duration duration, CurvePtr curve = curves::linear,
                 AlignmentGeometry alignment = Alignment::center(), KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          child(std::move(child)),
          duration(duration),
          curve(std::move(curve)),
          alignment(alignment) {}
    ViewPtr child;
    Duration duration;
    CurvePtr curve;
    AlignmentGeometry alignment;  // a directional one follows the ambient Directionality
    std::shared_ptr<StateBase> createState() const override;
};

// Sizes itself between the last size and the child's, on a controller it restarts whenever
// the child's size changes; the child sits at the alignment and may overflow (no clip).
class RenderAnimatedSize final : public RenderProxyBox {
public:
    RenderAnimatedSize(AnimationControllerPtr controller, CurvePtr curve, Alignment alignment);
    ~RenderAnimatedSize() override;
    void setCurve(CurvePtr curve) { curve_ = std::move(curve); }
    void setAlignment(Alignment a);
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;

private:
    Offset childOffset() const;
    AnimationControllerPtr controller_;
    CurvePtr curve_;
    Alignment alignment_;
    ListenerId tick_ = 0;
    std::optional<Size> from_, target_;
};

}  // namespace engine
