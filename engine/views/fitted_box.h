// FittedBox: one child scaled into the box by a BoxFit; scaleDown shrinks a child that does not
// fit and leaves one that does at its own size.
#pragma once

#include "engine/rendering/fitted_box.h"
#include "engine/views/framework.h"

namespace engine {

class FittedBox final : public SingleChildRenderObjectView {
public:
    FittedBox(ViewPtr child, BoxFit fit = BoxFit::contain,
              Alignment alignment = Alignment::center(), Clip clip = Clip::none,
              KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          fit(fit),
          alignment(alignment),
          clip(clip) {}
    BoxFit fit;
    Alignment alignment;
    Clip clip;
    RenderObjectPtr createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderObject& ro) const override;
};

// A child shrunk to fit when it is too large, at `alignment`.
inline ViewPtr scaleDownToFit(ViewPtr child, Alignment alignment = Alignment::center()) {
    return make<FittedBox>(std::move(child), BoxFit::scaleDown, alignment);
}

}  // namespace engine
