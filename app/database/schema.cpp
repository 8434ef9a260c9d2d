#include "app/database/schema.h"

namespace velquin::db::schema {
namespace {

Column intCol(std::string name, bool nullable = false, bool required = false) {
    return Column{std::move(name), ColumnType::integer, nullable, std::nullopt, "", required};
}
Column textCol(std::string name, bool nullable = false, bool required = false) {
    return Column{std::move(name), ColumnType::text, nullable, std::nullopt, "", required};
}
Column with(Column c, std::optional<std::string> def, std::string constraint = "") {
    c.defaultSql = std::move(def);
    c.constraint = std::move(constraint);
    return c;
}
Column references(Column c, const char* parent) {
    c.constraint = std::string("REFERENCES ") + parent + " (id) ON DELETE CASCADE";
    return c;
}
Column secret(Column c) {
    c.secret = true;
    return c;
}
Column flag(const char* name, std::optional<std::string> def, bool required) {
    Column c = intCol(name, false, required);
    c.defaultSql = std::move(def);
    c.constraint = std::string("CHECK (\"") + name + "\" IN (0, 1))";
    return c;
}

constexpr bool kNull = true;
constexpr bool kNotNull = false;
constexpr bool kRequired = true;

}  // namespace

const TableDef& profiles() {
    static const TableDef t{"profiles",
                            "ProfilesCompanion",
                            {
                                intCol("id"),
                                textCol("type", kNotNull, kRequired),
                                textCol("label", kNotNull, kRequired),
                                textCol("current_group_name", kNull),
                                textCol("url", kNotNull, kRequired),
                                secret(textCol("age_secret_key", kNull)),
                                intCol("last_update_date", kNull),
                                textCol("extend_type", kNotNull, kRequired),
                                intCol("script_id", kNull),
                                textCol("match_target", kNull),
                                intCol("auto_update_duration_millis", kNotNull, kRequired),
                                textCol("subscription_info", kNull),
                                flag("auto_update", std::nullopt, kRequired),
                                textCol("selected_map", kNotNull, kRequired),
                                textCol("unfold_set", kNotNull, kRequired),
                                intCol("order", kNull),
                                textCol("overrides", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& scripts() {
    static const TableDef t{"scripts",
                            "ScriptsCompanion",
                            {
                                intCol("id"),
                                textCol("label", kNotNull, kRequired),
                                intCol("last_update_time", kNotNull, kRequired),
                                textCol("url", kNull),
                                intCol("order", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& rules() {
    static const TableDef t{"rules",
                            "RulesCompanion",
                            {
                                intCol("id"),
                                references(intCol("profile_id", kNull), "profiles"),
                                textCol("rule_action", kNotNull, kRequired),
                                textCol("content", kNull),
                                textCol("rule_target", kNull),
                                textCol("rule_provider", kNull),
                                textCol("sub_rule", kNull),
                                flag("no_resolve", "0", false),
                                flag("src", "0", false),
                                textCol("order", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& disabledRules() {
    static const TableDef t{"disabled_rules",
                            "DisabledRulesCompanion",
                            {
                                references(intCol("profile_id", kNotNull, kRequired), "profiles"),
                                references(intCol("rule_id", kNotNull, kRequired), "rules"),
                            },
                            {"profile_id", "rule_id"}};
    return t;
}

const TableDef& proxyGroups() {
    static const TableDef t{"proxy_groups",
                            "ProxyGroupsCompanion",
                            {
                                intCol("id"),
                                references(intCol("profile_id", kNotNull, kRequired), "profiles"),
                                textCol("name", kNotNull, kRequired),
                                textCol("type", kNotNull, kRequired),
                                textCol("proxies", kNull),
                                textCol("use", kNull),
                                with(textCol("definition"), "'{}'"),
                                textCol("order", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& iconRecords() {
    static const TableDef t{"icon_records",
                            "IconRecordsCompanion",
                            {
                                textCol("url", kNotNull, kRequired),
                                intCol("last_accessed", kNotNull, kRequired),
                            },
                            {"url"}};
    return t;
}

const TableDef& iconSets() {
    static const TableDef t{"icon_sets",
                            "IconSetsCompanion",
                            {
                                intCol("id"),
                                textCol("name", kNotNull, kRequired),
                                textCol("url", kNotNull, kRequired),
                                textCol("icons"),
                                intCol("last_update_time", kNull),
                                intCol("order", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& clashProviders() {
    static const TableDef t{"clash_providers",
                            "ClashProvidersCompanion",
                            {
                                intCol("id"),
                                textCol("kind", kNotNull, kRequired),
                                textCol("label", kNotNull, kRequired),
                                textCol("url", kNotNull, kRequired),
                                textCol("behavior", kNull),
                                textCol("format", kNull),
                                intCol("order", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& customProxies() {
    static const TableDef t{"custom_proxies",
                            "CustomProxiesCompanion",
                            {
                                intCol("id"),
                                textCol("definition", kNotNull, kRequired),
                                textCol("order", kNull),
                                textCol("empty_options", kNull),
                            },
                            {"id"}};
    return t;
}

const TableDef& proxyDialers() {
    static const TableDef t{
        "proxy_dialers",
        "ProxyDialersCompanion",
        {
            references(intCol("profile_id", kNotNull, kRequired), "profiles"),
            references(intCol("proxy_id", kNotNull, kRequired), "custom_proxies"),
            textCol("target", kNotNull, kRequired),
        },
        {"profile_id", "proxy_id"}};
    return t;
}

const TableDef& ipQualities() {
    static const TableDef t{"ip_qualities",
                            "IpQualitiesCompanion",
                            {
                                textCol("ip", kNotNull, kRequired),
                                textCol("quality", kNotNull, kRequired),
                                intCol("checked_at", kNotNull, kRequired),
                            },
                            {"ip"}};
    return t;
}

const TableDef& mitmModules() {
    static const TableDef t{"mitm_modules",
                            "MitmModulesCompanion",
                            {
                                intCol("id"),
                                textCol("name", kNotNull, kRequired),
                                with(textCol("description"), "''"),
                                textCol("url", kNull),
                                flag("enabled", "1", false),
                                intCol("order", kNull),
                                with(textCol("arguments"), "'{}'"),
                                with(textCol("resources"), "'{}'"),
                                textCol("system", kNull),
                                with(intCol("scripts"), "0"),
                                intCol("last_update_time", kNotNull, kRequired),
                            },
                            {"id"}};
    return t;
}

const IndexDef& idxRuleTarget() {
    static const IndexDef i{"idx_rule_target",
                            "CREATE INDEX idx_rule_target ON rules (rule_target)"};
    return i;
}
const IndexDef& idxRulesProfileOrder() {
    static const IndexDef i{
        "idx_rules_profile_order",
        "CREATE INDEX idx_rules_profile_order ON rules (profile_id, \"order\")"};
    return i;
}
const IndexDef& idxProxyGroupsProfileOrder() {
    static const IndexDef i{
        "idx_proxy_groups_profile_order",
        "CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")"};
    return i;
}
const IndexDef& lastAccessedUrl() {
    static const IndexDef i{"last_accessed_url",
                            "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"};
    return i;
}

const std::vector<const TableDef*>& allTables() {
    static const std::vector<const TableDef*> all{
        &profiles(),      &scripts(),      &rules(),       &disabledRules(),
        &proxyGroups(),   &iconRecords(),  &iconSets(),    &clashProviders(),
        &customProxies(), &proxyDialers(), &ipQualities(), &mitmModules()};
    return all;
}

const std::vector<const IndexDef*>& allIndexes() {
    static const std::vector<const IndexDef*> all{&idxRuleTarget(), &idxRulesProfileOrder(),
                                                  &idxProxyGroupsProfileOrder(),
                                                  &lastAccessedUrl()};
    return all;
}

}  // namespace velquin::db::schema
