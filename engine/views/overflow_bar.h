// OverflowBar: children in a row, or, when the row does not fit, in a column.
#pragma once

#include "engine/rendering/overflow_bar.h"
#include "engine/views/framework.h"

namespace engine {

class OverflowBar final : public MultiChildRenderObjectView {
public:
    // Follows `textDirection`, or the nearest Directionality without one.
    OverflowBar(OverflowBarConfig config, std::vector<ViewPtr> children,
                std::optional<TextDirection> textDirection = {}, KeyPtr key = nullptr)
        : MultiChildRenderObjectView(std::move(children), std::move(key)),
          config(config),
          textDirection(textDirection) {}
    OverflowBarConfig config;
    std::optional<TextDirection> textDirection;
    RenderObjectPtr createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext& context, RenderObject& ro) const override;

private:
    OverflowBarConfig effective(BuildContext& context) const;
};

}  // namespace engine
