#pragma once
// Notifications through the notification server of the session bus
// (org.freedesktop.Notifications): Notify with a "default" action, ActionInvoked reported as
// the clicked notification's payload. Each payload keeps the server's id of its last
// notification, so showing it again replaces that one. A process is never launched by a
// notification here.

#include <memory>
#include <string>

#include "platform/local_notifications.h"

namespace platform {

class FreedesktopNotifications final : public LocalNotifications {
public:
    // `busAddress` names the bus ("unix:path=…"); empty means the session bus. Needs a
    // QCoreApplication.
    explicit FreedesktopNotifications(const std::string& busAddress = {});
    ~FreedesktopNotifications() override;
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    // Available when a server answers on the bus.
    void initialize(const LocalNotificationSettings& settings, OnResponse onResponse) override;
    void show(const LocalNotificationContent& content) override;
    std::optional<std::optional<std::string>> launchResponse() override { return std::nullopt; }

    // The body as a server that reads markup shows it as written.
    static std::string escapeMarkup(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
