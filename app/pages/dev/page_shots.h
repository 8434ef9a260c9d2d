#pragma once
// Pages with states of their own for velquin-dev shot that need no signed-in account: the scan
// page on a fake scanner ("shot scan --state running") and a demo page with a search
// ("shot sheet-search --state open").

#include <functional>
#include <string>
#include <vector>

#include "engine/views/framework.h"

namespace velquin::dev {

struct PageShot {
    std::string screen;
    std::vector<std::string> states;
    // The page for a state, pushed over the home page.
    std::function<engine::ViewPtr(const std::string& state)> page;
};

inline std::vector<PageShot>& pageShots() {
    static std::vector<PageShot> shots;
    return shots;
}

inline const PageShot* findPageShot(const std::string& screen) {
    for (const PageShot& s : pageShots())
        if (s.screen == screen)
            return &s;
    return nullptr;
}

// A static registration in a dev source file adds its page.
struct PageShotRegistration {
    explicit PageShotRegistration(PageShot shot) { pageShots().push_back(std::move(shot)); }
};

}  // namespace velquin::dev
