/*
 * Checks that opening a database file ends either with the current schema or with the file as it
 * was. Upgrade tests write a SQL fixture into a temporary directory, open it through
 * openAppDatabase, check the schema with expectCurrentObjects and then compare the migrated rows.
 * Rows are compared as text, with columns joined by a bar and NULL spelled out. A test that must
 * look at a file without starting an upgrade uses Connection::open instead. Connections are closed
 * before the same file is opened again, so the second look sees what was really stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/open.h"
#include "app/database/schema.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::rows;

// Gives entries such as index:idx_rule_target. SQLite's internal objects, such as automatic
// indexes, have names starting with sqlite_ and are left out. The sort by type and then name puts
// indexes before tables, the order the expected list has to match.
std::vector<std::string> schemaObjects(Connection& c) {
    return rows(c,
                "SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                "ORDER BY type, name");
}

// Holds only part of the expected schema: expectCurrentObjects adds five more tables, which makes
// twelve tables and four indexes. A new table or index has to be added to one of the two places.
const std::vector<std::string> kCurrentObjects{
    "index:idx_proxy_groups_profile_order",
    "index:idx_rule_target",
    "index:idx_rules_profile_order",
    "index:last_accessed_url",
    "table:clash_providers",
    "table:custom_proxies",
    "table:disabled_rules",
    "table:icon_records",
    "table:icon_sets",
    "table:ip_qualities",
    "table:mitm_modules",
};

// Every table has exactly the current columns (names; order may differ after ADD COLUMN).
void expectCurrentColumns(Connection& c) {
    for (const TableDef* t : schema::allTables()) {
        auto cols = columnSet(c, t->name);
        std::set<std::string> want;
        for (const auto& col : t->columns) {
            want.insert(col.name);
        }
        // Set equality works in both directions, so an old column left behind by an upgrade fails
        // just like one that was not added. The table name is printed because the sets alone do
        // not tell which table differs.
        EXPECT_EQ(cols, want) << t->name;
    }
}

// Full check of an opened database: objects, columns, version and foreign keys. Upgrade tests call
// it first, so their row checks can rely on the current column names.
void expectCurrentObjects(Connection& c) {
    auto objects = schemaObjects(c);
    std::vector<std::string> want = kCurrentObjects;
    want.insert(want.end(), {"table:profiles", "table:proxy_dialers", "table:proxy_groups",
                             "table:rules", "table:scripts"});
    // The vectors are compared position by position, and the tables appended above are not in
    // their sorted places. Sorting the prefixed strings gives the same order as the query, since
    // index: sorts before table:.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(objects, want);
    expectCurrentColumns(c);
    EXPECT_EQ(c.userVersion(), kSchemaVersion);
    // This setting belongs to the connection and is not stored in the file, so it shows that
    // opening turned enforcement on for this very connection.
    EXPECT_EQ(c.queryInt("PRAGMA foreign_keys"), 1);
    // Returns one row per dangling reference. An empty result shows that the migrated rows still
    // fit together, which turning enforcement on does not check for rows already stored.
    EXPECT_THAT(rows(c, "PRAGMA foreign_key_check"), IsEmpty());
}

// The directory is passed in, not created here, because the file has to outlive this call. Callers
// declare it before the connection, so the connection is destroyed first.
std::unique_ptr<Connection> upgraded(ScopedTempDir& dir, const std::string& fixture) {
    const auto file = dir / "database.sqlite";
    testing::writeFixtureDatabase(file, fixture);
    return openAppDatabase(file);
}

TEST(SchemaTest, NewFileHasTwelveTablesFourIndexesAndVersion23) {
    ScopedTempDir dir;
    // The sub directory is not created by the test, so opening has to create it as well as the
    // file.
    auto c = openAppDatabase(dir / "sub/database.sqlite");
    expectCurrentObjects(*c);
    // Reopening a current file changes nothing.
    c.reset();
    c = openAppDatabase(dir / "sub/database.sqlite");
    expectCurrentObjects(*c);
}

TEST(SchemaTest, NewerFileKeepsItsVersionAndOpensWhenCompatible) {
    ScopedTempDir dir;
    const auto file = dir / "database.sqlite";
    {
        auto c = openAppDatabase(file);
        c->execute("ALTER TABLE profiles ADD COLUMN future TEXT NULL");
        // 25 is above kSchemaVersion, so the next open sees a file from a newer schema. The extra
        // column alone must not make it incompatible.
        c->setUserVersion(25);
    }
    auto c = openAppDatabase(file);
    // The version must not be lowered to the current one, or a newer program would later run its
    // upgrade steps on a file that already has them.
    EXPECT_EQ(c->userVersion(), 25);
    EXPECT_EQ(c->queryInt("PRAGMA foreign_keys"), 1);
}

TEST(SchemaTest, NewerFileMissingAColumnIsRefusedUntouched) {
    ScopedTempDir dir;
    const auto file = dir / "database.sqlite";
    {
        auto c = openAppDatabase(file);
        // A newer version number is acceptable only while the columns this code needs are present;
        // here one of them is gone.
        c->execute("ALTER TABLE scripts DROP COLUMN url");
        c->setUserVersion(25);
    }
    try {
        openAppDatabase(file);
        // Without this line the test would pass when no exception is thrown at all, since the
        // checks on the message sit in the handler.
        FAIL() << "opened";
    } catch (const SchemaVersionError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("schema version 25"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("scripts"));
    }
    // Opened without schema handling, so the version read is the one left in the file by the
    // refused open.
    auto raw = Connection::open(file.string());
    EXPECT_EQ(raw->userVersion(), 25);
}

TEST(UpgradeTest, Version1SplitsRuleLinesAndMovesMappingsIntoRuleTables) {
    ScopedTempDir dir;
    auto c = upgraded(dir, "v1.sql");
    expectCurrentObjects(*c);
    EXPECT_THAT(rows(*c, "SELECT id, type, label, extend_type, match_target FROM profiles"),
                ElementsAre("1|url|Sub|standard|NULL", "2|file|Mine|standard|NULL"));
    // Mapping orders were renumbered (scene, order desc, id desc) before the move.
    EXPECT_THAT(rows(*c,
                     "SELECT id, profile_id, rule_action, content, rule_target, rule_provider, "
                     "sub_rule, no_resolve, src, \"order\" FROM rules ORDER BY id"),
                ElementsAre("10|NULL|DOMAIN_SUFFIX|google.com|Proxy|NULL|NULL|0|0|a1",
                            "11|1|IP_CIDR|10.0.0.0/8|DIRECT|NULL|NULL|1|0|a3",
                            "13|NULL|MATCH|NULL|Proxy|NULL|NULL|0|0|a0"));
    // Reading by rowid checks the order of insertion. Profile 2 has rule 13 before rule 10, which
    // follows their order keys a0 and a1 and not their ids.
    EXPECT_THAT(rows(*c, "SELECT profile_id, rule_id FROM disabled_rules ORDER BY rowid"),
                ElementsAre("1|10", "2|13", "2|10"));
    EXPECT_THAT(rows(*c, "SELECT id, label, url, \"order\" FROM scripts"),
                ElementsAre("7|fix|NULL|NULL"));
}

TEST(UpgradeTest, Version2KeepsExistingColumnsAndData) {
    ScopedTempDir dir;
    auto c = upgraded(dir, "v2.sql");
    expectCurrentObjects(*c);
    EXPECT_THAT(rows(*c, "SELECT id, type, extend_type, script_id, match_target FROM profiles"),
                ElementsAre("1|url|script|7|Proxy"));
    EXPECT_THAT(rows(*c, "SELECT id, profile_id, rule_action, src, \"order\" FROM rules"),
                ElementsAre("20|1|DOMAIN|1|a0"));
    // Selecting all columns also pins their number and order in this table, which the set
    // comparison of names does not.
    EXPECT_THAT(rows(*c, "SELECT * FROM icon_records"), ElementsAre("https://icons/x.png|5"));
}

TEST(UpgradeTest, Version16TurnsCustomProfilesIntoStandardOnesWithGlobalRulesDisabled) {
    ScopedTempDir dir;
    auto c = upgraded(dir, "v16.sql");
    expectCurrentObjects(*c);
    EXPECT_THAT(
        rows(*c, "SELECT id, type, extend_type, script_id, match_target FROM profiles ORDER BY id"),
        ElementsAre("1|url|standard|NULL|NULL", "2|file|standard|NULL|NULL",
                    "3|file|script|7|NULL"));
    // Rule 30 is global and also "added" to profile 1: it stays one global rule with the
    // global mapping's order. Profile 2's own rule is dropped; the unknown profile 99 too.
    EXPECT_THAT(rows(*c, "SELECT id, profile_id, \"order\" FROM rules ORDER BY id"),
                ElementsAre("30|NULL|a1", "31|1|a2", "33|NULL|a2"));
    // Rules 30 and 33 are the two global rules left, and profile 2 ends up with both disabled.
    // Profile 3 has only rule 33 disabled, and its row comes first by rowid.
    EXPECT_THAT(rows(*c, "SELECT profile_id, rule_id FROM disabled_rules ORDER BY rowid"),
                ElementsAre("3|33", "2|30", "2|33"));
    EXPECT_THAT(rows(*c, "SELECT * FROM proxy_groups"), IsEmpty());
    EXPECT_THAT(rows(*c, "SELECT * FROM proxy_dialers"), IsEmpty());
    EXPECT_THAT(rows(*c, "SELECT id, definition, \"order\", empty_options FROM custom_proxies"),
                ElementsAre("50|{\"name\":\"global\",\"type\":\"socks5\"}|a0|NULL"));
    EXPECT_THAT(rows(*c, "SELECT id, name, last_update_time FROM icon_sets"),
                ElementsAre("70|Flags|NULL"));
    EXPECT_THAT(rows(*c, "SELECT id, label, behavior FROM clash_providers"),
                ElementsAre("40|ads|domain"));
    EXPECT_THAT(rows(*c, "SELECT id, url, \"order\" FROM scripts"),
                ElementsAre("7|https://example.com/fix.js|0"));
}

TEST(UpgradeTest, Version17MovesGroupOptionsIntoDefinition) {
    ScopedTempDir dir;
    auto c = upgraded(dir, "v17.sql");
    expectCurrentObjects(*c);
    // The definition is compared as text, so the order of its keys counts too. Group 60 keeps
    // hidden although it is false, so a false option differs from an unset one. Group 62 has no
    // options and gets {} rather than NULL, while its proxies and use stay NULL.
    EXPECT_THAT(rows(*c,
                     "SELECT id, name, type, proxies, use, definition, \"order\" FROM "
                     "proxy_groups ORDER BY id"),
                ElementsAre("60|Proxy|select|[\"DIRECT\"]|NULL|"
                            "{\"interval\":300,\"lazy\":true,\"hidden\":false}|a0",
                            "61|Auto|url-test|NULL|[\"Sub\"]|"
                            "{\"url\":\"https://t.example\",\"strategy\":\"round-robin\","
                            "\"disable-udp\":true,\"include-all\":true}|a1",
                            "62|Plain|select|NULL|NULL|{}|a2"));
    EXPECT_THAT(rows(*c, "SELECT id, empty_options FROM custom_proxies"), ElementsAre("50|NULL"));
    EXPECT_THAT(rows(*c, "SELECT id, age_secret_key FROM profiles"), ElementsAre("2|NULL"));
}

TEST(UpgradeTest, Version20CreatesTheLastTwoTablesAndKeepsRows) {
    ScopedTempDir dir;
    auto c = upgraded(dir, "v20.sql");
    expectCurrentObjects(*c);
    // Ordering by cid gives the declared column order, which is stricter than the comparison of
    // sets made above.
    EXPECT_THAT(rows(*c, "SELECT name FROM pragma_table_info('ip_qualities') ORDER BY cid"),
                ElementsAre("ip", "quality", "checked_at"));
    EXPECT_THAT(rows(*c, "SELECT id, label FROM profiles"), ElementsAre("1|Sub"));
    EXPECT_THAT(rows(*c, "SELECT id, rule_action FROM rules"), ElementsAre("30|MATCH"));
}

TEST(UpgradeTest, FailureMidUpgradeRollsEverythingBackAndTheNextOpenRetries) {
    ScopedTempDir dir;
    const auto file = dir / "database.sqlite";
    testing::writeFixtureDatabase(file, "v16.sql");
    // Called on the spot, so that its connection is closed again before the upgrade starts.
    const auto before = [&] {
        auto c = Connection::open(file.string());
        return std::make_pair(schemaObjects(*c), rows(*c, "SELECT * FROM profile_rule_mapping"));
    }();
    MigrationHooks hooks;
    hooks.afterStep = [](std::string_view step) {
        // Throws once the step named v21 has run, when earlier changes already exist and have to
        // be undone. If no step had that name, the expected exception would not come and the test
        // would fail.
        if (step == "v21") {
            throw std::runtime_error("injected");
        }
    };
    EXPECT_THROW(openAppDatabase(file, hooks), std::runtime_error);
    {
        auto c = Connection::open(file.string());
        EXPECT_EQ(c->userVersion(), 16);
        EXPECT_EQ(schemaObjects(*c), before.first);
        // This table is not part of the current schema, so finding its rows unchanged shows that
        // its removal was undone as well.
        EXPECT_EQ(rows(*c, "SELECT * FROM profile_rule_mapping"), before.second);
        EXPECT_THAT(testing::columns(*c, "profiles"), ::testing::Contains("overwrite_type"));
    }
    // Opens the same file without hooks. The upgrade starts again from version 16 and must end
    // with the same rule ids as an undisturbed one.
    auto c = openAppDatabase(file);
    expectCurrentObjects(*c);
    EXPECT_THAT(rows(*c, "SELECT id FROM rules ORDER BY id"), ElementsAre("30", "31", "33"));
}

TEST(UpgradeTest, FailingStatementOfCreationLeavesAnEmptyFile) {
    ScopedTempDir dir;
    const auto file = dir / "database.sqlite";
    // Opened bare, with prepareSchema called by hand, because the hook must be in place before the
    // first schema statement runs.
    auto c = Connection::open(file.string());
    c->setStatementHook([](std::string_view sql) {
        // Matches the creation of one of the indexes. Whatever was created before that statement
        // must be gone afterwards, together with the version number.
        if (sql.find("last_accessed_url") != std::string_view::npos) {
            throw std::runtime_error("disk full");
        }
    });
    EXPECT_THROW(prepareSchema(*c), std::runtime_error);
    c->setStatementHook({});
    EXPECT_EQ(c->userVersion(), 0);
    EXPECT_THAT(schemaObjects(*c), IsEmpty());
}

}  // namespace
}  // namespace velquin::db
