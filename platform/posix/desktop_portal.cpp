/*
 * Shows file dialogs through the desktop portal on D-Bus. A public call captures the caller's
 * executor, posts the work to the D-Bus thread and awaits a completer. There, open subscribes to
 * the request's Response signal before sending the method call, and the answer arrives in
 * onResponse. Results, failed starts and the loss of the portal all go through complete, which
 * removes the request and has its result posted back to the executor. The map of pending requests
 * is touched on the D-Bus thread alone, so it has no lock.
 */
#include "platform/posix/desktop_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <atomic>
#include <map>
#include <mutex>

#include "base/completer.h"
#include "base/executor.h"
#include "platform/posix/dbus_thread.h"

namespace {

// The portal's file filters: a(sa(us)), each rule (0, glob) or (1, MIME type).
struct PortalFilterRule {
    uint kind = 1;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterRule> rules;
};

}  // namespace

// Lets QVariant hold these types, which pickImage needs to put the filter list among the options.
// The macro has to stand at global scope.
Q_DECLARE_METATYPE(PortalFilterRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// The order of the fields is the wire format (us), so it must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalFilterRule& rule) {
    arg.beginStructure();
    arg << rule.kind << rule.pattern;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalFilterRule& rule) {
    arg.beginStructure();
    arg >> rule.kind >> rule.pattern;
    arg.endStructure();
    return arg;
}
// Writes (sa(us)); the inner list relies on the rule operators above.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalFilter& filter) {
    arg.beginStructure();
    arg << filter.name << filter.rules;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalFilter& filter) {
    arg.beginStructure();
    arg >> filter.name >> filter.rules;
    arg.endStructure();
    return arg;
}

}  // namespace

namespace platform {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Starting the portal by activation can take a while; the dialog itself answers through
// the request's Response signal, not through this reply.
constexpr int kCallTimeoutMs = 25000;

using Answer = std::optional<std::string>;
using Finish = std::function<void(Answer, std::exception_ptr)>;

// Qt D-Bus can only marshal custom types registered with it, and the lists count as types of their
// own. Done once per process, however many dialog objects are made.
void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<PortalFilterRule>();
        qDBusRegisterMetaType<QList<PortalFilterRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
    });
}

QList<PortalFilter> imageFilters() {
    PortalFilter images{QStringLiteral("Images"), {}};
    for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/webp"})
        images.rules.push_back({1, QString::fromLatin1(type)});
    return {images};
}

// A separate exception type lets callers tell a system without a file chooser from a chooser that
// failed, which is a FileDialogError.
std::exception_ptr unavailable(const std::string& why) {
    return std::make_exception_ptr(FileDialogUnavailable("no file chooser is available: " + why));
}

// The answer is posted back to the UI loop that asked.
Finish finisherFor(base::Completer<Answer> done) {
    // The current executor belongs to the calling thread, so this function must run there and not
    // inside the job posted to the D-Bus thread.
    base::Executor& ui = base::Executor::current();
    auto alive = ui.liveness();
    return [&ui, alive, done](Answer answer, std::exception_ptr error) {
        // Checked before the executor reference is used. Once the executor has gone, the answer is
        // dropped.
        if (!*alive)
            return;
        ui.post([done, answer = std::move(answer), error]() mutable {
            if (error)
                done.fail(error);
            else
                done.complete(std::move(answer));
        });
    };
}

}  // namespace

struct DesktopPortalFileDialogs::Impl {
    // One open dialog: whom to tell, the object path being listened on and the receiver of its
    // signal.
    struct Pending {
        Finish finish;
        QString handle;
        std::unique_ptr<dbus::SignalRelay> relay;
    };

    // The connection is looked up by this name at each use, and the destructor needs the name to
    // close it.
    QString connectionName;
    // Used on `thread` only.
    std::map<uint64_t, Pending> pending;
    uint64_t nextRequest = 1;
    std::unique_ptr<QDBusServiceWatcher> watcher;
    // Last, so it is stopped first: a reply handled on it writes `pending`, which must
    // outlive it.
    dbus::Thread thread{"DesktopPortal"};

    QDBusConnection connection() const { return QDBusConnection(connectionName); }

    // Starts one file chooser call; `finish` runs once, on this thread.
    void open(const QString& method, QVariantMap options, Finish finish) {
        QDBusConnection bus = connection();
        if (!bus.isConnected()) {
            finish(std::nullopt, unavailable("the session bus cannot be reached"));
            return;
        }
        // The portal is usable if it is running or the bus can start it on demand. Checking first
        // gives a clear "unavailable" at once instead of an error from the call.
        QDBusConnectionInterface* names = bus.interface();
        QDBusReply<bool> running = names->isServiceRegistered(kPortal);
        if (!(running.isValid() && running.value()) &&
            !names->activatableServiceNames().value().contains(kPortal)) {
            finish(std::nullopt, unavailable("the desktop portal is not running"));
            return;
        }

        const uint64_t id = nextRequest++;
        const QString token = QStringLiteral("velquin%1").arg(id);
        // The portal names the request after our unique name and the token; listening before
        // the call means a quick answer is not missed.
        QString sender = bus.baseService().mid(1);
        // A unique name such as ":1.42" loses its colon and has its dots replaced, giving "1_42".
        // The path listened on then ends in "/request/1_42/" followed by the token.
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        Pending& request = pending[id];
        request.finish = std::move(finish);
        request.relay = std::make_unique<dbus::SignalRelay>(
            [this, id](const QDBusMessage& message) { onResponse(id, message); });
        watchHandle(request, kPortalPath + QStringLiteral("/request/") + sender + '/' + token);

        // Asks the portal to use the token from which the path above was built.
        options.insert(QStringLiteral("handle_token"), token);
        options.insert(QStringLiteral("modal"), true);
        QDBusMessage message =
            QDBusMessage::createMethodCall(kPortal, kPortalPath, kFileChooser, method);
        // The two empty strings are the parent window's identifier and the dialog's title.
        message << QString() << QString() << options;
        // The call does not block the loop. The handler keeps the id and not a reference to the
        // entry, because a Response may have removed the entry by the time the reply is handled.
        auto* watch = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs));
        QObject::connect(watch, &QDBusPendingCallWatcher::finished, thread.context(),
                         [this, id, watch] {
                             // Deferred deletion, since the watcher is still read on the next line
                             // and is the sender of the signal being handled.
                             watch->deleteLater();
                             onStarted(id, *watch);
                         });
    }

    // Moves a request's subscription to another path. The first time there is no old path, so
    // nothing is disconnected.
    void watchHandle(Pending& request, const QString& handle) {
        QDBusConnection bus = connection();
        if (!request.handle.isEmpty())
            bus.disconnect(kPortal, request.handle, kRequest, QStringLiteral("Response"),
                           request.relay.get(), SLOT(deliver(QDBusMessage)));
        request.handle = handle;
        bus.connect(kPortal, handle, kRequest, QStringLiteral("Response"), request.relay.get(),
                    SLOT(deliver(QDBusMessage)));
    }

    // Handles the reply to the method call, which only says whether the request was started. On
    // success the entry stays pending until its Response signal.
    void onStarted(uint64_t id, const QDBusPendingCall& call) {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        QDBusPendingReply<QDBusObjectPath> reply = call;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            // These errors mean that no file chooser exists at the other end. Others, such as a
            // time-out, are reported as a failed dialog.
            const bool missing = error.type() == QDBusError::ServiceUnknown ||
                                 error.type() == QDBusError::UnknownMethod ||
                                 error.type() == QDBusError::UnknownInterface ||
                                 error.type() == QDBusError::UnknownObject;
            const std::string text = error.message().toStdString();
            complete(id, std::nullopt,
                     missing ? unavailable(text)
                             : std::make_exception_ptr(
                                   FileDialogError("the file chooser failed: " + text)));
            return;
        }
        // Older portals choose the request's path themselves.
        if (reply.value().path() != it->second.handle)
            watchHandle(it->second, reply.value().path());
    }

    // Code 0 carries the results, 1 is a cancel and other codes are failures. If several URIs come
    // back, the first is used.
    void onResponse(uint64_t id, const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        const uint code = args.value(0).toUInt();
        if (code == 1) {  // cancelled by the user
            complete(id, std::nullopt, nullptr);
            return;
        }
        const QVariantMap results = qdbus_cast<QVariantMap>(args.value(1));
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (code != 0 || args.size() < 2) {
            complete(id, std::nullopt,
                     std::make_exception_ptr(
                         FileDialogError("the file chooser closed without an answer")));
            return;
        }
        // A success without a URI is treated like a cancel: no answer and no error.
        complete(id, uris.isEmpty() ? Answer() : Answer(uris.first().toStdString()), nullptr);
    }

    // The first outcome to arrive removes the entry and later ones find nothing, so a request is
    // finished no more than once. A failed start followed by the loss of the portal, for example,
    // reports just the failed start.
    void complete(uint64_t id, Answer answer, std::exception_ptr error) {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        Finish finish = std::move(it->second.finish);
        // The relay may be the caller: it goes once this turn is over.
        it->second.relay.release()->deleteLater();
        // The finish function was moved out above because erasing destroys the entry. It runs
        // last, when the map no longer holds this request.
        pending.erase(it);
        finish(std::move(answer), error);
    }

    void failAll(const std::string& why) {
        std::vector<uint64_t> ids;
        // The ids are copied first because complete erases from the map, which would invalidate
        // the iterator of a loop running over it.
        for (const auto& [id, request] : pending)
            ids.push_back(id);
        for (uint64_t id : ids)
            complete(id, std::nullopt, std::make_exception_ptr(FileDialogError(why)));
    }
};

DesktopPortalFileDialogs::DesktopPortalFileDialogs(const std::string& busAddress)
    : impl_(std::make_unique<Impl>()) {
    registerTypes();
    static std::atomic<int> serial{0};
    // A name of its own gives each object a separate connection, so closing it in the destructor
    // does not affect another object's.
    impl_->connectionName = QStringLiteral("velquin-desktop-portal-%1").arg(++serial);
    QDBusConnection bus =
        busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, impl_->connectionName)
            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                            impl_->connectionName);
    Impl* impl = impl_.get();
    // The watcher is created on the D-Bus thread so that it lives there and failAll may touch the
    // pending requests. Without a bus there is no watcher, and the error is left for open to
    // report when a dialog is asked for.
    impl->thread.runAndWait([impl, bus] {
        if (!bus.isConnected())
            return;
        impl->watcher = std::make_unique<QDBusServiceWatcher>(
            kPortal, bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(impl->watcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                         impl->thread.context(),
                         [impl] { impl->failAll("the desktop portal went away"); });
    });
}

DesktopPortalFileDialogs::~DesktopPortalFileDialogs() {
    Impl* impl = impl_.get();
    // The watcher and the relays live on the D-Bus thread, so they are destroyed there while its
    // loop is still running.
    impl->thread.runAndWait([impl] {
        impl->watcher.reset();
        impl->pending.clear();
    });
    // Copied because the name is destroyed with the implementation. The reset joins the thread, so
    // the connection is closed only after work on that thread has ended.
    const QString name = impl->connectionName;
    impl_.reset();
    QDBusConnection::disconnectFromBus(name);
}

base::Task<std::optional<std::string>> DesktopPortalFileDialogs::pickImage() {
    base::Completer<Answer> done;
    Finish finish = finisherFor(done);
    Impl* impl = impl_.get();
    impl->thread.post([impl, finish] {
        QVariantMap options;
        options.insert(QStringLiteral("multiple"), false);
        options.insert(QStringLiteral("filters"), QVariant::fromValue(imageFilters()));
        impl->open(QStringLiteral("OpenFile"), options, finish);
    });
    const Answer uri = co_await done;
    // No URI and no exception means that the user cancelled.
    if (!uri)
        co_return std::nullopt;
    std::optional<std::string> path = pathFromFileUri(*uri);
    // Thrown instead of returning an empty value, which the caller would take for a cancel.
    if (!path)
        throw FileDialogError("the chosen image is not a local file: " + *uri);
    co_return path;
}

base::Task<std::optional<std::string>> DesktopPortalFileDialogs::chooseSaveLocation(
    std::string suggestedName, std::string initialFolder) {
    base::Completer<Answer> done;
    Finish finish = finisherFor(done);
    Impl* impl = impl_.get();
    // The strings are captured by value because the job runs later, on another thread.
    impl->thread.post([impl, finish, suggestedName, initialFolder] {
        QVariantMap options;
        options.insert(QStringLiteral("current_name"), QString::fromStdString(suggestedName));
        if (!initialFolder.empty()) {
            // A byte string with its terminating NUL, as the portal expects a path.
            options.insert(QStringLiteral("current_folder"),
                           QByteArray(initialFolder.c_str(),
                                      static_cast<qsizetype>(initialFolder.size() + 1)));
        }
        impl->open(QStringLiteral("SaveFile"), options, finish);
    });
    // The portal's URI is returned as it came, unlike pickImage, which converts it to a path.
    co_return co_await done;
}

}  // namespace platform
