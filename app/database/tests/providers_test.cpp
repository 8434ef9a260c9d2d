/*
 * Tests the providers that put scripts, rule providers and profiles in front of the interface,
 * through a real reactive container and database. A put changes a notifier's list at once; the
 * write runs on the virtual loop, and when the last pending write is done the stored rows are read
 * back into the list. Updates arriving in between are held back. The notifiers find the database
 * through a process-wide setting, so the fixture sets it before the container exists and clears it
 * after the container is gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/providers.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "reactive/container.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Filled by position, so the arguments depend on the field order of RawScript. Without an order, a
// script sorts behind those that have one.
RawScript script(int64_t id, std::string label, std::optional<int64_t> order = {}) {
    return RawScript{id, std::move(label), 1700000000, std::nullopt, order};
}

class ProvidersTest : public ::testing::Test {
protected:
    base::VirtualLoop loop;
    ScopedTempDir dir;
    Database db{[f = dir / "database.sqlite"] { return f; }};
    std::vector<std::string> banners;
    std::unique_ptr<reactive::Container> container;
    std::vector<std::vector<std::string>> seen;  // script labels per notification
    reactive::Subscription sub;

    void SetUp() override {
        setAppDatabase(&db);
        setOptimisticReporting({[this](const std::string& t) { banners.push_back(t); },
                                [] { return std::string("rolled back"); }});
        container = std::make_unique<reactive::Container>();
        sub = container->listen<ScriptsNotifier::State>(
            scriptsProvider, [this](const auto&, const ScriptsNotifier::State& s) {
                std::vector<std::string> labels;
                // A state without a value is recorded as an empty entry, so an empty entry in seen
                // can mean either that or a list without scripts.
                if (s.valueOrNull()) {
                    for (const auto& x : *s.valueOrNull()) {
                        labels.push_back(x.label);
                    }
                }
                seen.push_back(labels);
            });
        loop.runUntilIdle();
    }
    void TearDown() override {
        // The order matters: the subscription ends before its container, and the loop then
        // finishes what is still queued while the database is set. Only after that are the
        // process-wide settings cleared.
        sub = {};
        container.reset();
        loop.runUntilIdle();
        setAppDatabase(nullptr);
        setOptimisticReporting({});
    }
    // Looks the notifier up on each call and so needs the container, which exists from SetUp until
    // TearDown.
    ScriptsNotifier& scripts() { return container->notifier(scriptsProvider); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& s : scripts().value()) {
            out.push_back(s.label);
        }
        return out;
    }
    // Replaces the hook set before; an empty function removes it.
    void hook(std::function<void(std::string_view)> h) {
        loop.run(db.core().run([h](Connection& c) { c.setStatementHook(h); }));
    }
};

TEST_F(ProvidersTest, PutShowsAtOnceAndTheStoredOrderFollows) {
    EXPECT_TRUE(scripts().value().empty());
    // Script 5 goes first but has no order, while script 3 has order 0. The list shows them as
    // they were added until the stored order moves 3 to the front.
    scripts().put(script(5, "b", std::nullopt));
    scripts().put(script(3, "a", 0));
    EXPECT_THAT(labels(), ElementsAre("b", "a"));  // appended, before any row is stored
    loop.runUntilIdle();
    EXPECT_THAT(labels(), ElementsAre("a", "b"));  // the table's order after the writes
    // Replacing keeps the place in the list.
    scripts().put(script(5, "b2", std::nullopt));
    EXPECT_THAT(labels(), ElementsAre("a", "b2"));
    loop.runUntilIdle();
    // Both new rows and the replacement were stored without a failure being reported.
    EXPECT_TRUE(banners.empty());
}

TEST_F(ProvidersTest, UpdatesDuringWritesAreHeldBackAndReadOnceAfterTheLast) {
    scripts().put(script(1, "a"));
    scripts().put(script(2, "b"));
    // The loop has not run yet, so both writes are still pending and database updates have to wait
    // for them.
    EXPECT_EQ(scripts().writes().running(), 2);
    loop.runUntilIdle();
    EXPECT_EQ(scripts().writes().running(), 0);
    EXPECT_FALSE(scripts().writes().heldBack());
    EXPECT_THAT(labels(), ElementsAre("a", "b"));
    // Once both were shown, no stored picture with only the first row replaced them.
    auto both = std::find(seen.begin(), seen.end(), std::vector<std::string>{"a", "b"});
    // Has to stop the test here, because without a match the loop below would check nothing and
    // pass.
    ASSERT_NE(both, seen.end());
    // From the first list with both scripts on, later ones must show both too. A read-back after
    // the first write alone would show up here as a list with only a.
    for (auto it = both; it != seen.end(); ++it) {
        EXPECT_EQ(*it, (std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(ProvidersTest, FailedPutRollsBackWithWarningAndBanner) {
    scripts().put(script(1, "a"));
    loop.runUntilIdle();
    testing::WarningRecorder warnings;
    hook([](std::string_view sql) {
        if (sql.starts_with("INSERT INTO \"scripts\"")) {
            throw SqlError(0, "disk I/O error");
        }
    });
    scripts().put(script(2, "b"));
    // Shown before the write has had a chance to fail, which gives the rollback something to take
    // away.
    EXPECT_THAT(labels(), ElementsAre("a", "b"));
    loop.runUntilIdle();
    EXPECT_THAT(labels(), ElementsAre("a"));
    EXPECT_THAT(banners, ElementsAre("rolled back"));
    ASSERT_FALSE(warnings.lines().empty());
    EXPECT_THAT(warnings.lines()[0], HasSubstr("Optimistic database write failed: disk I/O error"));
    hook({});
}

TEST_F(ProvidersTest, FailedPutAfterALaterPutKeepsTheLaterList) {
    auto count = std::make_shared<int>(0);
    hook([count](std::string_view sql) {
        // Fails only the first insert into scripts; the second one runs normally.
        if (sql.starts_with("INSERT INTO \"scripts\"") && ++*count == 1) {
            throw SqlError(0, "busy");
        }
    });
    scripts().put(script(1, "a"));
    scripts().put(script(2, "b"));
    // The first write's failure arrives while the list is the second put's: it stays.
    bool sawRollbackToEmpty = false;
    loop.runUntilIdle();
    // Skips entry 0, which may be the empty list from before the puts. A later empty entry would
    // mean that the failed write had restored its old list over the second put.
    for (size_t i = 1; i < seen.size(); ++i) {
        sawRollbackToEmpty |= seen[i].empty();
    }
    EXPECT_FALSE(sawRollbackToEmpty);
    EXPECT_THAT(labels(), ElementsAre("b"));  // what is stored, read back after the writes
    EXPECT_EQ(banners.size(), 1u);
    hook({});
}

TEST_F(ProvidersTest, ProviderRenameReachesCustomRulesInTheSameTransaction) {
    // Both subscriptions are kept in locals, so the two providers stay listened to until the test
    // ends.
    auto profilesSub =
        container->listen<ProfileList>(profilesProvider, [](const auto&, const ProfileList&) {});
    auto providersSub = container->listen<ClashProvidersNotifier::State>(
        clashProvidersProvider, [](const auto&, const auto&) {});
    ProfileOverrides overrides;
    // The second entry holds near misses: adsX only starts with the name, and Ads differs in case.
    // Renaming ads must leave both alone, so a plain text replacement would fail.
    overrides.dns.fakeIpFilter = {"rule-set:ads", "rule-set:adsX,Ads"};
    const std::string overridesText = overrides.toJson().dump();
    loop.run(db.core().run([overridesText](Connection& c) {
        // The two profiles have the same overrides and differ in type, so any difference
        // afterwards comes from one being custom. Rules 10 and 11 below are paired in the same
        // way.
        c.execute(
            "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, "
            "auto_update, selected_map, unfold_set, overrides) VALUES "
            "(1, 'custom', 'C', '', 'standard', 0, 0, '{}', '[]', ?), "
            "(2, 'url', 'U', 'https://u', 'standard', 0, 0, '{}', '[]', ?)",
            {overridesText, overridesText});
        c.executeScript(R"(
            INSERT INTO clash_providers (id, kind, label, url) VALUES (7, 'rule', 'ads', '');
            INSERT INTO rules (id, profile_id, rule_action, rule_provider) VALUES
                (10, 1, 'RULE_SET', 'ads'), (11, 2, 'RULE_SET', 'ads');)");
    }));
    // These rows went in past the notifiers, so the loop has to run before the providers show
    // them.
    loop.runUntilIdle();
    auto& providers = container->notifier(clashProvidersProvider);
    ASSERT_EQ(providers.value().size(), 1u);
    // A copy with the same id and a new label, which is what makes the put a rename.
    RawClashProvider renamed = providers.value()[0];
    renamed.label = "blocked";
    providers.put(renamed);
    EXPECT_EQ(providers.value()[0].label, "blocked");
    loop.runUntilIdle();
    auto rows = loop.run(db.core().run([](Connection& c) {
        return testing::rows(c, "SELECT id, rule_provider FROM rules ORDER BY id");
    }));
    // Rule 10 belongs to the custom profile and follows the rename; rule 11 belongs to the other
    // profile and keeps the old name.
    EXPECT_THAT(rows, ElementsAre("10|blocked", "11|ads"));
    EXPECT_EQ(providers.value()[0].label, "blocked");
    // The rule-set references of the custom profile's overrides follow, exactly.
    const auto& list = container->read(profilesProvider);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_THAT(list[0].overrides.dns.fakeIpFilter,
                ElementsAre("rule-set:blocked", "rule-set:adsX,Ads"));
    EXPECT_EQ(list[1].overrides, overrides);
    // Checks the table as well as the list. LIKE gives 1 for the custom profile and 0 for the
    // other.
    auto stored = loop.run(db.core().run([](Connection& c) {
        return testing::rows(
            c, "SELECT overrides LIKE '%rule-set:blocked%' FROM profiles ORDER BY id");
    }));
    EXPECT_THAT(stored, ElementsAre("1", "0"));
    EXPECT_TRUE(banners.empty());
}

TEST_F(ProvidersTest, ProfileListAndStreamFollowTheTable) {
    // Declared before the subscription whose callback writes to it, so it is destroyed after that
    // subscription.
    std::vector<size_t> streamed;
    auto streamSub = container->listen<reactive::AsyncValue<ProfileList>>(
        profilesStreamProvider, [&](const auto&, const reactive::AsyncValue<ProfileList>& v) {
            // A state without a value is skipped, so the first size recorded is that of the empty
            // table.
            if (v.valueOrNull()) {
                streamed.push_back(v.valueOrNull()->size());
            }
        });
    auto listSub =
        container->listen<ProfileList>(profilesProvider, [](const auto&, const ProfileList&) {});
    auto& profiles = container->notifier(profilesProvider);
    profiles.put(Profile::normal(1, "Work", "https://a.example/sub"));
    profiles.put(Profile::normal(2, "Work", ""));
    EXPECT_EQ(container->read(profilesProvider).size(), 2u);
    // The label is made unique within put itself, before the loop runs.
    EXPECT_EQ(container->read(profilesProvider)[1].label, "Work(1)");
    loop.runUntilIdle();
    ASSERT_FALSE(streamed.empty());
    EXPECT_EQ(streamed.front(), 0u);
    EXPECT_EQ(streamed.back(), 2u);
    // Neither profile was given an order, so passing the same list back still numbers them by
    // position, and the second one gets 1.
    profiles.reorder(container->read(profilesProvider));
    loop.runUntilIdle();
    EXPECT_EQ(container->read(profilesProvider)[1].order, 1);
}

}  // namespace
}  // namespace velquin::db
