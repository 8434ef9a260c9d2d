// A sign-in form with two fields (a name and an obscured password), used with the keyboard:
// Tab and Shift+Tab move between the fields, Enter in the name goes on to the password and
// Enter in the password submits.
#pragma once

#include "engine/views/basic.h"

namespace engine::sample {

ViewPtr formApp();

}  // namespace engine::sample
