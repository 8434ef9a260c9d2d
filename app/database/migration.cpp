/*
 * Brings a database file to the current schema while it is being opened. prepareSchema reads
 * user_version and either creates everything, runs the steps of upgradeSchema in ascending order,
 * or checks that a newer file has the columns needed. The steps build from today's definitions in
 * schema::, so an early step may already create a column that a later step adds; this is why later
 * steps look at the real table through columnSet first. Changes beyond a simple ALTER TABLE go
 * through rebuildTable.
 */
#include "app/database/migration.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "app/common/util/indexing.h"
#include "app/database/legacy_rule_line.h"
#include "app/database/sql/table.h"

namespace velquin::db {
namespace {

using Json = nlohmann::ordered_json;

bool createTableIfMissing(Connection& c, const TableDef& t) {
    if (!columnSet(c, t.name).empty()) {
        return false;
    }
    c.execute(t.createSql());
    return true;
}

// The table itself must exist: a missing one also reports no columns, so the ALTER would be tried
// and fail.
void addColumnIfMissing(Connection& c, const TableDef& t, const std::string& column) {
    if (columnSet(c, t.name).count(column) == 0) {
        c.execute("ALTER TABLE " + quoteIdent(t.name) + " ADD COLUMN " +
                  t.column(column).definitionSql() + ";");
    }
}

void renameColumnIfPresent(Connection& c, const TableDef& t, const std::string& from,
                           const std::string& to) {
    if (columnSet(c, t.name).count(from) != 0) {
        c.execute("ALTER TABLE " + quoteIdent(t.name) + " RENAME COLUMN " + quoteIdent(from) +
                  " TO " + quoteIdent(to));
    }
}

void migrateV1Rules(Connection& c) {
    // The value column marks the old layout; without it the rules are already split and only the
    // ordering below is redone.
    if (columnSet(c, "rules").count("value") != 0) {
        for (const char* sql : {
                 "ALTER TABLE rules ADD COLUMN rule_action TEXT NOT NULL DEFAULT \"\"",
                 "ALTER TABLE rules ADD COLUMN content TEXT",
                 "ALTER TABLE rules ADD COLUMN rule_target TEXT",
                 "ALTER TABLE rules ADD COLUMN rule_provider TEXT",
                 "ALTER TABLE rules ADD COLUMN sub_rule TEXT",
                 "ALTER TABLE rules ADD COLUMN no_resolve INTEGER NOT NULL DEFAULT 0",
                 "ALTER TABLE rules ADD COLUMN src INTEGER NOT NULL DEFAULT 0",
             }) {
            c.execute(sql);
        }
        // Rows are collected first so that the updates do not run while the SELECT is still
        // stepping through the same table.
        std::vector<std::pair<int64_t, std::string>> rows;
        c.query("SELECT id, value FROM rules", {}, [&](const Row& row) {
            rows.emplace_back(row.int64("id"), row.optText("value").value_or(""));
        });
        for (const auto& [id, value] : rows) {
            const LegacyRuleColumns r = parseLegacyRuleLine(value, id);
            c.execute(
                "UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, "
                "rule_provider = ?, sub_rule = ?, no_resolve = ?, src = ? WHERE id = ?",
                {r.ruleAction, sqlOpt(r.content), sqlOpt(r.ruleTarget), sqlOpt(r.ruleProvider),
                 sqlOpt(r.subRule), int64_t{r.noResolve ? 1 : 0}, int64_t{r.src ? 1 : 0}, id});
        }
        // Dropped last, since it is the source of all the columns filled above.
        c.execute("ALTER TABLE rules DROP COLUMN value");
    }
    // Ids are listed from the highest old order down within each scene, then paired with keys by
    // position: old orders 1, 5 and 3 in one scene get the third, first and second of its keys.
    // One series of keys spans all scenes.
    std::vector<int64_t> ids;
    c.query("SELECT id FROM profile_rule_mapping ORDER BY scene ASC, \"order\" DESC, id DESC", {},
            [&](const Row& row) { ids.push_back(row.int64("id")); });
    const auto keys = indexing.generateNKeysBetween(static_cast<int>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        c.execute("UPDATE profile_rule_mapping SET \"order\" = ? WHERE id = ?", {keys[i], ids[i]});
    }
}

// Keeps only the rows without a profile and rebuilds the table to its current definition. A
// missing table has no profile_id either and is left alone.
void dropProfileCustomProxies(Connection& c) {
    const auto cols = columnSet(c, "custom_proxies");
    if (cols.count("profile_id") == 0) {
        return;
    }
    c.execute("DELETE FROM custom_proxies WHERE profile_id IS NOT NULL");
    // rebuildTable replays the SQL of each index still on the table, so this one has to go before
    // the rebuild.
    c.execute("DROP INDEX IF EXISTS idx_custom_proxies_profile_order");
    std::set<std::string> fresh;
    // Listing the column as new keeps the copy from selecting it out of a table that lacks it.
    if (cols.count("empty_options") == 0) {
        fresh.insert("empty_options");
    }
    rebuildTable(c, schema::customProxies(), {}, fresh);
}

// A rule row held in memory while its table is dropped and recreated. The SqlValue fields go back
// as they were read, NULL included.
struct OldRule {
    int64_t id;
    SqlValue ruleAction, content, ruleTarget, ruleProvider, subRule, noResolve, src;
};

// Replaces profile_rule_mapping by an owner and order on each rule plus a disabled_rules table,
// and turns profiles of other extend types into standard ones. Everything to be kept is read into
// memory before the old tables are dropped.
void migrateToCustomProfiles(Connection& c) {
    const auto profileCols = columnSet(c, "profiles");
    if (profileCols.count("type") == 0) {
        std::set<std::string> fresh;
        // Each column the old table lacks takes its default, except type, which is worked out per
        // row: an empty url gives 'file', anything else 'url'.
        for (const auto& col : schema::profiles().columns) {
            if (col.name != "type" && profileCols.count(col.name) == 0) {
                fresh.insert(col.name);
            }
        }
        rebuildTable(c, schema::profiles(),
                     {{"type", "CASE WHEN url = '' THEN 'file' ELSE 'url' END"}}, fresh);
    }
    // These ids must be read before the update below, which erases the difference between custom
    // and standard profiles.
    std::vector<int64_t> customIds;
    c.query("SELECT id FROM profiles WHERE extend_type NOT IN ('standard', 'script')", {},
            [&](const Row& row) { customIds.push_back(row.int64("id")); });
    c.execute(
        "UPDATE profiles SET extend_type = 'standard', match_target = NULL "
        "WHERE extend_type NOT IN ('standard', 'script')");
    if (columnSet(c, "profile_rule_mapping").empty()) {
        return;
    }
    std::set<int64_t> profileIds;
    c.query("SELECT id FROM profiles", {},
            [&](const Row& row) { profileIds.insert(row.int64("id")); });
    const std::set<int64_t> customSet(customIds.begin(), customIds.end());

    std::vector<OldRule> oldRules;
    if (!columnSet(c, "rules").empty()) {
        c.query(
            "SELECT id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, "
            "src FROM rules",
            {}, [&](const Row& row) {
                oldRules.push_back({row.int64("id"), row.value("rule_action"), row.value("content"),
                                    row.value("rule_target"), row.value("rule_provider"),
                                    row.value("sub_rule"), row.value("no_resolve"),
                                    row.value("src")});
            });
    }

    // What survives of a rule's mapping; an empty owner means the rule belongs to no single
    // profile.
    struct Kept {
        std::optional<int64_t> owner;
        SqlValue order;
    };
    std::map<int64_t, Kept> kept;
    std::vector<int64_t> keptOrder;
    std::vector<std::pair<int64_t, int64_t>> disabled;
    std::set<std::pair<int64_t, int64_t>> disabledSeen;
    // A pair can come both from a 'disabled' mapping and from the loop over custom profiles, so
    // repeats are dropped here.
    auto addDisabled = [&](int64_t p, int64_t r) {
        if (disabledSeen.insert({p, r}).second) {
            disabled.emplace_back(p, r);
        }
    };
    // The first sort term is 0 for rows without a profile, so these come first, and emplace keeps
    // the first mapping of a rule. A rule 7 mapped both globally and as 'added' to profile 3
    // therefore stays global; among several profiles the lowest order wins.
    c.query(
        "SELECT profile_id, rule_id, scene, \"order\" FROM profile_rule_mapping "
        "ORDER BY profile_id IS NOT NULL, \"order\"",
        {}, [&](const Row& row) {
            const auto profileId = row.optInt64("profile_id");
            const auto ruleId = row.optInt64("rule_id");
            const auto scene = row.optText("scene");
            if (!ruleId) {
                return;
            }
            // Mappings of profiles that no longer exist are left behind.
            if (profileId && profileIds.count(*profileId) == 0) {
                return;
            }
            if (!profileId && !scene) {
                if (kept.emplace(*ruleId, Kept{std::nullopt, row.value("order")}).second) {
                    keptOrder.push_back(*ruleId);
                }
            } else if (profileId && scene == "added" && customSet.count(*profileId) == 0) {
                if (kept.emplace(*ruleId, Kept{profileId, row.value("order")}).second) {
                    keptOrder.push_back(*ruleId);
                }
            } else if (profileId && scene == "disabled") {
                addDisabled(*profileId, *ruleId);
            }
        });
    // Former custom profiles get each ownerless rule disabled: custom ids 4 and 9 with global
    // rules 1 and 2 add four pairs, less those already listed.
    for (int64_t ruleId : keptOrder) {
        if (!kept.at(ruleId).owner) {
            for (int64_t customId : customIds) {
                addDisabled(customId, ruleId);
            }
        }
    }

    // The rules and their mappings are in memory by now. The rows of proxy_dialers and
    // proxy_groups are not read, so those two tables start empty.
    for (const char* t : {"profile_rule_mapping", "rules", "proxy_dialers", "proxy_groups"}) {
        c.execute(std::string("DROP TABLE IF EXISTS ") + t);
    }
    for (const TableDef* t : {&schema::rules(), &schema::disabledRules(), &schema::proxyGroups(),
                              &schema::proxyDialers()}) {
        c.execute(t->createSql());
    }
    for (const IndexDef* i : {&schema::idxRuleTarget(), &schema::idxRulesProfileOrder(),
                              &schema::idxProxyGroupsProfileOrder()}) {
        c.execute(i->sql);
    }
    // Rules without a kept mapping are not carried over. Remembering the inserted ids lets the
    // last loop skip disabled pairs whose rule is gone.
    std::set<int64_t> inserted;
    for (const auto& r : oldRules) {
        auto it = kept.find(r.id);
        if (it == kept.end()) {
            continue;
        }
        c.execute(
            "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, "
            "rule_provider, sub_rule, no_resolve, src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?)",
            {r.id, sqlOpt(it->second.owner), r.ruleAction, r.content, r.ruleTarget, r.ruleProvider,
             r.subRule, r.noResolve, r.src, it->second.order});
        inserted.insert(r.id);
    }
    for (const auto& [p, r] : disabled) {
        if (inserted.count(r) != 0) {
            c.execute("INSERT INTO disabled_rules (profile_id, rule_id) VALUES (?, ?)", {p, r});
        }
    }
}

// Folds the separate option columns of a proxy group into one JSON definition. A file that came
// through migrateToCustomProfiles' table recreation already has the definition column and returns
// at once.
void moveGroupOptionsToDefinition(Connection& c) {
    const auto cols = columnSet(c, "proxy_groups");
    if (cols.empty() || cols.count("definition") != 0) {
        return;
    }
    struct OldGroup {
        int64_t id;
        Json definition;
    };
    // Each pair is the old column name and the JSON key it becomes.
    static const std::vector<std::pair<const char*, const char*>> kOptions{
        {"url", "url"},
        {"interval", "interval"},
        {"timeout", "timeout"},
        {"max_failed_times", "max-failed-times"},
        {"filter", "filter"},
        {"exclude_filter", "exclude-filter"},
        {"exclude_type", "exclude-type"},
        {"expected_status", "expected-status"},
        {"tolerance", "tolerance"},
        {"strategy", "strategy"},
        {"hash_key", "hash-key"},
        {"default_selected", "default-selected"},
        {"empty_fallback", "empty-fallback"},
        {"icon", "icon"},
    };
    static const std::vector<std::pair<const char*, const char*>> kFlags{
        {"lazy", "lazy"},
        {"disable_u_d_p", "disable-udp"},
        {"include_all", "include-all"},
        {"include_all_proxies", "include-all-proxies"},
        {"include_all_providers", "include-all-providers"},
        {"hidden", "hidden"},
    };
    std::vector<OldGroup> old;
    // The groups are read before the rebuild because the copy keeps only columns of the current
    // definition. A row with timeout 5000, lazy 0 and the rest NULL yields
    // {"timeout":5000,"lazy":false}.
    c.query("SELECT * FROM proxy_groups", {}, [&](const Row& row) {
        Json def = Json::object();
        for (const auto& [column, key] : kOptions) {
            if (!row.has(column)) {
                continue;
            }
            SqlValue v = row.value(column);
            // Only integers and text are taken over; a NULL leaves its key out altogether.
            if (const auto* i = std::get_if<int64_t>(&v)) {
                def[key] = *i;
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                def[key] = *s;
            }
        }
        for (const auto& [column, key] : kFlags) {
            if (!row.has(column)) {
                continue;
            }
            SqlValue v = row.value(column);
            if (const auto* i = std::get_if<int64_t>(&v)) {
                // Flags were stored as integers and become JSON booleans, so a stored 0 is written
                // as an explicit false.
                def[key] = *i != 0;
            }
        }
        old.push_back({row.int64("id"), std::move(def)});
    });
    // The definition is declared new, so the copy skips it and the loop below fills it by id.
    rebuildTable(c, schema::proxyGroups(), {}, {"definition"});
    for (const auto& g : old) {
        // A group with no options set keeps the column's default.
        if (!g.definition.empty()) {
            c.execute("UPDATE proxy_groups SET definition = ? WHERE id = ?",
                      {g.definition.dump(), g.id});
        }
    }
}

// Extra tables and columns are tolerated; the first missing column throws. A missing table fails
// on its first column. The error code 0 keeps openAppDatabase from reporting the file as damaged.
void checkNewerSchema(Connection& c, int64_t version) {
    for (const TableDef* t : schema::allTables()) {
        const auto cols = columnSet(c, t->name);
        for (const auto& col : t->columns) {
            if (cols.count(col.name) == 0) {
                throw SchemaVersionError(
                    0, "database.sqlite has schema version " + std::to_string(version) +
                           ", newer than this app's " + std::to_string(kSchemaVersion) +
                           ", and its table " + t->name + " lacks the column " + col.name +
                           "; update the app to open it");
            }
        }
    }
}

}  // namespace

// Callers take an empty set to mean that the table does not exist.
std::set<std::string> columnSet(Connection& c, const std::string& table) {
    auto cols = columnsOf(c, table);
    return {cols.begin(), cols.end()};
}

void rebuildTable(Connection& c, const TableDef& def,
                  const std::map<std::string, std::string>& fill,
                  const std::set<std::string>& newColumns) {
    std::vector<std::string> extras;
    // Dropping the table also drops its indexes and triggers, so their SQL is saved for replay.
    // Automatic indexes have no SQL and come back with CREATE TABLE.
    c.query(
        "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') AND "
        "sql IS NOT NULL",
        {def.name}, [&](const Row& row) { extras.push_back(row.text("sql")); });
    // All views are saved and dropped, not just those on this table, because SQLite can refuse the
    // rename while a view names a table that is absent.
    c.query("SELECT sql FROM sqlite_master WHERE type = 'view' AND sql IS NOT NULL", {},
            [&](const Row& row) { extras.push_back(row.text("sql")); });
    std::vector<std::string> views;
    c.query("SELECT name FROM sqlite_master WHERE type = 'view'", {},
            [&](const Row& row) { views.push_back(row.text("name")); });

    TableDef temp = def;
    temp.name = "tmp_for_copy_" + def.name;
    c.execute("DROP TABLE IF EXISTS " + quoteIdent(temp.name));
    c.execute(temp.createSql());
    std::string cols;
    std::string exprs;
    for (const auto& col : def.columns) {
        auto f = fill.find(col.name);
        // An expression in fill wins over newColumns. With type in fill and overrides in
        // newColumns, id is copied as it is, type gets its expression, and overrides appears in
        // neither list and takes its default.
        if (f == fill.end() && newColumns.count(col.name) != 0) {
            continue;
        }
        cols += (cols.empty() ? "" : ", ") + quoteIdent(col.name);
        exprs += (exprs.empty() ? "" : ", ") + (f != fill.end() ? f->second : quoteIdent(col.name));
    }
    for (const auto& v : views) {
        c.execute("DROP VIEW IF EXISTS " + quoteIdent(v));
    }
    c.execute("INSERT INTO " + quoteIdent(temp.name) + " (" + cols + ") SELECT " + exprs +
              " FROM " + quoteIdent(def.name));
    // With foreign keys on, this drop would first delete the rows and could set off actions in
    // referencing tables. Dropping the old table and renaming the copy into place, rather than
    // renaming the old one away, keeps references from other tables pointing at the right name.
    c.execute("DROP TABLE " + quoteIdent(def.name));
    c.execute("ALTER TABLE " + quoteIdent(temp.name) + " RENAME TO " + quoteIdent(def.name));
    for (const auto& sql : extras) {
        c.execute(sql);
    }
    // The rows were written under the temporary name, so the real table is marked by hand.
    c.markChanged(def.name);
}

void createSchema(Connection& c) {
    // Tables come first because the indexes refer to them.
    for (const TableDef* t : schema::allTables()) {
        c.execute(t->createSql());
    }
    for (const IndexDef* i : schema::allIndexes()) {
        c.execute(i->sql);
    }
}

// Runs each step above the starting version v, which stays fixed throughout: a file at 9 goes
// through v10, v17 and everything later. An exception from the hook leaves through here and makes
// the caller's transaction fail as a whole.
void upgradeSchema(Connection& c, int64_t v, const MigrationHooks& hooks) {
    auto done = [&](std::string_view step) {
        if (hooks.afterStep) {
            hooks.afterStep(step);
        }
    };
    if (v < 2) {
        c.execute(schema::iconRecords().createSql());
        // A fresh file has this index; keep upgraded files the same.
        c.execute(
            "CREATE INDEX IF NOT EXISTS last_accessed_url ON icon_records (last_accessed, url)");
        migrateV1Rules(c);
        done("v2");
    }
    if (v < 3) {
        addColumnIfMissing(c, schema::profiles(), "match_target");
        done("v3");
    }
    if (v < 4) {
        addColumnIfMissing(c, schema::scripts(), "url");
        done("v4");
    }
    if (v < 5) {
        addColumnIfMissing(c, schema::scripts(), "order");
        done("v5");
    }
    if (v < 6) {
        createTableIfMissing(c, schema::clashProviders());
        done("v6");
    }
    if (v < 8) {
        // With nothing declared new, each current column must already exist in the old table. For
        // a file below 6 the step above has just created it, and the copy moves no rows.
        rebuildTable(c, schema::clashProviders(), {}, {});
        done("v8");
    }
    if (v < 10) {
        createTableIfMissing(c, schema::customProxies());
        done("v10");
    }
    if (v < 17) {
        // The rename has to precede migrateToCustomProfiles, whose queries name extend_type.
        renameColumnIfPresent(c, schema::profiles(), "overwrite_type", "extend_type");
        dropProfileCustomProxies(c);
        migrateToCustomProfiles(c);
        createTableIfMissing(c, schema::iconSets());
        // Needed only where the table existed before this step; a table created just above has the
        // current columns.
        addColumnIfMissing(c, schema::iconSets(), "last_update_time");
        addColumnIfMissing(c, schema::profiles(), "overrides");
        done("v17");
    }
    if (v < 18) {
        moveGroupOptionsToDefinition(c);
        done("v18");
    }
    if (v < 19) {
        addColumnIfMissing(c, schema::profiles(), "age_secret_key");
        done("v19");
    }
    if (v < 20) {
        addColumnIfMissing(c, schema::customProxies(), "empty_options");
        done("v20");
    }
    if (v < 21) {
        createTableIfMissing(c, schema::ipQualities());
        done("v21");
    }
    if (v < 22) {
        createTableIfMissing(c, schema::mitmModules());
        done("v22");
    }
    if (v < 23) {
        rebuildTable(c, schema::mitmModules(), {}, {});
        done("v23");
    }
}

void prepareSchema(Connection& c, const MigrationHooks& hooks) {
    const int64_t v = c.userVersion();
    if (v == 0) {
        c.transaction([&] {
            createSchema(c);
            c.setUserVersion(kSchemaVersion);
        });
    } else if (v < kSchemaVersion) {
        // Foreign keys stay off until the upgrade has committed; the version is written in the
        // same transaction, so an interrupted upgrade leaves the old version and runs again.
        c.transaction([&] {
            upgradeSchema(c, v, hooks);
            c.setUserVersion(kSchemaVersion);
        });
    } else if (v > kSchemaVersion) {
        // The version is left alone here, so the newer app still finds its own number.
        checkNewerSchema(c, v);
    }
    c.execute("PRAGMA foreign_keys = ON");
    // Opening is not a change anyone watches.
    c.takeChangedTables();
}

}  // namespace velquin::db
