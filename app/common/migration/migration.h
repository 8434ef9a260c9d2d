#pragma once
// The start-up data migration: turns what the preferences hold into a current Config,
// converting settings of the legacy layout (data version 0) into records of the database and
// files of the home folder, then applying the ordered upgrade edits once each.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/common/util/datetime.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"
#include "base/file_ops.h"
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

// Legacy id text to the new id it was given.
using LegacyIds = std::map<std::string, int64_t>;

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
    // The new ids that a legacy conversion drew for the legacy ids (legacy id text to new
    // id), kept until the conversion is committed; none when no conversion is under way.
    virtual base::Task<std::optional<LegacyIds>> getPendingIds() = 0;
    virtual base::Task<bool> savePendingIds(LegacyIds ids) = 0;
    // Opens the database; a damaged one fails here, before anything is converted.
    virtual base::Task<void> checkDatabase() { co_return; }
    // Stores the converted records, then the settings with the data version (and without the
    // pending ids) in one write: the version that says "converted" is written only once the
    // rows are durable. A conversion cut short anywhere before that write runs again at the
    // next start under the same ids and replaces its own rows and files. Fails with
    // MigrationStateError when the settings cannot be saved while the store is usable.
    virtual base::Task<void> commitMigrated(Config config, MigrationData data,
                                            bool clearClashConfig) = 0;
    // The ids of the stored profiles; none when they cannot be told (nothing is swept then).
    virtual base::Task<std::optional<std::vector<int64_t>>> storedProfileIds() {
        co_return std::nullopt;
    }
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
    base::Task<std::optional<LegacyIds>> getPendingIds() override;
    base::Task<bool> savePendingIds(LegacyIds ids) override;
    base::Task<void> checkDatabase() override;
    base::Task<void> commitMigrated(Config config, MigrationData data,
                                    bool clearClashConfig) override;
    base::Task<std::optional<std::vector<int64_t>>> storedProfileIds() override;

private:
    Preferences& preferences_;
    db::Database& database_;
};

class Migration {
public:
    using HomeDir = std::function<base::Task<std::string>()>;
    // `home` defaults to the app's home folder; `files` writes the converted scripts and
    // profile files.
    explicit Migration(MigrationStore& store, HomeDir home = {},
                       base::FileOps& files = base::RealFileOps::instance());
    // Ends, once the data is converted, with the profile files that no stored profile names
    // removed: what a process killed between a profile's file and its row left, with proxy
    // passwords in it. While a legacy conversion is unfinished its files stay: it needs them.
    base::Task<Config> run();

private:
    base::Task<void> sweepUnnamedProfileFiles();
    base::Task<Config> migrate(std::optional<Json> configMap);
    base::Task<Config> upgrade(Config config, bool hadStoredMap);
    base::Task<LegacyIds> drawLegacyIds(Json configMap);
    base::Task<MigrationData> oldToNowTask(Json configMap, LegacyIds ids);

    MigrationStore& store_;
    HomeDir home_;
    base::FileOps& files_;
};

// A settings map of the legacy layout: it holds "proxiesStyle".
bool isLegacyShaped(const std::optional<Json>& configMap);

// Rewrites a legacy map and collects its records; writes the scripts (updated at
// `migratedAt`) and copies the profile files from sourcePath into targetPath. Values of
// unexpected types fail it. A legacy id found in `ids` keeps the new id given there; every
// other one draws a new id, which is added to `ids`.
MigrationData migrateLegacyConfig(Json configMap, const std::string& sourcePath,
                                  const std::string& targetPath, DateTime migratedAt,
                                  base::FileOps& files = base::RealFileOps::instance(),
                                  LegacyIds* ids = nullptr);

// The upgrade edit number `step` (1 to 7).
Config applyUpgradeStep(int step, Config config);

}  // namespace velquin
