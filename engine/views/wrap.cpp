/*
 * Builds and updates the render object from one resolved config, so both follow the same text
 * direction.
 */
#include "engine/views/wrap.h"

#include "engine/views/directionality.h"

namespace engine {

WrapConfig Wrap::effective(BuildContext& context) const {
    WrapConfig c = config;
    // An explicit direction wins, and Directionality is then not consulted.
    c.textDirection = textDirection ? *textDirection : Directionality::of(context);
    return c;
}

RenderObjectPtr Wrap::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderWrap>(effective(context));
}

void Wrap::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    static_cast<RenderWrap&>(ro).setConfig(effective(context));
}

}  // namespace engine
