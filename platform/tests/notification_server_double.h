#pragma once
// Test support: a notification server of our own (org.freedesktop.Notifications) on a private
// bus. It records what it is asked to show and clicks notifications the way a server does.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

struct ShownNotification {
    uint32_t id = 0;
    uint32_t replaces = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
};

class NotificationServerDouble {
public:
    // Claims the server's name on the bus; throws std::runtime_error. `markup`: whether it
    // announces the "body-markup" capability.
    explicit NotificationServerDouble(const std::string& busAddress, bool markup = true);
    ~NotificationServerDouble();

    std::vector<ShownNotification> shown() const;
    // Waits (bounded) until `count` notifications have been shown; the list so far.
    std::vector<ShownNotification> waitFor(size_t count) const;
    // Sends ActionInvoked for the notification with this action key.
    void invoke(uint32_t id, const QString& action = QStringLiteral("default"));

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::testing
