#pragma once
// What the store actions need of the command layer, the core service and the account, held by
// each container: start-up installs the app's (StartupJoins), a test its own. Until something
// is installed: no core (calls fail as "core_unavailable"), no re-application, no account
// profile.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/core_controller.h"
#include "reactive/reactive.h"

namespace velquin {

struct ActionHooks {
    // The core command API; nullptr while there is none.
    std::function<CoreHandlerInterface*()> core;
    // The command layer's debounced apply of the current profile.
    std::function<void(bool force)> applyProfileDebounce;
    // The command layer's connection switch.
    std::function<void(bool running)> setRunning;
    // The id of the profile imported from the signed-in account's subscription.
    std::function<std::optional<int64_t>()> accountProfileId;
    // The account's line choice following a node selection.
    std::function<void(int64_t profileId, const std::string& group, const std::string& node)>
        recordLineKey;
};

// Replaced whole, never changed in place: a hook that runs keeps the value it came from.
extern const reactive::StateProvider<std::shared_ptr<const ActionHooks>> actionHooksProvider;

// The container's hooks; hold the pointer while a hook runs.
std::shared_ptr<const ActionHooks> actionHooks(reactive::Container& container);
// Replaces the container's hooks with a copy that `change` edited.
void updateActionHooks(reactive::Container& container,
                       const std::function<void(ActionHooks&)>& change);

// The container's core, or a CoreMethodException "core_unavailable".
CoreHandlerInterface& actionCore(reactive::Container& container);

}  // namespace velquin
