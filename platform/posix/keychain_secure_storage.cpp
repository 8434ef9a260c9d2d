#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QObject>
#include <exception>
#include <memory>
#include <string>

#include "base/completer.h"
#include "platform/secure_storage.h"

namespace platform {

namespace {

// Whether a Secret Service can answer on the session bus: one owns its name, or the bus
// can start one. Asked only after a failure, on a connection of its own.
bool secretServiceReachable() {
    const QString connection = QStringLiteral("velquin-secret-service-probe");
    bool reachable = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        if (bus.isConnected() && bus.interface() != nullptr) {
            const QString name = QStringLiteral("org.freedesktop.secrets");
            const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(name);
            const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
            reachable = (owned.isValid() && owned.value()) ||
                        (startable.isValid() && startable.value().contains(name));
        }
    }
    QDBusConnection::disconnectFromBus(connection);
    return reachable;
}

// QtKeychain's texts for a missing Secret Service name the D-Bus detail ("Cannot autolaunch
// D-Bus…", "The name … was not provided…") or nothing at all ("Unknown error"); a user
// needs to know what is missing and what to do.
std::exception_ptr failureOf(const QKeychain::Job& job) {
    if (job.error() == QKeychain::NoBackendAvailable || !secretServiceReachable())
        return std::make_exception_ptr(
            SecureStorageUnavailable("no Secret Service on the session bus: start a keyring"));
    std::string text = job.errorString().toStdString();
    // The Secret Service answers, but the default collection it is asked for is missing.
    if (text.find("Object does not exist at path") != std::string::npos &&
        text.find("/collection/") != std::string::npos)
        return std::make_exception_ptr(SecureStorageError(
            "the keyring has no default collection (\"login\"): create or unlock the login "
            "keyring, then try again"));
    if (text.empty() || text == "Unknown error")
        text = "the Secret Service failed (keychain error " +
               std::to_string(static_cast<int>(job.error())) + ")";
    return std::make_exception_ptr(SecureStorageError(text));
}

class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(std::string service)
        : service_(QString::fromStdString(service)) {}

    base::Task<std::optional<std::string>> read(std::string key) override {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromStdString(key));
        base::Completer<std::optional<std::string>> done;
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) mutable {
            auto* r = static_cast<QKeychain::ReadPasswordJob*>(j);
            if (r->error() == QKeychain::NoError)
                done.complete(std::optional<std::string>(r->textData().toStdString()));
            else if (r->error() == QKeychain::EntryNotFound)
                done.complete(std::optional<std::string>());
            else
                done.fail(failureOf(*r));
        });
        job->start();
        co_return co_await done;
    }

    base::Task<void> write(std::string key, std::string value) override {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromStdString(key));
        job->setTextData(QString::fromStdString(value));
        co_await finish(job);
    }

    base::Task<void> remove(std::string key) override {
        auto* job = new QKeychain::DeletePasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromStdString(key));
        co_await finish(job);
    }

private:
    static base::Task<void> finish(QKeychain::Job* job) {
        base::Completer<void> done;
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) mutable {
            if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound)
                done.complete();
            else
                done.fail(failureOf(*j));
        });
        job->start();
        co_await done;
    }

    QString service_;
};

}  // namespace

std::unique_ptr<SecureStorage> makeKeychainSecureStorage(std::string service) {
    return std::make_unique<KeychainSecureStorage>(std::move(service));
}

}  // namespace platform
