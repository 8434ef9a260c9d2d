#pragma once
// The data access objects' statements, run on the database thread with its connection.

#include <optional>
#include <string>
#include <vector>

#include "app/database/db_log.h"
#include "app/database/rows.h"
#include "app/database/schema.h"
#include "app/database/sql/batch.h"
#include "app/database/sql/table.h"

namespace velquin::db {

// SELECT of every column with an optional filter and ordering; rows that cannot be decoded
// (or whose mapper raises) are left out with the warning "Skipped unreadable <table> row: …".
template <class Raw, class Mapper>
auto readable(Connection& c, const TableDef& t, const std::optional<Expr>& where,
              const std::vector<OrderTerm>& orderBy, Mapper map)
    -> std::vector<std::invoke_result_t<Mapper&, const Raw&>> {
    std::vector<std::invoke_result_t<Mapper&, const Raw&>> out;
    select(c, t, where, orderBy, [&](const Row& row) {
        try {
            out.push_back(map(Raw::read(row)));
        } catch (const std::exception& e) {
            logWarning("Skipped unreadable " + t.name + " row: " + e.what());
        }
    });
    return out;
}

template <class Raw>
std::vector<Raw> readableRaw(Connection& c, const TableDef& t, const std::optional<Expr>& where,
                             const std::vector<OrderTerm>& orderBy) {
    return readable<Raw>(c, t, where, orderBy, [](const Raw& r) { return r; });
}

// Ordering by "order" ascending, NULLs last, then id.
std::vector<OrderTerm> byOrderThenId();

const std::vector<std::string>& ruleActionNames();  // the 37 members, in member order
const std::vector<std::string>& groupTypeWords();   // "select", "url-test", …

namespace profiles_dao {
std::vector<RawProfile> query(Connection& c);
std::optional<RawProfile> get(Connection& c, int64_t id);
std::vector<int64_t> customIds(Connection& c);
void putAllWithBatch(Batch& batch, const std::vector<Companion>& companions);
}  // namespace profiles_dao

int64_t deleteProfile(Connection& c, int64_t id);

namespace scripts_dao {
std::vector<RawScript> query(Connection& c);
std::vector<RawScript> get(Connection& c, int64_t id);
void putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts);
}  // namespace scripts_dao

namespace rules_dao {
std::vector<RawRule> queryProfileRules(Connection& c, int64_t profileId);
std::vector<RawRule> queryGlobalRules(Connection& c);
std::vector<RawRule> queryAddedRules(Connection& c, int64_t profileId);
int64_t renameRuleProvider(Connection& c, const std::vector<int64_t>& profileIds,
                           const std::string& newName, const std::string& oldName);
// The rules get fresh order keys in list order.
void putAllWithBatch(Batch& batch, std::vector<RawRule> rules,
                     const std::vector<RawDisabledRule>& disabled);
// The rule-set names a nesting rule's content uses, and the content with them renamed.
std::vector<std::string> nestedRuleSets(const std::string& content);
std::string renameNestedRuleSets(const std::string& content, const std::string& oldName,
                                 const std::string& newName);
}  // namespace rules_dao

namespace proxy_groups_dao {
// A plain mapped select: an unreadable row fails the whole read.
std::vector<RawProxyGroup> query(Connection& c, int64_t profileId);
void renameUse(Connection& c, const std::vector<int64_t>& profileIds, const std::string& newName,
               const std::string& oldName);
// The groups get fresh order keys in list order.
void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups);
}  // namespace proxy_groups_dao

namespace icon_sets_dao {
std::vector<RawIconSet> query(Connection& c);
}

namespace clash_providers_dao {
std::vector<RawClashProvider> query(Connection& c);
void putAllWithBatch(Batch& batch, const std::vector<RawClashProvider>& providers);
}  // namespace clash_providers_dao

namespace custom_proxies_dao {
std::vector<RawCustomProxy> query(Connection& c);
void putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies);
}  // namespace custom_proxies_dao

namespace proxy_dialers_dao {
std::vector<RawProxyDialer> query(Connection& c, int64_t profileId);
void putAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers);
}  // namespace proxy_dialers_dao

namespace mitm_modules_dao {
std::vector<RawMitmModule> query(Connection& c);
void putAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules);
}  // namespace mitm_modules_dao

// The lists of converted older data, written by restore in one transaction.
struct RestoreData {
    std::vector<Companion> profiles;
    std::vector<RawScript> scripts;
    std::vector<RawRule> rules;
    std::vector<RawDisabledRule> disabledRules;
    std::vector<RawProxyGroup> proxyGroups;
    std::vector<RawClashProvider> clashProviders;
    std::vector<RawCustomProxy> customProxies;
    std::vector<RawProxyDialer> proxyDialers;
    std::vector<RawMitmModule> mitmModules;
    bool empty() const;
};

// Writes every list with foreign keys deferred, then removes the rows whose parents are
// missing, all in one transaction. Does nothing for empty lists.
void restore(Connection& c, const RestoreData& data);
void purgeOrphans(Connection& c);

}  // namespace velquin::db
