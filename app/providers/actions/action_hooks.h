#pragma once
// What the store actions need of the command layer, the core service and the account; the
// start-up wiring installs them. Until something is installed: no core (calls fail as
// "core_unavailable"), no re-application, no account profile.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/core/core_controller.h"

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

ActionHooks& actionHooks();

// The installed core, or a CoreMethodException "core_unavailable".
CoreHandlerInterface& actionCore();

}  // namespace velquin
