#include "app/views/dev/account_pages_shot.h"
#include "app/providers/dev/demo_operator.h"

#include <algorithm>
#include <functional>

#include "app/application.h"
#include "app/common/dev/dev_support.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_devices.h"
#include "app/views/about.h"
#include "app/views/platform_devices.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/tonal_button.h"

namespace velquin::dev {

namespace {

using engine::make;

// Every view below `root` of type V, in tree order.
template <class V>
std::vector<const V*> viewsOf(engine::Element& root) {
    std::vector<const V*> found;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (const auto* v = dynamic_cast<const V*>(&e.view()))
            found.push_back(v);
        e.visitChildren(visit);
    };
    visit(root);
    return found;
}

// The message dialog on screen, or null.
engine::Element* dialogOf(engine::Element& root) {
    engine::Element* dialog = nullptr;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (dynamic_cast<const orlith::AlertDialog*>(&e.view()))
            dialog = &e;
        e.visitChildren(visit);
    };
    visit(root);
    return dialog;
}

// Presses the confirm button of the message dialog on screen; false when none is up.
bool confirmDialog(engine::Element& root) {
    engine::Element* dialog = dialogOf(root);
    if (dialog == nullptr)
        return false;
    // Its buttons in order: the confirming one is the last.
    const std::vector<const orlith::LabelButton*> buttons = viewsOf<orlith::LabelButton>(*dialog);
    if (buttons.empty() || !buttons.back()->options.onTap)
        return false;
    buttons.back()->options.onTap();
    return true;
}

// `path`, when given, is the only route the fault meets.
bool faultApi(const OperatorControl& control, const std::string& mode,
              const std::string& path = {}) {
    for (const char* host : {"api-a", "api-b", "api-c"})
        if (!control("/__control/fault", {{"host", host}, {"mode", mode}, {"path", path}}))
            return false;
    return true;
}

void push(engine::NavigatorState& navigator, std::function<engine::ViewPtr()> page) {
    navigator.push(std::make_shared<HomeRoute>(engine::RouteSettings{},
                                               [page](engine::BuildContext&) { return page(); }));
}

std::string openDevices(reactive::Container& c, engine::NavigatorState& navigator,
                        const std::string& state, const OperatorControl& control) {
    // The list stays on its way for the picture, from the first load on (signing in may
    // start it).
    if (state == "loading" && !faultApi(control, "slow:30000", "/api/v1/user/devices"))
        return "the double refused the slow answer";
    // The list fails from the first load on, so no summary is ever kept.
    if (state == "error-first" && !faultApi(control, "503", "/api/v1/user/devices"))
        return "the double refused the failure";
    if (state != "signed-out" && !dev::signedInDemoAccount(c))
        return "the sign-in did not finish";
    if (state == "unlimited" && !control("/__control/account", {{"email", "demo@velquin.test"},
                                                                {"devices_unlimited", true}}))
        return "the double refused the device switch";
    if (state == "one-device") {
        // The phone and the office PC leave; this computer stays alone.
        succeeded(c.notifier(platformDevicesProvider).refresh());
        for (int64_t id : {101, 102})
            if (!succeeded(c.notifier(platformDevicesProvider).revoke(id)))
                return "the other devices were not removed";
    }
    push(navigator, [] { return make<PlatformDevicesPage>(); });
    pumpFor(state == "loading" ? 600 : 2500);
    engine::Element& root = navigator.context();
    if (state == "error-kept") {
        if (!faultApi(control, "503"))
            return "the double refused the failure";
        succeeded(c.notifier(platformDevicesProvider).refresh());
        pumpFor(800);
    } else if (state == "removed") {
        const auto buttons = viewsOf<orlith::TextButton>(root);
        const auto it = std::find_if(buttons.begin(), buttons.end(), [](const auto* b) {
            return engine::keysEqual(b->key(),
                                     engine::valueKey(QStringLiteral("device-remove-102")));
        });
        if (it == buttons.end() || !(*it)->options.onTap)
            return "the office PC has no remove button";
        (*it)->options.onTap();
        pumpFor(3000, [&] { return dialogOf(root) != nullptr; });
        // Answered once it has come in, as a person would: a pop while the dialog still
        // enters drops its answer.
        pumpFor(600);
        if (!confirmDialog(root))
            return "the removal was not asked";
        pumpFor(2500);
    }
    return {};
}

std::string openAbout(engine::NavigatorState& navigator, const std::string& state,
                      const OperatorControl& control) {
    const char* mode = state == "channels-failed" ? "fail" : state == "no-channels" ? "empty" : "";
    if (!control("/__control/about-channels", {{"mode", mode}}))
        return "the double refused the channels switch";
    push(navigator, [] { return make<AboutView>(); });
    pumpFor(2500);
    if (state == "checking") {
        // The release answer comes late, so the check is still running for the picture.
        if (!faultApi(control, "slow:30000"))
            return "the double refused the slow answer";
        const auto buttons = viewsOf<orlith::TonalButton>(navigator.context());
        const auto it = std::find_if(buttons.begin(), buttons.end(), [](const auto* b) {
            return engine::keysEqual(b->key(),
                                     engine::valueKey(QStringLiteral("about-check-update")));
        });
        if (it == buttons.end() || !(*it)->onTap)
            return "the update button is disabled";
        (*it)->onTap();
        pumpFor(600);
    }
    return {};
}

}  // namespace

const std::vector<std::string>& accountPageShotStates(const std::string& screen) {
    static const std::vector<std::string> devices{"list",        "signed-out", "loading",
                                                  "error-first", "error-kept", "removed",
                                                  "unlimited",   "one-device"};
    static const std::vector<std::string> about{"channels", "channels-failed", "no-channels",
                                                "checking"};
    static const std::vector<std::string> none;
    return screen == "devices" ? devices : screen == "about" ? about : none;
}

bool isAccountPageShot(const std::string& screen) {
    return screen == "devices" || screen == "about";
}

std::string openAccountPageShot(reactive::Container& container, engine::NavigatorState& navigator,
                                const std::string& screen, const std::string& state,
                                const OperatorControl& control) {
    return screen == "devices" ? openDevices(container, navigator, state, control)
                               : openAbout(navigator, state, control);
}

}  // namespace velquin::dev
