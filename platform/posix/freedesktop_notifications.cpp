/*
 * Shows notifications through the desktop's notification server and reports clicks on them. Method
 * calls block the calling thread until the reply, while signals are handled on a thread that Impl
 * owns. One mutex guards what both sides share, above all two maps that link payloads and server
 * ids in both directions: show fills them and onSignal looks clicks up in them. initialize
 * supplies the settings and the callback that show and onSignal use, so it comes first.
 */
#include "platform/posix/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <atomic>
#include <map>

#include "platform/posix/dbus_thread.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// The limit for one call; initialize makes two, so a silent server can hold it for about 6
// seconds.
constexpr int kCallTimeoutMs = 3000;

// Does not throw: a failure comes back as a message of another type, which callers must check.
QDBusMessage call(const QDBusConnection& connection, const QString& method,
                  const QList<QVariant>& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(args);
    return connection.call(message, QDBus::Block, kCallTimeoutMs);
}

}  // namespace

struct FreedesktopNotifications::Impl {
    QString connectionName;
    std::unique_ptr<dbus::SignalRelay> relay;

    // Guards the members from `settings` to `payloads`.
    std::mutex mutex;
    LocalNotificationSettings settings;
    OnResponse onResponse;
    bool markup = false;
    std::map<std::string, uint32_t> serverIds;  // payload -> the server's id
    std::map<uint32_t, std::string> payloads;   // the server's id -> payload
    // Last, so it is stopped first: a signal handled on it reads the state above.
    dbus::Thread thread{"Notifications"};

    QDBusConnection connection() const { return QDBusConnection(connectionName); }

    void onSignal(const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        // The signal carries the notification's id and the action's key; only the key that show
        // registers counts.
        if (message.member() != QLatin1String("ActionInvoked") || args.size() < 2 ||
            args.at(1).toString() != kDefaultAction)
            return;
        const uint32_t id = args.at(0).toUInt();
        // The callback runs on copies after the lock is released, so it may call show, which takes
        // the same mutex.
        OnResponse respond;
        std::optional<std::string> payload;
        {
            std::lock_guard lock(mutex);
            auto it = payloads.find(id);
            if (it == payloads.end())
                return;  // another program's notification
            payload = it->second;
            respond = onResponse;
        }
        if (respond)
            respond(std::move(payload));
    }
};

FreedesktopNotifications::FreedesktopNotifications(const std::string& busAddress)
    : impl_(std::make_unique<Impl>()) {
    // A connection name of its own for each object, so that disconnecting in one destructor does
    // not end another object's connection.
    static std::atomic<int> serial{0};
    impl_->connectionName = QStringLiteral("velquin-notifications-%1").arg(++serial);
    QDBusConnection connection =
        busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, impl_->connectionName)
            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                            impl_->connectionName);
    Impl* impl = impl_.get();
    // The relay is a Qt receiver and belongs to the thread that creates it, so it is built on the
    // thread that is to handle its signals.
    impl->thread.runAndWait([impl, connection]() mutable {
        impl->relay = std::make_unique<dbus::SignalRelay>(
            [impl](const QDBusMessage& message) { impl->onSignal(message); });
        // A missing bus is passed over here; initialize reports it.
        if (connection.isConnected())
            connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"),
                               impl->relay.get(), SLOT(deliver(QDBusMessage)));
    });
}

FreedesktopNotifications::~FreedesktopNotifications() {
    Impl* impl = impl_.get();
    {
        // From here on a signal finds no callback to copy.
        std::lock_guard lock(impl->mutex);
        impl->onResponse = {};
    }
    // Destroyed on the thread it was created on, before that thread stops.
    impl->thread.runAndWait([impl] { impl->relay.reset(); });
    // Copied because the name is still needed after Impl is gone.
    const QString name = impl->connectionName;
    impl_.reset();  // joins the thread
    QDBusConnection::disconnectFromBus(name);
}

void FreedesktopNotifications::initialize(const LocalNotificationSettings& settings,
                                          OnResponse onResponse) {
    const QDBusConnection connection = impl_->connection();
    if (!connection.isConnected())
        throw LocalNotificationsUnavailable("the session bus cannot be reached");
    const QDBusMessage info = call(connection, QStringLiteral("GetServerInformation"));
    // A real reply is the proof that a server is running; being connected to the bus does not show
    // that.
    if (info.type() != QDBusMessage::ReplyMessage)
        throw LocalNotificationsUnavailable("no notification server: " +
                                            info.errorMessage().toStdString());
    const QDBusMessage capabilities = call(connection, QStringLiteral("GetCapabilities"));
    // A server that does not answer this is taken to show plain text.
    const bool markup =
        capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty() &&
        capabilities.arguments().at(0).toStringList().contains(QStringLiteral("body-markup"));
    // Taken only after both calls, so a slow server does not hold up the signal thread.
    std::lock_guard lock(impl_->mutex);
    impl_->settings = settings;
    impl_->onResponse = std::move(onResponse);
    impl_->markup = markup;
}

// Works in one pass over the input, so the "&" that begins an inserted entity is not escaped
// again.
std::string FreedesktopNotifications::escapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void FreedesktopNotifications::show(const LocalNotificationContent& content) {
    // Zero asks the server for a new notification; a known id asks it to replace that one.
    uint32_t replaces = 0;
    LocalNotificationSettings settings;
    bool markup = false;
    {
        std::lock_guard lock(impl_->mutex);
        if (auto it = impl_->serverIds.find(content.payload); it != impl_->serverIds.end())
            replaces = it->second;
        settings = impl_->settings;
        markup = impl_->markup;
    }
    // A server without markup would show the entities literally, so it gets the text unchanged.
    const std::string body = markup ? escapeMarkup(content.body) : content.body;
    // The order and the integer types are those Notify expects. The action list alternates key and
    // label, and the last argument, -1, leaves the display time to the server.
    const QList<QVariant> args = {
        QString::fromStdString(settings.appName),
        QVariant::fromValue(replaces),
        QString(),
        QString::fromStdString(content.title),
        QString::fromStdString(body),
        QStringList{kDefaultAction, QString::fromStdString(settings.openLabel)},
        QVariantMap(),
        QVariant::fromValue(int32_t(-1)),
    };
    const QDBusMessage reply = call(impl_->connection(), QStringLiteral("Notify"), args);
    // Throws before the maps are touched, so an earlier notification of this payload can still be
    // clicked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error("the notification server refused: " +
                                 reply.errorMessage().toStdString());
    const uint32_t id = reply.arguments().at(0).toUInt();
    std::lock_guard lock(impl_->mutex);
    // The server may answer with a new id. If a payload had 7 and now gets 9, 7 is removed and 9
    // entered, so one payload never keeps two ids.
    if (auto old = impl_->serverIds.find(content.payload); old != impl_->serverIds.end())
        impl_->payloads.erase(old->second);
    impl_->serverIds[content.payload] = id;
    impl_->payloads[id] = content.payload;
}

std::shared_ptr<LocalNotifications> makeSystemLocalNotifications() {
    return std::make_shared<FreedesktopNotifications>();
}

}  // namespace platform
