/*
 * Keeps notifications in memory and lets a test play the user's click, with one mutex guarding the
 * callback, the list and the counter.
 */
#include "platform/local_notifications.h"

namespace platform {

void FakeLocalNotifications::initialize(const LocalNotificationSettings&, OnResponse onResponse) {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so a failed attempt counts too.
    ++initializations_;
    if (failInitialize)
        throw LocalNotificationsUnavailable("no notifications here");
    onResponse_ = std::move(onResponse);
}

void FakeLocalNotifications::show(const LocalNotificationContent& content) {
    std::lock_guard lock(mutex_);
    if (failShow)
        throw std::runtime_error("the notification was refused");
    shown_.push_back(content);
}

void FakeLocalNotifications::click(std::optional<std::string> payload) {
    OnResponse respond;
    {
        // Copied under the lock but run outside it: a callback that calls show() would otherwise
        // deadlock on this non-recursive mutex.
        std::lock_guard lock(mutex_);
        respond = onResponse_;
    }
    if (respond)
        respond(std::move(payload));
}

std::vector<LocalNotificationContent> FakeLocalNotifications::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

int FakeLocalNotifications::initializations() const {
    std::lock_guard lock(mutex_);
    return initializations_;
}

}  // namespace platform
