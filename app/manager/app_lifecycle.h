#pragma once
// The platform's lifecycle state of the app, as the window host reports it. "resumed" means
// the app is in the foreground; none while the host has not reported one yet.

#include <optional>

#include "engine/views/platform_events.h"
#include "reactive/reactive.h"

namespace velquin {

using AppLifecycleState = engine::AppLifecycleState;

// Set by the window host when its state changes; none until then.
extern const reactive::StateProvider<std::optional<AppLifecycleState>> appLifecycleStateProvider;

// True only when the host reported "resumed".
bool isAppResumed(reactive::Container& container);

}  // namespace velquin
