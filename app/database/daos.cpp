#include "app/database/daos.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/common/util/indexing.h"
#include "base/strings.h"

namespace velquin::db {
namespace {

using base::Json;

OrderTerm orderNullsLast() {
    return OrderTerm::asc("order", true);
}

// Rules are read strictly: an action that names no member fails the whole read.
std::vector<RawRule> readRules(Connection& c, const std::string& sql,
                               const std::vector<SqlValue>& args) {
    std::vector<RawRule> out;
    c.query(sql, args, [&](const Row& row) {
        RawRule r = RawRule::read(row);
        checkMember(r.ruleAction, ruleActionNames(), "rule_action");
        out.push_back(std::move(r));
    });
    return out;
}

std::string ruleColumns(const char* alias = nullptr) {
    std::string s;
    for (const auto& col : schema::rules().columns) {
        if (!s.empty()) {
            s += ", ";
        }
        if (alias != nullptr) {
            s += std::string(alias) + ".";
        }
        s += quoteIdent(col.name);
    }
    return s;
}

// One match of (\(\s*RULE-SET\s*,\s*)([^,()]+?)(\s*[,)]), case-insensitive.
struct RuleSetMatch {
    size_t begin;      // the opening parenthesis
    size_t nameBegin;  // the second group
    size_t nameEnd;
    size_t end;  // after the third group
};

std::optional<RuleSetMatch> matchAt(const std::string& s, size_t i) {
    static const std::string_view kWord = "rule-set";
    size_t j = i + 1;
    while (j < s.size() && base::isAsciiSpace(s[j])) {
        ++j;
    }
    if (s.size() - j < kWord.size()) {
        return std::nullopt;
    }
    for (size_t k = 0; k < kWord.size(); ++k) {
        if (base::toLowerAscii(s[j + k]) != kWord[k]) {
            return std::nullopt;
        }
    }
    j += kWord.size();
    while (j < s.size() && base::isAsciiSpace(s[j])) {
        ++j;
    }
    if (j >= s.size() || s[j] != ',') {
        return std::nullopt;
    }
    ++j;
    while (j < s.size() && base::isAsciiSpace(s[j])) {
        ++j;
    }
    // The name is the shortest run of [^,()] after which blanks and a ',' or ')' follow.
    for (size_t p = j + 1; p <= s.size(); ++p) {
        const char prev = s[p - 1];
        if (prev == ',' || prev == '(' || prev == ')') {
            return std::nullopt;
        }
        size_t q = p;
        while (q < s.size() && base::isAsciiSpace(s[q])) {
            ++q;
        }
        if (q < s.size() && (s[q] == ',' || s[q] == ')')) {
            return RuleSetMatch{i, j, p, q + 1};
        }
    }
    return std::nullopt;
}

std::vector<RuleSetMatch> ruleSetMatches(const std::string& s) {
    std::vector<RuleSetMatch> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '(') {
            if (auto m = matchAt(s, i)) {
                out.push_back(*m);
                i = m->end;
                continue;
            }
        }
        ++i;
    }
    return out;
}

}  // namespace

std::vector<OrderTerm> byOrderThenId() {
    return {orderNullsLast(), OrderTerm::asc("id")};
}

const std::vector<std::string>& ruleActionNames() {
    static const std::vector<std::string> names{"DOMAIN",
                                                "DOMAIN_SUFFIX",
                                                "DOMAIN_KEYWORD",
                                                "DOMAIN_REGEX",
                                                "DOMAIN_WILDCARD",
                                                "GEOSITE",
                                                "IP_CIDR",
                                                "IP_CIDR6",
                                                "IP_SUFFIX",
                                                "IP_ASN",
                                                "GEOIP",
                                                "SRC_GEOIP",
                                                "SRC_IP_ASN",
                                                "SRC_IP_CIDR",
                                                "SRC_IP_SUFFIX",
                                                "DST_PORT",
                                                "SRC_PORT",
                                                "IN_PORT",
                                                "IN_TYPE",
                                                "IN_USER",
                                                "IN_NAME",
                                                "REMATCH_NAME",
                                                "PROCESS_PATH",
                                                "PROCESS_PATH_REGEX",
                                                "PROCESS_PATH_WILDCARD",
                                                "PROCESS_NAME",
                                                "PROCESS_NAME_REGEX",
                                                "PROCESS_NAME_WILDCARD",
                                                "UID",
                                                "NETWORK",
                                                "DSCP",
                                                "RULE_SET",
                                                "AND",
                                                "OR",
                                                "NOT",
                                                "SUB_RULE",
                                                "MATCH"};
    return names;
}

const std::vector<std::string>& groupTypeWords() {
    static const std::vector<std::string> words{"select", "url-test", "fallback", "load-balance",
                                                "relay"};
    return words;
}

// ---- profiles ----

std::vector<RawProfile> profiles_dao::query(Connection& c) {
    return readableRaw<RawProfile>(c, schema::profiles(), std::nullopt, byOrderThenId());
}

std::optional<RawProfile> profiles_dao::get(Connection& c, int64_t id) {
    auto rows = readableRaw<RawProfile>(c, schema::profiles(), eq("id", id), {});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

std::vector<int64_t> profiles_dao::customIds(Connection& c) {
    std::vector<int64_t> ids;
    c.query("SELECT \"id\" FROM \"profiles\" WHERE \"type\" = ?", {std::string("custom")},
            [&](const Row& row) { ids.push_back(row.int64("id")); });
    return ids;
}

void profiles_dao::putAllWithBatch(Batch& batch, const std::vector<Companion>& companions) {
    for (const auto& c : companions) {
        batch.put(c);
    }
}

int64_t deleteProfile(Connection& c, int64_t id) {
    const int64_t n = remove(c, schema::profiles(), eq("id", id));
    // The cascade reaches these tables; their watchers must hear of it.
    for (const char* t : {"rules", "disabled_rules", "proxy_groups", "proxy_dialers"}) {
        c.markChanged(t);
    }
    return n;
}

// ---- scripts ----

std::vector<RawScript> scripts_dao::query(Connection& c) {
    return readableRaw<RawScript>(c, schema::scripts(), std::nullopt, byOrderThenId());
}

std::vector<RawScript> scripts_dao::get(Connection& c, int64_t id) {
    return readableRaw<RawScript>(c, schema::scripts(), eq("id", id), {});
}

void scripts_dao::putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) {
    for (const auto& s : scripts) {
        batch.put(s.toCompanion());
    }
}

// ---- rules ----

std::vector<RawRule> rules_dao::queryProfileRules(Connection& c, int64_t profileId) {
    return readRules(c, selectSql(schema::rules(), eq("profile_id", profileId), {orderNullsLast()}),
                     {profileId});
}

std::vector<RawRule> rules_dao::queryGlobalRules(Connection& c) {
    return readRules(c, selectSql(schema::rules(), isNull("profile_id"), {orderNullsLast()}), {});
}

std::vector<RawRule> rules_dao::queryAddedRules(Connection& c, int64_t profileId) {
    const std::string sql = "SELECT " + ruleColumns() +
                            " FROM \"rules\" WHERE (\"profile_id\" IS NULL OR \"profile_id\" = ?)"
                            " AND \"id\" NOT IN (SELECT \"rule_id\" FROM \"disabled_rules\" WHERE"
                            " \"profile_id\" = ?) ORDER BY \"profile_id\" IS NULL ASC,"
                            " \"order\" ASC NULLS LAST";
    return readRules(c, sql, {profileId, profileId});
}

std::vector<std::string> rules_dao::nestedRuleSets(const std::string& content) {
    std::vector<std::string> names;
    for (const auto& m : ruleSetMatches(content)) {
        names.push_back(content.substr(m.nameBegin, m.nameEnd - m.nameBegin));
    }
    return names;
}

std::string rules_dao::renameNestedRuleSets(const std::string& content, const std::string& oldName,
                                            const std::string& newName) {
    std::string out;
    size_t last = 0;
    for (const auto& m : ruleSetMatches(content)) {
        const std::string name = content.substr(m.nameBegin, m.nameEnd - m.nameBegin);
        out.append(content, last, m.nameBegin - last);
        out += name == oldName ? newName : name;
        last = m.nameEnd;
    }
    out.append(content, last, std::string::npos);
    return out;
}

int64_t rules_dao::renameRuleProvider(Connection& c, const std::vector<int64_t>& profileIds,
                                      const std::string& newName, const std::string& oldName) {
    if (profileIds.empty()) {
        return 0;
    }
    const TableDef& t = schema::rules();
    Companion set(&t);
    set.set("rule_provider", newName);
    int64_t changed =
        update(c, set,
               allOf({inInts("profile_id", profileIds), eq("rule_action", std::string("RULE_SET")),
                      eq("rule_provider", oldName)}));
    // The LIKE only narrows the rows; the name is bound and its wildcards escaped.
    const Expr nesting =
        allOf({inInts("profile_id", profileIds),
               inValues("rule_action", {std::string("AND"), std::string("OR"), std::string("NOT"),
                                        std::string("SUB_RULE")}),
               containsLike("content", oldName)});
    std::vector<RawRule> candidates;
    select(c, t, nesting, {}, [&](const Row& row) { candidates.push_back(RawRule::read(row)); });
    for (const auto& r : candidates) {
        if (!r.content) {
            continue;
        }
        const auto names = nestedRuleSets(*r.content);
        if (std::find(names.begin(), names.end(), oldName) == names.end()) {
            continue;
        }
        Companion content(&t);
        content.set("content", renameNestedRuleSets(*r.content, oldName, newName));
        update(c, content, eq("id", r.id));
        ++changed;
    }
    return changed;
}

void rules_dao::putAllWithBatch(Batch& batch, std::vector<RawRule> rules,
                                const std::vector<RawDisabledRule>& disabled) {
    const auto keys = indexing.generateNKeysBetween(static_cast<int>(rules.size()));
    for (size_t i = 0; i < rules.size(); ++i) {
        rules[i].order = keys[i];
        batch.put(rules[i].toCompanion());
    }
    for (const auto& d : disabled) {
        batch.put(d.toCompanion());
    }
}

// ---- proxy groups ----

std::vector<RawProxyGroup> proxy_groups_dao::query(Connection& c, int64_t profileId) {
    std::vector<RawProxyGroup> out;
    select(c, schema::proxyGroups(), eq("profile_id", profileId), {orderNullsLast()},
           [&](const Row& row) {
               RawProxyGroup g = RawProxyGroup::read(row);
               checkMember(g.type, groupTypeWords(), "type");
               out.push_back(std::move(g));
           });
    return out;
}

void proxy_groups_dao::renameUse(Connection& c, const std::vector<int64_t>& profileIds,
                                 const std::string& newName, const std::string& oldName) {
    if (profileIds.empty()) {
        return;
    }
    const TableDef& t = schema::proxyGroups();
    std::vector<RawProxyGroup> rows;
    select(c, t, allOf({inInts("profile_id", profileIds), isNotNull("use")}), {},
           [&](const Row& row) { rows.push_back(RawProxyGroup::read(row)); });
    for (const auto& g : rows) {
        if (!g.use || std::find(g.use->begin(), g.use->end(), oldName) == g.use->end()) {
            continue;
        }
        StringList use = *g.use;
        std::replace(use.begin(), use.end(), oldName, newName);
        Companion value(&t);
        value.set("use", StringListConverter::toSql(use));
        auto def = base::tryParseJson(g.definition);
        if (def && def->is_object()) {
            const Json* positions = base::findMember(*def, "use-position");
            if (positions != nullptr && positions->is_object() && positions->contains(oldName)) {
                Json renamed = Json::object();
                for (auto it = positions->begin(); it != positions->end(); ++it) {
                    const std::string& key = it.key() == oldName ? newName : it.key();
                    renamed[key] = it.value();
                }
                (*def)["use-position"] = std::move(renamed);
                value.set("definition", base::dumpCompact(*def));
            }
        }
        update(c, value, eq("id", g.id));
    }
}

void proxy_groups_dao::putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) {
    const auto keys = indexing.generateNKeysBetween(static_cast<int>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].order = keys[i];
        batch.put(groups[i].toCompanion());
    }
}

// ---- the rest ----

std::vector<RawIconSet> icon_sets_dao::query(Connection& c) {
    return readableRaw<RawIconSet>(c, schema::iconSets(), std::nullopt, byOrderThenId());
}

std::vector<RawClashProvider> clash_providers_dao::query(Connection& c) {
    return readableRaw<RawClashProvider>(c, schema::clashProviders(),
                                         eq("kind", std::string("rule")), byOrderThenId());
}

void clash_providers_dao::putAllWithBatch(Batch& batch,
                                          const std::vector<RawClashProvider>& providers) {
    for (const auto& p : providers) {
        batch.put(p.toCompanion());
    }
}

std::vector<RawCustomProxy> custom_proxies_dao::query(Connection& c) {
    return readableRaw<RawCustomProxy>(c, schema::customProxies(), std::nullopt,
                                       {orderNullsLast()});
}

void custom_proxies_dao::putAllWithBatch(Batch& batch, const std::vector<RawCustomProxy>& proxies) {
    for (const auto& p : proxies) {
        batch.put(p.toCompanion());
    }
}

std::vector<RawProxyDialer> proxy_dialers_dao::query(Connection& c, int64_t profileId) {
    return readableRaw<RawProxyDialer>(c, schema::proxyDialers(), eq("profile_id", profileId), {});
}

void proxy_dialers_dao::putAllWithBatch(Batch& batch, const std::vector<RawProxyDialer>& dialers) {
    for (const auto& d : dialers) {
        batch.put(d.toCompanion());
    }
}

std::vector<RawMitmModule> mitm_modules_dao::query(Connection& c) {
    return readableRaw<RawMitmModule>(c, schema::mitmModules(), std::nullopt, byOrderThenId());
}

void mitm_modules_dao::putAllWithBatch(Batch& batch, const std::vector<RawMitmModule>& modules) {
    for (const auto& m : modules) {
        batch.put(m.toCompanion());
    }
}

// ---- restore ----

bool RestoreData::empty() const {
    return profiles.empty() && scripts.empty() && rules.empty() && disabledRules.empty() &&
           proxyGroups.empty() && clashProviders.empty() && customProxies.empty() &&
           proxyDialers.empty() && mitmModules.empty();
}

void purgeOrphans(Connection& c) {
    remove(c, schema::rules(),
           allOf({isNotNull("profile_id"), notInSelect("profile_id", "profiles", "id")}));
    remove(c, schema::disabledRules(),
           anyOf({notInSelect("profile_id", "profiles", "id"),
                  notInSelect("rule_id", "rules", "id")}));
    remove(c, schema::proxyGroups(), notInSelect("profile_id", "profiles", "id"));
    remove(c, schema::proxyDialers(),
           anyOf({notInSelect("profile_id", "profiles", "id"),
                  notInSelect("proxy_id", "custom_proxies", "id")}));
}

void restore(Connection& c, const RestoreData& data) {
    if (data.empty()) {
        return;
    }
    c.transaction([&] {
        c.execute("PRAGMA defer_foreign_keys = ON");
        Batch batch;
        profiles_dao::putAllWithBatch(batch, data.profiles);
        scripts_dao::putAllWithBatch(batch, data.scripts);
        rules_dao::putAllWithBatch(batch, data.rules, data.disabledRules);
        proxy_groups_dao::putAllWithBatch(batch, data.proxyGroups);
        custom_proxies_dao::putAllWithBatch(batch, data.customProxies);
        clash_providers_dao::putAllWithBatch(batch, data.clashProviders);
        proxy_dialers_dao::putAllWithBatch(batch, data.proxyDialers);
        mitm_modules_dao::putAllWithBatch(batch, data.mitmModules);
        batch.runOn(c);
        purgeOrphans(c);
    });
}

}  // namespace velquin::db
