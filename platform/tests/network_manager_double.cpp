/*
 * Answers D-Bus property reads from an in-memory map of object paths, interfaces and values, under
 * NetworkManager's own bus name. One virtual object serves the whole path tree on a thread with
 * its own loop, so a test may block while its client reads. `setConnections` rewrites the map
 * under the mutex that the reads also take, and then sends the change signal. The constructor puts
 * the objects in place before it claims the name, and the destructor goes the opposite way.
 */
#include "platform/tests/network_manager_double.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/posix/dbus_thread.h"

namespace platform::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Registered once for the root and everything below it, so connections, devices and access points
// come and go by editing the map, with no further registration.
class Objects final : public QDBusVirtualObject {
public:
    // Property maps by object path, then interface.
    std::mutex mutex;
    // Guarded by `mutex`: the test's thread writes it while the object's thread answers reads.
    std::map<QString, std::map<QString, QVariantMap>> properties;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false makes QtDBus send an error reply itself, so the caller is not left
        // waiting.
        if (message.interface() != kProperties)
            return false;
        const QList<QVariant> args = message.arguments();
        std::lock_guard lock(mutex);
        auto object = properties.find(message.path());
        if (object == properties.end() || args.isEmpty())
            return false;
        // A path that is in the map but lacks the interface gets its own error name. An unknown
        // path falls under the false case above.
        auto interface = object->second.find(args.at(0).toString());
        if (interface == object->second.end()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("no such interface")));
            return true;
        }
        if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(interface->second)));
            return true;
        }
        // The size is checked before the second argument is read, as a malformed call may lack it.
        if (message.member() == QLatin1String("Get") && args.size() >= 2) {
            auto value = interface->second.find(args.at(1).toString());
            if (value == interface->second.end())
                return false;
            // The reply to Get has the signature v, so the value is wrapped; unwrapped it would go
            // out as its bare type, such as u.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value.value()))));
            return true;
        }
        return false;
    }
};

}  // namespace

// Members are destroyed in reverse order, so `thread` stands last to go before the `objects` that
// live on it.
struct NetworkManagerDouble::Impl {
    QString name;
    Objects objects;
    int serial = 0;
    // Calls reach the objects on the thread they live on; it needs a loop of its own.
    dbus::Thread thread{"NetworkManagerDouble"};
};

NetworkManagerDouble::NetworkManagerDouble(const std::string& busAddress)
    : impl_(std::make_unique<Impl>()) {
    // Qt keeps connections by name and returns the existing one for a name in use, so each double
    // needs its own. The other methods find the connection again by this name.
    static int doubles = 0;
    impl_->name = QStringLiteral("network-manager-double-%1").arg(++doubles);
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(busAddress), impl_->name);
    if (!bus.isConnected())
        throw std::runtime_error("the double cannot reach the bus");
    // An object can be moved only from the thread it lives on, so this happens here, before the
    // other thread uses it.
    impl_->objects.moveToThread(impl_->thread.context()->thread());
    // The starting state has no connections; the path "/" is D-Bus usage for no object.
    impl_->objects.properties[kRoot][kManager] = {
        {QStringLiteral("ActiveConnections"), QVariant::fromValue(QList<QDBusObjectPath>())},
        {QStringLiteral("PrimaryConnection"), QVariant::fromValue(QDBusObjectPath("/"))},
        {QStringLiteral("State"), 20u}};
    // Set on the other thread through a reference. That holds because `runAndWait` returns only
    // after the lambda has run.
    bool registered = false;
    Impl* impl = impl_.get();
    // Registering gives the object a child, which has to be made on the object's thread.
    impl->thread.runAndWait([impl, &bus, &registered] {
        registered = bus.registerVirtualObject(kRoot, &impl->objects, QDBusConnection::SubPath);
    });
    // The name is claimed last, so a client that waits for it finds the objects already answering.
    if (!registered || !bus.registerService(kService))
        throw std::runtime_error("the double cannot claim NetworkManager's name");
}

NetworkManagerDouble::~NetworkManagerDouble() {
    // The name goes first, so clients see the service leave before its objects do. The objects are
    // then unregistered on their own thread, as they were registered.
    QDBusConnection bus(impl_->name);
    bus.unregisterService(kService);
    impl_->thread.runAndWait(
        [&bus] { bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree); });
    QDBusConnection::disconnectFromBus(impl_->name);
}

void NetworkManagerDouble::setConnections(std::vector<FakeActiveConnection> connections) {
    QList<QDBusObjectPath> paths;
    {
        std::lock_guard lock(impl_->objects.mutex);
        auto& properties = impl_->objects.properties;
        // A copy, since `clear` would leave a reference dangling. Clearing drops the old
        // connections, devices and access points together.
        auto root = properties[kRoot];
        properties.clear();
        properties[kRoot] = root;
        for (const auto& c : connections) {
            // One number names all objects of a connection, and it goes on across calls. Two
            // connections get 1 and 2, and the next call starts at 3, so the same network set
            // again still has a new path.
            const int n = ++impl_->serial;
            const QString path = kRoot + QStringLiteral("/ActiveConnection/%1").arg(n);
            const QString device = kRoot + QStringLiteral("/Devices/%1").arg(n);
            QString accessPoint = QStringLiteral("/");
            // Without a name there is no access point and the device has no entry in the map, so
            // reads of that device get an error.
            if (c.ssid) {
                accessPoint = kRoot + QStringLiteral("/AccessPoint/%1").arg(n);
                properties[accessPoint][kAccessPoint] = {{QStringLiteral("Ssid"), *c.ssid},
                                                         {QStringLiteral("Strength"), 70}};
                properties[device][kWireless] = {
                    {QStringLiteral("ActiveAccessPoint"),
                     QVariant::fromValue(QDBusObjectPath(accessPoint))}};
            }
            // With `accessPointOnDeviceOnly` the specific object is "/", though the access point
            // exists, so a client has to reach it through the device.
            properties[path][kActive] = {
                {QStringLiteral("Type"), c.type},
                {QStringLiteral("State"), c.state},
                {QStringLiteral("Vpn"), c.vpn},
                {QStringLiteral("SpecificObject"),
                 QVariant::fromValue(QDBusObjectPath(c.accessPointOnDeviceOnly ? QStringLiteral("/")
                                                                               : accessPoint))},
                {QStringLiteral("Devices"),
                 QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(device)})}};
            paths.push_back(QDBusObjectPath(path));
        }
        auto& manager = properties[kRoot][kManager];
        manager[QStringLiteral("ActiveConnections")] = QVariant::fromValue(paths);
        // The first connection in the list counts as the primary one, so the order given by the
        // test matters.
        manager[QStringLiteral("PrimaryConnection")] =
            QVariant::fromValue(paths.isEmpty() ? QDBusObjectPath("/") : paths.first());
        manager[QStringLiteral("State")] = paths.isEmpty() ? 20u : 70u;
    }
    // Sent after the lock is released and the map is complete, so a client that reads at once gets
    // the new state.
    QDBusMessage signal =
        QDBusMessage::createSignal(kRoot, kProperties, QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of invalidated properties.
    // PrimaryConnection and State are left out, so a client learns those by reading.
    signal << kManager
           << QVariantMap{{QStringLiteral("ActiveConnections"), QVariant::fromValue(paths)}}
           << QStringList();
    QDBusConnection(impl_->name).send(signal);
}

void NetworkManagerDouble::announceStrength() {
    // Just the signal is sent: the map is untouched, so a read still gives the stored strength.
    // The path is fixed, whatever connections are set.
    QDBusMessage signal = QDBusMessage::createSignal(
        kRoot + QStringLiteral("/AccessPoint/1"), kProperties, QStringLiteral("PropertiesChanged"));
    signal << kAccessPoint << QVariantMap{{QStringLiteral("Strength"), 40}} << QStringList();
    QDBusConnection(impl_->name).send(signal);
}

}  // namespace platform::testing
