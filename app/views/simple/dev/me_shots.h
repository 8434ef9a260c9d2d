#pragma once
// The Me page and its settings pages for velquin-dev shot ("shot me --state signed-in"): each
// screen names its states, sets its state up on the running app, and makes its page.

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin::dev {

struct MeShot {
    std::string screen;
    std::vector<std::string> states;
    // The page, pushed over the home page once the state is set.
    std::function<engine::ViewPtr()> page;
};

const std::vector<MeShot>& meShots();
const MeShot* findMeShot(const std::string& screen);

// Sets `state` up: the double's plan switches (through `control`, before the sign-in), the
// demo sign-in and stored settings. False with a message in `error` when a step failed.
bool prepareMeShot(const MeShot& shot, const std::string& state, reactive::Container& container,
                   const std::function<bool(base::Json)>& control, std::string& error);

}  // namespace velquin::dev
