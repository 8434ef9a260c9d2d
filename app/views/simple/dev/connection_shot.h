#pragma once
// The connection page for velquin-dev shot ("shot connection --state S"): the states it can
// be put in after the sign-in, and the page itself.

#include <string>
#include <vector>

#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin::dev {

const std::vector<std::string>& connectionShotStates();
// Brings the signed-in (or signed-out) app into `state`: connects, fails the core or offers a
// downloaded update. False when the connection did not start.
bool prepareConnectionShot(reactive::Container& container, const std::string& state);
// The page; in direct mode or suspended by an excluded network where the state says so.
engine::ViewPtr connectionShotPage(reactive::Container& container, const std::string& state);

}  // namespace velquin::dev
