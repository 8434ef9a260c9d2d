/*
 * Sizes the root to the configured logical size, forces its child to exactly that size and adds
 * itself last to each hit test.
 */
#include "engine/rendering/view.h"

namespace engine {

void RenderView::setConfiguration(const ViewConfiguration& c) {
    if (c == config_)
        return;
    bool resized = c.logicalSize != config_.logicalSize;
    config_ = c;
    // A new pixel ratio alone leaves the logical geometry unchanged, so repainting is enough.
    if (resized)
        markNeedsLayout();
    markNeedsPaint();
}

void RenderView::performLayout() {
    setSize(config_.logicalSize);
    if (child_)
        child_->layout(BoxConstraints::tight(config_.logicalSize));
}

bool RenderView::hitTest(HitTestResult& result, Offset position) {
    if (child_)
        child_->hitTest(result, position);
    result.add(shared_from_this());
    return true;
}

}  // namespace engine
