#pragma once
// velquin-dev shot "qr-confirm", "register" and "reset-password", and what the login shot's
// QR and Google states need: the pages over the home page, brought into a state through their
// own controls against the operator double.

#include <string>
#include <vector>

#include "app/views/dev/login_shot.h"
#include "engine/navigation/navigator.h"
#include "engine/views/framework.h"
#include "reactive/container.h"

namespace velquin::dev {

// qr-confirm: ready, needs-select, self-selected, approved, done, failed; register: form,
// code-sent, captcha, invite-linked, device-limit; reset-password: form, updated. Empty for
// any other screen.
const std::vector<std::string>& signInPageShotStates(const std::string& screen);
bool isSignInPageShot(const std::string& screen);

// Sets the double up, signs in where the state needs it, opens the page on `navigator` and
// brings it into `state`; an error text, empty when it got there.
std::string openSignInPageShot(reactive::Container& container, engine::NavigatorState& navigator,
                               const std::string& screen, const std::string& state,
                               const OperatorControl& control);

// The login page for a shot state: for the Google states with a browser that never answers
// (google-waiting) or answers the loopback callback at once (google-verify).
engine::ViewPtr loginShotPage(const std::string& state);

// The key's view below `root`, tapped as a user would: a button's or row's action, a check
// box flipped, or the first tap handler below it. Whether there was one.
bool tapKeyed(engine::Element& root, const engine::KeyPtr& key);

}  // namespace velquin::dev
