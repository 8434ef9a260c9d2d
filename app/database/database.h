#pragma once
// The app database: its asynchronous core, the data access objects' queries and the
// whole-database operations (profile delete, restore). One instance serves the app.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/database/daos.h"
#include "app/database/database_core.h"
#include "app/database/query.h"
#include "platform/data_protection.h"
#include "platform/secure_storage.h"

namespace velquin::db {

class Database {
public:
    explicit Database(DatabaseCore::PathResolver path, MigrationHooks hooks = {});

    DatabaseCore& core() { return core_; }

    // ---- access objects' queries ----
    Selectable<RawProfile> profilesQuery();
    Selectable<int64_t> profilesCustomIds();
    Selectable<RawProfile> profileById(int64_t id);
    Selectable<RawScript> scriptsQuery();
    Selectable<RawScript> scriptById(int64_t id);
    Selectable<RawRule> profileRules(int64_t profileId);
    Selectable<RawRule> globalRules();
    Selectable<RawRule> addedRules(int64_t profileId);
    Selectable<RawProxyGroup> proxyGroups(int64_t profileId);
    Selectable<RawIconSet> iconSetsQuery();
    Selectable<RawClashProvider> clashProvidersQuery();
    Selectable<RawCustomProxy> customProxiesQuery();
    Selectable<RawProxyDialer> proxyDialers(int64_t profileId);
    Selectable<RawMitmModule> mitmModulesQuery();

    // ---- writes ----
    // Upsert of one row; gives the row id.
    base::Task<int64_t> put(Companion value);
    // Deletes a profile and, through the foreign keys, its rules, disabled rules, groups and
    // dialers; gives the number of profile rows deleted.
    base::Task<int64_t> deleteProfile(int64_t id);
    base::Task<void> restore(RestoreData data);
    base::Task<void> close() { return core_.close(); }

    // The app's instance; the path is resolved on the first statement.
    static Database& instance();
    static void setDefaultPathResolver(DatabaseCore::PathResolver path);

private:
    DatabaseCore core_;
};

// Loads (or creates) the user's data protection and makes it protect profiles' age keys;
// gives it for the other stores that seal secrets. Fails as opening it fails.
base::Task<std::shared_ptr<platform::DataProtection>> installUserDataProtection(
    platform::SecureStorage& storage);

}  // namespace velquin::db
