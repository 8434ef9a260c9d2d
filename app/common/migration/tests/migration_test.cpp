/*
 * Runs the start-up migration against copies of fixture homes and checks the returned config, the
 * preferences file, the database rows and the files left in the home folder. Most tests fill the
 * home, call start() and compare its Outcome; calling it again on the same home plays the next
 * start of the app. The legacy tests refuse renames of the preferences file, or kill a child
 * process at a numbered step, and then expect a plain start to finish the conversion without
 * duplicates. The child is this same test program, told through environment variables which home
 * to use and where to die.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/common/migration/migration.h"
#include "app/common/preferences.h"
#include "app/common/util/datetime.h"
#include "app/common/util/path.h"
#include "app/database/database.h"
#include "app/database/tests/kill_points.h"
#include "app/models/core_records.h"
#include "base/file_ops.h"
#include "base/json.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Takes the path by value so that the coroutine frame owns a copy: the temporary that the calling
// lambda builds may be gone before the task runs.
base::Task<fs::path> pathOf(fs::path p) {
    co_return p;
}

// Reads in binary, so comparisons of a file before and after a start are exact to the byte. A
// missing file gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::kill_points::installKillingVfs;
using testing::kill_points::KillingFileOps;
using testing::kill_points::runKilledChild;

// One start of the app on a copy of a fixture home: real preferences file, real database.
class MigrationTest : public ::testing::Test {
protected:
    // Shared by the starts of one test, as `files` is: a wall time or a fault set before start()
    // stays in force for later starts until it is changed or cleared.
    base::VirtualLoop loop;
    base::ScopedTempDir temp{"velquin-migration"};
    // Members are built in order of declaration, so `temp` has to stay above `home`, and `real`
    // above `files`, which wraps it.
    const fs::path home = temp.path();
    base::RealFileOps real;
    base::FaultyFileOps files{real};

    // Merges the fixture into the existing home. Without an overwrite option the copy throws when
    // a file of the same name is there already, so call it before a test writes files of its own.
    void useFixture(const std::string& name) {
        fs::copy(fs::path(VELQUIN_SOURCE_DIR) / "app/common/migration/tests/fixtures" / name, home,
                 fs::copy_options::recursive);
    }

    struct Outcome {
        // Empty when the migration threw; `error` then holds the text of the exception.
        std::optional<Config> config;
        std::string error;
        int64_t version = 0;
        int64_t upgradeVersion = 0;
        base::Json stored;  // the preferences file
        std::vector<std::string> profiles, scripts, scriptTimes, rules, disabled;
    };

    // Builds a new Preferences and Database per call, so what one start hands to the next goes
    // through the files of the home, as it would between two processes. The outcome is collected
    // after a failed migration too, which lets tests check what a failure left behind.
    Outcome start() {
        Outcome out;
        AtomicFilePreferencesStore store(
            files, [this] { return pathOf(home / "shared_preferences.json"); });
        Preferences prefs([&] { return SharedPreferences::open(store); }, nullptr);
        db::Database database([this] { return home / "database.sqlite"; });
        AppMigrationStore migrationStore(prefs, database);
        // No file operations are passed, so scripts and profile files go through the real ones.
        // Faults set on `files` hit the preferences file alone.
        Migration migration(migrationStore,
                            [this]() -> base::Task<std::string> { co_return home.string(); });
        try {
            out.config = loop.run(migration.run());
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        try {
            out.version = loop.run(prefs.getVersion());
            out.upgradeVersion = loop.run(prefs.getUpgradeVersion());
        } catch (const std::exception&) {
            // One unreadable value marks both as -1, even if the other could be read.
            out.version = out.upgradeVersion = -1;  // unreadable
        }
        if (fs::exists(home / "shared_preferences.json")) {
            // Parses the file itself instead of asking `prefs`, so the tests see what reached the
            // disk.
            out.stored = base::Json::parse(readFile(home / "shared_preferences.json"));
        }
        // Gives one text per row with the columns joined by "|": label Home, type url, extend_type
        // script and a set script_id become "Home|url|script|1".
        auto rows = [&](const std::string& sql) {
            return loop.run(database.core().run([sql](db::Connection& c) {
                std::vector<std::string> lines;
                c.query(sql, {}, [&](const db::Row& row) {
                    std::string line;
                    for (int i = 0; i < row.columnCount(); ++i) {
                        line += (i ? "|" : "") + db::sqlValueText(row.value(i));
                    }
                    lines.push_back(line);
                });
                return lines;
            }));
        };
        // Conversion draws new ids that a test cannot know beforehand, so the queries tell whether
        // a link is set, or follow it to a readable text, instead of showing the id.
        out.profiles = rows(
            "SELECT label, type, extend_type, script_id IS NOT NULL FROM profiles "
            "ORDER BY label");
        out.scripts = rows("SELECT label FROM scripts");
        out.scriptTimes = rows("SELECT last_update_time FROM scripts");
        out.rules = rows(
            "SELECT rule_action, content, profile_id IS NOT NULL FROM rules ORDER BY "
            "rule_action");
        out.disabled =
            rows("SELECT r.content FROM disabled_rules d JOIN rules r ON r.id = d.rule_id");
        // Closed before returning, because the next start opens the same database file.
        loop.run(database.close());
        return out;
    }
};

TEST_F(MigrationTest, NothingStoredGivesDefaultsAndCurrentVersions) {
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(*o.config, Config::realFromJson(nullptr));
    EXPECT_EQ(o.version, 1);
    EXPECT_EQ(o.upgradeVersion, 7);
    EXPECT_TRUE(o.profiles.empty());
}

TEST_F(MigrationTest, NewerDataVersionEndsTheStart) {
    useFixture("version2");
    const Outcome o = start();
    EXPECT_FALSE(o.config);
    EXPECT_EQ(o.error, "Local data version 2 is newer than 1.");
}

TEST_F(MigrationTest, AVersionOfAnotherTypeEndsTheStartAndTheFileStaysAsItIs) {
    // The data version is a valid number and just the upgrade version is text, so the second check
    // is what has to stop the start.
    const std::string text = R"({"velquin.version":1,"velquin.upgradeVersion":"7"})";
    std::ofstream(home / "shared_preferences.json") << text;
    const Outcome o = start();
    EXPECT_FALSE(o.config);
    EXPECT_EQ(o.error, "type 'String' is not a subtype of type 'int' of 'upgradeVersion'");
    EXPECT_EQ(readFile(home / "shared_preferences.json"), text);
}

TEST_F(MigrationTest, UndecodableSettingsAreDefaultsAndStayUnwritten) {
    useFixture("undecodable");
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(*o.config, Config::realFromJson(nullptr));
    // The defaults serve this start without being saved over the text that could not be decoded.
    EXPECT_EQ(o.stored["velquin.config"], "[not json");
    EXPECT_EQ(o.upgradeVersion, 7);
    // Kept aside too, for the day defaults are saved over it.
    const std::string kept = readFile(home / "shared_preferences.json.damaged");
    EXPECT_EQ(base::Json::parse(kept)["velquin.config"], "[not json");
}

TEST_F(MigrationTest, ADamagedDatabaseEndsTheStartWithTheTextOfTheErrorPage) {
    useFixture("legacy");
    const std::string prefs = readFile(home / "shared_preferences.json");
    // A SQLite file begins with 16 bytes: these 15 characters and a zero byte, which is appended
    // separately because building a string from a literal stops at its terminator. The 5000 bytes
    // after it are no valid database content.
    std::string bytes = "SQLite format 3";
    bytes.push_back('\0');
    bytes += std::string(5000, '\x5a');
    std::ofstream(home / "database.sqlite", std::ios::binary) << bytes;
    // Set up by hand because start() queries the rows outside its try blocks and so needs a
    // database that opens.
    AtomicFilePreferencesStore store(files,
                                     [this] { return pathOf(home / "shared_preferences.json"); });
    Preferences preferences([&] { return SharedPreferences::open(store); }, nullptr);
    db::Database database([this] { return home / "database.sqlite"; });
    AppMigrationStore migrationStore(preferences, database);
    Migration migration(migrationStore,
                        [this]() -> base::Task<std::string> { co_return home.string(); });
    try {
        loop.run(migration.run());
        ADD_FAILURE() << "started over a damaged database";
    } catch (const std::exception& e) {
        // Matches up to the opening bracket, leaving the detail that follows it free to vary.
        EXPECT_THAT(e.what(),
                    ::testing::HasSubstr("The database " + (home / "database.sqlite").string() +
                                         " is damaged ("));
    }
    // Closing a damaged database may throw as well; that is not what is tested here.
    try {
        loop.run(database.close());
    } catch (const std::exception&) {
    }
    EXPECT_EQ(readFile(home / "shared_preferences.json"), prefs) << "nothing converted";
    EXPECT_EQ(readFile(home / "database.sqlite"), bytes);
}

TEST_F(MigrationTest, UpgradeFromThreeRunsTheLaterStepsOnce) {
    useFixture("upgrade3");
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_FALSE(o.config->themeProps.sidebarBlur);
    // Step 2 is not re-run from version 3.
    EXPECT_EQ(o.config->themeProps.liquidGlass, LiquidGlassMode::standard);
    EXPECT_TRUE(o.config->appSettingProps.autoCheckUpdate);
    EXPECT_TRUE(o.config->patchClashConfig.geoAutoUpdate);
    EXPECT_EQ(o.upgradeVersion, 7);
    // The config is stored as JSON text inside the JSON of the preferences file, hence the second
    // parse. Comparing it with the returned config shows that the upgraded values were saved too.
    const base::Json savedMap = base::Json::parse(o.stored["velquin.config"].get<std::string>());
    const Config saved = Config::realFromJson(&savedMap);
    EXPECT_EQ(saved, *o.config);
}

TEST_F(MigrationTest, ClashConfigOfACurrentMapIsRemovedButDoesNotReplace) {
    useFixture("clash_current");
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(o.config->patchClashConfig.mixedPort, 7001);
    EXPECT_FALSE(o.stored.contains("velquin.clash_config"));
    EXPECT_EQ(o.version, 1);
}

TEST_F(MigrationTest, LegacyDataIsConvertedOnceEvenAfterAFailedSave) {
    useFixture("legacy");
    // Every rename of the preferences file is refused: the save fails after its retries.
    files.failRenames(1000);
    const Outcome failed = start();
    EXPECT_FALSE(failed.config);
    EXPECT_EQ(failed.error, "Failed to save migrated preferences");
    EXPECT_TRUE(failed.profiles.empty()) << "rows visible without the version that says so";
    EXPECT_FALSE(failed.stored.contains("velquin.version"));
    // Only the legacy file is left: the failed attempt's copies went with it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "profiles"), fs::directory_iterator()),
              1);
    // Passes when the scripts folder was not created as well as when it is empty.
    EXPECT_FALSE(fs::exists(home / "scripts") && !fs::is_empty(home / "scripts"));

    files.clearFaults();
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(o.version, 1);
    EXPECT_EQ(o.config->patchClashConfig.mixedPort, 7899);
    EXPECT_FALSE(o.stored.contains("velquin.clash_config"));
    // The first row is a url profile with a linked script, the second a file profile without one.
    EXPECT_THAT(o.profiles, ElementsAre("Home|url|script|1", "Local|file|standard|0"));
    EXPECT_THAT(o.scripts, ElementsAre("Rename"));
    // The last column tells whether the rule belongs to a profile: the rule for example.com has
    // none, the other two do. The MATCH rule has no content, which is printed as NULL.
    EXPECT_THAT(o.rules,
                ElementsAre("DOMAIN|example.com|0", "DOMAIN_SUFFIX|ads.example|1", "MATCH|NULL|1"));
    // "r3" is defined only by a later profile, "zzz" nowhere.
    EXPECT_THAT(o.disabled, ElementsAre("example.com"));
    ASSERT_TRUE(o.config->currentProfileId);
    // The copy is named after the new id, so finding the old content under this name shows that
    // id, row and file agree.
    const auto copied = home / "profiles" / (std::to_string(*o.config->currentProfileId) + ".yaml");
    EXPECT_THAT(readFile(copied), HasSubstr("MATCH,DIRECT"));
    // A legacy id that is not a number names no file: nothing was read or written outside.
    EXPECT_FALSE(fs::exists(home.parent_path().parent_path() / "outside.yaml"));

    // The next start takes the current path and converts nothing again.
    const Outcome again = start();
    ASSERT_TRUE(again.config) << again.error;
    EXPECT_EQ(again.profiles, o.profiles);
    EXPECT_EQ(again.rules, o.rules);
}

// A profile file that no row names (a process died between the two) goes at the next start,
// but only once the data is converted: an unfinished conversion still reads its files.
TEST_F(MigrationTest, FilesThatNoRowNamesGoOnceTheDataIsConverted) {
    useFixture("legacy");
    std::ofstream(home / "profiles" / "555.yaml") << "proxies: []\n";
    // Not a .yaml file, so the sweep has to leave it although no profile names it.
    std::ofstream(home / "profiles" / "notes.txt") << "not a profile\n";
    files.failRenames(1000);  // the conversion cannot be saved: it stays unfinished
    const Outcome failed = start();
    EXPECT_FALSE(failed.config);
    // The source file of the unfinished conversion; the next start reads it again.
    EXPECT_TRUE(fs::exists(home / "profiles" / "100.yaml"));
    EXPECT_TRUE(fs::exists(home / "profiles" / "555.yaml"));

    files.clearFaults();
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    ASSERT_TRUE(o.config->currentProfileId);
    const std::string kept = std::to_string(*o.config->currentProfileId) + ".yaml";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home / "profiles")) {
        left.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. After sorting, the name made of digits comes before
    // "notes.txt".
    std::sort(left.begin(), left.end());
    EXPECT_THAT(left, ElementsAre(kept, "notes.txt"));
}

// Time reaches these records only through the loop's clock: a migrated script, a script saved
// again and a log line all carry the loop's wall time, not the machine's.
TEST_F(MigrationTest, MigratedScriptsSavedScriptsAndLogLinesTakeTheLoopsTime) {
    const int64_t at = 981173106000;  // 2001-02-03T04:05:06Z
    // Has to be set before start(), which stamps the converted script from this clock.
    loop.setWallMillis(at);
    useFixture("legacy");
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    // The column holds seconds: 981173106000 ms is stored as 981173106.
    EXPECT_THAT(o.scriptTimes, ElementsAre(std::to_string(at / 1000)));

    AppPath::supportDirectory = [this]() -> base::Task<fs::path> { co_return home; };
    appPath().rebind();
    const Script saved = loop.run(Script{.id = 9, .label = "s"}.save("main = 1"));
    // Here the same instant is given in microseconds, hence the factor of 1000.
    EXPECT_EQ(saved.lastUpdateTime, (DateTime{at * 1000, false}));

    // Computed instead of written out, because the text depends on the time zone of the machine.
    const std::string local = showFull(QDateTime::fromMSecsSinceEpoch(at)).toStdString();
    EXPECT_EQ(Log::app("x").dateTime, local);
    // The parsed log line carries no time of its own, so it takes the current one from the loop.
    EXPECT_EQ(Log::fromJson(Json::parse(R"({"Payload": "x"})")).dateTime, local);
}

// Runs in a child process (see the test below): one start on VELQUIN_KILL_HOME that dies at
// step VELQUIN_KILL_AT, or, with 0, counts its steps into the file "steps".
TEST(MigrationKillChild, Run) {
    // In an ordinary run of the test program the variable is unset and the test skips itself.
    const char* home = std::getenv("VELQUIN_KILL_HOME");
    if (home == nullptr) {
        GTEST_SKIP() << "only run by LegacyConversionSurvivesAKillAtEveryStep";
    }
    testing::kill_points::killAt = std::atoi(std::getenv("VELQUIN_KILL_AT"));
    // Installed before the database opens, so that the steps of SQLite's own file access are
    // counted along with those of `files`.
    installKillingVfs();
    base::VirtualLoop loop;
    KillingFileOps files;
    const fs::path dir = home;
    AtomicFilePreferencesStore store(files,
                                     [dir] { return pathOf(dir / "shared_preferences.json"); });
    Preferences prefs([&] { return SharedPreferences::open(store); }, nullptr);
    db::Database database([dir] { return dir / "database.sqlite"; });
    AppMigrationStore migrationStore(prefs, database);
    // Unlike start(), this passes the killing file operations to the migration too, which makes
    // the writing of scripts and profile files part of the numbered steps.
    Migration migration(
        migrationStore, [dir]() -> base::Task<std::string> { co_return dir.string(); }, files);
    loop.run(migration.run());
    loop.run(database.close());
    // Reached when no kill struck, after the database is closed, so the number covers the whole
    // start. The plain stream adds no step of its own.
    std::ofstream(dir / "steps") << testing::kill_points::steps.load();
}

// Returns the wait status of the child. The name has to match the test above, so rename both
// together.
int runKilledStart(const fs::path& home, int at) {
    return runKilledChild("MigrationKillChild.Run", home, at);
}

// A missing folder counts as 0, like an empty one.
size_t fileCount(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        return 0;
    }
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(MigrationTest, LegacyConversionSurvivesAKillAtEveryStep) {
    useFixture("legacy");
    // Lies beside the home, not inside it, so fresh() can delete the home and still copy from
    // here.
    const fs::path fixture = home.string() + ".fixture";
    fs::remove_all(fixture);
    fs::copy(home, fixture, fs::copy_options::recursive);
    // The counting run and the earlier kills change the home; starting from the same state keeps
    // step `at` the same point of the conversion.
    auto fresh = [&] {
        fs::remove_all(home);
        fs::copy(fixture, home, fs::copy_options::recursive);
    };

    const int counted = runKilledStart(home, 0);
    ASSERT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << counted;
    int total = 0;
    std::ifstream(home / "steps") >> total;
    // Guards against an empty loop: if the file were missing, `total` would stay 0 and the test
    // would pass without killing anything.
    ASSERT_GT(total, 10);

    for (int at = 1; at <= total; ++at) {
        SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(total));
        fresh();
        const int status = runKilledStart(home, at);
        // A child that exits normally here did not reach step `at`, which would mean that the
        // count does not repeat from run to run.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // Recovers in this process with file operations that do not kill. Whether the kill came
        // before or after the commit, the result has to be the same.
        const Outcome o = start();
        ASSERT_TRUE(o.config) << o.error;
        EXPECT_EQ(o.version, 1);
        EXPECT_THAT(o.profiles, ElementsAre("Home|url|script|1", "Local|file|standard|0"));
        EXPECT_THAT(o.scripts, ElementsAre("Rename"));
        EXPECT_THAT(o.rules, ElementsAre("DOMAIN|example.com|0", "DOMAIN_SUFFIX|ads.example|1",
                                         "MATCH|NULL|1"));
        EXPECT_THAT(o.disabled, ElementsAre("example.com"));
        EXPECT_FALSE(o.stored.contains("velquin.migration_ids"));
        // The copy of "Home" (the legacy file goes once the conversion is done); one script:
        // no attempt left files behind.
        EXPECT_EQ(fileCount(home / "profiles"), 1u);
        EXPECT_EQ(fileCount(home / "scripts"), 1u);
        // Stops at the first failing step, whose number the trace shows, and still reaches the
        // removal of the fixture copy.
        if (HasFailure()) {
            break;
        }
    }
    fs::remove_all(fixture);
}

TEST(UpgradeSteps, SystemColoursAreDeduplicated) {
    Config c;
    c.themeProps.primaryColor = 0xFFAF52DE;
    c.themeProps.primaryColors = {0xFFFF3B30, 0xFFFF383C, 0xFF000000};
    const Config r = applyUpgradeStep(3, c);
    EXPECT_EQ(r.themeProps.primaryColor, 0xFFCB30E0);
    // 0xFFFF3B30 is replaced by 0xFFFF383C, which the list already holds, so three entries become
    // two; the first position is kept and 0xFF000000 stays as it is.
    EXPECT_THAT(r.themeProps.primaryColors, ElementsAre(0xFFFF383C, 0xFF000000));
}

}  // namespace
}  // namespace velquin
