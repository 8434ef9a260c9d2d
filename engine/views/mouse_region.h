// Tells its subtree's owner when the mouse enters, hovers and leaves, and sets the cursor.
#pragma once

#include "engine/rendering/mouse_region.h"
#include "engine/views/basic.h"

namespace engine {

class MouseRegion final : public SingleChildRenderObjectView {
public:
    MouseRegion(MouseRegionCallbacks callbacks, ViewPtr child,
                MouseCursor cursor = MouseCursor::defer, bool opaque = true, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          callbacks(std::move(callbacks)),
          cursor(cursor),
          opaque(opaque) {}
    MouseRegionCallbacks callbacks;
    MouseCursor cursor;
    bool opaque;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(MouseRegion)
};

}  // namespace engine
