/*
 * Keeps the saved sign-ins as one JSON text in secure storage, with each change made as a read, an
 * edit and a write of the whole list. The public calls build a task that first waits for chain_
 * and then runs its static step, and they put the settled form of that task back into chain_, so
 * one change cannot overwrite another halfway. The queued steps hold a plain pointer to the store,
 * which must therefore outlive them.
 */
#include "app/common/platform_login_store.h"

#include <QString>
#include <QUrl>

#include <set>

#include "app/common/platform_credentials.h"
#include "app/common/platform_crypto.h"
#include "app/common/util/string.h"

namespace velquin {
namespace {

using base::Json;

std::string lower(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

// Reduces an address to scheme, host and explicit port, so a different path gives the same key.
// Port 8443 is appended, an unset port (-1) adds nothing, and text without a host comes back
// unchanged.
std::string originOf(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || url.host().isEmpty())
        return address;
    std::string out = url.scheme().toStdString() + "://" + url.host().toStdString();
    if (url.port() != -1)
        out += ":" + std::to_string(url.port());
    return out;
}

// Both parameters are taken by value because they must live in the coroutine frame while it waits;
// a reference to the caller's lambda would dangle.
base::Task<void> afterVoid(base::Shared<void> previous, std::function<base::Task<void>()> body) {
    try {
        co_await previous;
    } catch (...) {
        // Each operation reports only its own failure.
    }
    co_await body();
}

base::Task<std::vector<SavedPlatformLogin>> afterList(
    base::Shared<void> previous,
    std::function<base::Task<std::vector<SavedPlatformLogin>>()> body) {
    try {
        co_await previous;
    } catch (...) {
    }
    co_return co_await body();
}

// Ends without an error whatever op does, so chain_ passes on the order of the work and not its
// failures.
template <class T>
base::Task<void> settled(base::Shared<T> op) {
    try {
        co_await op;
    } catch (...) {
    }
}

base::Task<void> done() {
    co_return;
}

MessageException notSaved() {
    return MessageException(
        QStringLiteral("Secure storage is not available, so the sign-in was not saved."));
}

}  // namespace

PlatformLoginStore::PlatformLoginStore(std::shared_ptr<platform::SecureStorage> storage,
                                       std::string storageKey, std::vector<std::string> legacyKeys)
    : storage_(std::move(storage)),
      storageKey_(std::move(storageKey)),
      legacyKeys_(std::move(legacyKeys)),
      chain_(done()) {}

std::shared_ptr<PlatformLoginStore> PlatformLoginStore::forApi(
    std::shared_ptr<platform::SecureStorage> storage, const PlatformApi& api) {
    const PlatformConfigPtr& config = api.config();
    if (config && !config->platformId.empty()) {
        std::vector<std::string> legacy;
        // Legacy keys come from origins with version 1, the current key from the platform id with
        // version 2, so a changed origin leaves the current key alone.
        for (const auto& origin : config->legacyOrigins)
            legacy.push_back(platformCredentialKey("logins", originOf(origin), 1));
        return std::make_shared<PlatformLoginStore>(
            std::move(storage), platformCredentialKey("logins", config->platformId, 2), legacy);
    }
    const std::string origin = api.baseUri() ? originOf(*api.baseUri()) : std::string();
    return std::make_shared<PlatformLoginStore>(std::move(storage),
                                                "pobbi.platform.logins.v1." + sha256Hex(origin),
                                                std::vector<std::string>{});
}

base::Task<std::vector<SavedPlatformLogin>> PlatformLoginStore::readList(PlatformLoginStore* self) {
    // Must run before the read, so that whatever it puts under storageKey_ is found in this same
    // pass.
    if (!self->legacyKeys_.empty())
        co_await migratePlatformCredential(self->legacyKeys_, *self->storage_, self->storageKey_);
    const auto text = co_await self->storage_->read(self->storageKey_);
    std::vector<SavedPlatformLogin> out;
    if (!text)
        co_return out;
    const auto json = base::tryParseJson(*text);
    if (!json || !json->is_array())
        co_return out;
    std::set<std::string> seen;
    for (const auto& e : *json) {
        if (!e.is_object())
            continue;
        const auto email = base::getString(e, "email");
        if (!email)
            continue;
        const std::string address = trimmed(*email);
        // Addresses are compared without regard to case and the first one wins, which is the
        // newest: "Ann" followed by "ann" keeps only "Ann", in that spelling.
        if (address.empty() || !seen.insert(lower(address)).second)
            continue;
        out.push_back({address, base::getString(e, "password")});
        if (out.size() == kMax)
            break;
    }
    co_return out;
}

base::Task<void> PlatformLoginStore::write(const std::vector<SavedPlatformLogin>& list) {
    Json array = Json::array();
    for (const auto& entry : list) {
        Json o = Json::object();
        o["email"] = entry.email;
        if (entry.password)
            o["password"] = *entry.password;
        array.push_back(std::move(o));
    }
    return storage_->write(storageKey_, base::dumpCompact(array));
}

base::Task<void> PlatformLoginStore::recordRun(PlatformLoginStore* self, std::string email,
                                               std::string password, bool remember) {
    std::vector<SavedPlatformLogin> list;
    try {
        // A failed read has to stop here. Going on with an empty list would replace all saved
        // sign-ins with the new one alone.
        list = co_await readList(self);
    } catch (const platform::SecureStorageError&) {
        throw notSaved();
    }
    const std::string address = trimmed(email);
    std::vector<SavedPlatformLogin> next = {
        {address, remember ? std::optional<std::string>(password) : std::nullopt}};
    // The new entry already stands in front, so an older one for the same address is dropped and
    // the others keep their order. With ten saved and a new address, nine old ones fit and the
    // last falls off.
    for (auto& entry : list) {
        if (lower(entry.email) != lower(address) && next.size() < kMax)
            next.push_back(std::move(entry));
    }
    try {
        co_await self->write(next);
    } catch (const platform::SecureStorageError&) {
        throw notSaved();
    }
}

// The address keeps its place and loses only its password. Storage errors pass through as they
// are, unlike in recordRun, and the list is written back even without a match.
base::Task<void> PlatformLoginStore::forgetRun(PlatformLoginStore* self, std::string email) {
    std::vector<SavedPlatformLogin> list = co_await readList(self);
    const std::string key = lower(trimmed(email));
    for (auto& entry : list) {
        if (lower(entry.email) == key)
            entry.password.reset();
    }
    co_await self->write(list);
}

base::Task<std::vector<SavedPlatformLogin>> PlatformLoginStore::load() {
    // The task takes its own copy of chain_ before chain_ is replaced, so it waits for the earlier
    // work and later calls wait for it, in the order the calls were made.
    base::Shared<std::vector<SavedPlatformLogin>> op(
        afterList(chain_, [this] { return readList(this); }));
    chain_ = base::Shared<void>(settled(op));
    return op.get();
}

base::Task<void> PlatformLoginStore::record(std::string email, std::string password,
                                            bool remember) {
    base::Shared<void> op(afterVoid(chain_, [this, email, password, remember] {
        return recordRun(this, email, password, remember);
    }));
    chain_ = base::Shared<void>(settled(op));
    return op.get();
}

base::Task<void> PlatformLoginStore::forgetPassword(std::string email) {
    base::Shared<void> op(afterVoid(chain_, [this, email] { return forgetRun(this, email); }));
    chain_ = base::Shared<void>(settled(op));
    return op.get();
}

}  // namespace velquin
