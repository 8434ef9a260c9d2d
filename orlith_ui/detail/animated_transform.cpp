/*
 * Paints a child through a matrix worked out afresh from the animation's value and the box's size.
 * While attached, the render object listens to the animation, and each notification only marks it
 * for repaint. Painting, hit testing and applyPaintTransform all ask currentTransform, so they
 * agree at a given value. The view hands its animation and transform on through set at each
 * update.
 */
#include "orlith_ui/detail/animated_transform.h"

namespace orlith::detail {

RenderAnimatedTransform::RenderAnimatedTransform(engine::DoubleAnimationPtr animation,
                                                 TransformOf transform)
    : animation_(std::move(animation)), transform_(std::move(transform)) {}

RenderAnimatedTransform::~RenderAnimatedTransform() {
    unlisten();
}

// Does nothing when already listening or without an animation; a listener_ of 0 stands for no
// listener.
void RenderAnimatedTransform::listen() {
    if (!listener_ && animation_) {
        listener_ = animation_->addListener([this] { markNeedsPaint(); });
    }
}

void RenderAnimatedTransform::unlisten() {
    if (listener_) {
        animation_->removeListener(listener_);
        listener_ = 0;
    }
}

void RenderAnimatedTransform::set(engine::DoubleAnimationPtr animation, TransformOf transform) {
    if (animation != animation_) {
        // The listener has to come off while animation_ still points to the old animation. A
        // detached box starts listening to the new one in attach.
        unlisten();
        animation_ = std::move(animation);
        if (attached()) {
            listen();
        }
    }
    transform_ = std::move(transform);
    markNeedsPaint();
}

void RenderAnimatedTransform::attach(engine::PipelineOwner* o) {
    RenderProxyBox::attach(o);
    listen();
}

void RenderAnimatedTransform::detach() {
    unlisten();
    RenderProxyBox::detach();
}

engine::Matrix RenderAnimatedTransform::currentTransform() const {
    // If either one is missing the identity is used, which draws the child in place.
    return transform_ && animation_ ? transform_(animation_->value(), size()) : engine::Matrix();
}

void RenderAnimatedTransform::paint(engine::PaintingContext& context, engine::Offset offset) {
    if (!child_) {
        return;
    }
    const engine::Matrix m = currentTransform();
    // The identity and pure shifts need no layer: a shift of (10, 0) at offset (5, 5) paints the
    // child at (15, 5). A layer kept from an earlier paint is dropped.
    if (m.type() <= QTransform::TxTranslate) {
        pushed_.reset();
        context.paintChild(*child_, offset + engine::Offset(m.dx(), m.dy()));
        return;
    }
    pushed_ = context.pushTransform(
        needsCompositing(), offset, m,
        [this](engine::PaintingContext& c, engine::Offset o) { c.paintChild(*child_, o); },
        pushed_);
}

bool RenderAnimatedTransform::hitTest(engine::HitTestResult& result, engine::Offset position) {
    // The child may be drawn outside this box.
    return hitTestChildren(result, position);
}

bool RenderAnimatedTransform::hitTestChildren(engine::HitTestResult& result,
                                              engine::Offset position) {
    return child_ && hitTestChildWithTransform(*child_, result, position, currentTransform());
}

void RenderAnimatedTransform::applyPaintTransform(const engine::RenderObject&,
                                                  engine::Matrix& transform) const {
    transform = transform * currentTransform();
}

engine::RenderObjectPtr AnimatedTransform::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderAnimatedTransform>(animation, transform);
}

void AnimatedTransform::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    // The cast relies on createRenderObject making exactly this type.
    static_cast<RenderAnimatedTransform&>(ro).set(animation, transform);
}

}  // namespace orlith::detail
