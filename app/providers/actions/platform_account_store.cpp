/*
 * Joins the platform account to the rest of the app through one container, in both directions.
 * Outward, the account's profile requests are passed to the notifier that does the work, looked up
 * at each call, so the adapters hold nothing but a container reference. Inward,
 * PlatformAccountJoins puts the account's connect gate, token lookup and line keys where the
 * commands and the download helper ask for them. Its constructor keeps the gate, hooks and keys it
 * replaces, and its destructor puts them back in reverse order.
 */
#include "app/providers/actions/platform_account_store.h"

#include "app/common/util/snowflake.h"
#include "app/database/providers.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/setup.h"
#include "app/providers/config.h"
#include "app/providers/read_async.h"

namespace velquin {

// Declared with the account; its default is made here, above the commands it uses.
const reactive::Provider<std::shared_ptr<PlatformProfileActions>> platformProfileActionsProvider(
    "platformProfileActionsProvider",
    [](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
        return std::make_shared<StoreProfileActions>(ref.container());
    },
    reactive::Lifetime::keepAlive);

base::Task<std::vector<Profile>> StoreProfileActions::loadProfiles() {
    // Held for the wait so that the stream is not disposed between its read and its answer.
    reactive::Subscription stream = container_.listen<reactive::AsyncValue<db::ProfileList>>(
        db::profilesStreamProvider, [](const auto&, const auto&) {});
    // `stream` is declared before this task and so destroyed after it; both live in the coroutine
    // frame until the answer is in.
    auto stored = readAsync(container_, db::profilesStreamProvider);
    co_return co_await std::move(stored);
}

// A snapshot of the list as it stands, without waiting; loadProfiles is the one that waits for the
// database's answer.
std::vector<Profile> StoreProfileActions::profiles() const {
    return container_.read(db::profilesProvider);
}

base::Task<Profile> StoreProfileActions::downloadProfile(Profile profile) {
    auto t = container_.notifier(profilesActionProvider).downloadProfile(std::move(profile));
    co_return co_await std::move(t);
}

base::Task<void> StoreProfileActions::putProfile(Profile profile) {
    auto t = container_.notifier(profilesActionProvider).putProfile(std::move(profile));
    co_await std::move(t);
}

// showLoading keeps its default of false, so this update marks no updating key.
base::Task<void> StoreProfileActions::updateProfile(Profile profile) {
    auto t = container_.notifier(profilesActionProvider).updateProfile(std::move(profile));
    co_await std::move(t);
}

base::Task<void> StoreProfileActions::deleteProfile(int64_t id) {
    auto t = container_.notifier(profilesActionProvider).deleteProfile(id);
    co_await std::move(t);
}

base::Task<void> StoreProfileActions::clearEffect(int64_t id) {
    auto t = container_.notifier(profilesActionProvider).clearEffect(id);
    co_await std::move(t);
}

base::Task<void> StoreProfileActions::stopConnection() {
    auto t = container_.notifier(setupActionProvider).setRunning(false);
    co_await std::move(t);
}

base::Task<void> StoreProfileActions::restoreRenamedLines() {
    auto t = container_.notifier(proxiesActionProvider).restoreRenamedLines();
    co_await std::move(t);
}

std::optional<int64_t> StoreProfileActions::currentProfileId() const {
    return container_.read(currentProfileIdProvider);
}

void StoreProfileActions::setCurrentProfileId(std::optional<int64_t> id) {
    container_.notifier(currentProfileIdProvider).setState(id);
}

int64_t StoreProfileActions::newProfileId() {
    return Snowflake::buildId(std::nullopt);
}

bool PlatformConnectGate::canConnect() {
    return container_.notifier(platformAccountProvider).canConnect();
}

// The URL is compared as a whole string, so one trailing slash more or less gets no token. The
// returned function keeps a reference to the container and reads the account at each call, so a
// changed subscription counts at once.
Request::SessionTokenLookup platformSessionTokenLookup(reactive::Container& container) {
    return [&container](const std::string& url) -> std::optional<std::string> {
        const auto& subscription = container.read(platformAccountProvider).subscription;
        if (!subscription || subscription->subscribeUrl != url)
            return std::nullopt;
        return container.notifier(platformAccountProvider).token();
    };
}

class PlatformAccountJoins::Keys final : public LineKeys {
public:
    explicit Keys(reactive::Container& container) : container_(container) {}
    std::optional<std::string> lineName(int64_t profileId, const std::string& group) override {
        return container_.notifier(platformLineKeysProvider).lineName(profileId, group);
    }
    void record(int64_t profileId, const std::string& group, const std::string& line) override {
        container_.notifier(platformLineKeysProvider).record(profileId, group, line);
    }

private:
    reactive::Container& container_;
};

PlatformAccountJoins::PlatformAccountJoins(reactive::Container& container, Request& downloads)
    : container_(container), downloads_(downloads), keys_(std::make_unique<Keys>(container)) {
    // The process-wide slot gets a raw pointer while keys_ keeps the ownership, so the slot has to
    // let go of it before keys_ is destroyed.
    previousKeys_ = setLineKeys(keys_.get());
    updateActionHooks(container, [this, &container](ActionHooks& hooks) {
        previousProfileId_ = std::exchange(hooks.accountProfileId, [&container] {
            return container.read(platformAccountProvider).profileId;
        });
        previousRecord_ = std::exchange(
            hooks.recordLineKey,
            [keys = keys_.get()](int64_t id, const std::string& group, const std::string& node) {
                keys->record(id, group, node);
            });
    });
    // Read before the new gate goes in; read afterwards it would be the account's own gate, and
    // the destructor would restore that one.
    previousGate_ = container.read(connectGateProvider);
    container.notifier(connectGateProvider)
        .setState(std::make_shared<PlatformConnectGate>(container));
    downloads.setSessionTokenLookup(platformSessionTokenLookup(container));
}

// Members outlive the destructor's body, so keys_ still exists while the hook and the slot that
// point to it are being replaced. The token lookup has no saved predecessor and is left empty.
PlatformAccountJoins::~PlatformAccountJoins() {
    downloads_.setSessionTokenLookup({});
    container_.notifier(connectGateProvider).setState(previousGate_);
    updateActionHooks(container_, [this](ActionHooks& hooks) {
        hooks.recordLineKey = std::move(previousRecord_);
        hooks.accountProfileId = std::move(previousProfileId_);
    });
    setLineKeys(previousKeys_);
}

}  // namespace velquin
