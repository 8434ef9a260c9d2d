/*
 * Defines the lifecycle state's provider, empty at first, and a foreground check that an empty
 * state fails.
 */
#include "app/manager/app_lifecycle.h"

namespace velquin {

const reactive::StateProvider<std::optional<AppLifecycleState>> appLifecycleStateProvider(
    "appLifecycleStateProvider", std::nullopt);

bool isAppResumed(reactive::Container& container) {
    return container.read(appLifecycleStateProvider) == AppLifecycleState::resumed;
}

}  // namespace velquin
