#pragma once
// The daily draw for velquin-dev shot ("shot lottery --state ready"): the draw sheet and the
// draw history in each of their states, over the double's draw switches.

#include <vector>

#include "app/views/simple/dev/me_shots.h"

namespace velquin::dev {

const std::vector<MeShot>& lotteryShots();

}  // namespace velquin::dev
