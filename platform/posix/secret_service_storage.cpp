// The Secret Service over D-Bus (QtDBus), without the glib/libsecret stack. Items are the
// ones QtKeychain's libsecret backend keeps, so either reads what the other wrote: labelled
// with the service name, with the attributes "user" (the key), "server" (the service), "type"
// ("plaintext") and "xdg:schema" ("org.qt.keychain"), in the default collection. Secrets
// travel only in an encrypted session ("dh-ietf1024-sha256-aes128-cbc-pkcs7").

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/completer.h"
#include "platform/posix/dbus_thread.h"
#include "platform/posix/secret_service_crypto.h"
#include "platform/secure_storage.h"

namespace platform {

namespace {

namespace ss = secret_service;

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

// The (oayays) struct the service carries a secret in.
struct WireSecret {
    // The session the secret was encrypted in. The service picks its key by this path, so it must
    // match the key used for value.
    QDBusObjectPath session;
    // The IV of this one secret.
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The fields must go out in the order of the (oayays) signature, and operator>> must read them
// back in the same order. QtDBus also uses this operator to work out the signature when the type
// is registered.
QDBusArgument& operator<<(QDBusArgument& out, const WireSecret& s) {
    out.beginStructure();
    out << s.session << s.parameters << s.value << s.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, WireSecret& s) {
    in.beginStructure();
    in >> s.session >> s.parameters >> s.value >> s.contentType;
    in.endStructure();
    return in;
}

}  // namespace
}  // namespace platform

// The macro specializes a Qt template, so it has to stand outside the namespace and ahead of the
// first QVariant::fromValue() with a WireSecret.
Q_DECLARE_METATYPE(platform::WireSecret)

namespace platform {

namespace {

const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
// D-Bus has no null object path, so the service sends "/" where there is no object, for instance
// when no prompt is needed.
const QString kNoPath = QStringLiteral("/");
const QString kSchema = QStringLiteral("org.qt.keychain");
// Limits the wait for one reply. The time a user takes over a prompt is not covered, as the end of
// a prompt comes as a signal.
constexpr int kCallTimeoutMs = 25000;

const char* const kUnavailable = "no Secret Service on the session bus: start a keyring";
// write() recognizes a locked keyring by comparing an error's text with this one, so a locked
// reply must be reported with exactly this text.
const char* const kLocked = "the keyring is locked: unlock it, then try again";

// QtDBus can marshal these types only after they are registered, so the storage's constructor
// calls this before any message is built. The static makes it happen once, even with several
// threads.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        qDBusRegisterMetaType<WireSecret>();
        qDBusRegisterMetaType<Paths>();
        return true;
    }();
    (void)registered;
}

// Sorts an error reply into three kinds: no service to talk to, a locked keyring, and all the rest
// with the service's own text. A call that timed out falls into the last kind.
std::exception_ptr failureOf(const QDBusMessage& error) {
    const QString name = error.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return std::make_exception_ptr(SecureStorageUnavailable(kUnavailable));
    if (name == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        return std::make_exception_ptr(SecureStorageError(kLocked));
    // The text of a D-Bus error is optional; its name is not, so the name stands in when the text
    // is empty.
    std::string text = error.errorMessage().toStdString();
    if (text.empty())
        text = name.toStdString();
    return std::make_exception_ptr(SecureStorageError("the Secret Service failed: " + text));
}

// The key made ahead for the first session; each later one makes its own. Stores on other
// threads may open sessions at once.
std::mutex keyAheadMutex;
// Guarded by keyAheadMutex. It is valid from prepareKeychainSecureStorage() until the first
// session takes it.
std::future<ss::DhKeyPair> keyAhead;

ss::DhKeyPair sessionKeyPair() {
    std::future<ss::DhKeyPair> ahead;
    {
        std::lock_guard lock(keyAheadMutex);
        // Moving the future out leaves keyAhead invalid, so no two sessions get the same key pair.
        // The wait in get() comes after the lock is released and holds up no other thread.
        ahead = std::move(keyAhead);
    }
    if (ahead.valid()) {
        try {
            return ahead.get();
        } catch (const std::exception&) {
            // made again below, where a failure is reported
        }
    }
    return ss::DhKeyPair::generate();
}

// QtDBus hands over an array of object paths still marshalled, as a QDBusArgument, so it has to be
// unpacked by type.
Paths pathsOf(const QVariant& v) {
    return qdbus_cast<Paths>(v.value<QDBusArgument>());
}

// A reply's argument `i` as a path ("/" when there is none).
QString pathAt(const QDBusMessage& reply, int i) {
    const QList<QVariant> args = reply.arguments();
    if (args.size() <= i)
        return kNoPath;
    return args.at(i).value<QDBusObjectPath>().path();
}

QByteArray bytesOf(std::span<const unsigned char> b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Only a view: the QByteArray must outlive the span and stay unchanged meanwhile. bytesOf() above
// makes a copy.
std::span<const unsigned char> spanOf(const QByteArray& b) {
    return {reinterpret_cast<const unsigned char*>(b.constData()),
            static_cast<std::size_t>(b.size())};
}

class SecretServiceStorage;

// An encrypted session, closed when it goes.
struct Session {
    QDBusConnection bus;
    // Empty until open() has had its reply, which tells the destructor that there is nothing to
    // close.
    QDBusObjectPath path;
    std::unique_ptr<ss::SessionKey> key;
    bool reused = false;  // handed out before: the service may have closed it since

    Session(QDBusConnection b) : bus(std::move(b)) {}
    // Declaring the move deleted rules out copying too, so Close is sent at most once for each
    // session.
    Session(Session&&) = delete;
    ~Session() {
        if (path.path().isEmpty() || path.path() == kNoPath)
            return;
        QDBusMessage close =
            QDBusMessage::createMethodCall(kName, path.path(), kSessionInterface, "Close");
        // Sent without waiting for an answer, as a destructor cannot co_await and nothing depends
        // on the result.
        bus.send(close);
    }
};

// Keeps one bus connection and one session for reads, and finds items by their attributes.
// session_, opening_ and connected_ have no lock, so the tasks of one storage must all run on the
// same thread; between two co_awaits nothing else can then change them.
class SecretServiceStorage final : public SecureStorage {
public:
    explicit SecretServiceStorage(std::string service)
        : service_(QString::fromStdString(service)),
          connectionName_(QStringLiteral("velquin-secret-service-%1").arg(nextId()++)) {
        registerTypes();
    }
    ~SecretServiceStorage() override {
        session_.reset();  // closed while the connection is there
        if (connected_)
            QDBusConnection::disconnectFromBus(connectionName_);
    }

    // Searches for the item, fetches its secret in the shared session and decrypts it. Returns
    // nullopt if there is no such item. The key is taken by value because the coroutine may go on
    // after the caller's string is gone.
    base::Task<std::optional<std::string>> read(std::string key) override {
        QDBusConnection bus = connection();
        // The session is opened beside the search, not after it: the service's key exchange is
        // the slowest step of a first read, and the session is kept for the later ones anyway.
        base::Task<std::shared_ptr<Session>> opening = sessionOn(bus);
        Paths items;
        const char* type = nullptr;
        std::exception_ptr failure;
        try {
            // The type QtKeychain stores text under first, then the one for binary data.
            for (const char* t : {"plaintext", "base64"}) {
                // The schema is left out of the search, so an item matches by user, server and
                // type alone.
                Attributes attributes = attributesOf(key);
                attributes.insert(QStringLiteral("type"), QLatin1String(t));
                items = co_await unlockedItems(bus, attributes);
                if (!items.isEmpty()) {
                    type = t;
                    break;
                }
            }
        } catch (...) {
            // Kept and rethrown later, as co_await is not allowed inside a catch block and the
            // opening still has to be waited for.
            failure = std::current_exception();
        }
        if (failure || type == nullptr) {
            // Nothing of the opening runs on past the read; without an item it is not needed.
            co_await settle(std::move(opening));
            if (failure)
                std::rethrow_exception(failure);
            co_return std::nullopt;
        }
        std::shared_ptr<Session> session = co_await std::move(opening);
        QDBusMessage reply;
        bool stale = false;
        try {
            reply = co_await getSecret(bus, items.first(), *session);
        } catch (const SecureStorageError&) {
            // Only a session handed out before can have gone stale. With a new one the error is
            // about the item or the service, and a second try would not help.
            stale = session->reused;
            if (!stale)
                throw;
        }
        if (stale) {
            // The service may have ended a session kept from before: once more, in a new one.
            session_.reset();
            // session_ was cleared above, so this cannot return the stale session. If the second
            // GetSecret fails too, its error goes to the caller; there is no loop.
            session = co_await sessionOn(bus);
            reply = co_await getSecret(bus, items.first(), *session);
        }
        if (reply.arguments().isEmpty())
            throw SecureStorageError("the Secret Service sent no secret");
        WireSecret wire;
        reply.arguments().first().value<QDBusArgument>() >> wire;
        // spanOf() is called twice for each array, but both spans view the same buffer, so their
        // begin and end belong together.
        ss::EncryptedSecret encrypted{
            ss::Bytes(spanOf(wire.parameters).begin(), spanOf(wire.parameters).end()),
            ss::Bytes(spanOf(wire.value).begin(), spanOf(wire.value).end())};
        // Throws if the IV is not 16 bytes, the ciphertext is no whole number of blocks or the
        // padding is wrong. The plain bytes are wiped when this goes out of scope.
        ss::SecretBytes plain = session->key->decrypt(encrypted);
        if (std::string(type) == "base64") {
            QByteArray encoded(reinterpret_cast<const char*>(plain.data()),
                               static_cast<qsizetype>(plain.size()));
            QByteArray decoded = QByteArray::fromBase64(encoded);
            std::string value(decoded.constData(), static_cast<std::size_t>(decoded.size()));
            // Unlike SecretBytes, a QByteArray does not wipe itself, so both plain copies are
            // cleared by hand before they are freed.
            ss::wipe(encoded.data(), static_cast<std::size_t>(encoded.size()));
            ss::wipe(decoded.data(), static_cast<std::size_t>(decoded.size()));
            co_return value;
        }
        // Built with an explicit size, so a secret with zero bytes in it comes back whole.
        co_return std::string(reinterpret_cast<const char*>(plain.data()), plain.size());
    }

    // Encrypts the value in a new session and has the default collection create or replace the
    // item. If the collection is locked, it is unlocked and the same message is sent a second
    // time.
    base::Task<void> write(std::string key, std::string value) override {
        QDBusConnection bus = connection();
        const QString collection = co_await defaultCollection(bus);
        // A session of its own: a write is not tried twice on a kept one the service may have
        // closed.
        auto session = std::make_shared<Session>(bus);
        co_await open(*session);
        const ss::EncryptedSecret encrypted = session->key->encrypt(
            {reinterpret_cast<const unsigned char*>(value.data()), value.size()});
        // The plain value is not needed from here on: a second try sends the ciphertext again.
        ss::wipe(value.data(), value.size());

        Attributes attributes = attributesOf(key);
        // Matches the type read() looks for first, so a value written here is found by its first
        // search.
        attributes.insert(QStringLiteral("type"), QStringLiteral("plaintext"));
        attributes.insert(QStringLiteral("xdg:schema"), kSchema);
        QVariantMap properties;
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), service_);
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                          QVariant::fromValue(attributes));
        // The ciphertext can be read only in the session named beside it, so session has to stay
        // alive until the last CreateItem has been answered. The local shared_ptr sees to that.
        WireSecret wire{session->path, bytesOf(encrypted.parameters), bytesOf(encrypted.value),
                        QStringLiteral("text/plain")};
        QDBusMessage create =
            QDBusMessage::createMethodCall(kName, collection, kCollectionInterface, "CreateItem");
        // The last argument asks the service to replace an item with the same attributes; with
        // false, each write would add another one.
        create << properties << QVariant::fromValue(wire) << true;

        QDBusMessage reply;
        // As in read(), only a flag is set in the catch block, because unlocking needs co_await.
        bool locked = false;
        try {
            reply = co_await call(bus, create);
        } catch (const SecureStorageUnavailable&) {
            throw;
        } catch (const SecureStorageError& e) {
            // Any error other than the locked one goes on to the caller unchanged.
            if (std::string(e.what()) != kLocked)
                throw;
            locked = true;
        }
        if (locked) {
            // As the libsecret backend does: unlock the collection (the service may ask the
            // user), then once more.
            const Paths collections{QDBusObjectPath(collection)};
            const Paths unlocked = co_await unlock(bus, collections);
            // Empty when the user dismissed the prompt or the service unlocked nothing; sending
            // the item again would only fail once more.
            if (unlocked.isEmpty())
                throw SecureStorageError(kLocked);
            reply = co_await call(bus, create);
        }
        // CreateItem answers with the item's path and then a prompt's, so the prompt is argument
        // 1. With a prompt, the item is not stored until the user has agreed.
        const QString prompt = pathAt(reply, 1);
        if (prompt != kNoPath) {
            const bool dismissed = co_await runPrompt(bus, prompt, nullptr);
            if (dismissed)
                throw SecureStorageError(kLocked);
        }
    }

    // Deletes every item under the key. If there is none, the loop does not run and the task ends
    // normally, so removing a missing key is no error.
    base::Task<void> remove(std::string key) override {
        QDBusConnection bus = connection();
        // No "type" here, so items stored as "plaintext" and as "base64" both match.
        const Attributes attributes = attributesOf(key);
        const Paths items = co_await unlockedItems(bus, attributes);
        for (const QDBusObjectPath& item : items) {
            QDBusMessage del =
                QDBusMessage::createMethodCall(kName, item.path(), kItemInterface, "Delete");
            const QDBusMessage reply = co_await call(bus, del);
            // Delete answers with a prompt alone, so it is argument 0 here. Dismissing it ends the
            // removal, while items deleted in earlier rounds stay deleted.
            const QString prompt = pathAt(reply, 0);
            if (prompt != kNoPath) {
                const bool dismissed = co_await runPrompt(bus, prompt, nullptr);
                if (dismissed)
                    throw SecureStorageError(kLocked);
            }
        }
    }

private:
    static std::atomic<int>& nextId() {
        static std::atomic<int> id{0};
        return id;
    }

    // The two attributes that every search and every new item share. Callers add "type" where it
    // matters; a change here would hide the items already stored.
    Attributes attributesOf(const std::string& key) const {
        Attributes a;
        a.insert(QStringLiteral("user"), QString::fromStdString(key));
        a.insert(QStringLiteral("server"), service_);
        return a;
    }

    // The session bus, connected on first use and again after a failed try.
    QDBusConnection connection() {
        if (connected_) {
            QDBusConnection bus(connectionName_);
            if (bus.isConnected())
                return bus;
            // The kept session belonged to the lost connection, so it goes together with it and
            // the next read opens a new one.
            session_.reset();
            QDBusConnection::disconnectFromBus(connectionName_);
            connected_ = false;
        }
        // The address as it is now: libdbus keeps the session bus's first address for the
        // whole process.
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QDBusConnection bus =
            address.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                : QDBusConnection::connectToBus(address, connectionName_);
        if (!bus.isConnected()) {
            // Qt may keep the name even for a failed connection. Giving it up lets the next call
            // connect afresh under the same name.
            QDBusConnection::disconnectFromBus(connectionName_);
            throw SecureStorageUnavailable(kUnavailable);
        }
        connected_ = true;
        return bus;
    }

    // Turns a D-Bus call into something to co_await: the watcher's signal completes done, which
    // resumes this coroutine. Returns only real replies; an error reply or a timeout is thrown as
    // failureOf() sorts it.
    static base::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message) {
        base::Completer<QDBusMessage> done;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [done](QDBusPendingCallWatcher* w) mutable {
                             done.complete(w->reply());
                             // The watcher is still emitting its signal at this point, so it is
                             // deleted from the event loop later and not at once.
                             w->deleteLater();
                         });
        QDBusMessage reply = co_await done;
        if (reply.type() != QDBusMessage::ReplyMessage)
            std::rethrow_exception(failureOf(reply));
        co_return reply;
    }

    // One encrypted session for every secret on this connection, as the service intends: a
    // key exchange per secret would cost a round trip and two exponentiations each time. Reads
    // at once (start-up makes two) share the one being opened.
    base::Task<std::shared_ptr<Session>> sessionOn(QDBusConnection bus) {
        // Three cases: a kept session is returned and marked as reused, an opening under way is
        // joined, and otherwise a new session is opened here.
        if (session_ && session_->bus.name() == bus.name()) {
            session_->reused = true;
            co_return session_;
        }
        if (opening_)
            co_return co_await opening_->task();
        base::Completer<std::shared_ptr<Session>> opened;
        // Set before the first co_await, so that a second read arriving during the key exchange
        // finds it and waits instead of opening another session.
        opening_ = opened;
        auto session = std::make_shared<Session>(bus);
        std::exception_ptr failure;
        try {
            co_await open(*session);
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared before the waiters are told, so that a later call does not join an opening that
        // has already ended.
        opening_.reset();
        if (failure) {
            // The failure reaches both the reads that joined and the caller of this one. session_
            // stays empty, so the next read tries again.
            opened.fail(failure);
            std::rethrow_exception(failure);
        }
        // Stored before complete(), so that a waiter resumed by it already finds the session in
        // place.
        session_ = session;
        opened.complete(session);
        co_return session;
    }

    // Waits until the opening has ended and drops its failure: read() calls this when it has
    // either its own failure to report or no item to fetch.
    static base::Task<void> settle(base::Task<std::shared_ptr<Session>> opening) {
        try {
            co_await std::move(opening);
        } catch (const std::exception&) {
            // whoever needs the session sees the failure
        }
    }

    // The session is held by reference across the co_await, so the caller must keep its shared_ptr
    // until the task is done.
    static base::Task<QDBusMessage> getSecret(QDBusConnection bus, QDBusObjectPath item,
                                              const Session& session) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(kName, item.path(), kItemInterface, "GetSecret");
        get << QVariant::fromValue(session.path);
        co_return co_await call(bus, get);
    }

    // Sends our public key, takes the service's from the reply and derives the session key from
    // both. Only after this has returned are path and key both set.
    static base::Task<void> open(Session& session) {
        ss::DhKeyPair ours = sessionKeyPair();
        const QByteArray publicKey = bytesOf(ours.publicKey());
        QDBusMessage message =
            QDBusMessage::createMethodCall(kName, kServicePath, kServiceInterface, "OpenSession");
        // OpenSession takes its input as a variant, since its type depends on the algorithm; hence
        // the QDBusVariant around the bytes.
        message << QString::fromLatin1(ss::kAlgorithm)
                << QVariant::fromValue(QDBusVariant(publicKey));
        const QDBusMessage reply = co_await call(session.bus, message);
        const QList<QVariant> args = reply.arguments();
        if (args.size() < 2)
            throw SecureStorageError("the Secret Service opened no session");
        // Set before the key is derived: if the service's public key is refused below, the
        // Session's destructor still closes the session on the service's side.
        session.path = args.at(1).value<QDBusObjectPath>();
        const QByteArray theirs = args.at(0).value<QDBusVariant>().variant().toByteArray();
        session.key = std::make_unique<ss::SessionKey>(ours, spanOf(theirs));
    }

    static base::Task<QString> defaultCollection(QDBusConnection bus) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kName, kServicePath, kServiceInterface, "ReadAlias");
        message << QStringLiteral("default");
        const QDBusMessage reply = co_await call(bus, message);
        // The service answers "/" when no collection has the alias "default".
        const QString path = pathAt(reply, 0);
        if (path == kNoPath)
            throw SecureStorageError(
                "the keyring has no default collection (\"login\"): create or unlock the login "
                "keyring, then try again");
        co_return path;
    }

    // The items that match, the locked ones unlocked (the service may ask the user first).
    static base::Task<Paths> unlockedItems(QDBusConnection bus, Attributes attributes) {
        QDBusMessage search =
            QDBusMessage::createMethodCall(kName, kServicePath, kServiceInterface, "SearchItems");
        search << QVariant::fromValue(attributes);
        const QDBusMessage reply = co_await call(bus, search);
        const QList<QVariant> args = reply.arguments();
        if (args.size() < 2)
            throw SecureStorageError("the Secret Service sent no search result");
        // SearchItems answers with two lists, the items that are unlocked and the ones that are
        // locked.
        Paths items = pathsOf(args.at(0));
        const Paths locked = pathsOf(args.at(1));
        if (!locked.isEmpty()) {
            const Paths unlocked = co_await unlock(bus, locked);
            // A dismissed prompt is an error only if nothing else matched. With one unlocked item
            // and one locked, the search still returns the unlocked one.
            if (unlocked.isEmpty() && items.isEmpty())
                throw SecureStorageError(kLocked);
            // Appended at the end, so read(), which takes the first item, prefers one that was
            // already unlocked.
            items.append(unlocked);
        }
        co_return items;
    }

    static base::Task<Paths> unlock(QDBusConnection bus, Paths objects) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kName, kServicePath, kServiceInterface, "Unlock");
        message << QVariant::fromValue(objects);
        const QDBusMessage reply = co_await call(bus, message);
        const QList<QVariant> args = reply.arguments();
        if (args.size() < 2)
            throw SecureStorageError("the Secret Service sent no unlock result");
        // Holds what the service could unlock without asking. If it needs the user for the rest,
        // the reply also names a prompt, whose result lists the objects unlocked through it.
        Paths unlocked = pathsOf(args.at(0));
        const QString prompt = pathAt(reply, 1);
        if (prompt != kNoPath) {
            QVariant result;
            const bool dismissed = co_await runPrompt(bus, prompt, &result);
            // Dismissal comes back as an empty list, not as an exception, so that each caller can
            // decide whether it matters.
            if (dismissed)
                co_return Paths{};
            unlocked.append(pathsOf(result));
        }
        co_return unlocked;
    }

    // Runs a prompt (the service shows it) and waits for its end: whether the user dismissed
    // it, and its result.
    static base::Task<bool> runPrompt(QDBusConnection bus, QString prompt, QVariant* result) {
        base::Completer<QDBusMessage> completed;
        // QtDBus delivers signals to a slot of a QObject, so the relay passes the message on to
        // the completer. This coroutine owns the relay and must keep it until the signal is
        // disconnected.
        auto relay = std::make_unique<dbus::SignalRelay>(
            [completed](const QDBusMessage& m) mutable { completed.complete(m); });
        // Connected before Prompt is called, because a prompt that ends quickly could otherwise
        // send Completed before anyone listens, and the wait below would never end.
        if (!bus.connect(kName, prompt, kPromptInterface, QStringLiteral("Completed"), relay.get(),
                         SLOT(deliver(QDBusMessage))))
            throw SecureStorageError("cannot follow the keyring's prompt");
        QDBusMessage message =
            QDBusMessage::createMethodCall(kName, prompt, kPromptInterface, "Prompt");
        message << QString();
        try {
            // Returns once the service has accepted the request, not when the user has answered.
            co_await call(bus, message);
        } catch (...) {
            bus.disconnect(kName, prompt, kPromptInterface, QStringLiteral("Completed"),
                           relay.get(), SLOT(deliver(QDBusMessage)));
            throw;
        }
        // Has no time limit, as the user may take as long as they like over the dialog.
        const QDBusMessage done = co_await completed;
        bus.disconnect(kName, prompt, kPromptInterface, QStringLiteral("Completed"), relay.get(),
                       SLOT(deliver(QDBusMessage)));
        const QList<QVariant> args = done.arguments();
        // Completed carries the dismissed flag and then the result. A signal without arguments
        // counts as dismissed, so nothing is taken for granted that the user did not confirm.
        const bool dismissed = args.isEmpty() || args.at(0).toBool();
        if (!dismissed && result != nullptr && args.size() > 1)
            *result = args.at(1).value<QDBusVariant>().variant();
        co_return dismissed;
    }

    QString service_;
    QString connectionName_;
    bool connected_ = false;
    // The session that reads share. A read in progress holds its own reference, so clearing this
    // closes the session only once that read has let go of it.
    std::shared_ptr<Session> session_;
    // Set only while sessionOn() is opening a session; later callers wait on it.
    std::optional<base::Completer<std::shared_ptr<Session>>> opening_;
};

}  // namespace

void prepareKeychainSecureStorage() {
    // The key (and OpenSSL's first use) takes milliseconds the UI thread needs at start-up.
    std::lock_guard lock(keyAheadMutex);
    // A second call while a key is waiting does nothing. Once a session has taken that key,
    // another call makes a new one ahead.
    if (!keyAhead.valid()) {
        // The async policy starts a thread at once; the default one could put the work off until
        // get(), back on the thread it is meant to spare.
        keyAhead = std::async(std::launch::async, [] { return ss::DhKeyPair::generate(); });
    }
}

// Does not touch the bus yet: the connection is made by the first read, write or remove, and so a
// missing service is reported there.
std::unique_ptr<SecureStorage> makeKeychainSecureStorage(std::string service) {
    return std::make_unique<SecretServiceStorage>(std::move(service));
}

}  // namespace platform
