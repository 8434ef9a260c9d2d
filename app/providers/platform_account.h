#pragma once
// The operator account the app is signed in to: its session token in secure storage, sign-in
// (e-mail, registration, adopted sessions, device-limit replacement), the account sync with
// heartbeat and polling, the subscription kept as an ordinary URL profile that gates
// connecting, and the line catalog with the remembered line keys.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_account_api.h"
#include "app/common/platform_installation.h"
#include "app/common/util/shared_value.h"
#include "app/enum/enum.h"
#include "app/enum/page_label.h"
#include "app/models/profile.h"
#include "base/shared.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

// The installation identity and the sign-in installation fields, read once per run.
class PlatformInstallationSource {
public:
    virtual ~PlatformInstallationSource() = default;
    virtual base::Task<PlatformInstallation> installation() = 0;
    virtual base::Task<base::Json> fields() = 0;
};
extern const reactive::Provider<std::shared_ptr<PlatformInstallationSource>>
    platformInstallationSourceProvider;

// What the account needs of the profile store and the connection: by default the profile
// commands over the app's database (StoreProfileActions in providers/actions/); unit tests put
// a list in memory.
class PlatformProfileActions {
public:
    virtual ~PlatformProfileActions() = default;
    // The stored profiles once they have been read.
    virtual base::Task<std::vector<Profile>> loadProfiles() = 0;
    // The profile list as it is now.
    virtual std::vector<Profile> profiles() const = 0;
    virtual base::Task<Profile> downloadProfile(Profile profile) = 0;
    // Stores a profile; makes it current when no profile is current.
    virtual base::Task<void> putProfile(Profile profile) = 0;
    // Stores the profile and downloads it again.
    virtual base::Task<void> updateProfile(Profile profile) = 0;
    virtual base::Task<void> deleteProfile(int64_t id) = 0;
    // Deletes a profile's file and core state (its row was never stored).
    virtual base::Task<void> clearEffect(int64_t id) = 0;
    virtual base::Task<void> stopConnection() = 0;
    // Selects again, under their new names, lines that the service renamed.
    virtual base::Task<void> restoreRenamedLines() { co_return; }
    virtual std::optional<int64_t> currentProfileId() const = 0;
    virtual void setCurrentProfileId(std::optional<int64_t> id) = 0;
    virtual int64_t newProfileId() = 0;
};
extern const reactive::Provider<std::shared_ptr<PlatformProfileActions>>
    platformProfileActionsProvider;

// The line catalog of the last signed-in sync; none while signed out.
// Shared, so that the lines page's index holds it without a copy of every line.
using SharedLineCatalog = SharedValue<PlatformLineCatalog>;
class PlatformLines : public reactive::Notifier<SharedLineCatalog> {
public:
    SharedLineCatalog build(reactive::Ref&) override { return {}; }
    void set(std::optional<PlatformLineCatalog> catalog) {
        setState(SharedLineCatalog(std::move(catalog)));
    }
};
extern const reactive::NotifierProvider<PlatformLines> platformLinesProvider;

// Profile id -> proxy group -> catalog key of the line the user selected there.
using PlatformLineKeyMap = std::map<int64_t, std::map<std::string, std::string>>;

class PlatformLineKeys : public reactive::Notifier<PlatformLineKeyMap> {
public:
    PlatformLineKeyMap build(reactive::Ref&) override { return {}; }
    void record(int64_t profileId, const std::string& group, const std::string& lineName);
    std::optional<std::string> lineName(int64_t profileId, const std::string& group);
    void sync(const Profile& profile);
    void setValue(PlatformLineKeyMap map) { setState(std::move(map)); }

private:
    void put(int64_t profileId, const std::string& group, const std::optional<std::string>& key);
};
extern const reactive::NotifierProvider<PlatformLineKeys> platformLineKeysProvider;

// Stored form of the line keys: profiles without entries are left out.
std::string encodePlatformLineKeys(const PlatformLineKeyMap& map);
// Lenient: members that are not a profile id with an object of texts are skipped.
PlatformLineKeyMap decodePlatformLineKeys(const std::string& text);

struct PlatformAccountState {
    bool busy = false;
    bool restoring = false;
    std::optional<PlatformSyncStep> step;
    std::optional<PlatformSubscription> subscription;
    std::optional<QString> message;
    std::optional<std::string> endedCode;
    std::optional<int64_t> profileId;
    std::optional<int64_t> lastSync;  // wall-clock milliseconds
    std::optional<PlatformLoginLimit> loginLimit;

    std::optional<QString> error() const;
    // Every change is a new value that listeners hear of.
    bool operator==(const PlatformAccountState&) const { return false; }
};

class PlatformAccount : public reactive::Notifier<PlatformAccountState>,
                        public std::enable_shared_from_this<PlatformAccount> {
public:
    static constexpr int64_t kHeartbeatMs = 3000;
    static constexpr int64_t kPollMs = 900'000;
    static constexpr int64_t kStaleMs = 900'000;
    static constexpr int64_t kRetryMs = 5000;
    static constexpr int64_t kProfileFreshSeconds = 86'400;
    static constexpr const char* kCountryPoolUrl = "pobbi://platform-country-v1";

    PlatformAccountState build(reactive::Ref& ref) override;

    const std::optional<std::string>& token() const { return token_; }
    bool canConnect();

    base::Task<void> restore();
    base::Task<void> logout(bool revoke = true);
    base::Task<void> login(std::string email, std::string password);
    base::Task<void> registerAccount(std::string email, std::string password, std::string emailCode,
                                     std::string inviteCode, std::string inviteSource);
    base::Task<void> adoptSession(PlatformAuthSession session);
    bool acceptLoginLimit(const PlatformApiException& error);
    void cancelReplacement();
    base::Task<void> replaceDevices(std::vector<int64_t> ids);
    // A forced sync.
    base::Task<void> refresh();

    // The session key of the loaded platform (or the legacy key without one).
    std::string storageKey();

private:
    using Self = std::shared_ptr<PlatformAccount>;
    using Request =
        std::function<base::Task<PlatformAuthSession>(base::CancellationToken, base::Json)>;

    std::shared_ptr<PlatformAccountApi> api();
    std::shared_ptr<platform::SecureStorage> storage();
    std::shared_ptr<PlatformProfileActions> profileActions();
    bool current(int64_t generation) const { return generation == generation_ && mounted(); }
    base::CancellationToken freshCancel();
    int64_t nowMillis() const;

    base::Task<void> chain(std::function<base::Task<void>()> step);
    // A chain step that changes the ".profiles" companion; `after` is what it then holds.
    base::Task<void> chainProfileIds(std::function<base::Task<void>()> step,
                                     std::optional<std::string> after);
    base::Task<void> store(std::optional<std::string> token);
    base::Task<void> revokeToken(std::string token);
    base::Task<void> sessionInvalid(std::string code);
    static base::Task<void> authenticate(Self self, Request request);
    static base::Task<void> restoreRun(Self self);
    static base::Task<void> logoutRun(Self self, bool revoke);
    static base::Task<void> adoptRun(Self self, PlatformAuthSession session);
    static base::Task<void> replaceRun(Self self, std::vector<int64_t> ids);
    std::optional<PlatformLoginLimit> limitOf(const PlatformApiException& error);

    base::Task<void> syncAccount(bool force);
    static base::Task<void> syncAndForget(Self self, int64_t generation, bool force);
    static base::Task<void> forcedAfter(Self self, base::Shared<void> running, int64_t generation);
    static base::Task<void> refreshRun(Self self, int64_t generation, bool force);
    base::Task<void> refreshIfStale();
    void syncPolling();
    // False when the catalog could not be had (the previous one stays).
    static base::Task<bool> refreshLines(Self self, std::string token, int64_t generation);
    void startHeartbeat();
    static base::Task<void> heartbeatRun(Self self);

    static base::Task<void> importSubscription(Self self, PlatformSubscription subscription,
                                               int64_t generation, bool force);
    base::Task<void> rememberProfile(int64_t id);
    void selectPlatformProfile(int64_t id);
    static base::Task<void> dropCountryPoolProfiles(Self self, int64_t keep);
    static base::Task<void> clearPlatformProfiles(Self self);
    static base::Task<void> loadLineKeys(Self self);
    void storeLineKeys(const PlatformLineKeyMap& map);
    void onVisible(bool visible);
    void onPage(PageLabel page);

    std::optional<std::string> token_;
    int64_t generation_ = 0;
    std::optional<base::CancellationSource> cancel_;
    std::optional<base::Shared<void>> syncFuture_;
    bool syncForced_ = false;
    base::Shared<void> storageChain_;
    std::vector<int64_t> platformProfileIds_;  // a set in insertion order
    // The ".profiles" companion's stored text, known while no step changing it is under way.
    std::optional<std::string> storedProfileIds_;
    int profileIdSteps_ = 0;
    bool lineKeysLoaded_ = false;
    std::unique_ptr<base::Timer> pollTimer_;
    std::unique_ptr<base::Timer> retryTimer_;
    std::unique_ptr<base::Timer> heartbeatTimer_;
    bool retried_ = false;
    bool heartbeatBusy_ = false;
    std::optional<std::string> heartbeatToken_;
};
extern const reactive::NotifierProvider<PlatformAccount> platformAccountProvider;

}  // namespace velquin
