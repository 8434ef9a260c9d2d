// The input screen of the engine demo: a box to drag, a row of buttons that take focus
// (Tab, Shift+Tab, arrows, Enter/Space to press, Escape to reset) and hover highlights.
#pragma once

#include "engine/views/basic.h"

namespace engine::sample {

ViewPtr focusDemo();

}  // namespace engine::sample
