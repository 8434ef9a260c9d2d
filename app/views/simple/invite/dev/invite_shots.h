#pragma once
// The invitation screens for velquin-dev shot ("shot invite --state content"): the page, the
// records, the poster and the rules sheet, each over the double's invitation switches.

#include <vector>

#include "app/views/simple/dev/me_shots.h"

namespace velquin::dev {

const std::vector<MeShot>& inviteShots();

}  // namespace velquin::dev
