/*
 * Plays the desktop portal's file chooser on a given bus, from a background thread. An incoming
 * call is recorded together with its options, then gets the answer held at that moment: either an
 * error reply, or a request handle followed by a Response signal on that handle. The answer and
 * the recorded requests are shared with the test thread under one mutex.
 */
#include "platform/tests/portal_double.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <mutex>
#include <stdexcept>

#include "platform/posix/dbus_thread.h"

namespace platform::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");

class FileChooser final : public QDBusVirtualObject {
public:
    mutable std::mutex mutex;
    PortalAnswer answer;
    std::vector<PortalRequest> requests;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The options map is the third argument, so shorter calls are left to QtDBus, which
        // answers them with an error.
        if (message.interface() != kFileChooser || message.arguments().size() < 3)
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
        PortalAnswer reply;
        {
            std::lock_guard lock(mutex);
            requests.push_back({message.member(), options});
            // Copied under the lock, so a later answerWith cannot change a request halfway, and
            // nothing is sent while the lock is held.
            reply = answer;
        }
        if (!reply.errorName.isEmpty()) {
            connection.send(message.createErrorReply(reply.errorName, QStringLiteral("refused")));
            return true;
        }
        // The handle follows the portal's rule for request paths. A caller ":1.42" with the token
        // "t7" gets /org/freedesktop/portal/desktop/request/1_42/t7, which it can work out and
        // listen on before it calls.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle = kPath + QStringLiteral("/request/") + sender + '/' +
                               options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        QDBusMessage response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // Goes out after the reply on the same connection, so the caller sees the handle first.
        response << reply.code << QVariantMap{{QStringLiteral("uris"), reply.uris}};
        connection.send(response);
        return true;
    }
};

}  // namespace

struct PortalDouble::Impl {
    QString name;
    FileChooser chooser;
    dbus::Thread thread{"PortalDouble"};
};

PortalDouble::PortalDouble(const std::string& busAddress) : impl_(std::make_unique<Impl>()) {
    static int doubles = 0;
    // Qt keeps connections by name within the process, so each double needs a name of its own.
    impl_->name = QStringLiteral("portal-double-%1").arg(++doubles);
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(busAddress), impl_->name);
    if (!bus.isConnected())
        throw std::runtime_error("the double cannot reach the bus");
    impl_->chooser.moveToThread(impl_->thread.context()->thread());
    bool registered = false;
    Impl* impl = impl_.get();
    // The lambda writes to locals by reference, which holds only because runAndWait returns after
    // it has run.
    impl->thread.runAndWait([impl, &bus, &registered] {
        registered = bus.registerVirtualObject(kPath, &impl->chooser);
    });
    if (!registered || !bus.registerService(kService))
        throw std::runtime_error("the double cannot claim the portal's name");
}

PortalDouble::~PortalDouble() {
    QDBusConnection bus(impl_->name);
    // Taken down in reverse: first the name, then the object on its own thread, so that no call is
    // being handled meanwhile, then the connection.
    bus.unregisterService(kService);
    impl_->thread.runAndWait([&bus] { bus.unregisterObject(kPath); });
    QDBusConnection::disconnectFromBus(impl_->name);
}

void PortalDouble::answerWith(PortalAnswer answer) {
    std::lock_guard lock(impl_->chooser.mutex);
    impl_->chooser.answer = std::move(answer);
}

std::vector<PortalRequest> PortalDouble::requests() const {
    std::lock_guard lock(impl_->chooser.mutex);
    return impl_->chooser.requests;
}

}  // namespace platform::testing
