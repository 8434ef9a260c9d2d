/*
 * Passes the view's callbacks, cursor and opaque flag to a RenderMouseRegion, which is updated in
 * place on rebuilds.
 */
#include "engine/views/mouse_region.h"

namespace engine {

RenderObjectPtr MouseRegion::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderMouseRegion>(callbacks, cursor, opaque);
}

void MouseRegion::updateRenderObject(BuildContext&, RenderObject& ro) const {
    static_cast<RenderMouseRegion&>(ro).set(callbacks, cursor, opaque);
}

}  // namespace engine
