#pragma once
// The lines page for velquin-dev shot ("shot lines"): its sheet and the states worth a look.

#include <string>
#include <vector>

#include "reactive/container.h"

namespace velquin::dev {

// signed-out, signed-in, loading, testing, locked.
const std::vector<std::string>& linesShotStates();
// Brings a signed-in container into `state` after the sign-in.
void prepareLinesShot(reactive::Container& container, const std::string& state);

}  // namespace velquin::dev
