/*
 * Answers desktop notification calls on a given bus from a background thread, so that a test can
 * see what a client asked to show. The constructor registers a Server object at the notification
 * path and then claims the service name. An accepted Notify is stored under a mutex and wakes
 * waitFor. The test thread reads copies of that list, and invoke sends a signal back over the same
 * named connection.
 */
#include "platform/tests/notification_server_double.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/posix/dbus_thread.h"

namespace platform::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class Server final : public QDBusVirtualObject {
public:
    // Guards shown and next, which the bus thread writes while the test thread reads.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<ShownNotification> shown;
    // Ids start at 1 because 0 in a Notify call means that nothing is replaced.
    uint32_t next = 1;
    bool markup = true;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface)
            return false;
        const QString member = message.member();
        if (member == QLatin1String("GetServerInformation")) {
            // A list of variants becomes one reply argument per item, here four strings.
            // GetCapabilities wraps its list in a QVariant instead, so that it goes out as a
            // single array.
            connection.send(message.createReply(
                QList<QVariant>{QStringLiteral("double"), QStringLiteral("velquin"),
                                QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            QStringList caps{QStringLiteral("actions"), QStringLiteral("body")};
            if (markup)
                caps << QStringLiteral("body-markup");
            connection.send(message.createReply(QVariant(caps)));
            return true;
        }
        if (member == QLatin1String("Notify")) {
            const QList<QVariant> a = message.arguments();
            if (a.size() < 8)
                return false;
            ShownNotification n;
            n.appName = a.at(0).toString();
            n.replaces = a.at(1).toUInt();
            n.summary = a.at(3).toString();
            n.body = a.at(4).toString();
            n.actions = a.at(5).toStringList();
            {
                std::lock_guard lock(mutex);
                // A replacement keeps the id it names. Calls with replaces 0, 1, 0 get the ids 1,
                // 1, 2, and all three are appended, so waitFor counts replacements too.
                n.id = n.replaces != 0 ? n.replaces : next++;
                shown.push_back(n);
            }
            changed.notify_all();
            // Sent after the entry is stored: a client that has its id can rely on shown() listing
            // it.
            connection.send(message.createReply(QVariant::fromValue(n.id)));
            return true;
        }
        return false;
    }
};

}  // namespace

struct NotificationServerDouble::Impl {
    QString name;
    Server server;
    dbus::Thread thread{"NotificationServerDouble"};
};

NotificationServerDouble::NotificationServerDouble(const std::string& busAddress, bool markup)
    : impl_(std::make_unique<Impl>()) {
    static int doubles = 0;
    impl_->name = QStringLiteral("notification-server-double-%1").arg(++doubles);
    impl_->server.markup = markup;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(busAddress), impl_->name);
    if (!bus.isConnected())
        throw std::runtime_error("the double cannot reach the bus");
    // The handler must live on the background thread, as waitFor blocks the test thread without
    // running its event loop.
    impl_->server.moveToThread(impl_->thread.context()->thread());
    bool registered = false;
    Impl* impl = impl_.get();
    impl->thread.runAndWait([impl, &bus, &registered] {
        registered = bus.registerVirtualObject(kPath, &impl->server);
    });
    // The name is claimed last, so a client that sees it finds the object in place.
    if (!registered || !bus.registerService(kService))
        throw std::runtime_error("the double cannot claim the notification server's name");
}

NotificationServerDouble::~NotificationServerDouble() {
    QDBusConnection bus(impl_->name);
    bus.unregisterService(kService);
    impl_->thread.runAndWait([&bus] { bus.unregisterObject(kPath); });
    QDBusConnection::disconnectFromBus(impl_->name);
}

std::vector<ShownNotification> NotificationServerDouble::shown() const {
    std::lock_guard lock(impl_->server.mutex);
    return impl_->server.shown;
}

std::vector<ShownNotification> NotificationServerDouble::waitFor(size_t count) const {
    std::unique_lock lock(impl_->server.mutex);
    // Returns at once when enough have been shown. After ten seconds the list may be shorter than
    // count, so callers must check its size.
    impl_->server.changed.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return impl_->server.shown.size() >= count; });
    return impl_->server.shown;
}

void NotificationServerDouble::invoke(uint32_t id, const QString& action) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    signal << id << action;
    QDBusConnection(impl_->name).send(signal);
}

}  // namespace platform::testing
