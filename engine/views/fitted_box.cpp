/*
 * Hands fit, alignment and clip to a RenderFittedBox, which later updates change in place rather
 * than replace.
 */
#include "engine/views/fitted_box.h"

namespace engine {

RenderObjectPtr FittedBox::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderFittedBox>(fit, alignment, clip);
}

void FittedBox::updateRenderObject(BuildContext&, RenderObject& ro) const {
    static_cast<RenderFittedBox&>(ro).set(fit, alignment, clip);
}

}  // namespace engine
