#pragma once
// velquin-dev shot "login": the login page over the home page in one of its states, driven
// through its own controls against the operator double.

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/navigation/navigator.h"
#include "reactive/container.h"

namespace velquin::dev {

// form (the default, also for "signed-out"), saved-login, suggestions (the e-mail field's
// panel), error, signing-in, device-limit, not-configured.
const std::vector<std::string>& loginShotStates();
bool isLoginShotState(const std::string& state);

// Posts `body` to a control path of the double ("/__control/fault"); whether it took it.
using OperatorControl = std::function<bool(const std::string& path, base::Json body)>;

// Opens the page on `navigator` and brings it into `state`; an error text, empty when it got
// there.
std::string openLoginShot(reactive::Container& container, engine::NavigatorState& navigator,
                          const std::string& state, const OperatorControl& control);

}  // namespace velquin::dev
