/*
 * Decides when dependents of a scope must rebuild and finds the nearest behaviour for a context.
 */
#include "engine/scrolling/scroll_behavior.h"

#include <typeinfo>

namespace engine {

bool ScrollBehaviorScope::updateShouldNotify(const InheritedView& old) const {
    const ScrollBehaviorPtr& before = static_cast<const ScrollBehaviorScope&>(old).behavior;
    if (before == behavior)
        return false;
    if (!before || !behavior)
        return true;
    // Checked before shouldNotify(), so that an override there receives a behaviour of its own
    // type.
    if (typeid(*before) != typeid(*behavior))
        return true;
    return behavior->shouldNotify(*before);
}

ScrollBehaviorPtr ScrollBehaviorScope::of(BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ScrollBehaviorScope>();
    return scope ? scope->behavior : nullptr;
}

}  // namespace engine
