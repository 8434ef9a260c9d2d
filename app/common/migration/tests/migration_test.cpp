#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/common/migration/migration.h"
#include "app/common/preferences.h"
#include "app/common/util/path.h"
#include "app/database/database.h"
#include "base/file_ops.h"
#include "base/json.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

base::Task<fs::path> pathOf(fs::path p) {
    co_return p;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One start of the app on a copy of a fixture home: real preferences file, real database.
class MigrationTest : public ::testing::Test {
protected:
    base::VirtualLoop loop;
    fs::path home = fs::temp_directory_path() / ("velquin-migration-" + std::to_string(::getpid()));
    base::RealFileOps real;
    base::FaultyFileOps files{real};

    void SetUp() override {
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }

    void useFixture(const std::string& name) {
        fs::copy(fs::path(VELQUIN_SOURCE_DIR) / "app/common/migration/tests/fixtures" / name, home,
                 fs::copy_options::recursive);
    }

    struct Outcome {
        std::optional<Config> config;
        std::string error;
        int64_t version = 0;
        int64_t upgradeVersion = 0;
        base::Json stored;  // the preferences file
        std::vector<std::string> profiles, scripts, rules, disabled;
    };

    Outcome start() {
        Outcome out;
        AtomicFilePreferencesStore store(
            files, [this] { return pathOf(home / "shared_preferences.json"); });
        Preferences prefs([&] { return SharedPreferences::open(store); }, nullptr);
        db::Database database([this] { return home / "database.sqlite"; });
        AppMigrationStore migrationStore(prefs, database);
        Migration migration(migrationStore,
                            [this]() -> base::Task<std::string> { co_return home.string(); });
        try {
            out.config = loop.run(migration.run());
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        out.version = loop.run(prefs.getVersion());
        out.upgradeVersion = loop.run(prefs.getUpgradeVersion());
        if (fs::exists(home / "shared_preferences.json")) {
            out.stored = base::Json::parse(readFile(home / "shared_preferences.json"));
        }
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
        out.profiles = rows(
            "SELECT label, type, extend_type, script_id IS NOT NULL FROM profiles "
            "ORDER BY label");
        out.scripts = rows("SELECT label FROM scripts");
        out.rules = rows(
            "SELECT rule_action, content, profile_id IS NOT NULL FROM rules ORDER BY "
            "rule_action");
        out.disabled =
            rows("SELECT r.content FROM disabled_rules d JOIN rules r ON r.id = d.rule_id");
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

TEST_F(MigrationTest, UndecodableSettingsAreDefaultsAndStayUnwritten) {
    useFixture("undecodable");
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(*o.config, Config::realFromJson(nullptr));
    EXPECT_EQ(o.stored["velquin.config"], "[not json");
    EXPECT_EQ(o.upgradeVersion, 7);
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
    EXPECT_FALSE(fs::exists(home / "scripts") && !fs::is_empty(home / "scripts"));

    files.clearFaults();
    const Outcome o = start();
    ASSERT_TRUE(o.config) << o.error;
    EXPECT_EQ(o.version, 1);
    EXPECT_EQ(o.config->patchClashConfig.mixedPort, 7899);
    EXPECT_FALSE(o.stored.contains("velquin.clash_config"));
    EXPECT_THAT(o.profiles, ElementsAre("Home|url|script|1", "Local|file|standard|0"));
    EXPECT_THAT(o.scripts, ElementsAre("Rename"));
    EXPECT_THAT(o.rules,
                ElementsAre("DOMAIN|example.com|0", "DOMAIN_SUFFIX|ads.example|1", "MATCH|NULL|1"));
    // "r3" is defined only by a later profile, "zzz" nowhere.
    EXPECT_THAT(o.disabled, ElementsAre("example.com"));
    ASSERT_TRUE(o.config->currentProfileId);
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

TEST(UpgradeSteps, SystemColoursAreDeduplicated) {
    Config c;
    c.themeProps.primaryColor = 0xFFAF52DE;
    c.themeProps.primaryColors = {0xFFFF3B30, 0xFFFF383C, 0xFF000000};
    const Config r = applyUpgradeStep(3, c);
    EXPECT_EQ(r.themeProps.primaryColor, 0xFFCB30E0);
    EXPECT_THAT(r.themeProps.primaryColors, ElementsAre(0xFFFF383C, 0xFF000000));
}

}  // namespace
}  // namespace velquin
