// Wrap: children in runs that continue on the next run when one is full.
#pragma once

#include "engine/rendering/wrap.h"
#include "engine/views/framework.h"

namespace engine {

class Wrap final : public MultiChildRenderObjectView {
public:
    // Horizontal runs follow `textDirection`, or the nearest Directionality without one.
    Wrap(WrapConfig config, std::vector<ViewPtr> children,
         std::optional<TextDirection> textDirection = {}, KeyPtr key = nullptr)
        : MultiChildRenderObjectView(std::move(children), std::move(key)),
          config(config),
          textDirection(textDirection) {}
    WrapConfig config;
    std::optional<TextDirection> textDirection;
    RenderObjectPtr createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderObject& ro) const override;

private:
    WrapConfig effective(BuildContext& context) const;
};

}  // namespace engine
