#pragma once
// The system's notification facility: shows one notification at a time and reports which one
// the user clicked. Linux talks to the notification server of the session bus
// (org.freedesktop.Notifications); Windows shows toasts. Calls may block for a moment: run
// them off the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct LocalNotificationSettings {
    std::string appName;
    std::string appUserModelId;  // Windows
    std::string activatorGuid;   // Windows
    std::string openLabel = "Open";
};

struct LocalNotificationContent {
    uint32_t id = 0;  // the caller's number for the notification
    std::string title;
    std::string body;     // plain text
    std::string payload;  // reported back when the notification is clicked
};

// Thrown by initialize() when nothing can show notifications here.
class LocalNotificationsUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LocalNotifications {
public:
    // The clicked notification's payload; called on a thread of the facility.
    using OnResponse = std::function<void(std::optional<std::string> payload)>;

    virtual ~LocalNotifications() = default;
    // Once, before anything else; throws LocalNotificationsUnavailable.
    virtual void initialize(const LocalNotificationSettings& settings, OnResponse onResponse) = 0;
    // Shows the notification, replacing the one shown earlier with the same payload; throws
    // on failure.
    virtual void show(const LocalNotificationContent& content) = 0;
    // When a notification's click launched the process: its payload (which may be none).
    virtual std::optional<std::optional<std::string>> launchResponse() = 0;
};

// The facility of this system, on its session (Linux: the session bus).
std::shared_ptr<LocalNotifications> makeSystemLocalNotifications();

// Records what it is asked to show; clicks are made by the test.
class FakeLocalNotifications final : public LocalNotifications {
public:
    void initialize(const LocalNotificationSettings& settings, OnResponse onResponse) override;
    void show(const LocalNotificationContent& content) override;
    std::optional<std::optional<std::string>> launchResponse() override { return launch; }

    void click(std::optional<std::string> payload);
    std::vector<LocalNotificationContent> shown() const;
    int initializations() const;

    bool failInitialize = false;
    bool failShow = false;
    std::optional<std::optional<std::string>> launch;

private:
    mutable std::mutex mutex_;
    OnResponse onResponse_;
    std::vector<LocalNotificationContent> shown_;
    int initializations_ = 0;
};

}  // namespace platform
