#include "engine/rendering/mouse_region.h"

namespace engine {

bool RenderMouseRegion::hitTest(HitTestResult& result, Offset position) {
    if (!Rect(Offset(), size()).contains(position))
        return false;
    // A region that is not opaque still sees the mouse, but lets what lies behind it too.
    bool hit = hitTestChildren(result, position) || hitTestSelf(position);
    result.add(shared_from_this());
    return hit;
}

void RenderMouseRegion::performLayout() {
    if (child_) {
        child_->layout(constraints(), true);
        setSize(child_->size());
    } else {
        setSize(constraints().smallest());
    }
}

}  // namespace engine
