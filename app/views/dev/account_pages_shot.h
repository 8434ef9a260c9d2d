#pragma once
// velquin-dev shot "devices" and "about": the devices and about pages over the home page in
// one of their states, set up against the operator double and through the pages' own controls.

#include <string>
#include <vector>

#include "app/views/dev/login_shot.h"
#include "engine/navigation/navigator.h"
#include "reactive/container.h"

namespace velquin::dev {

// devices: list, signed-out, loading, error-first, error-kept, removed, unlimited, one-device;
// about: channels, channels-failed, no-channels, checking. Empty for any other screen.
const std::vector<std::string>& accountPageShotStates(const std::string& screen);
bool isAccountPageShot(const std::string& screen);

// Signs in where the state needs it, opens the page on `navigator` and brings it into
// `state`; an error text, empty when it got there.
std::string openAccountPageShot(reactive::Container& container, engine::NavigatorState& navigator,
                                const std::string& screen, const std::string& state,
                                const OperatorControl& control);

}  // namespace velquin::dev
