/*
 * Exercises the profile list that changes at once and is written to the database afterwards. A put
 * updates the list before it returns; the write itself makes progress only when the virtual loop
 * is run, so a test can look at the state between the two. When a write fails, the list is rolled
 * back unless a later change has replaced it, and the failure is reported by a warning and a
 * banner. Failures are injected by a statement hook on the database connection, which stays in
 * force until it is replaced or cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "app/common/util/unique_label.h"
#include "app/database/profile_store.h"
#include "app/database/raw_profile_traits.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Store = ProfileStore<RawProfile, RawProfileTraits>;

RawProfile profile(int64_t id, std::string label, std::string type = "url",
                   std::optional<int64_t> order = {}, std::string url = "") {
    RawProfile p;
    p.id = id;
    p.type = std::move(type);
    p.label = std::move(label);
    // Tests p.type because the parameter type has already been moved from.
    p.url =
        url.empty() && p.type == "url" ? "https://host" + std::to_string(id) + ".example/sub" : url;
    p.extendType = "standard";
    p.autoUpdateDurationMillis = 86400000;
    p.autoUpdate = true;
    p.order = order;
    return p;
}

TEST(UniqueLabelTest, CountersAndLengthLimit) {
    // Returns a predicate with its own copy of the list, so it stays valid after takenBy has
    // returned.
    auto takenBy = [](std::vector<std::string> taken) {
        return [taken](const std::string& l) {
            return std::find(taken.begin(), taken.end(), l) != taken.end();
        };
    };
    struct Case {
        std::string label;
        std::vector<std::string> taken;
        std::string want;
    };
    const std::string seventy(70, 'x');
    const std::string sixtyFour(64, 'x');
    // The counter goes on from one already in the label and keeps its spacing: Work (2) becomes
    // Work (3) and Work(7) becomes Work(8). The limit of 64 includes the counter, so a long label
    // is cut to 61 characters before the three of (1) are added. Blank labels use the fallback,
    // which is trimmed too.
    for (const auto& c : std::vector<Case>{
             {"Work", {}, "Work"},
             {"  Work ", {"Work"}, "Work(1)"},
             {"Work", {"Work", "Work(1)"}, "Work(2)"},
             {"Work (2)", {"Work (2)"}, "Work (3)"},
             {"Work(7)", {"Work(7)"}, "Work(8)"},
             {seventy, {}, sixtyFour},
             {seventy, {sixtyFour}, std::string(61, 'x') + "(1)"},
             {"   ", {}, "fallback"},
         }) {
        EXPECT_EQ(uniqueLabelFor(c.label, " fallback ", takenBy(c.taken)), c.want) << c.label;
    }
}

// The store is declared last and so destroyed first, while the database, the loop and the vectors
// its callbacks write to still exist.
class ProfileStoreTest : public ::testing::Test {
protected:
    base::VirtualLoop loop;
    ScopedTempDir dir;
    Database db{[f = dir / "database.sqlite"] { return f; }};
    std::vector<std::vector<std::string>> notified;
    std::vector<std::string> banners;
    std::unique_ptr<Store> store;

    void SetUp() override {
        // These reporting functions are process-wide and capture the fixture, so TearDown has to
        // clear them before the fixture goes away.
        setOptimisticReporting(
            {[this](const std::string& text) { banners.push_back(text); },
             [] { return std::string("Failed to save the change; it has been rolled back"); }});
        // Records the labels of each notified list, so a test can check the steps in between and
        // not just the final state.
        store = std::make_unique<Store>(db, [this](const Store::List& list) {
            std::vector<std::string> labels;
            for (const auto& p : list) {
                labels.push_back(p.label);
            }
            notified.push_back(labels);
        });
        // Lets the first load finish, so that its result cannot mix with the changes a test makes.
        loop.runUntilIdle();
    }
    void TearDown() override { setOptimisticReporting({}); }

    // Reads the list in memory without running the loop, so it shows a put before it is stored.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& p : store->value()) {
            out.push_back(p.label);
        }
        return out;
    }
    // Goes through the database's own connection and runs the loop until the query is done. The
    // call needs its namespace because this method has the same name.
    std::vector<std::string> rows(const std::string& sql) {
        return loop.run(db.core().run([sql](Connection& c) { return testing::rows(c, sql); }));
    }
    void exec(const std::string& sql) {
        loop.run(db.core().run([sql](Connection& c) { c.executeScript(sql); }));
    }
    // Fails every statement whose SQL contains `fragment` from now on.
    void failStatements(std::string fragment) {
        loop.run(db.core().run([fragment](Connection& c) {
            // Takes the fragment by value, since the hook lives on in the connection after this
            // method has returned.
            c.setStatementHook([fragment](std::string_view sql) {
                if (sql.find(fragment) != std::string_view::npos) {
                    throw SqlError(0, "injected failure");
                }
            });
        }));
    }
    void healStatements() {
        loop.run(db.core().run([](Connection& c) { c.setStatementHook({}); }));
    }
};

TEST_F(ProfileStoreTest, PutMakesLabelsUniqueAndPlacesNewProfilesInQueryOrder) {
    store->put(profile(1, "Work", "url", 0));
    store->put(profile(2, "Work"));
    // The list holds the profile when put returns.
    EXPECT_THAT(labels(), ElementsAre("Work", "Work(1)"));
    store->put(profile(3, " Work "));
    // With neither a label nor an address, the id becomes the label.
    store->put(profile(4, "", "file"));
    // A blank label falls back to the host of the address, without its path.
    store->put(profile(5, "  ", "url", std::nullopt, "https://sub.example.com/x"));
    loop.runUntilIdle();
    EXPECT_THAT(labels(), ElementsAre("Work", "Work(1)", "Work(2)", "4", "sub.example.com"));
    // Its own label does not count as taken.
    store->put(profile(2, "Work(1)"));
    loop.runUntilIdle();
    // Profiles 2 to 5 have no order, so they follow profile 1 and are sorted by id.
    EXPECT_THAT(rows("SELECT id, label FROM profiles ORDER BY \"order\" NULLS LAST, id"),
                ElementsAre("1|Work", "2|Work(1)", "3|Work(2)", "4|4", "5|sub.example.com"));
}

TEST_F(ProfileStoreTest, FailedWriteRollsBackReportsAndLaterWritesStillRun) {
    store->put(profile(1, "A"));
    loop.runUntilIdle();
    testing::WarningRecorder warnings;
    failStatements("INSERT INTO \"profiles\"");
    store->put(profile(2, "B"));
    // The loop has not run since the put, so the write has not failed yet and B is still shown.
    EXPECT_THAT(labels(), ElementsAre("A", "B"));
    loop.runUntilIdle();
    EXPECT_THAT(labels(), ElementsAre("A"));
    EXPECT_THAT(banners, ElementsAre("Failed to save the change; it has been rolled back"));
    ASSERT_FALSE(warnings.lines().empty());
    EXPECT_THAT(warnings.lines()[0], HasSubstr("Optimistic database write failed: "));
    EXPECT_THAT(warnings.lines()[0], HasSubstr("injected failure"));
    healStatements();
    // One failed write must not block the queue: C is stored normally, and id 2 never appears in
    // the table.
    store->put(profile(3, "C"));
    loop.runUntilIdle();
    EXPECT_THAT(labels(), ElementsAre("A", "C"));
    EXPECT_THAT(rows("SELECT id FROM profiles ORDER BY id"), ElementsAre("1", "3"));
}

TEST_F(ProfileStoreTest, FailedWriteKeepsALaterChange) {
    loop.run(db.core().run([](Connection& c) {
        // Shared because the hook outlives this lambda; the count has to last across statements.
        auto count = std::make_shared<int>(0);
        c.setStatementHook([count](std::string_view sql) {
            // Only inserts into profiles are counted, since the second condition is not evaluated
            // for other statements. The first put fails and the second succeeds.
            if (sql.starts_with("INSERT INTO \"profiles\"") && ++*count == 1) {
                throw SqlError(0, "injected failure");
            }
        });
    }));
    store->put(profile(1, "A"));
    store->put(profile(2, "B"));
    loop.runUntilIdle();
    // The failed write's list had been replaced by the second put's, so it is not rolled
    // back to the empty list; the stored rows then replace it.
    EXPECT_EQ(notified, (std::vector<std::vector<std::string>>{{"A"}, {"A", "B"}, {"B"}}));
    // Two writes ran but one failed, so exactly one failure is reported.
    EXPECT_EQ(banners.size(), 1u);
}

TEST_F(ProfileStoreTest, UpdatesFromOtherWritersWaitForOwnWritesThenOneReadBack) {
    store->put(profile(1, "A"));
    // Another writer's row arrives while our write is in flight.
    auto other = db.put(profile(9, "Other").toCompanion());
    // Counts the store's own write but not the one made directly through the database.
    EXPECT_EQ(store->writes().running(), 1);
    loop.run(other);
    loop.runUntilIdle();
    EXPECT_EQ(store->writes().running(), 0);
    EXPECT_THAT(labels(), ElementsAre("A", "Other"));
    // The update held back during the write has been read by now; a flag still set would mean a
    // change the list does not show.
    EXPECT_FALSE(store->writes().heldBack());
}

TEST_F(ProfileStoreTest, RenameReachesCustomProfilesInOneTransaction) {
    RawProfile custom = profile(2, "Mine", "custom", 1);
    // The name Sub is a key here and in the groups below, and Other is there to show that
    // unrelated names stay as they are.
    custom.overrides = R"({"proxy-providers":{"Sub":{"path":"a"},"Other":{"path":"b"}}})";
    store->put(profile(1, "Sub", "url", 0));
    store->put(custom);
    store->put(profile(3, "Local", "file", 2));
    loop.runUntilIdle();
    // Both groups use Sub, but only group 10 belongs to the custom profile. It names Sub twice in
    // its list and once as a key, so all three places have to follow, while group 11 of the file
    // profile stays as it is.
    exec(R"(INSERT INTO proxy_groups (id, profile_id, name, type, use, definition) VALUES
        (10, 2, 'G', 'select', '["Sub","X","Sub"]', '{"use-position":{"Sub":1,"X":2},"lazy":true}'),
        (11, 3, 'H', 'select', '["Sub"]', '{}'))");

    // A failure inside the transaction leaves every row as it was and the list rolled back.
    failStatements("INSERT INTO \"profiles\"");
    store->put(profile(1, "Renamed", "url", 0));
    loop.runUntilIdle();
    healStatements();
    EXPECT_THAT(labels(), ElementsAre("Sub", "Mine", "Local"));
    // Only the write to profiles was made to fail, yet the group must be unchanged too, which
    // holds only if both belong to one transaction.
    EXPECT_THAT(rows("SELECT use FROM proxy_groups WHERE id = 10"),
                ElementsAre("[\"Sub\",\"X\",\"Sub\"]"));

    store->put(profile(1, "Renamed", "url", 0));
    loop.runUntilIdle();
    // Compared as text, so the renamed key also has to keep its place before X, and the unrelated
    // lazy option has to survive.
    EXPECT_THAT(rows("SELECT id, use, definition FROM proxy_groups ORDER BY id"),
                ElementsAre("10|[\"Renamed\",\"X\",\"Renamed\"]|"
                            "{\"use-position\":{\"Renamed\":1,\"X\":2},\"lazy\":true}",
                            "11|[\"Sub\"]|{}"));
    EXPECT_THAT(
        rows("SELECT overrides FROM profiles WHERE id = 2"),
        ElementsAre(R"({"proxy-providers":{"Renamed":{"path":"a"},"Other":{"path":"b"}}})"));
    // Renaming a custom profile renames nothing.
    store->put(profile(2, "Mine2", "custom", 1));
    loop.runUntilIdle();
    EXPECT_THAT(rows("SELECT use FROM proxy_groups WHERE id = 10"),
                ElementsAre("[\"Renamed\",\"X\",\"Renamed\"]"));
}

TEST_F(ProfileStoreTest, ReorderNumbersTheListAndWritesOnlyChangedRows) {
    store->put(profile(1, "A", "url", 5));
    store->put(profile(2, "B"));
    store->put(profile(3, "C", "url", 7));
    loop.runUntilIdle();
    std::atomic<int> writes{0};
    loop.run(db.core().run([&writes](Connection& c) {
        // Counts the writes without disturbing them, because it never throws.
        c.setStatementHook([&writes](std::string_view sql) {
            if (sql.starts_with("INSERT INTO \"profiles\"")) {
                ++writes;
            }
        });
    }));
    // The given orders are 5, none and 7, and the positions turn them into 0, 1 and 2. All three
    // differ, so three rows are written.
    store->reorder({profile(1, "A", "url", 5), profile(2, "B"), profile(3, "C", "url", 7)});
    loop.runUntilIdle();
    EXPECT_EQ(writes.load(), 3);
    EXPECT_THAT(rows("SELECT id, \"order\" FROM profiles ORDER BY id"),
                ElementsAre("1|0", "2|1", "3|2"));
    // The list already has the orders 0, 1 and 2, so the count has to stay at three.
    store->reorder(store->value());
    loop.runUntilIdle();
    EXPECT_EQ(writes.load(), 3);
    // The hook refers to the local counter, while the connection outlives this test body, so it
    // must be removed before the counter is gone.
    healStatements();
}

TEST_F(ProfileStoreTest, DeleteRemovesTheRowAndAnUnknownIdIsNoError) {
    store->put(profile(1, "A"));
    store->put(profile(2, "B"));
    loop.runUntilIdle();
    // Waits for the deletion itself, so an error would be thrown here and fail the test.
    loop.run(store->del(1));
    EXPECT_THAT(labels(), ElementsAre("B"));
    loop.run(store->del(42));
    EXPECT_THAT(labels(), ElementsAre("B"));
    EXPECT_THAT(rows("SELECT id FROM profiles"), ElementsAre("2"));
}

TEST_F(ProfileStoreTest, FailedRewriteRollsBackTheListAndTheRows) {
    store->put(profile(1, "A", "custom", 0));
    store->put(profile(2, "B", "url", 1));
    loop.runUntilIdle();
    // The outer lambda only starts the inner one, which is the coroutine. That one has no captures
    // and gets the transaction as a pointer, because a coroutine keeps its parameters but not the
    // captures of a temporary lambda.
    auto task = store->rewriteCustom([](Tx& tx) -> base::Task<Store::RewriteMap> {
        return [](Tx* tx) -> base::Task<Store::RewriteMap> {
            auto t = tx->run([](Connection& c) {
                // The second profile write of the transaction fails.
                auto count = std::make_shared<int>(0);
                c.setStatementHook([count](std::string_view sql) {
                    // Failing on the second insert means one profile has already been written in
                    // this transaction, so there is something to undo.
                    if (sql.starts_with("INSERT INTO \"profiles\"") && ++*count == 2) {
                        throw SqlError(0, "injected failure");
                    }
                });
                return profiles_dao::customIds(c);
            });
            auto ids = co_await std::move(t);
            Store::RewriteMap map;
            // Only profile 1 is custom, so this loop adds a single entry. The map takes an id to a
            // function that makes the new profile from the old one.
            for (int64_t id : ids) {
                map[id] = [](const RawProfile& p) {
                    RawProfile q = p;
                    q.matchTarget = "rewritten";
                    q.autoUpdateDurationMillis = -1;
                    return q;
                };
            }
            // Profile 2 has the type url and is not among the custom ids. Adding it gives the
            // transaction the second profile write that the hook waits for.
            map[2] = [](const RawProfile& p) {
                RawProfile q = p;
                q.matchTarget = "also";
                return q;
            };
            co_return map;
        }(&tx);
    });
    // Unlike a failed put, which reports a banner, the error reaches the caller of the rewrite.
    EXPECT_THROW(loop.run(task), SqlError);
    healStatements();
    // The list in memory must be back as well, not just the rows.
    EXPECT_FALSE(store->value()[0].matchTarget.has_value());
    EXPECT_FALSE(store->value()[1].matchTarget.has_value());
    EXPECT_THAT(rows("SELECT match_target FROM profiles ORDER BY id"), ElementsAre("NULL", "NULL"));
}

}  // namespace
}  // namespace velquin::db
