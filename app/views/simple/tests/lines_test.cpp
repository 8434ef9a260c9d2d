// The lines page's entries as one function of the provider values and the page's state.

#include <gtest/gtest.h>

#include <functional>

#include "app/views/simple/lines.h"

namespace velquin {
namespace {

// Builds the lines page's model from a single input value and checks the sections, entries, region
// counts and loading state that come out. The fixture prepares a paid account whose current group
// and catalog overlap in one line. Tests change a few fields or the delays and build again.
// Members of the group become usable lines, while catalog lines outside it that carry a plan
// become locked ones. The input points at the fixture's groups and delays, so these have to stay
// alive during a build. The reuse test also hands a build the base of an earlier model.
Proxy proxy(std::string name, std::string type = "Vless") {
    Proxy p;
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

// The optional plan id decides whether the line can appear as locked: without a plan, a line that
// is not in the group stays out of the list.
PlatformLine catalogLine(std::string name, std::optional<std::string> country,
                         std::optional<int64_t> unlockPlan = {}) {
    PlatformLine l;
    // The key is copied before name is moved from; in the other order it would be taken from a
    // moved-from string.
    l.key = name;
    l.name = std::move(name);
    l.countryCode = std::move(country);
    if (unlockPlan)
        l.unlock = PlatformLinePlan{*unlockPlan, "Pro", std::nullopt};
    return l;
}

class LinesModelTest : public ::testing::Test {
protected:
    LinesModelTest() {
        Group auto_;
        // The URLTest type is what lets this group, which main lists as a member, become the
        // automatic line instead of an ordinary row.
        auto_.type = GroupType::URLTest;
        auto_.name = "Auto";
        auto_.all = {proxy("🇯🇵 Tokyo-01-vless"), proxy("🇭🇰 HongKong-01-vless")};
        Group main;
        main.name = "Proxy";
        main.testUrl = "https://t.test/";
        // Three members must not become rows: Auto is shown apart, DIRECT is no server line, and
        // Empty names a group without members.
        main.all = {proxy("Auto", "URLTest"),      proxy("🇯🇵 Tokyo-01-vless"),
                    proxy("🇭🇰 HongKong-01-vless"), proxy("🇺🇸 Seattle-01-vless"),
                    proxy("DIRECT", "Direct"),     proxy("Empty", "Selector")};
        Group empty;
        empty.name = "Empty";
        groups = {main, auto_, empty};

        PlatformLineCatalog catalog;
        PlatformLine tokyo = catalogLine("🇯🇵 Tokyo-01-vless", "KR");
        PlatformLine tokyoAgain = catalogLine("🇯🇵 Tokyo-01-vless", "JP", 9);
        // Only the second Tokyo entry has a country name, so a search hit on "Japan" shows that
        // this entry won.
        tokyoAgain.countryName = "Japan";
        // The second Tokyo entry replaces the first in its place; while Tokyo is a core line
        // it is not locked. Paris has no plan: never shown.
        catalog.lines = {tokyo, catalogLine("London", "GB", 7), tokyoAgain,
                         catalogLine("Paris", "FR")};
        input.status = SimpleAccountStatus::paid;
        input.active = true;
        // Equal profile ids tie the current group to the account. The loading test breaks this by
        // setting the current id to 4.
        input.accountProfileId = 3;
        input.currentProfileId = 3;
        // This is a copy of main, separate from the one in groups, so a test that edits
        // currentGroup leaves groups as they were.
        input.currentGroup = main;
        input.groups = &groups;
        input.catalog = catalog;
        input.initialized = true;
        // The input keeps the address, so a test can assign new delays to the member and the next
        // build sees them.
        input.delays = &delays;
        input.freeTitle = "Free lines";
        input.allTitle = "All lines";
        input.unlockTitle = "Upgrade to unlock";
    }

    // The fixture never sets input.base, so this is a build from scratch.
    std::shared_ptr<const SimpleLinesModel> build() { return buildSimpleLinesModel(input); }

    // The names of each section, "|" between sections.
    static std::string namesOf(const SimpleLinesModel& m) {
        std::string out;
        for (const SimpleLinesSection& s : m.sections) {
            // The bar is written only once some name is out. A first section without names
            // therefore leaves no trace, and London alone reads "London".
            if (!out.empty())
                out += "|";
            for (std::size_t i = 0; i < s.items.size(); ++i)
                out += (i ? "," : "") + s.items[i].name();
        }
        return out;
    }

    // Both of these are declared before input, which points at them, and so are destroyed after
    // it.
    std::vector<Group> groups;
    SimpleDelaySnapshot delays;
    SimpleLinesInput input;
};

TEST_F(LinesModelTest, UsableLinesThenLockedCatalogLinesWithTheAutomaticLineApart) {
    // Hong Kong's 80 goes before Tokyo's 240, though Tokyo comes first in the group. Seattle has
    // no delay and follows the measured lines.
    delays = {{"🇯🇵 Tokyo-01-vless", 240}, {"🇭🇰 HongKong-01-vless", 80}};
    const auto m = build();
    ASSERT_TRUE(m->autoLine);
    EXPECT_EQ(m->autoLine->name, "Auto");
    EXPECT_TRUE(m->showsAutoLine);
    // DIRECT and the empty group are not usable; the catalog's second Tokyo line replaced the
    // first in its place and is a core line, Paris has no plan.
    EXPECT_EQ(namesOf(*m), "🇭🇰 HongKong-01-vless,🇯🇵 Tokyo-01-vless,🇺🇸 Seattle-01-vless|London");
    EXPECT_EQ(m->sections[0].title, "All lines");
    EXPECT_TRUE(m->hasLines);
    EXPECT_FALSE(m->loading);

    input.status = SimpleAccountStatus::free;
    EXPECT_EQ(build()->sections[0].title, "Free lines");
}

TEST_F(LinesModelTest, EntriesCutEachSectionIntoChunksOfTheColumnCount) {
    const auto m = build();
    using K = SimpleLinesEntry::Kind;
    const std::vector<SimpleLinesEntry> two = m->entries(2);
    // Only the kind and the number of items are compared. Three usable lines in two columns give
    // chunks of 2 and 1, and the locked line gets a chunk of its own.
    std::vector<std::pair<K, std::size_t>> shape;
    for (const auto& e : two)
        shape.emplace_back(e.kind, e.items.size());
    const std::vector<std::pair<K, std::size_t>> expected = {{K::autoLine, 0}, {K::section, 0},
                                                             {K::chunk, 2},    {K::chunk, 1},
                                                             {K::section, 0},  {K::chunk, 1}};
    EXPECT_EQ(shape, expected);
    // A section entry counts its lines, 3 here, not its chunks.
    EXPECT_EQ(two[1].count, 3);
    // One automatic entry, two section headings and four single-line chunks make 7.
    EXPECT_EQ(m->entries(1).size(), 7u);
    // The index counts entries, not lines. With two columns Seattle sits in the second chunk,
    // after the automatic line, the heading and the first chunk, hence 3. With one column each
    // line has its own chunk, hence 4.
    EXPECT_EQ(m->indexOfProxy("🇺🇸 Seattle-01-vless", 2), 3u);
    EXPECT_EQ(m->indexOfProxy("🇺🇸 Seattle-01-vless", 1), 4u);
    EXPECT_FALSE(m->indexOfProxy("London", 1));  // a locked line is never the selection
}

TEST_F(LinesModelTest, SearchMatchesEveryWordAcrossFieldsAndHidesTheAutomaticLine) {
    const struct {
        const char* text;
        const char* names;
        bool autoLine;
    } cases[] = {
        {"", "🇯🇵 Tokyo-01-vless,🇭🇰 HongKong-01-vless,🇺🇸 Seattle-01-vless|London", true},
        {"   ", "🇯🇵 Tokyo-01-vless,🇭🇰 HongKong-01-vless,🇺🇸 Seattle-01-vless|London", false},
        {"tokyo paris", "", false},                       // every word must occur
        {"tok JAPAN", "🇯🇵 Tokyo-01-vless", false},        // label and country name
        {"VLESS seattle", "🇺🇸 Seattle-01-vless", false},  // type word and name
        {"lond", "|London", false},
        {"[a-z]+", "", false},  // plain text, never a pattern
    };
    for (const auto& c : cases) {
        input.searchText = QString::fromUtf8(c.text);
        const auto m = build();
        // namesOf cannot show an empty first section, so a row that expects a leading bar has it
        // added here: "London" becomes "|London".
        std::string names = namesOf(*m);
        if (std::string(c.names).starts_with("|"))
            names = "|" + names;
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(m->showsAutoLine, c.autoLine) << c.text;
        // hasLines ignores the search, which keeps an empty result distinct from a page without
        // lines.
        EXPECT_TRUE(m->hasLines) << c.text;
    }
}

TEST_F(LinesModelTest, RegionsCountVisibleLinesAndAChosenRegionWithoutLinesIsIgnored) {
    auto m = build();
    // Locked lines count too: Europe's 1 is London. Together with Tokyo, Hong Kong and Seattle
    // that makes the visible count of 4, and the automatic line is left out. Regions without lines
    // get no pair.
    const std::vector<std::pair<LineRegion, int>> all = {
        {LineRegion::eastAsia, 2}, {LineRegion::europe, 1}, {LineRegion::northAmerica, 1}};
    EXPECT_EQ(m->regionCounts, all);
    EXPECT_EQ(m->visibleCount, 4);

    input.region = LineRegion::europe;
    m = build();
    EXPECT_EQ(m->regionInEffect, LineRegion::europe);
    EXPECT_EQ(namesOf(*m), "London");
    EXPECT_EQ(m->regionCounts, all);  // the counts ignore the chosen region

    // The counts do follow the search. Only Tokyo is left, so Europe has no lines and its choice
    // is set aside, though input.region still holds it.
    input.searchText = "tokyo";
    m = build();
    EXPECT_FALSE(m->regionInEffect);
    EXPECT_EQ(namesOf(*m), "🇯🇵 Tokyo-01-vless");
    ASSERT_EQ(m->regionCounts.size(), 1u);

    input.searchText = "lon";
    EXPECT_EQ(build()->regionInEffect, LineRegion::europe);  // back once its lines return
}

TEST_F(LinesModelTest, LoadingAndTheCurrentGroup) {
    // The group is used only for an active account whose profile is the current one. With another
    // profile current, the page is loading while the account is busy, start-up is unfinished or
    // there are no groups; otherwise it has settled without a group. A guest is not loading even
    // with neither start-up nor groups done.
    struct Case {
        const char* name;
        SimpleAccountStatus status;
        bool active;
        std::optional<int64_t> currentId;
        bool busy, init, groupsEmpty;
        bool loading, group;
    };
    using St = SimpleAccountStatus;
    const Case cases[] = {
        {"ready", St::paid, true, 3, false, true, false, false, true},
        {"account loading", St::loading, false, 3, false, true, false, true, false},
        {"other profile, settled", St::paid, true, 4, false, true, false, false, false},
        {"other profile, busy", St::paid, true, 4, true, true, false, true, false},
        {"other profile, starting", St::paid, true, 4, false, false, false, true, false},
        {"other profile, no groups", St::paid, true, 4, false, true, true, true, false},
        {"signed out", St::guest, false, 3, false, false, true, false, false},
        {"has a group while busy", St::free, true, 3, true, false, false, false, true},
    };
    // Declared outside the loop because the input keeps its address.
    const std::vector<Group> none;
    for (const Case& c : cases) {
        input.status = c.status;
        input.active = c.active;
        input.currentProfileId = c.currentId;
        input.accountBusy = c.busy;
        input.initialized = c.init;
        input.groups = c.groupsEmpty ? &none : &groups;
        const auto m = build();
        EXPECT_EQ(m->loading, c.loading) << c.name;
        EXPECT_EQ(m->group != nullptr, c.group) << c.name;
        if (!c.group) {
            EXPECT_FALSE(m->showsAutoLine) << c.name;
            // Without core lines the second Tokyo entry (with a plan) is locked too.
            EXPECT_EQ(namesOf(*m), "🇯🇵 Tokyo-01-vless,London") << c.name;
        }
    }
}

TEST_F(LinesModelTest, TheDelaySnapshotOrdersTheLines) {
    // Tokyo's -1 is a failed test, so it falls behind Hong Kong, which has no result.
    delays = {{"🇺🇸 Seattle-01-vless", 30}, {"🇯🇵 Tokyo-01-vless", -1}};
    EXPECT_EQ(namesOf(*build()),
              "🇺🇸 Seattle-01-vless,🇯🇵 Tokyo-01-vless,🇭🇰 HongKong-01-vless|London");
}

// A page hands each build the last model's base; it is taken again only when the lines it
// holds would come out the same, and the model is then the one a build from scratch makes.
TEST_F(LinesModelTest, TheLastBaseIsTakenAgainOnlyForTheSameGroupCatalogAndSearch) {
    PlatformLineCatalog catalog = *input.catalog;
    // The indexes are shared objects kept across builds, and the base depends on which object it
    // was made from. A new group index over equal groups is expected to force a rebuild.
    input.catalogIndex = std::make_shared<const SimpleLineCatalogIndex>(catalog);
    input.groupIndex = std::make_shared<const GroupIndex>(groups);
    // The inputs keep a pointer to this value, so it has to outlive the builds in the loop.
    const SimpleDelaySnapshot faster = {{"🇭🇰 HongKong-01-vless", 12}, {"🇺🇸 Seattle-01-vless", 40}};
    struct Case {
        const char* name;
        std::function<void(SimpleLinesInput&)> change;
        bool reused;
    };
    const Case cases[] = {
        {"nothing", [](SimpleLinesInput&) {}, true},
        {"new delays", [&](SimpleLinesInput& in) { in.delays = &faster; }, true},
        {"a chosen region", [](SimpleLinesInput& in) { in.region = LineRegion::eastAsia; }, true},
        {"a free account's titles",
         [](SimpleLinesInput& in) { in.status = SimpleAccountStatus::free; }, true},
        {"search text", [](SimpleLinesInput& in) { in.searchText = "tokyo"; }, false},
        {"a line gone from the group",
         [](SimpleLinesInput& in) { in.currentGroup->all.pop_back(); }, false},
        {"a line's type changed",
         [](SimpleLinesInput& in) { in.currentGroup->all[1].type = "Selector"; }, false},
        {"another catalog",
         [&](SimpleLinesInput& in) {
             PlatformLineCatalog other = catalog;
             // Paris goes, which changes nothing visible, and then London loses its plan and drops
             // out of the list. A base wrongly kept would still show it.
             other.lines.pop_back();
             other.lines[1].unlock.reset();
             in.catalogIndex = std::make_shared<const SimpleLineCatalogIndex>(other);
         },
         false},
        {"another group index",
         [&](SimpleLinesInput& in) { in.groupIndex = std::make_shared<const GroupIndex>(groups); },
         false},
        {"another profile's groups", [](SimpleLinesInput& in) { in.currentProfileId = 4; }, false},
    };
    const std::shared_ptr<const SimpleLinesModel> last = build();
    // In the row for a line gone from the group, the popped member is Empty, which was never
    // shown. The names stay the same, yet the base must be made anew.
    for (const Case& c : cases) {
        SimpleLinesInput fresh = input;
        c.change(fresh);
        // The change is applied before this copy, so the two inputs differ only in the base.
        SimpleLinesInput again = fresh;
        again.base = last->base;
        const auto m = buildSimpleLinesModel(again);
        const auto expected = buildSimpleLinesModel(fresh);
        // Compares identity: the same base object must be carried over, not an equal one.
        EXPECT_EQ(m->base == last->base, c.reused) << c.name;
        EXPECT_EQ(namesOf(*m), namesOf(*expected)) << c.name;
        EXPECT_EQ(m->regionCounts, expected->regionCounts) << c.name;
        EXPECT_EQ(m->regionInEffect, expected->regionInEffect) << c.name;
        EXPECT_EQ(m->visibleCount, expected->visibleCount) << c.name;
        EXPECT_EQ(m->showsAutoLine, expected->showsAutoLine) << c.name;
        EXPECT_EQ(m->group != nullptr, expected->group != nullptr) << c.name;
        EXPECT_EQ(m->autoLine, expected->autoLine) << c.name;
        // Titles are not part of the kept base: a free account reuses it and must still get the
        // free title.
        if (c.reused) {
            EXPECT_EQ(m->sections.front().title, expected->sections.front().title) << c.name;
        }
    }
    // The kept lines are valid while a later model holds them.
    SimpleLinesInput again = input;
    again.base = last->base;
    again.delays = &faster;
    const auto later = buildSimpleLinesModel(again);
    // Hong Kong's 12 and Seattle's 40 reorder the kept lines, and Tokyo, now without a result,
    // goes last.
    EXPECT_EQ(namesOf(*later), "🇭🇰 HongKong-01-vless,🇺🇸 Seattle-01-vless,🇯🇵 Tokyo-01-vless|London");
}

TEST(SimpleLinesStorageKey, NamesTheProfileAndGroupWithNullForMissingParts) {
    EXPECT_EQ(simpleLinesStorageKey(3, std::string("Proxy")), "platform_3_Proxy");
    EXPECT_EQ(simpleLinesStorageKey(std::nullopt, std::string("Proxy")), "platform_null_Proxy");
    EXPECT_EQ(simpleLinesStorageKey(3, std::nullopt), "platform_3_null");
}

}  // namespace
}  // namespace velquin
