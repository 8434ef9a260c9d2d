/*
 * Creates the navigator key on first use and returns that same key afterwards.
 */
#include "app/common/shell/root_navigator.h"

namespace velquin {

const std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>>& rootNavigatorKey() {
    static const auto key = engine::globalKey<engine::NavigatorState>();
    return key;
}

}  // namespace velquin
