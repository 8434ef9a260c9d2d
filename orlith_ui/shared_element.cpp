/*
 * Ends a controller's flights for good, and finds the nearest scope's controller while registering
 * a dependency on that scope.
 */
#include "orlith_ui/shared_element.h"

namespace orlith {

void SharedElementController::dispose() {
    flights_.clear();
    disposed_ = true;
}

SharedElementControllerPtr SharedElementScope::maybeOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SharedElementScope>();
    return scope ? scope->controller : nullptr;
}

}  // namespace orlith
