#pragma once
// velquin-dev shot "support": the live chat over the home page, with the scripted browser
// engine (which draws the document's title in the view's place), against the operator double.

#include <string>
#include <vector>

#include "app/views/dev/login_shot.h"
#include "engine/views/framework.h"

namespace velquin::dev {

// preparing, chat, failed, failed-mobile (a phone-sized window), web-404.
const std::vector<std::string>& supportShotStates();
bool isSupportShotState(const std::string& state);

// Installs the scripted engine and sets the double up for `state`; an error text, empty
// when it got there.
std::string prepareSupportShot(const std::string& state, const OperatorControl& control);
// The live-chat page, to be pushed as a page.
engine::ViewPtr supportShotPage();

}  // namespace velquin::dev
