#pragma once
// The preferences: the file store that keeps every preference of the app in one JSON file
// (rewritten atomically, one write after the other), the key-value interface over it, and
// the typed facade for the settings record and the data-version keys.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/function.h"
#include "app/models/config.h"
#include "base/file_ops.h"
#include "base/shared.h"
#include "base/task.h"
#include "platform/data_protection.h"

namespace velquin {

// The key prefix of every preference; fixed, since written files use it.
inline constexpr const char* kPreferencesPrefix = "velquin.";

class AtomicFilePreferencesStore {
public:
    using PathResolver = std::function<base::Task<std::filesystem::path>()>;

    AtomicFilePreferencesStore(base::FileOps& files, PathResolver path);

    // Entries whose key begins with the fixed prefix (the filter is not consulted).
    base::Task<Json> getAll();
    base::Task<bool> setValue(std::string key, Json value);
    base::Task<bool> remove(std::string key);
    base::Task<bool> clear();
    // Sets (a value) or removes (none) several keys in one write of the file.
    base::Task<bool> setValues(std::map<std::string, std::optional<Json>> changes);

private:
    base::Task<Json*> read();
    base::Task<bool> update(std::function<void(Json&)> change);
    base::Task<bool> chainedWrite(base::Shared<bool> previous, std::string snapshot);
    base::Task<bool> writeSnapshot(std::string snapshot);

    base::FileOps& files_;
    ResolveOnce<std::filesystem::path> path_;
    std::optional<Json> cached_;
    base::Shared<bool> writeChain_;
};

// The key-value interface: values without the prefix, cached in memory; setters update the
// cache first, then queue the store's write.
class SharedPreferences {
public:
    static base::Task<std::unique_ptr<SharedPreferences>> open(AtomicFilePreferencesStore& store);

    const Json* get(const std::string& key) const;  // nullptr when absent
    base::Task<bool> set(std::string key, Json value);
    base::Task<bool> remove(std::string key);
    base::Task<bool> clear();
    // Several keys set (a value) or removed (none) in one write.
    base::Task<bool> apply(std::map<std::string, std::optional<Json>> changes);
    // Every value by key, as cached.
    const Json& values() const { return values_; }

private:
    SharedPreferences(AtomicFilePreferencesStore& store, Json values)
        : store_(store), values_(std::move(values)) {}
    AtomicFilePreferencesStore& store_;
    Json values_;
};

// Typed access to the start-up preferences. A store that fails to open makes it unavailable
// for the whole run: reads give none or 0, writes do nothing.
class Preferences {
public:
    using Opener = std::function<base::Task<std::unique_ptr<SharedPreferences>>()>;
    // `protection` keeps the secret settings values protected at rest; nullptr means none
    // is available, and then those values are not written at all.
    Preferences(Opener opener, std::shared_ptr<platform::DataProtection> protection);

    base::Task<bool> isInit();
    base::Task<bool> saveConfig(Config config);
    base::Task<std::optional<Json>> getConfigMap();
    base::Task<std::optional<Json>> getClashConfigMap();
    base::Task<void> clearClashConfig();
    // 0 when absent or unavailable; a value that is no integer throws JsonReadError.
    base::Task<int64_t> getVersion();
    base::Task<void> setVersion();
    base::Task<int64_t> getUpgradeVersion();
    base::Task<void> setUpgradeVersion();
    base::Task<std::optional<std::string>> getAppliedConfigMd5();
    // The migrated settings and the data version in one write of the file ("clash_config"
    // removed in it when asked, the pending conversion ids always): either all are stored
    // or none.
    base::Task<bool> saveMigratedConfig(Config config, bool clearClashConfig);
    // The ids a legacy conversion under way has drawn (legacy id text to new id), kept under
    // "migration_ids" until its settings are saved; none when absent or unreadable.
    base::Task<std::optional<std::map<std::string, int64_t>>> getMigrationIds();
    base::Task<bool> setMigrationIds(std::map<std::string, int64_t> ids);
    base::Task<void> clearPreferences();
    // The key-value interface itself, for the stores that keep their own keys in the file
    // (invitations, notification marks); none when the file failed to open.
    base::Task<SharedPreferences*> shared() { return prefs(); }

    // The process-wide instance, installed at start-up.
    static Preferences& instance();
    static void install(std::unique_ptr<Preferences> preferences);

private:
    base::Task<SharedPreferences*> prefs();
    base::Task<std::optional<Json>> getJsonMap(const char* key, const char* label);
    base::Task<int64_t> getInteger(const char* key);

    ResolveOnce<std::shared_ptr<SharedPreferences>> resolver_;
    std::shared_ptr<platform::DataProtection> protection_;
};

// The protected text form of a secret inside the settings JSON.
inline constexpr const char* kProtectedValuePrefix = "dp1:";
// Replaces the secret values of a Config JSON by their protected form; the reverse turns them
// back (empty when that fails). A secret that cannot be protected now, or that read as empty
// because its sealed form in `previous` (the stored config) cannot be opened, keeps that
// sealed form, so a save without the keychain loses nothing; it is never written in clear.
Json protectConfigSecrets(Json config, platform::DataProtection* protection,
                          const Json* previous = nullptr);
Json unprotectConfigSecrets(Json config, platform::DataProtection* protection);

}  // namespace velquin
