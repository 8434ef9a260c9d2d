// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/views/dev/notice_shots.h"

#include <map>

#include "app/application.h"
#include "app/common/dev/dev_support.h"
#include "app/common/shell/dialog.h"
#include "app/providers/platform_notifications.h"
#include "app/views/platform_notification_popup.h"
#include "app/views/platform_notifications.h"

namespace velquin::dev {

// Returns a pointer into a static map, so it stays valid until the program ends and the caller
// must not free it. Null means the screen is not one of these three.
const std::vector<std::string>* noticeShotStates(const std::string& screen) {
    static const std::map<std::string, std::vector<std::string>> states = {
        {"notifications", {"list", "empty", "error"}},
        {"notification-detail", {"image", "gone"}},
        {"notification-popup", {"normal", "required", "gone"}},
    };
    const auto it = states.find(screen);
    return it == states.end() ? nullptr : &it->second;
}

// The order matters: the double is switched first, then the feed is loaded from it, then pop-ups
// that are due are used up and the stack is cleared, and only then does the screen open. list and
// the gone states switch nothing and use the feed as the double has it.
std::string openNoticeShot(reactive::Container& container, engine::NavigatorState& navigator,
                           const std::string& screen, const std::string& state,
                           const OperatorControl& control) {
    bool switched = true;
    if (state == "empty") {
        switched = control("/__control/notifications/clear", base::Json::object());
    } else if (state == "error") {
        // Nothing loaded and the next load failing: the error row.
        switched = control("/__control/notifications/clear", base::Json::object());
        // Loads the cleared feed while loading still works, so no earlier items are left in the
        // provider. Only then is the feed told to fail, and the common refresh below meets the
        // failure.
        auto emptied = container.notifier(platformNotificationsProvider).refresh();
        pump(emptied, 10000);
        switched = switched && control("/__control/notifications/feed", {{"fail", true}});
    } else if (state == "required") {
        // The seeded maintenance notice as a pop-up that must be acknowledged.
        switched = control(
            "/__control/notifications",
            {{"id", "maintenance"},
             {"title", "Tokyo lines restart tonight"},
             {"source", "system"},
             {"severity", "warning"},
             {"summary", "Between <02:00> & 03:00 the Tokyo lines restart."},
             {"priority", 5},
             {"popup",
              {{"mode", "required"}, {"frequency", "every_trigger"}, {"triggers", {"connect"}}}}});
    } else if (state == "image" || state == "normal") {
        switched = control("/__control/notifications/showcase", base::Json::object());
    }
    if (!switched) {
        return "the double refused the notification switch";
    }
    auto refresh = container.notifier(platformNotificationsProvider).refresh();
    pump(refresh, 10000);
    // The launch's own pop-ups (the double's welcome) would stand over or under the state's
    // screen: they count as shown, and one already up is closed.
    auto& notifications = container.notifier(platformNotificationsProvider);
    // A pop-up is marked as shown before the next one is asked for, so the search moves on. It
    // ends when none is due or the request throws, which leaves due empty, and after eight rounds
    // at the latest.
    for (int i = 0; i < 8; ++i) {
        std::optional<PlatformNotificationItem> due;
        try {
            due = runOnQt(notifications.nextPopup(PlatformNotificationTrigger::launch), 10000);
        } catch (const std::exception&) {
        }
        if (!due) {
            break;
        }
        succeeded(notifications.markPopupShown(*due), 10000);
    }
    // Goes back to the first route, so the new screen stands directly over the home page.
    navigator.popUntil([](engine::Route& r) { return r.isFirst(); });
    pumpFor(1000);

    if (screen == "notifications") {
        navigator.push(std::make_shared<HomeRoute>(
            engine::RouteSettings{},
            [](engine::BuildContext&) { return engine::make<PlatformNotificationsPage>(); }));
        pumpFor(2500);
        return {};
    }
    // missing is an id the feed is not expected to hold, which gives the gone state. maintenance
    // is the id posted above, and image and normal use showcase.
    const std::string id = state == "gone"       ? std::string("missing")
                           : state == "required" ? std::string("maintenance")
                                                 : std::string("showcase");
    if (screen == "notification-detail") {
        navigator.push(
            std::make_shared<HomeRoute>(engine::RouteSettings{}, [id](engine::BuildContext&) {
                return engine::make<PlatformNotificationDetailPage>(id);
            }));
        pumpFor(2500);
        return {};
    }
    // Passed on negated: the last argument is false for required and true for normal and gone.
    const bool required = state == "required";
    std::function<engine::ViewPtr(engine::BuildContext&)> dialog = [id](engine::BuildContext&) {
        return engine::make<PlatformNotificationPopupDialog>(id);
    };
    // Detached because the dialog must still be open when this function returns.
    dialogs().showCommonDialog(std::move(dialog), nullptr, !required).detach();
    pumpFor(2500);
    return {};
}

}  // namespace velquin::dev
