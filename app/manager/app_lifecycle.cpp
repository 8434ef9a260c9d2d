#include "app/manager/app_lifecycle.h"

namespace velquin {

std::string toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return "AppLifecycleState.resumed";
        case AppLifecycleState::inactive:
            return "AppLifecycleState.inactive";
        case AppLifecycleState::hidden:
            return "AppLifecycleState.hidden";
        case AppLifecycleState::paused:
            return "AppLifecycleState.paused";
        case AppLifecycleState::detached:
            return "AppLifecycleState.detached";
    }
    return "AppLifecycleState.unknown";
}

const reactive::StateProvider<std::optional<AppLifecycleState>> appLifecycleStateProvider(
    "appLifecycleStateProvider", std::nullopt);

bool isAppResumed(reactive::Container& container) {
    return container.read(appLifecycleStateProvider) == AppLifecycleState::resumed;
}

}  // namespace velquin
