/*
 * Settles the text direction and hands the resulting config to the render object, by the same path
 * on creation and on update.
 */
#include "engine/views/overflow_bar.h"

#include "engine/views/directionality.h"

namespace engine {

OverflowBarConfig OverflowBar::effective(BuildContext& context) const {
    OverflowBarConfig c = config;
    // Overwrites whatever direction the config itself carried.
    c.textDirection = textDirection ? *textDirection : Directionality::of(context);
    return c;
}

RenderObjectPtr OverflowBar::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderOverflowBar>(effective(context));
}

void OverflowBar::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    static_cast<RenderOverflowBar&>(ro).setConfig(effective(context));
}

}  // namespace engine
