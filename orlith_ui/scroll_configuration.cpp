#include "orlith_ui/scroll_configuration.h"

namespace orlith {

bool ScrollConfiguration::updateShouldNotify(const engine::InheritedView& old) const {
    const engine::EdgeInsets& o = static_cast<const ScrollConfiguration&>(old).behavior.insets;
    const engine::EdgeInsets& n = behavior.insets;
    return o.left != n.left || o.top != n.top || o.right != n.right || o.bottom != n.bottom;
}

BaseScrollBehavior ScrollConfiguration::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ScrollConfiguration>();
    return scope ? scope->behavior : BaseScrollBehavior{};
}

}  // namespace orlith
