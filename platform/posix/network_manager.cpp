/*
 * Reads the active connections over D-Bus and turns them into a list of connection kinds or a
 * Wi-Fi name. check() and ssid() take a fresh Snapshot with blocking calls on the caller's thread
 * and throw when it cannot be read. Reports take another path: a signal reaches onSignal(), which
 * queues a refresh on the client's own thread, and refresh() calls the listener only if the set of
 * connections differs from the last one reported. The two paths share the named bus connection,
 * while the listener crosses threads under a mutex.
 */
#include "platform/posix/network_manager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/posix/dbus_thread.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
// Same text as kService but another role: this one is an interface name, the other the bus name
// that calls and signal matches are addressed to.
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// NetworkManager answers in milliseconds; a bus that stalls must not hold a caller for long.
constexpr int kCallTimeoutMs = 3000;
constexpr uint kActivated = 2;  // NM_ACTIVE_CONNECTION_STATE_ACTIVATED

struct ActiveConnection {
    QString path;
    QString type;
    bool vpn = false;
    QString specificObject;
    QList<QDBusObjectPath> devices;
};

// Plain copied values, so it stays usable after the connections it describes are gone. `primary`
// may be empty, "/" or a path that is not in `connections`, since only activated ones are kept
// there.
struct Snapshot {
    std::vector<ActiveConnection> connections;  // activated ones, ordered by path
    QString primary;

    // What a report is made of: a change of any connection is a new network.
    std::vector<std::pair<QString, QString>> key() const {
        std::vector<std::pair<QString, QString>> k;
        for (const auto& c : connections)
            k.emplace_back(c.path, c.type);
        return k;
    }
};

// Turns an error reply, a timeout and a reply without arguments into one exception, so the callers
// may take arguments().at(0) without a check of their own.
QDBusMessage call(const QDBusConnection& connection, const QDBusMessage& message) {
    QDBusMessage reply = connection.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw NetworkInfoUnavailable("NetworkManager did not answer: " +
                                     reply.errorMessage().toStdString());
    return reply;
}

// A property the service did not send is simply absent from the map; value() then gives an invalid
// QVariant, which the readers below convert to an empty path, 0 or false.
QVariantMap allProperties(const QDBusConnection& connection, const QString& path,
                          const QString& interface) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    message << interface;
    return qdbus_cast<QVariantMap>(call(connection, message).arguments().at(0));
}

QVariant property(const QDBusConnection& connection, const QString& path, const QString& interface,
                  const QString& name) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    message << interface << name;
    return call(connection, message).arguments().at(0).value<QDBusVariant>().variant();
}

// QtDBus hands over a compound value either still marshalled in a QDBusArgument or already
// converted, so both forms are accepted.
QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

QString objectPath(const QVariant& value) {
    return value.value<QDBusObjectPath>().path();
}

QByteArray bytes(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QByteArray>(value.value<QDBusArgument>());
    return value.toByteArray();
}

Snapshot readSnapshot(const QDBusConnection& connection) {
    if (!connection.isConnected())
        throw NetworkInfoUnavailable("the system bus cannot be reached: " +
                                     connection.lastError().message().toStdString());
    // Asking who owns the name does not start anything, whereas a method call to an activatable
    // name can make the bus launch the service.
    QDBusReply<bool> registered = connection.interface()->isServiceRegistered(kService);
    if (!registered.isValid() || !registered.value())
        throw NetworkInfoUnavailable("NetworkManager is not running");

    const QVariantMap manager = allProperties(connection, kManagerPath, kManager);
    Snapshot snapshot;
    snapshot.primary = objectPath(manager.value(QStringLiteral("PrimaryConnection")));
    // One blocking call per connection, each with its own time limit: four active connections mean
    // five property reads, the manager's included.
    for (const QDBusObjectPath& path : objectPaths(manager.value("ActiveConnections"))) {
        QVariantMap active;
        // A failed read drops this connection only and the snapshot goes on without it; a failure
        // of the manager's own read above ends the whole snapshot.
        try {
            active = allProperties(connection, path.path(), kActive);
        } catch (const NetworkInfoUnavailable&) {
            continue;  // gone between the two reads
        }
        if (active.value(QStringLiteral("State")).toUInt() != kActivated)
            continue;
        snapshot.connections.push_back({path.path(),
                                        active.value(QStringLiteral("Type")).toString(),
                                        active.value(QStringLiteral("Vpn")).toBool(),
                                        objectPath(active.value(QStringLiteral("SpecificObject"))),
                                        objectPaths(active.value(QStringLiteral("Devices")))});
    }
    // The listing order must not matter, because refresh() compares keys element by element. The
    // comparison is by text, so a path ending in "/10" comes before one ending in "/9"; that is
    // enough for a stable order.
    std::sort(snapshot.connections.begin(), snapshot.connections.end(),
              [](const ActiveConnection& a, const ActiveConnection& b) { return a.path < b.path; });
    return snapshot;
}

// Several connections of one kind collapse into one entry. For example wireguard, loopback and
// 802-11-wireless give seen = {vpn, wifi} and the result {wifi, vpn}. `none` is returned only on
// its own, so the list is never empty.
ConnectivityResults resultsOf(const Snapshot& snapshot) {
    // One entry per kind, always in this order, so equal networks give equal lists.
    static constexpr ConnectivityResult kOrder[] = {
        ConnectivityResult::wifi,      ConnectivityResult::ethernet, ConnectivityResult::mobile,
        ConnectivityResult::bluetooth, ConnectivityResult::other,    ConnectivityResult::vpn};
    std::vector<ConnectivityResult> seen;
    for (const auto& c : snapshot.connections) {
        const QString& t = c.type;
        // Skipped before a kind is chosen: otherwise it would count as `other`, and a machine with
        // nothing but loopback would not report `none`.
        if (t == QLatin1String("loopback"))
            continue;
        ConnectivityResult kind = ConnectivityResult::other;
        // The flag is tested ahead of the type, so a connection marked as VPN counts as one
        // whatever its type says.
        if (c.vpn || t == QLatin1String("vpn") || t == QLatin1String("wireguard") ||
            t == QLatin1String("tun"))
            kind = ConnectivityResult::vpn;
        else if (t == QLatin1String("802-11-wireless"))
            kind = ConnectivityResult::wifi;
        else if (t == QLatin1String("802-3-ethernet"))
            kind = ConnectivityResult::ethernet;
        else if (t == QLatin1String("gsm") || t == QLatin1String("cdma"))
            kind = ConnectivityResult::mobile;
        else if (t == QLatin1String("bluetooth"))
            kind = ConnectivityResult::bluetooth;
        seen.push_back(kind);
    }
    ConnectivityResults results;
    for (ConnectivityResult kind : kOrder) {
        if (std::find(seen.begin(), seen.end(), kind) != seen.end())
            results.push_back(kind);
    }
    if (results.empty())
        results.push_back(ConnectivityResult::none);
    return results;
}

// Prefers the primary connection; when that is not wireless, for instance a cable, the first
// wireless one by path is taken. The pointer refers into `snapshot`, which must outlive it; null
// means no wireless connection.
const ActiveConnection* wirelessConnection(const Snapshot& snapshot) {
    const ActiveConnection* found = nullptr;
    for (const auto& c : snapshot.connections) {
        if (c.type != QLatin1String("802-11-wireless"))
            continue;
        if (c.path == snapshot.primary)
            return &c;
        if (found == nullptr)
            found = &c;
    }
    return found;
}

// D-Bus has no null object path, so "/" stands for "no object" by convention.
bool isRealPath(const QString& path) {
    return !path.isEmpty() && path != QLatin1String("/");
}

}  // namespace

struct NetworkManagerClient::Impl {
    QString connectionName;

    // Guards `listener`, which callers set on their threads and refresh() calls on `thread`.
    std::mutex listenerMutex;
    std::function<void(ConnectivityResults)> listener;

    // Used on `thread` only.
    std::optional<std::vector<std::pair<QString, QString>>> reported;
    bool refreshQueued = false;
    std::unique_ptr<dbus::SignalRelay> relay;
    std::unique_ptr<QDBusServiceWatcher> watcher;
    // Last, so it is stopped first: a refresh still running on it writes `reported`, which
    // must outlive it.
    dbus::Thread thread{"NetworkManager"};

    // Looks up the open connection by its name, which does not change after construction, so
    // callers and `thread` can each get a handle without a lock.
    QDBusConnection connection() const { return QDBusConnection(connectionName); }

    void onSignal(const QDBusMessage& message) {
        if (message.member() == QLatin1String("StateChanged")) {
            scheduleRefresh();
            return;
        }
        // What remains is PropertiesChanged, whose first two arguments are the interface and the
        // map of changed values.
        const QList<QVariant> args = message.arguments();
        if (args.size() < 2)
            return;
        const QString interface = args.at(0).toString();
        const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
        // Access points change their signal strength every few seconds: only what changes
        // the set of connections counts.
        const bool relevant =
            (interface == kManager && (changed.contains(QStringLiteral("ActiveConnections")) ||
                                       changed.contains(QStringLiteral("PrimaryConnection")) ||
                                       changed.contains(QStringLiteral("State")))) ||
            (interface == kActive && changed.contains(QStringLiteral("State")));
        if (relevant)
            scheduleRefresh();
    }

    // Merges a burst: three signals handled before the posted task runs cause one read. The flag
    // has no lock, so this must be called on `thread`.
    void scheduleRefresh() {
        if (refreshQueued)
            return;
        refreshQueued = true;
        thread.post([this] {
            // Lowered before the read, so a request made from then on queues another read instead
            // of being lost.
            refreshQueued = false;
            refresh();
        });
    }

    void refresh() {
        Snapshot snapshot;
        try {
            snapshot = readSnapshot(connection());
        } catch (const NetworkInfoUnavailable&) {
            return;  // silent until NetworkManager answers
        }
        auto key = snapshot.key();
        // An unset `reported` differs from an empty key: with no connections at all, the first
        // refresh still reports `none`. The key holds no primary path, so a change of the primary
        // alone causes a read but no report.
        if (reported && *reported == key)
            return;
        reported = std::move(key);
        const ConnectivityResults results = resultsOf(snapshot);
        // Held during the call, so once listen() has swapped the listener the old one is no longer
        // running. For the same reason a listener must not call listen() itself: the mutex is not
        // recursive.
        std::lock_guard lock(listenerMutex);
        if (listener)
            listener(results);
    }
};

NetworkManagerClient::NetworkManagerClient(const std::string& busAddress)
    : impl_(std::make_unique<Impl>()) {
    // connectToBus() returns the existing connection when a name is already in use, so two clients
    // sharing one would be cut off together when either is destroyed. The number keeps the names
    // apart.
    static std::atomic<int> serial{0};
    impl_->connectionName = QStringLiteral("velquin-network-manager-%1").arg(++serial);
    QDBusConnection connection =
        busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, impl_->connectionName)
            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                            impl_->connectionName);
    Impl* impl = impl_.get();
    // Created on the client's thread because a QObject belongs to the thread that makes it, and
    // its slots are to run there. Waiting means the subscriptions are in place when the
    // constructor returns.
    impl->thread.runAndWait([impl, connection]() mutable {
        impl->relay = std::make_unique<dbus::SignalRelay>(
            [impl](const QDBusMessage& message) { impl->onSignal(message); });
        if (!connection.isConnected())
            return;
        const char* slot = SLOT(deliver(QDBusMessage));
        // The empty path matches signals from every object, as each active connection has a path
        // of its own.
        connection.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"),
                           impl->relay.get(), slot);
        connection.connect(kService, QString(), kManager, QStringLiteral("StateChanged"),
                           impl->relay.get(), slot);
        connection.connect(kService, QString(), kActive, QStringLiteral("StateChanged"),
                           impl->relay.get(), slot);
        impl->watcher = std::make_unique<QDBusServiceWatcher>(
            kService, connection, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(impl->watcher.get(), &QDBusServiceWatcher::serviceRegistered,
                         impl->thread.context(), [impl] { impl->scheduleRefresh(); });
        // Forgetting the last report lets the first refresh after a restart report again, even if
        // the connections look the same. The stop itself is not reported.
        QObject::connect(impl->watcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                         impl->thread.context(), [impl] { impl->reported.reset(); });
    });
}

NetworkManagerClient::~NetworkManagerClient() {
    // The order matters: first the listener is silenced, then the watcher and relay are destroyed
    // on the thread that made them, then the thread ends, and only then is the bus connection
    // closed, when no refresh can still use it.
    listen({});
    Impl* impl = impl_.get();
    impl->thread.runAndWait([impl] {
        impl->watcher.reset();
        impl->relay.reset();
    });
    // Copied out because the next line destroys the Impl that holds it.
    const QString name = impl->connectionName;
    impl_.reset();  // joins the thread
    QDBusConnection::disconnectFromBus(name);
}

void NetworkManagerClient::listen(std::function<void(ConnectivityResults)> onResults) {
    // Read before the move below, which leaves the parameter in an unspecified state.
    const bool listening = static_cast<bool>(onResults);
    {
        std::lock_guard lock(impl_->listenerMutex);
        impl_->listener = std::move(onResults);
    }
    if (!listening)
        return;
    Impl* impl = impl_.get();
    // Posted because `reported` and the queue flag belong to that thread. A refresh already queued
    // may reach the new listener first, so it can hear the same list twice.
    impl->thread.post([impl] {
        impl->reported.reset();  // the new listener hears the current list
        impl->scheduleRefresh();
    });
}

// Leaves `reported` untouched, so a check neither triggers nor suppresses a report.
ConnectivityResults NetworkManagerClient::check() {
    return resultsOf(readSnapshot(impl_->connection()));
}

std::optional<std::string> NetworkManagerClient::ssid() {
    const QDBusConnection connection = impl_->connection();
    const Snapshot snapshot = readSnapshot(connection);
    const ActiveConnection* wireless = wirelessConnection(snapshot);
    if (wireless == nullptr)
        return std::nullopt;
    // The access point normally comes with the connection itself; if that path is empty or "/",
    // the first device is asked for the one it uses. No usable path from either gives no name,
    // while a failed property read throws.
    QString accessPoint = wireless->specificObject;
    if (!isRealPath(accessPoint) && !wireless->devices.isEmpty())
        accessPoint = objectPath(property(connection, wireless->devices.first().path(), kWireless,
                                          QStringLiteral("ActiveAccessPoint")));
    if (!isRealPath(accessPoint))
        return std::nullopt;
    // An SSID is raw bytes with no promised encoding, hence the conversion that replaces what is
    // not UTF-8.
    const QByteArray ssid =
        bytes(property(connection, accessPoint, kAccessPoint, QStringLiteral("Ssid")));
    return utf8WithReplacements(
        std::string_view(ssid.constData(), static_cast<size_t>(ssid.size())));
}

}  // namespace platform
