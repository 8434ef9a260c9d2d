#pragma once
// The kit's scroll behaviour, placed once at the root: the insets that scroll views below add
// around their content (zero at the root).

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"

namespace orlith {

struct BaseScrollBehavior {
    engine::EdgeInsets insets;
};

class ScrollConfiguration final : public engine::InheritedView {
public:
    ScrollConfiguration(BaseScrollBehavior behavior, engine::ViewPtr child,
                        engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), behavior(behavior) {}
    BaseScrollBehavior behavior;
    bool updateShouldNotify(const engine::InheritedView& old) const override;
    // The nearest behaviour, or the default one (zero insets).
    static BaseScrollBehavior of(engine::BuildContext& context);
};

}  // namespace orlith
