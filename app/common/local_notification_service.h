#pragma once
// The operator's notifications as system notifications, and which of them the user clicked.
// Wraps the system's facility (platform::LocalNotifications); no error of the facility
// reaches a caller: a facility that fails to start leaves the service unavailable for the
// run, a notification that fails to show is dropped. Make and use it on the UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/common/platform_notification_records.h"
#include "app/common/util/task_pool.h"
#include "base/shared.h"
#include "base/stream.h"
#include "base/task.h"
#include "platform/local_notifications.h"

namespace velquin {

class LocalNotificationService {
public:
    static constexpr const char* kAppName = "Velquin VPN";

    // The settings of this build (the Windows model id and activator are build settings).
    static platform::LocalNotificationSettings buildSettings();

    explicit LocalNotificationService(
        std::shared_ptr<platform::LocalNotifications> facility,
        platform::LocalNotificationSettings settings = buildSettings());
    ~LocalNotificationService();
    LocalNotificationService(const LocalNotificationService&) = delete;
    LocalNotificationService& operator=(const LocalNotificationService&) = delete;

    // Starts the one initialisation on the first call; every call awaits the same one.
    base::Task<void> initialize();
    // Shows the item (title; its summary, else its text) when available; never fails.
    base::Task<void> show(PlatformNotificationItem item);
    // The payloads (item ids) of clicked notifications, on the UI thread.
    base::Stream<std::string>& taps() { return taps_; }
    // The payload of the notification whose click launched the app.
    base::Task<std::optional<std::string>> initialPayload();
    base::Task<bool> requestPermission();
    bool available() const { return available_; }

    // The same number for the same item id.
    static uint32_t notificationIdOf(const std::string& id);

    // The process-wide instance over this system's facility, made on first use.
    static LocalNotificationService& instance();

private:
    struct Link;
    static base::Task<void> initializeRun(LocalNotificationService* self);
    // `item` outlives the call: the pool keeps the caller's copy until the show has ended.
    base::Task<void> showNow(const PlatformNotificationItem& item);

    std::shared_ptr<platform::LocalNotifications> facility_;
    platform::LocalNotificationSettings settings_;
    std::shared_ptr<Link> link_;
    base::Stream<std::string> taps_;
    base::Shared<void> initialization_;
    bool available_ = false;
    // Shows go to the system one at a time, in the order asked: the server numbers its
    // notifications, and replaces them, in the order they reach it.
    TaskPool shows_{1};
};

}  // namespace velquin
