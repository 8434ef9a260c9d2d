// A sign-in form with two fields (a name and an obscured password), used with the keyboard:
// Tab and Shift+Tab move between the fields, Enter in the name goes on to the password and
// Enter in the password submits.
#pragma once

#include "engine/views/basic.h"

namespace engine {
class FrameHost;
}

namespace engine::sample {

ViewPtr formApp();
// Routes the host's keys to the form (its fields, then Tab between them).
void routeFormKeys(FrameHost& host);

}  // namespace engine::sample
