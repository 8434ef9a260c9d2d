/*
 * Exercises the row-level read and write functions on a real SQLite file, checking both what they
 * return and what the tables hold afterwards. Each fixture test opens its own database in a
 * scratch directory, seeds it, calls the functions under test and compares the outcome with rows
 * rendered as text. Seeding by raw SQL lets a test plant unknown types, damaged JSON or NULLs. The
 * data protection is process-wide state, so the fixture installs it before a test and removes it
 * afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/daos.h"
#include "app/database/open.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/user_data_protection.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::rows;

// Every byte of the key is `fill`, so different fills give different keys. That is how a test
// plays a second user.
std::shared_ptr<platform::DataProtection> protectionWithKey(uint8_t fill) {
    std::array<uint8_t, 32> key{};
    key.fill(fill);
    return std::make_shared<platform::AesGcmDataProtection>(key);
}

// No profile makes a global rule. The order stays unset, so the restore test can see which orders
// are filled in.
RawRule rule(int64_t id, std::optional<int64_t> profile, std::string action) {
    RawRule r;
    r.id = id;
    r.profileId = profile;
    r.ruleAction = std::move(action);
    return r;
}

// The name follows from the id (30 gives "G30"), so groups with different ids never share a name.
// The order stays unset here too.
RawProxyGroup group(int64_t id, int64_t profile) {
    RawProxyGroup g;
    g.id = id;
    g.profileId = profile;
    g.name = "G" + std::to_string(id);
    g.type = "select";
    return g;
}

class DaoTest : public ::testing::Test {
protected:
    // Declared before the connection: its path is needed to open the file, and members are
    // destroyed in reverse, so the connection goes before the directory.
    ScopedTempDir dir;
    std::unique_ptr<Connection> c = openAppDatabase(dir / "database.sqlite");

    void SetUp() override { setDataProtection(protectionWithKey(1)); }
    // Clears the process-wide protection, or a later test would run with this one's key.
    void TearDown() override { setDataProtection(nullptr); }

    // Fills the columns a test does not care about. The '{}' and '[]' are valid empty values, so
    // such a profile reads without a warning and tests can count the warnings they provoke.
    void addProfile(int64_t id, const std::string& type = "url") {
        c->execute(
            "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis,"
            " auto_update, selected_map, unfold_set) VALUES (?, ?, ?, '', 'standard', 0, 0, '{}',"
            " '[]')",
            {id, type, "p" + std::to_string(id)});
    }
    // Absent optionals are bound as NULL, and a NULL profile makes the rule global. The order
    // column is quoted because ORDER is an SQL keyword.
    void addRule(int64_t id, std::optional<int64_t> profile, const std::string& action,
                 std::optional<std::string> content, std::optional<std::string> provider,
                 std::optional<std::string> order) {
        c->execute(
            "INSERT INTO rules (id, profile_id, rule_action, content, rule_provider, \"order\") "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {id, sqlOpt(profile), action, sqlOpt(content), sqlOpt(provider), sqlOpt(order)});
    }
    // Keeps the order of the result, so the checks cover sorting as well as membership.
    static std::vector<int64_t> ids(const std::vector<RawRule>& rules) {
        std::vector<int64_t> out;
        for (const auto& r : rules) {
            out.push_back(r.id);
        }
        return out;
    }
};

// The inner query runs the same SQL text while the outer one is still stepping. If both used one
// prepared statement, the inner run would reset the outer and the sequence 1-1, 1-2, 2-1, 2-2
// would not come out.
TEST_F(DaoTest, NestedUseOfTheSameStatementKeepsBothRunning) {
    addProfile(1);
    addProfile(2);
    std::vector<std::string> pairs;
    const std::string sql = "SELECT id FROM profiles ORDER BY id";
    c->query(sql, {}, [&](const Row& outer) {
        const int64_t a = outer.int64("id");
        c->query(sql, {}, [&](const Row& inner) {
            pairs.push_back(std::to_string(a) + "-" + std::to_string(inner.int64("id")));
        });
    });
    EXPECT_THAT(pairs, ElementsAre("1-1", "1-2", "2-1", "2-2"));
}

TEST_F(DaoTest, AddedRulesAreOwnRulesFirstThenGlobalOnesNotDisabled) {
    addProfile(1);
    addRule(10, 1, "DOMAIN", "a", std::nullopt, "a1");
    addRule(11, 1, "DOMAIN", "b", std::nullopt, "a0");
    addRule(12, std::nullopt, "MATCH", std::nullopt, std::nullopt, "a0");
    addRule(13, 1, "DOMAIN", "c", std::nullopt, std::nullopt);
    // Own rules sort by order with NULL last: 11 (a0), 10 (a1), 13 (NULL). Global rule 12 follows
    // them although its a0 ties with the lowest, so ownership ranks above order.
    EXPECT_THAT(ids(rules_dao::queryAddedRules(*c, 1)), ElementsAre(11, 10, 13, 12));
    // The pair is profile, then rule. It hides rule 12 from profile 1 only, so the global list
    // below still returns it.
    c->execute("INSERT INTO disabled_rules VALUES (1, 12)");
    EXPECT_THAT(ids(rules_dao::queryAddedRules(*c, 1)), ElementsAre(11, 10, 13));
    EXPECT_THAT(ids(rules_dao::queryProfileRules(*c, 1)), ElementsAre(11, 10, 13));
    EXPECT_THAT(ids(rules_dao::queryGlobalRules(*c)), ElementsAre(12));
    // Deleting the rule removes the pair that disabled it.
    c->execute("DELETE FROM rules WHERE id = 12");
    EXPECT_THAT(rows(*c, "SELECT * FROM disabled_rules"), IsEmpty());
}

// Rules are strict: one unknown action throws, where the provider query further down drops the bad
// row and goes on.
TEST_F(DaoTest, UnknownRuleActionFailsTheWholeRead) {
    addRule(10, std::nullopt, "NOT_A_RULE", std::nullopt, std::nullopt, "a0");
    EXPECT_THROW(rules_dao::queryGlobalRules(*c), RowDecodeError);
}

// The new name comes before the old one in the call. The count is of rules changed, not of
// references: 10, 11 and 15 make 3, although 15 names the provider twice. Rule 13 is global and 14
// belongs to a profile that was not passed, so both keep P.
TEST_F(DaoTest, RenameRuleProviderTouchesOnlyTheNamedProviderInTheGivenProfiles) {
    addProfile(1, "custom");
    addProfile(2, "url");
    addRule(10, 1, "RULE_SET", std::nullopt, "P", "a0");
    addRule(11, 1, "AND", "((RULE-SET,P),(DOMAIN,x.com))", std::nullopt, "a1");
    // Must stay as it is: PX merely starts with the name, and the trimmed p differs in case.
    // Provider names compare exactly, while rule 15 shows that the RULE-SET keyword matches in
    // lower case too.
    addRule(12, 1, "AND", "((RULE-SET,PX),(rule-set, p ))", std::nullopt, "a2");
    addRule(13, std::nullopt, "RULE_SET", std::nullopt, "P", "a0");
    addRule(14, 2, "RULE_SET", std::nullopt, "P", "a0");
    // Covers spaces around the name and a reference nested inside NOT. Only the name is replaced,
    // so the spaces survive in the expected text.
    addRule(15, 1, "OR", "((rule-set , P ),(NOT,((RULE-SET,P))))", std::nullopt, "a3");
    EXPECT_EQ(rules_dao::renameRuleProvider(*c, {1}, "Q", "P"), 3);
    EXPECT_THAT(rows(*c, "SELECT id, rule_provider, content FROM rules ORDER BY id"),
                ElementsAre("10|Q|NULL", "11|NULL|((RULE-SET,Q),(DOMAIN,x.com))",
                            "12|NULL|((RULE-SET,PX),(rule-set, p ))", "13|P|NULL", "14|P|NULL",
                            "15|NULL|((rule-set , Q ),(NOT,((RULE-SET,Q))))"));
    // Rules 13 and 14 still name P at this point, so the 0 proves that an empty profile list means
    // no profiles rather than all of them.
    EXPECT_EQ(rules_dao::renameRuleProvider(*c, {}, "Q", "P"), 0);
}

TEST_F(DaoTest, RenameRuleProviderBindsAndEscapesTheName) {
    addProfile(1, "custom");
    // A name with LIKE wildcards and a quote must neither match other rows nor break the SQL.
    addRule(10, 1, "AND", "((RULE-SET,a_b),(DOMAIN,x))", std::nullopt, "a0");
    addRule(11, 1, "AND", "((RULE-SET,axb),(DOMAIN,x))", std::nullopt, "a1");
    addRule(12, 1, "AND", "((RULE-SET,100%'),(DOMAIN,x))", std::nullopt, "a2");
    // In LIKE an underscore matches any one character, so an unescaped a_b would also find the axb
    // of rule 11.
    EXPECT_EQ(rules_dao::renameRuleProvider(*c, {1}, "n", "a_b"), 1);
    EXPECT_EQ(rules_dao::renameRuleProvider(*c, {1}, "m", "100%'"), 1);
    // As a wildcard, % would match every row. Taken literally it names no provider, so nothing
    // changes.
    EXPECT_EQ(rules_dao::renameRuleProvider(*c, {1}, "z", "%"), 0);
    EXPECT_THAT(rows(*c, "SELECT content FROM rules ORDER BY id"),
                ElementsAre("((RULE-SET,n),(DOMAIN,x))", "((RULE-SET,axb),(DOMAIN,x))",
                            "((RULE-SET,m),(DOMAIN,x))"));
}

// In group 10 both copies of A in the list change, and the position key moves to Z with its value
// 1. Group 11 has no positions, so its definition must keep its odd spacing, which parsing and
// writing it again would lose. Group 12 is in another profile, and the NULL list of group 13 stays
// NULL.
TEST_F(DaoTest, RenameUseRewritesUseListsAndPositionsOfTheGivenProfiles) {
    addProfile(1, "custom");
    addProfile(2, "custom");
    c->executeScript(
        R"(INSERT INTO proxy_groups (id, profile_id, name, type, use, definition) VALUES
        (10, 1, 'G', 'select', '["A","B","A"]', '{"lazy":true,"use-position":{"A":1,"B":2}}'),
        (11, 1, 'H', 'select', '["A"]', '{ "lazy" : true }'),
        (12, 2, 'I', 'select', '["A"]', '{}'),
        (13, 1, 'J', 'select', NULL, '{}'))");
    proxy_groups_dao::renameUse(*c, {1}, "Z", "A");
    EXPECT_THAT(
        rows(*c, "SELECT id, use, definition FROM proxy_groups ORDER BY id"),
        ElementsAre("10|[\"Z\",\"B\",\"Z\"]|{\"lazy\":true,\"use-position\":{\"Z\":1,\"B\":2}}",
                    "11|[\"Z\"]|{ \"lazy\" : true }", "12|[\"A\"]|{}", "13|NULL|{}"));
}

// SQLite sorts NULL first in ascending order, so the query has to put it last itself: 11 with a0
// precedes 10. An unset proxies column reads as no value, not as an empty list.
TEST_F(DaoTest, GroupQueryFailsOnAnUnknownTypeAndSortsNullOrderLast) {
    addProfile(1, "custom");
    c->executeScript(R"(INSERT INTO proxy_groups (id, profile_id, name, type, "order") VALUES
        (10, 1, 'G', 'select', NULL), (11, 1, 'H', 'relay', 'a0'))");
    auto groups = proxy_groups_dao::query(*c, 1);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 11);
    EXPECT_FALSE(groups[1].proxies.has_value());
    // One bad group fails the whole read, although group 11 is still readable.
    c->execute("UPDATE proxy_groups SET type = 'weird' WHERE id = 10");
    EXPECT_THROW(proxy_groups_dao::query(*c, 1), RowDecodeError);
}

TEST_F(DaoTest, ProvidersOfKindProxyAreNeverListedAndNullsReadAsDefaults) {
    // Row 1 is left out for its kind, without a warning. Row 4 sorts first but its unknown
    // behavior drops it with the single warning. Rows 2 and 3 tie on order 1 and come by id, not
    // by label, which would put 3 first.
    c->executeScript(
        R"(INSERT INTO clash_providers (id, kind, label, url, behavior, format, "order")
        VALUES (1, 'proxy', 'x', '', NULL, NULL, 0), (2, 'rule', 'b', '', NULL, NULL, 1),
               (3, 'rule', 'a', '', 'domain', 'mrs', 1), (4, 'rule', 'c', '', 'bogus', NULL, 0))");
    testing::WarningRecorder warnings;
    auto providers = clash_providers_dao::query(*c);
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_EQ(providers[0].id, 2);
    EXPECT_EQ(providers[1].id, 3);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_THAT(warnings.lines()[0], HasSubstr("Skipped unreadable clash_providers row: "));
}

TEST_F(DaoTest, AgeKeyIsStoredProtectedAndMaskedInTextForms) {
    RawProfile p;
    p.id = 7;
    p.type = "url";
    p.label = "S";
    p.url = "https://s";
    p.extendType = "standard";
    p.ageSecretKey = "AGE-SECRET-KEY-1ABC";
    put(*c, p.toCompanion());
    const auto stored = rows(*c, "SELECT age_secret_key FROM profiles");
    ASSERT_EQ(stored.size(), 1u);
    // The prefix marks a protected value. Further down, a stored key without it is returned
    // unchanged.
    EXPECT_THAT(stored[0], ::testing::StartsWith("dp1:"));
    EXPECT_THAT(stored[0], ::testing::Not(HasSubstr("AGE-SECRET")));
    EXPECT_EQ(profiles_dao::get(*c, 7)->ageSecretKey, "AGE-SECRET-KEY-1ABC");
    // Text forms may end up in logs, so the row must not show the clear key and the companion must
    // not show even the protected one.
    EXPECT_THAT(p.toString(), ::testing::Not(HasSubstr("AGE-SECRET")));
    EXPECT_THAT(p.toCompanion().toString(), ::testing::Not(HasSubstr("dp1:")));
    // An empty key is stored as NULL.
    p.ageSecretKey = "";
    put(*c, p.toCompanion());
    EXPECT_THAT(rows(*c, "SELECT age_secret_key FROM profiles"), ElementsAre("NULL"));
    // A key an older version stored in the clear reads as the key.
    c->execute("UPDATE profiles SET age_secret_key = 'AGE-SECRET-KEY-1OLD'");
    EXPECT_EQ(profiles_dao::get(*c, 7)->ageSecretKey, "AGE-SECRET-KEY-1OLD");
    // One protected for another user (another key) reads as no key, with a warning.
    setDataProtection(protectionWithKey(2));
    RawProfile other = p;
    other.ageSecretKey = "AGE-SECRET-KEY-1OTHER";
    put(*c, other.toCompanion());
    // Back to the first key before reading. AES-GCM authenticates what it decrypts, so the value
    // sealed with key 2 is rejected instead of decoding to garbage, and the profile still loads
    // without a key.
    setDataProtection(protectionWithKey(1));
    testing::WarningRecorder warnings;
    EXPECT_FALSE(profiles_dao::get(*c, 7)->ageSecretKey.has_value());
    EXPECT_EQ(warnings.lines().size(), 1u);
}

// Damage in a tolerant column costs only that column; an unknown type costs the row. Profile 1
// loses its map because the value 1 is not a string, profile 2 is skipped, and profile 3 keeps its
// row without subscription info.
TEST_F(DaoTest, ProfileColumnsReadTolerantlyAndTypesStrictly) {
    addProfile(1);
    addProfile(2);
    addProfile(3);
    c->execute(
        "UPDATE profiles SET subscription_info = '{\"total\":1.9}', selected_map = "
        "'{\"a\":1}', unfold_set = '[\"b\",\"a\",\"b\"]' WHERE id = 1");
    c->execute("UPDATE profiles SET type = 'weird' WHERE id = 2");
    c->execute("UPDATE profiles SET subscription_info = '{\"upload\":\"x\"}' WHERE id = 3");
    testing::WarningRecorder warnings;
    auto profiles = profiles_dao::query(*c);
    ASSERT_EQ(profiles.size(), 2u);
    // The fraction is cut, so 1.9 becomes 1, and figures absent from the JSON read as 0.
    EXPECT_EQ(profiles[0].subscriptionInfo, (SubscriptionFigures{0, 0, 1, 0}));
    EXPECT_THAT(profiles[0].selectedMap, IsEmpty());
    // The repeated "b" collapses into its first position.
    EXPECT_THAT(profiles[0].unfoldSet, ElementsAre("b", "a"));
    EXPECT_FALSE(profiles[1].subscriptionInfo.has_value());
    EXPECT_THAT(
        warnings.lines(),
        ElementsAre(HasSubstr("Discarded damaged string map and restored defaults: "),
                    HasSubstr("Skipped unreadable profiles row: "),
                    HasSubstr("Discarded damaged subscription info and restored defaults")));
}

// Icon set 2 holds an incomplete icon and is left out while set 1 still reads. The module row
// leaves most columns out, so its fields show the defaults.
TEST_F(DaoTest, ConvertersWithoutFallbackMakeTheRowUnreadable) {
    c->executeScript(R"(
        INSERT INTO icon_sets (id, name, url, icons) VALUES (1, 'a', 'u', '[]'),
            (2, 'b', 'u', '[{"name":"x"}]');
        INSERT INTO mitm_modules (id, name, last_update_time) VALUES (1, 'm', 5);
        INSERT INTO custom_proxies (id, definition, empty_options) VALUES
            (1, '{"name":"a"}', '[]'), (2, '{"name":"b"}', NULL);
    )");
    EXPECT_EQ(icon_sets_dao::query(*c).size(), 1u);
    const auto m = mitm_modules_dao::query(*c);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].description, "");
    EXPECT_TRUE(m[0].enabled);
    EXPECT_TRUE(m[0].arguments.empty());
    EXPECT_EQ(m[0].scripts, 0);
    const auto proxies = custom_proxies_dao::query(*c);
    ASSERT_EQ(proxies.size(), 2u);
    // An empty list and NULL stay apart: the first reads as an empty set, the second as no value.
    EXPECT_EQ(proxies[0].emptyOptions, StringSet{});
    EXPECT_FALSE(proxies[1].emptyOptions.has_value());
    EXPECT_THROW(IpQualityConverter::fromSql(R"({"ip":"1.1.1.1","source":"nope","type":"mobile"})"),
                 std::exception);
}

TEST_F(DaoTest, RestoreAcceptsChildrenBeforeParentsAndPurgesOrphans) {
    addProfile(1);
    c->execute("INSERT INTO rules (id, profile_id, rule_action) VALUES (5, 1, 'DOMAIN')");
    RestoreData data;
    // Both pairs refer to profile 2, which only arrives with this restore. Rule 99 exists nowhere,
    // so its pair must be purged.
    data.disabledRules = {{2, 20}, {2, 99}};
    // Rule 22 and group 31 point at profile 77, which is neither stored nor restored, so both
    // disappear.
    data.rules = {rule(20, std::nullopt, "MATCH"), rule(21, 2, "DOMAIN"), rule(22, 77, "DOMAIN")};
    RawProfile p;
    p.id = 2;
    p.type = "url";
    p.label = "New";
    p.url = "https://n";
    p.extendType = "standard";
    RawProfile again = p;
    // Profile 1 is already stored and must be updated in place. Deleting and inserting it again
    // would cascade to its rule 5, which the check below expects to survive.
    again.id = 1;
    again.label = "Updated";
    data.profiles = {p.toCompanion(), again.toCompanion()};
    data.proxyGroups = {group(30, 2), group(31, 77)};
    restore(*c, data);
    EXPECT_THAT(rows(*c, "SELECT id, label FROM profiles ORDER BY id"),
                ElementsAre("1|Updated", "2|New"));
    // Restored rules without an order get a0, a1 in the order given. Rule 5 was not part of the
    // restore and keeps its NULL.
    EXPECT_THAT(rows(*c, "SELECT id, profile_id, \"order\" FROM rules ORDER BY id"),
                ElementsAre("5|1|NULL", "20|NULL|a0", "21|2|a1"));
    EXPECT_THAT(rows(*c, "SELECT * FROM disabled_rules"), ElementsAre("2|20"));
    EXPECT_THAT(rows(*c, "SELECT id, \"order\" FROM proxy_groups"), ElementsAre("30|a0"));
    // Lists rows whose parent is absent, so an empty result proves that no orphan slipped through.
    EXPECT_THAT(rows(*c, "PRAGMA foreign_key_check"), IsEmpty());
}

TEST_F(DaoTest, FailedRestoreStoresNothing) {
    RestoreData data;
    data.rules = {rule(20, std::nullopt, "MATCH")};
    // Carries an id but none of the other required columns, so storing it fails. Rule 20 is valid
    // by itself, and its absence afterwards shows that the restore is one transaction.
    Companion bad(&schema::profiles());
    bad.set("id", int64_t{3});
    data.profiles = {bad};
    EXPECT_THROW(restore(*c, data), SqlError);
    EXPECT_THAT(rows(*c, "SELECT id FROM rules"), IsEmpty());
}

}  // namespace
}  // namespace velquin::db
