#pragma once
// The start-up data migration: turns what the preferences hold into a current Config,
// converting settings of the legacy layout (data version 0) into records of the database and
// files of the home folder, then applying the ordered upgrade edits once each.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"
#include "base/task.h"

namespace velquin {

namespace db {
class Database;
}
class Preferences;

inline constexpr int64_t kDataVersion = 1;
inline constexpr int64_t kUpgradeVersion = 7;

// Ends the migration and with it the start-up.
class MigrationStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DisabledRule {
    int64_t profileId = 0;
    int64_t ruleId = 0;
    bool operator==(const DisabledRule&) const = default;
};
VELQUIN_RECORD(DisabledRule, profileId, ruleId)

struct MigrationData {
    std::optional<Json> configMap{};
    std::vector<Rule> rules{};
    std::vector<Script> scripts{};
    std::vector<Profile> profiles{};
    std::vector<DisabledRule> disabledRules{};
    std::vector<ProxyGroup> proxyGroups{};
    std::vector<ClashProvider> clashProviders{};
    std::vector<CustomProxy> customProxies{};
    std::vector<ProxyDialer> proxyDialers{};
    std::vector<MitmModule> mitmModules{};
    bool operator==(const MigrationData&) const = default;
};
std::string toString(const MigrationData& data);

// What the migration reads and writes.
class MigrationStore {
public:
    virtual ~MigrationStore() = default;
    virtual base::Task<std::optional<Json>> getConfigMap() = 0;
    virtual base::Task<std::optional<Json>> getClashConfigMap() = 0;
    virtual base::Task<int64_t> getVersion() = 0;
    virtual base::Task<int64_t> getUpgradeVersion() = 0;
    virtual base::Task<void> setUpgradeVersion() = 0;
    virtual base::Task<bool> saveConfig(Config config) = 0;
    virtual base::Task<bool> isAvailable() = 0;
    // Stores the converted records, the settings and the data version as one step: the
    // records become visible only together with the version that says they were converted,
    // so a failed save followed by a restart converts nothing twice. Fails with
    // MigrationStateError when the settings cannot be saved while the store is usable.
    virtual base::Task<void> commitMigrated(Config config, MigrationData data,
                                            bool clearClashConfig) = 0;
};

// The preferences and the app database.
class AppMigrationStore final : public MigrationStore {
public:
    AppMigrationStore(Preferences& preferences, db::Database& database)
        : preferences_(preferences), database_(database) {}
    base::Task<std::optional<Json>> getConfigMap() override;
    base::Task<std::optional<Json>> getClashConfigMap() override;
    base::Task<int64_t> getVersion() override;
    base::Task<int64_t> getUpgradeVersion() override;
    base::Task<void> setUpgradeVersion() override;
    base::Task<bool> saveConfig(Config config) override;
    base::Task<bool> isAvailable() override;
    base::Task<void> commitMigrated(Config config, MigrationData data,
                                    bool clearClashConfig) override;

private:
    Preferences& preferences_;
    db::Database& database_;
};

class Migration {
public:
    using HomeDir = std::function<base::Task<std::string>()>;
    // `home` defaults to the app's home folder.
    explicit Migration(MigrationStore& store, HomeDir home = {});
    base::Task<Config> run();

private:
    base::Task<Config> migrate(std::optional<Json> configMap);
    base::Task<Config> upgrade(Config config, bool hadStoredMap);
    base::Task<MigrationData> oldToNowTask(Json configMap);

    MigrationStore& store_;
    HomeDir home_;
};

// A settings map of the legacy layout: it holds "proxiesStyle".
bool isLegacyShaped(const std::optional<Json>& configMap);

// Rewrites a legacy map and collects its records; writes the scripts and copies the profile
// files from sourcePath into targetPath. Values of unexpected types fail it.
MigrationData migrateLegacyConfig(Json configMap, const std::string& sourcePath,
                                  const std::string& targetPath);

// The upgrade edit number `step` (1 to 7).
Config applyUpgradeStep(int step, Config config);

}  // namespace velquin
