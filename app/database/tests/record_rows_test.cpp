#include "app/database/record_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/daos.h"
#include "app/database/open.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::rows;

class RecordRowsTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
    std::unique_ptr<Connection> c = openAppDatabase(dir / "database.sqlite");

    void put(std::vector<Companion> values) {
        Batch batch;
        for (auto& v : values)
            batch.put(std::move(v));
        batch.runOn(*c);
    }
    void addProfile(int64_t id) {
        c->execute(
            "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis,"
            " auto_update, selected_map, unfold_set) VALUES (?, 'custom', 'p', '', 'standard', 0,"
            " 0, '{}', '[]')",
            {id});
    }
};

DateTime at(int64_t seconds) {
    return DateTime{seconds * 1'000'000, false};
}

TEST_F(RecordRowsTest, ScriptsAndIconSetsComeBackAsWritten) {
    Script withUrl{1, "Rewrite", at(1'700'000'000), "https://example.com/a.js", 2};
    Script bare{2, "Local", at(0), std::nullopt, std::nullopt};
    put({toCompanion(withUrl), toCompanion(bare)});
    std::vector<Script> scripts;
    for (const auto& r : scripts_dao::query(*c))
        scripts.push_back(toScript(r));
    EXPECT_THAT(scripts, ElementsAre(withUrl, bare));
    EXPECT_THAT(rows(*c, "SELECT url, \"order\" FROM scripts WHERE id = 2"),
                ElementsAre("NULL|NULL"));
    // Times go to the second, toward the past.
    EXPECT_EQ(toRawScript(Script{3, "x", DateTime{-1, false}}).lastUpdateTime, -1);
    EXPECT_EQ(toRawScript(Script{3, "x", DateTime{1'999'999, false}}).lastUpdateTime, 1);

    IconSet icons{7,
                  "Flags",
                  "https://example.com/flags.json",
                  {{"de", "https://example.com/de.png"}, {"fr", "https://example.com/fr.png"}},
                  at(1'700'000'123),
                  0};
    IconSet never{8, "Empty", "https://example.com/e.json", {}, std::nullopt, std::nullopt};
    put({toCompanion(icons), toCompanion(never)});
    std::vector<IconSet> sets;
    for (const auto& r : icon_sets_dao::query(*c))
        sets.push_back(toIconSet(r));
    EXPECT_THAT(sets, ElementsAre(icons, never));
}

TEST_F(RecordRowsTest, RulesKeepTheirLineIncludingOnesThatDoNotSplit) {
    addProfile(1);
    const char* lines[] = {
        "DOMAIN-SUFFIX,example.com,PROXY",
        "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
        "SRC-IP-CIDR,192.168.0.0/16,DIRECT,src",
        "RULE-SET,ads,REJECT",
        "AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT",
        "SUB-RULE,(NETWORK,TCP),inner",
        "MATCH,PROXY",
        // Lines the app cannot split without changing them: they must come back verbatim.
        "FUTURE-TYPE,payload,PROXY",
        "DOMAIN,,PROXY",
        "SUB-RULE,,inner",
        ",x",
    };
    std::vector<Companion> companions;
    std::vector<Rule> written;
    int64_t id = 100;
    for (const char* line : lines) {
        Rule r = Rule::parse(line, id);
        r.profileId = 1;
        r.order = std::string(1, static_cast<char>('a' + (id++ - 100)));
        written.push_back(r);
        companions.push_back(toCompanion(r));
    }
    put(std::move(companions));
    std::vector<Rule> read;
    for (const auto& raw : rules_dao::queryProfileRules(*c, 1))
        read.push_back(toRule(raw));
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], written[i]) << lines[i];
        EXPECT_EQ(read[i].rawValue(), written[i].rawValue()) << lines[i];
    }
    EXPECT_THAT(rows(*c, "SELECT rule_action, rule_provider FROM rules WHERE id = 103"),
                ElementsAre("RULE_SET|ads"));
    RawRule unknown;
    unknown.ruleAction = "RULE-SET";
    EXPECT_THROW(toRule(unknown), RowDecodeError);
}

TEST_F(RecordRowsTest, ProxyGroupsSplitIntoColumnsAndOptions) {
    addProfile(1);
    ProxyGroup g;
    g.profileId = 1;
    g.id = 10;
    g.name = "Auto";
    g.type = GroupType::URLTest;
    g.proxies = std::vector<std::string>{"a", "b"};
    g.use = std::vector<std::string>{"sub"};
    g.usePosition = OrderedMap<std::string, int64_t>{{"sub", 1}};
    g.interval = 300;
    g.lazy = true;
    g.url = "https://www.gstatic.com/generate_204";
    g.order = "a5";
    ProxyGroup plain;
    plain.profileId = 1;
    plain.id = 11;
    plain.name = "Pick";
    plain.type = GroupType::Selector;
    put({toCompanion(g), toCompanion(plain, "a9")});
    EXPECT_THAT(
        rows(*c,
             "SELECT id, name, type, proxies, use, definition, \"order\" FROM proxy_groups "
             "ORDER BY id"),
        ElementsAre(
            // The options in the order of the group's JSON form, nulls left out.
            "10|Auto|url-test|[\"a\",\"b\"]|[\"sub\"]|{\"use-position\":{\"sub\":1},"
            "\"interval\":300,\"lazy\":true,\"url\":\"https://www.gstatic.com/generate_204\"}|a5",
            "11|Pick|select|NULL|NULL|{}|a9"));
    auto raws = proxy_groups_dao::query(*c, 1);
    ASSERT_EQ(raws.size(), 2u);
    EXPECT_EQ(toProxyGroup(raws[0]), g);
    plain.order = "a9";
    EXPECT_EQ(toProxyGroup(raws[1]), plain);
    EXPECT_THROW(toRawProxyGroup(copyWith(g, [](ProxyGroup& x) { x.profileId.reset(); })),
                 std::invalid_argument);
}

TEST_F(RecordRowsTest, DamagedGroupOptionsAreSalvaged) {
    struct Case {
        const char* definition;
        std::optional<int64_t> interval;
        std::optional<bool> lazy;
        const char* warning;
    };
    const Case cases[] = {
        {"{\"interval\":60,\"lazy\":true}", 60, true, nullptr},
        // A column wins over the same key in the options.
        {"{\"interval\":60,\"name\":\"Other\"}", 60, std::nullopt, nullptr},
        {"{\"interval\":\"soon\",\"lazy\":true}", std::nullopt, true,
         "Discarded damaged proxy group options values interval"},
        {"not json", std::nullopt, std::nullopt,
         "Discarded damaged proxy group options and restored defaults"},
        {"[1,2]", std::nullopt, std::nullopt,
         "Discarded damaged proxy group options and restored defaults"},
    };
    for (const auto& t : cases) {
        RawProxyGroup row;
        row.id = 5;
        row.profileId = 1;
        row.name = "G";
        row.type = "fallback";
        row.definition = t.definition;
        testing::WarningRecorder warnings;
        ProxyGroup g = toProxyGroup(row);
        EXPECT_EQ(g.name, "G") << t.definition;
        EXPECT_EQ(g.type, GroupType::Fallback);
        EXPECT_EQ(g.interval, t.interval) << t.definition;
        EXPECT_EQ(g.lazy, t.lazy) << t.definition;
        if (t.warning)
            EXPECT_THAT(warnings.lines(), ElementsAre(HasSubstr(t.warning))) << t.definition;
        else
            EXPECT_TRUE(warnings.lines().empty()) << t.definition;
    }
}

TEST_F(RecordRowsTest, CustomProxiesDialersAndMitmModules) {
    addProfile(1);
    CustomProxy p;
    p.id = 3;
    p.definition = Json{{"name", "home"}, {"type", "ss"}, {"password", ""}, {"port", 8388}};
    p.order = "a0";
    p.emptyOptions.insert(ProxyField::password);
    p.emptyOptions.insert(ProxyField::username);
    CustomProxy none;
    none.id = 4;
    none.definition = Json{{"name", "x"}, {"type", "http"}};
    put({toCompanion(p), toCompanion(none), toCompanion(ProxyDialer{1, 3, "x"})});
    EXPECT_THAT(rows(*c, "SELECT id, empty_options, \"order\" FROM custom_proxies ORDER BY id"),
                ElementsAre("3|[\"password\",\"username\"]|a0", "4|[]|NULL"));
    auto stored = custom_proxies_dao::query(*c);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(toCustomProxy(stored[0]), p);
    EXPECT_EQ(toCustomProxy(stored[1]), none);
    // Names of options the app no longer knows are dropped.
    c->execute("UPDATE custom_proxies SET empty_options = '[\"gone\",\"uuid\"]' WHERE id = 4");
    EXPECT_EQ(toCustomProxy(custom_proxies_dao::query(*c)[1]).emptyOptions,
              OrderedSet<ProxyField>{ProxyField::uuid});
    auto dialers = proxy_dialers_dao::query(*c, 1);
    ASSERT_EQ(dialers.size(), 1u);
    EXPECT_EQ(toProxyDialer(dialers[0]), (ProxyDialer{1, 3, "x"}));

    MitmModule m;
    m.id = 9;
    m.name = "Ads";
    m.description = "strips ads";
    m.url = "https://example.com/ads.module";
    m.enabled = true;
    m.order = 1;
    m.arguments.set("level", "2");
    m.arguments.set("app", "all");
    m.resources.set("https://example.com/a.js", "scripts/a.js");
    m.system = "builtin";
    m.scripts = 2;
    m.lastUpdateTime = at(1'700'000'000);
    MitmModule bare;
    bare.id = 10;
    bare.name = "Bare";
    put({toCompanion(m), toCompanion(bare)});
    std::vector<MitmModule> modules;
    for (const auto& r : mitm_modules_dao::query(*c))
        modules.push_back(toMitmModule(r));
    EXPECT_THAT(modules, ElementsAre(m, bare));
}

}  // namespace
}  // namespace velquin::db
