#pragma once
// A child drawn through a transform that follows an animation: each tick repaints, never
// relayouts or rebuilds. Hit tests go through the same transform.

#include <functional>

#include "engine/animation/animation.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"

namespace orlith::detail {

// The child-to-box transform for an animation value and the box's size.
using TransformOf = std::function<engine::Matrix(double value, engine::Size size)>;

class RenderAnimatedTransform final : public engine::RenderProxyBox {
public:
    RenderAnimatedTransform(engine::DoubleAnimationPtr animation, TransformOf transform);
    ~RenderAnimatedTransform() override;
    // The transform function is compared by nothing; a new one repaints.
    void set(engine::DoubleAnimationPtr animation, TransformOf transform);
    void attach(engine::PipelineOwner* o) override;
    void detach() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    bool hitsStayInBounds() const override { return false; }
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;
    engine::Matrix currentTransform() const;

private:
    void listen();
    void unlisten();
    engine::DoubleAnimationPtr animation_;
    TransformOf transform_;
    engine::ListenerId listener_ = 0;
    std::shared_ptr<engine::TransformLayer> pushed_;
};

class AnimatedTransform final : public engine::SingleChildRenderObjectView {
public:
    AnimatedTransform(engine::DoubleAnimationPtr animation, TransformOf transform,
                      engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          animation(std::move(animation)),
          transform(std::move(transform)) {}
    engine::DoubleAnimationPtr animation;
    TransformOf transform;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

}  // namespace orlith::detail
