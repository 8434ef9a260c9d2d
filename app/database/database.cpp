#include "app/database/database.h"

#include <mutex>

#include "platform/user_data_protection.h"

namespace velquin::db {
namespace {

DatabaseCore::PathResolver& defaultResolver() {
    static DatabaseCore::PathResolver r;
    return r;
}

}  // namespace

Database::Database(DatabaseCore::PathResolver path, MigrationHooks hooks)
    : core_(std::move(path), std::move(hooks)) {}

void Database::setDefaultPathResolver(DatabaseCore::PathResolver path) {
    defaultResolver() = std::move(path);
}

Database& Database::instance() {
    static Database db([] {
        if (!defaultResolver()) {
            throw SqlError(0, "the database path is not configured");
        }
        return defaultResolver()();
    });
    return db;
}

Selectable<RawProfile> Database::profilesQuery() {
    return {&core_, {"profiles"}, [](Connection& c) { return profiles_dao::query(c); }};
}

Selectable<int64_t> Database::profilesCustomIds() {
    return {&core_, {"profiles"}, [](Connection& c) { return profiles_dao::customIds(c); }};
}

Selectable<RawProfile> Database::profileById(int64_t id) {
    return {&core_, {"profiles"}, [id](Connection& c) {
                auto p = profiles_dao::get(c, id);
                return p ? std::vector<RawProfile>{*p} : std::vector<RawProfile>{};
            }};
}

Selectable<RawScript> Database::scriptsQuery() {
    return {&core_, {"scripts"}, [](Connection& c) { return scripts_dao::query(c); }};
}

Selectable<RawScript> Database::scriptById(int64_t id) {
    return {&core_, {"scripts"}, [id](Connection& c) { return scripts_dao::get(c, id); }};
}

Selectable<RawRule> Database::profileRules(int64_t profileId) {
    return {&core_, {"rules"}, [profileId](Connection& c) {
                return rules_dao::queryProfileRules(c, profileId);
            }};
}

Selectable<RawRule> Database::globalRules() {
    return {&core_, {"rules"}, [](Connection& c) { return rules_dao::queryGlobalRules(c); }};
}

Selectable<RawRule> Database::addedRules(int64_t profileId) {
    return {&core_, {"rules", "disabled_rules"}, [profileId](Connection& c) {
                return rules_dao::queryAddedRules(c, profileId);
            }};
}

Selectable<RawProxyGroup> Database::proxyGroups(int64_t profileId) {
    return {&core_, {"proxy_groups"}, [profileId](Connection& c) {
                return proxy_groups_dao::query(c, profileId);
            }};
}

Selectable<RawIconSet> Database::iconSetsQuery() {
    return {&core_, {"icon_sets"}, [](Connection& c) { return icon_sets_dao::query(c); }};
}

Selectable<RawClashProvider> Database::clashProvidersQuery() {
    return {
        &core_, {"clash_providers"}, [](Connection& c) { return clash_providers_dao::query(c); }};
}

Selectable<RawCustomProxy> Database::customProxiesQuery() {
    return {&core_, {"custom_proxies"}, [](Connection& c) { return custom_proxies_dao::query(c); }};
}

Selectable<RawProxyDialer> Database::proxyDialers(int64_t profileId) {
    return {&core_, {"proxy_dialers"}, [profileId](Connection& c) {
                return proxy_dialers_dao::query(c, profileId);
            }};
}

Selectable<RawMitmModule> Database::mitmModulesQuery() {
    return {&core_, {"mitm_modules"}, [](Connection& c) { return mitm_modules_dao::query(c); }};
}

base::Task<int64_t> Database::put(Companion value) {
    return core_.run([value = std::move(value)](Connection& c) { return db::put(c, value); });
}

base::Task<int64_t> Database::deleteProfile(int64_t id) {
    return core_.run([id](Connection& c) { return db::deleteProfile(c, id); });
}

base::Task<void> Database::restore(RestoreData data) {
    if (data.empty()) {
        // Nothing to write: no transaction, no statement.
        return [](RestoreData) -> base::Task<void> { co_return; }(std::move(data));
    }
    return core_.run([data = std::move(data)](Connection& c) { db::restore(c, data); });
}

base::Task<std::shared_ptr<platform::DataProtection>> installUserDataProtection(
    platform::SecureStorage& storage) {
    auto open = platform::openUserDataProtection(storage);
    std::shared_ptr<platform::DataProtection> protection(co_await std::move(open));
    setDataProtection(protection);
    co_return protection;
}

}  // namespace velquin::db
