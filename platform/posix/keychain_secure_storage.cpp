#include <qt6keychain/keychain.h>

#include <QObject>
#include <memory>

#include "base/completer.h"
#include "platform/secure_storage.h"

namespace platform {

namespace {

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
                done.fail(SecureStorageError(r->errorString().toStdString()));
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
                done.fail(SecureStorageError(j->errorString().toStdString()));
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
