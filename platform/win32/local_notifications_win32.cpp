// Windows toasts need the WinRT notification interfaces (Windows.UI.Notifications), which
// the build's headers do not carry: on Windows the system notifications are unavailable and
// the app goes on without them.

#include "platform/local_notifications.h"

namespace platform {

namespace {

class UnavailableToasts final : public LocalNotifications {
public:
    void initialize(const LocalNotificationSettings&, OnResponse) override {
        throw LocalNotificationsUnavailable("toast notifications are not part of this build");
    }
    void show(const LocalNotificationContent&) override {
        throw LocalNotificationsUnavailable("toast notifications are not part of this build");
    }
    std::optional<std::optional<std::string>> launchResponse() override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<LocalNotifications> makeSystemLocalNotifications() {
    return std::make_shared<UnavailableToasts>();
}

}  // namespace platform
