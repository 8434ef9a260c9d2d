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

// Sends a JSON body to a path of the double ("/__control/invite"); true on a 200.
using ShotPost = std::function<bool(const std::string& path, base::Json body)>;

struct MeShot {
    std::string screen;
    std::vector<std::string> states;
    // The page, pushed over the home page once the state is set.
    std::function<engine::ViewPtr()> page;
    // A screen's own set-up, run instead of the Me states' one.
    std::function<bool(const std::string& state, reactive::Container& container,
                       const ShotPost& post, std::string& error)>
        prepare;
};

// A shot of `screen` whose set-up is `prepare`, told the screen's name.
using MeShotPrepare = bool (*)(const std::string& screen, const std::string& state,
                               reactive::Container& container, const ShotPost& post,
                               std::string& error);
MeShot meShotPreparedBy(std::string screen, std::vector<std::string> states,
                        std::function<engine::ViewPtr()> page, MeShotPrepare prepare);

const std::vector<MeShot>& meShots();
const MeShot* findMeShot(const std::string& screen);

// Sets `state` up: the double's plan switches (through `control`, before the sign-in), the
// demo sign-in and stored settings. False with a message in `error` when a step failed.
bool prepareMeShot(const MeShot& shot, const std::string& state, reactive::Container& container,
                   const std::function<bool(base::Json)>& control, std::string& error,
                   const ShotPost& post = {});

}  // namespace velquin::dev
