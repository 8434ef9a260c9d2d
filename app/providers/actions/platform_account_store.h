#pragma once
// The account joined to the rest of the app: its subscription profile kept through the profile
// commands in the app's database (the current profile id in the settings), its connect gate in
// the command layer, and the store and proxy commands' hooks into its line keys.

#include <memory>
#include <optional>
#include <string>

#include "app/common/request/request.h"
#include "app/providers/actions/action_hooks.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/connect_gate.h"
#include "app/providers/platform_account.h"

namespace velquin {

// What the account asks of profiles, done by ProfilesAction over the database's profile list;
// the connection is stopped through SetupAction. The default of platformProfileActionsProvider.
class StoreProfileActions final : public PlatformProfileActions {
public:
    explicit StoreProfileActions(reactive::Container& container) : container_(container) {}

    base::Task<std::vector<Profile>> loadProfiles() override;
    std::vector<Profile> profiles() const override;
    base::Task<Profile> downloadProfile(Profile profile) override;
    base::Task<void> putProfile(Profile profile) override;
    base::Task<void> updateProfile(Profile profile) override;
    base::Task<void> deleteProfile(int64_t id) override;
    base::Task<void> clearEffect(int64_t id) override;
    base::Task<void> stopConnection() override;
    base::Task<void> restoreRenamedLines() override;
    std::optional<int64_t> currentProfileId() const override;
    void setCurrentProfileId(std::optional<int64_t> id) override;
    int64_t newProfileId() override;

private:
    reactive::Container& container_;
};

// The commands may connect exactly when the account's canConnect holds.
class PlatformConnectGate final : public ConnectGate {
public:
    explicit PlatformConnectGate(reactive::Container& container) : container_(container) {}
    bool canConnect() override;

private:
    reactive::Container& container_;
};

// The session token for the signed-in account's own subscription URL (exactly that URL).
Request::SessionTokenLookup platformSessionTokenLookup(reactive::Container& container);

// What start-up installs once the container exists and undoes at exit: the connect gate and the
// store's account-profile and line-key hooks in the container, the proxy commands' line keys
// (for renamed lines) and the download helper's session token. The container and the helper
// must outlive it; one instance at a time, as the line keys are process-wide.
class PlatformAccountJoins {
public:
    PlatformAccountJoins(reactive::Container& container, Request& downloads);
    ~PlatformAccountJoins();
    PlatformAccountJoins(const PlatformAccountJoins&) = delete;
    PlatformAccountJoins& operator=(const PlatformAccountJoins&) = delete;

private:
    class Keys;

    reactive::Container& container_;
    Request& downloads_;
    std::unique_ptr<Keys> keys_;
    LineKeys* previousKeys_ = nullptr;
    std::shared_ptr<ConnectGate> previousGate_;
    decltype(ActionHooks::accountProfileId) previousProfileId_;
    decltype(ActionHooks::recordLineKey) previousRecord_;
};

}  // namespace velquin
