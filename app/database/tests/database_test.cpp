/*
 * Runs the asynchronous database object end to end on a real file: opening, damaged files, writes,
 * watches, cascades, transactions, batches and closing, and also the set-up of the key that seals
 * age keys. Statements are tasks driven by a virtual loop, so a test decides when pending work
 * proceeds. A test either awaits a task or lets the loop run until idle, which it must do before
 * it looks at what a watch has reported. Raw SQL sent through the core seeds tables and reads them
 * back as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

#include "app/database/database.h"
#include "app/database/open.h"
#include "app/database/rows.h"
#include "app/database/tests/db_test_support.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "platform/secure_storage.h"

namespace velquin::db {
namespace {

using base::ScopedTempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class DatabaseTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the database goes first, while its directory and
    // the loop still exist.
    base::VirtualLoop loop;
    ScopedTempDir dir;
    std::filesystem::path file = dir / "database.sqlite";
    // The path comes from a callback holding its own copy. Constructing the object touches no
    // file; the first statement does.
    std::unique_ptr<Database> db = std::make_unique<Database>([f = file] { return f; });

    // Drives the loop until the task ends. An exception thrown in the task comes out of this call,
    // which the EXPECT_THROW checks depend on.
    template <class T>
    T await(base::Task<T> task) {
        return loop.run(std::move(task));
    }
    void exec(const std::string& sql) {
        await(db->core().run([sql](Connection& c) { c.executeScript(sql); }));
    }
    std::vector<std::string> rows(const std::string& sql) {
        return await(db->core().run([sql](Connection& c) { return testing::rows(c, sql); }));
    }
    // Without an order the column is stored as NULL, which sorts last.
    static RawScript script(int64_t id, std::string label, std::optional<int64_t> order = {}) {
        return RawScript{id, std::move(label), 1700000000, std::nullopt, order};
    }
};

TEST_F(DatabaseTest, FileIsCreatedOnTheFirstStatementOnly) {
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_THAT(await(db->scriptsQuery().get()), IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(file));
    // The schema version is written when the file is created, so a change of schema version
    // changes this number too.
    EXPECT_THAT(rows("PRAGMA user_version"), ElementsAre("23"));
    // SQLite keeps this setting per connection and normally starts with it off. The cascading
    // deletes depend on it.
    EXPECT_THAT(rows("PRAGMA foreign_keys"), ElementsAre("1"));
}

#ifndef _WIN32
TEST_F(DatabaseTest, OpeningMakesTheHomeOwnerOnlyAndClearsKilledSaves) {
    namespace fs = std::filesystem;
    // Starts from a directory that group and others can read, so that the tightening done by the
    // opening is visible.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    // A save killed before its rename (a shell under its own pid).
    const std::string killed = "cd '" + dir.path().string() +
                               "' && printf x > shared_preferences.json.$$.tmp && kill -9 $$";
    // The leftover's name carries the pid of a shell that no longer runs. The non-zero status
    // confirms that the shell was killed.
    ASSERT_NE(std::system(("sh -c \"" + killed + "\"").c_str()), 0);
    // Without a leftover in place, the last check of this test would pass without proving
    // anything.
    ASSERT_FALSE(fs::is_empty(dir.path()));
    EXPECT_THAT(await(db->scriptsQuery().get()), IsEmpty());
    EXPECT_EQ(fs::status(dir.path()).permissions() & fs::perms::mask, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    EXPECT_THAT(left, ElementsAre("database.sqlite"));
}
#endif

TEST_F(DatabaseTest, FailedOpeningFailsEveryStatementOfTheRun) {
    // SQLite cannot open a directory as a database. The write after the failed read must report
    // the error as well, not just the statement that triggered the opening.
    std::filesystem::create_directories(file);  // a folder where the file should be
    EXPECT_THROW(await(db->scriptsQuery().get()), SqlError);
    EXPECT_THROW(await(db->put(script(1, "a").toCompanion())), SqlError);
}

TEST_F(DatabaseTest, ADamagedFileFailsTheOpeningWithOneClearErrorAndIsLeftAlone) {
    namespace fs = std::filesystem;
    // A database of several pages, written and closed.
    await(db->core().run([](Connection& c) {
        c.transaction([&] {
            // 400 labels of 200 characters are 80000 bytes, which carries the file past the 65536
            // asserted below.
            for (int64_t id = 1; id <= 400; ++id) {
                put(c,
                    script(id, std::string(200, static_cast<char>('a' + id % 26))).toCompanion());
            }
        });
    }));
    // Closed before the bytes are copied, so the copy is taken from a file no connection is still
    // writing.
    await(db->close());
    std::string whole;
    {
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(whole.size(), 16u * 4096);
    std::string scribbled = whole;  // every 7th byte after the first pages overwritten
    // The first 12288 bytes stay intact, header included, so the damage can only be noticed by
    // looking further into the file.
    for (size_t i = 3 * 4096; i < scribbled.size(); i += 7) {
        scribbled[i] = static_cast<char>(i * 31);
    }
    std::string negative = whole;  // the header's user_version (offset 60) set to -3
    // SQLite stores this field big-endian, so ff ff ff fd reads as -3.
    negative.replace(60, 4, std::string("\xff\xff\xff\xfd", 4));
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"cut to half", whole.substr(0, whole.size() / 2)},
                 {"a schema version below zero", negative},
                 {"pages scribbled over", scribbled},
                 {"a text file", "these are not the pages you are looking for\n"},
                 {"cut inside its first page", whole.substr(0, 100)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Truncating replaces the file completely, so no bytes of the previous case remain behind
        // a shorter one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << k.bytes;
        Database damaged([f = file] { return f; });
        try {
            await(damaged.scriptsQuery().get());
            ADD_FAILURE() << "a damaged database opened";
        } catch (const SqlError& e) {
            // All cases must give this one code, even the text file, which SQLite by itself
            // reports as not a database.
            EXPECT_EQ(e.code(), SQLITE_CORRUPT);
            EXPECT_THAT(e.what(), HasSubstr("The database " + file.string() + " is damaged ("));
            EXPECT_THAT(e.what(), HasSubstr("clear the app's data"));
        }
        // Closing after a failed opening may throw or not; both are accepted here. It comes before
        // the comparison, so anything that closing might write would show up there.
        try {
            await(damaged.close());
        } catch (const SqlError&) {
        }
        std::ifstream in(file, std::ios::binary);
        // The opening must not repair, empty or recreate the file, so whatever can still be
        // salvaged stays in it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), k.bytes);
    }
    // The undamaged bytes must open again with all 400 rows, which shows that the damage check
    // does not reject a good file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
    Database healthy([f = file] { return f; });
    EXPECT_EQ(await(healthy.scriptsQuery().get()).size(), 400u);
    await(healthy.close());
}

TEST_F(DatabaseTest, PutUpdatesOnlyTheColumnsTheValueCarries) {
    await(db->put(RawScript{1, "a", 100, std::string("https://x/a.js"), 3}.toCompanion()));
    // Carries neither url nor order. Storing absent columns as NULL would wipe the script's url
    // and its order 3.
    Companion partial(&schema::scripts());
    partial.set("id", int64_t{1}).set("label", std::string("renamed"));
    partial.set("last_update_time", int64_t{200});
    EXPECT_EQ(await(db->put(partial)), 1);
    EXPECT_THAT(rows("SELECT id, label, last_update_time, url, \"order\" FROM scripts"),
                ElementsAre("1|renamed|200|https://x/a.js|3"));
}

// The error has to name the column that was left out, so the cause can be read from the message.
TEST_F(DatabaseTest, PutWithoutARequiredColumnFails) {
    Companion missing(&schema::scripts());
    missing.set("label", std::string("a"));
    try {
        await(db->put(missing));
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_THAT(e.what(), HasSubstr("last_update_time"));
    }
}

// Orders 0 and 1 put 4 before 2. Scripts 3 and 5 have none and come by id, although 5 was stored
// first.
TEST_F(DatabaseTest, ScriptsSortByOrderWithNullsLastThenId) {
    for (const auto& s : {script(5, "e"), script(2, "b", 1), script(3, "c"), script(4, "d", 0)}) {
        await(db->put(s.toCompanion()));
    }
    std::vector<int64_t> ids;
    for (const auto& s : await(db->scriptsQuery().get())) {
        ids.push_back(s.id);
    }
    EXPECT_THAT(ids, ElementsAre(4, 2, 3, 5));
    // No matching row gives an empty result, not an error.
    EXPECT_FALSE(await(db->scriptById(9).getSingle()).has_value());
}

TEST_F(DatabaseTest, UnreadableRowIsSkippedWithOneWarningPerRead) {
    // The order values place the broken row in the middle, so the read has to carry on past it to
    // reach row 3.
    exec(
        "INSERT INTO custom_proxies (id, definition, \"order\") VALUES "
        "(1, '{\"name\":\"a\"}', 'a0'), (2, '[broken', 'a1'), (3, '{\"name\":\"c\"}', 'a2')");
    testing::WarningRecorder warnings;
    auto proxies = await(db->customProxiesQuery().get());
    ASSERT_EQ(proxies.size(), 2u);
    EXPECT_EQ(proxies[0].id, 1);
    EXPECT_EQ(proxies[1].id, 3);
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_THAT(warnings.lines()[0], HasSubstr("Skipped unreadable custom_proxies row: "));
}

TEST_F(DatabaseTest, WatchYieldsAtOnceAndAfterEveryWriteToItsTable) {
    std::vector<size_t> sizes;
    // Registering reports nothing yet; the first list arrives once the loop runs. Only sizes are
    // kept, so an unwanted extra report would show as a repeated number.
    auto handle = db->scriptsQuery().watch([&](const auto& list) { sizes.push_back(list.size()); });
    loop.runUntilIdle();
    EXPECT_THAT(sizes, ElementsAre(0u));
    await(db->put(script(1, "a").toCompanion()));
    loop.runUntilIdle();
    EXPECT_THAT(sizes, ElementsAre(0u, 1u));
    // A write to another table does not wake it.
    await(db->put(RawClashProvider{1, "rule", "p", "", std::nullopt, std::nullopt, std::nullopt}
                      .toCompanion()));
    loop.runUntilIdle();
    EXPECT_THAT(sizes, ElementsAre(0u, 1u));
    // The second script is stored after this, and its size 2 must never appear.
    handle.cancel();
    await(db->put(script(2, "b").toCompanion()));
    loop.runUntilIdle();
    EXPECT_THAT(sizes, ElementsAre(0u, 1u));
}

TEST_F(DatabaseTest, DeletingAProfileCascadesAndWakesDependentWatches) {
    exec(R"(
        INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis,
            auto_update, selected_map, unfold_set) VALUES
            (1, 'custom', 'A', '', 'standard', 0, 0, '{}', '[]'),
            (2, 'url', 'B', 'https://b', 'standard', 0, 0, '{}', '[]');
        INSERT INTO rules (id, profile_id, rule_action) VALUES (10, 1, 'DOMAIN'), (11, NULL, 'MATCH');
        INSERT INTO disabled_rules VALUES (1, 11), (2, 11);
        INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (20, 1, 'G', 'select');
        INSERT INTO custom_proxies (id, definition) VALUES (30, '{}');
        INSERT INTO proxy_dialers VALUES (1, 30, 'G');
    )");
    std::vector<size_t> global;
    // Profile 2 has the only global rule disabled, so its list is empty both before and after the
    // delete. A second report therefore proves that the cascade wakes the watch even when the
    // result stays the same.
    auto h = db->addedRules(2).watch([&](const auto& l) { global.push_back(l.size()); });
    loop.runUntilIdle();
    EXPECT_EQ(await(db->deleteProfile(1)), 1);
    // Deleting an id that does not exist reports 0 rows and does not throw.
    EXPECT_EQ(await(db->deleteProfile(99)), 0);
    loop.runUntilIdle();
    EXPECT_THAT(rows("SELECT id FROM rules"), ElementsAre("11"));
    // The pair of profile 1 goes with the profile, while that of profile 2 stays because rule 11
    // is global and survives.
    EXPECT_THAT(rows("SELECT * FROM disabled_rules"), ElementsAre("2|11"));
    EXPECT_THAT(rows("SELECT * FROM proxy_groups"), IsEmpty());
    EXPECT_THAT(rows("SELECT * FROM proxy_dialers"), IsEmpty());
    EXPECT_GE(global.size(), 2u);
}

TEST_F(DatabaseTest, TransactionRollsBackOnErrorAndHoldsOtherCallersUntilItEnds) {
    await(db->put(script(1, "a").toCompanion()));
    std::vector<std::string> order;
    base::Completer<void> gate;
    auto tx = db->core().transaction<void>([&](Tx& t) -> base::Task<void> {
        // A coroutine's parameters are copied into its frame, but captures live in the lambda
        // object, which is gone after the first suspension. Hence the lambda captures nothing and
        // takes pointers. The gate is passed by value, and its copies share one state.
        return [](Tx* t, base::Completer<void> gate,
                  std::vector<std::string>* order) -> base::Task<void> {
            co_await t->run([](Connection& c) {
                c.execute("UPDATE scripts SET label = 'changed' WHERE id = 1");
            });
            order->push_back("tx wrote");
            co_await gate;
            throw std::runtime_error("boom");
        }(&t, gate, &order);
    });
    // Runs until the transaction waits at the gate, with its update made but not committed.
    loop.runUntilIdle();
    // Issued while the transaction holds the connection: runs after it, sees the rollback.
    auto outside = db->scriptsQuery().get();
    loop.runUntilIdle();
    // Still pending: had the read been let through, it could have seen the label "changed".
    EXPECT_FALSE(outside.done());
    gate.complete();
    // The error thrown inside the transaction reaches its caller, after which the waiting read may
    // proceed.
    EXPECT_THROW(loop.run(tx), std::runtime_error);
    auto scripts = loop.run(outside);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].label, "a");
    EXPECT_THAT(order, ElementsAre("tx wrote"));
}

TEST_F(DatabaseTest, BatchRunsInOneTransaction) {
    Batch batch;
    batch.put(script(1, "a").toCompanion());
    Companion bad(&schema::scripts());
    // Only an id, so this put fails on the required columns. The valid script 1 before it must
    // vanish too, leaving the table empty.
    bad.set("id", int64_t{2});
    batch.put(bad);
    EXPECT_THROW(await(db->core().batch(batch)), SqlError);
    EXPECT_THAT(await(db->scriptsQuery().get()), IsEmpty());
}

TEST_F(DatabaseTest, ClosedDatabaseRefusesStatements) {
    // Opens the file first, so the check is that a closed database does not quietly open it again.
    await(db->put(script(1, "a").toCompanion()));
    await(db->close());
    EXPECT_THROW(await(db->scriptsQuery().get()), SqlError);
}

// Start-up's one call: the key comes from the secure storage, is made there on the first run and
// read back on the next, so what one run sealed the next opens.
TEST(UserDataProtectionTest, TheInstalledProtectionSealsAgeKeysWithTheKeyTheStorageKeeps) {
    base::VirtualLoop loop;
    platform::InMemorySecureStorage storage;
    const std::shared_ptr<platform::DataProtection> first =
        loop.run(installUserDataProtection(storage));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dataProtection(), first);
    const std::string sealed = protectAgeKey("AGE-SECRET-KEY-1XYZ");
    EXPECT_THAT(sealed, ::testing::Not(HasSubstr("XYZ")));

    // A second call on the same storage plays the next run of the program.
    const std::shared_ptr<platform::DataProtection> next =
        loop.run(installUserDataProtection(storage));
    // `first` is still held, so the addresses cannot coincide. Opening the sealed text below then
    // rests on the key kept in the storage and not on the first object.
    EXPECT_NE(next, first);
    EXPECT_EQ(dataProtection(), next);
    EXPECT_EQ(readAgeKey(sealed), std::optional<std::string>("AGE-SECRET-KEY-1XYZ"));
    // The protection is process-wide, and this test has no fixture to clear it for the tests that
    // follow.
    setDataProtection(nullptr);
}

}  // namespace
}  // namespace velquin::db
