#pragma once
// The agent screens for velquin-dev shot ("shot agent --state active"): each screen names its
// states, sets the double's agent switches and signs the demo account in, and makes its page.

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin::dev {

struct AgentShot {
    std::string screen;
    std::vector<std::string> states;
    // The page for a state, pushed over the home page once the state is set.
    std::function<engine::ViewPtr(const std::string& state)> page;
};

const std::vector<AgentShot>& agentShots();
const AgentShot* findAgentShot(const std::string& screen);

// `post` posts a control switch of the double (its path and body). False with a message in
// `error` when a step failed.
bool prepareAgentShot(const AgentShot& shot, const std::string& state,
                      reactive::Container& container,
                      const std::function<bool(const std::string& path, base::Json body)>& post,
                      std::string& error);

}  // namespace velquin::dev
