/*
 * Brings the support page into a named state for a shot: the name selects what the scripted web
 * engine and the operator double will answer, and the page itself is the ordinary one. Preparation
 * comes first, then the page.
 */
#include "app/views/dev/support_shot.h"

#include <algorithm>

#include "app/views/platform_support.h"
#include "platform/web_view.h"

namespace velquin::dev {

const std::vector<std::string>& supportShotStates() {
    static const std::vector<std::string> states{"preparing", "chat", "failed", "failed-mobile",
                                                 "web-404"};
    return states;
}

bool isSupportShotState(const std::string& state) {
    const auto& all = supportShotStates();
    return std::find(all.begin(), all.end(), state) != all.end();
}

std::string prepareSupportShot(const std::string& state, const OperatorControl& control) {
    auto engine = std::make_shared<platform::FakeWebEngine>();
    // Only this state changes the engine's answer; the double is left as it is.
    if (state == "web-404")
        engine->httpStatus = 404;
    platform::setSystemWebEngine(engine);
    std::string mode;
    if (state == "preparing")
        mode = "slow:60000";
    else if (state == "failed" || state == "failed-mobile")
        mode = "502";
    // States without a fault mode, such as "chat", make no control call and so cannot fail here.
    if (!mode.empty() && !control("/__control/fault", {{"host", "support"}, {"mode", mode}}))
        return "the double refused the fault";
    return {};
}

engine::ViewPtr supportShotPage() {
    return engine::make<PlatformSupportPage>();
}

}  // namespace velquin::dev
