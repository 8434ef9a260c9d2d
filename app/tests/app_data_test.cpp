/*
 * Runs clearAppData against a real temporary folder and an in-memory secure store, then compares
 * what is left with what must stay. The fixture fills both places with user data and with things
 * to keep, and targets() points clearAppData at them through two hooks that record their call in
 * steps. Nothing asynchronous moves until the virtual loop is run, so the tests run it to idle
 * before they read a result. The close-database hook fails in both tests; the preferences hook
 * fails only when preferencesFail is set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_data.h"
#include "app/common/platform_credentials.h"
#include "app/common/platform_login_store.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/secure_storage.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

class ClearAppDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder; the
        // removal below clears what an aborted run with the same id may have left.
        home = fs::temp_directory_path() / ("velquin-clear-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        // A mix of files to go and files to stay. shared_preferences.json is expected to stay
        // because emptying the preferences is left to the clearPreferences hook, which only
        // records its call here.
        for (const char* f : {"database.sqlite", "database.sqlite-journal", "config.yaml",
                              "shared_preferences.json", "shared_preferences.json.damaged",
                              "platform.accepted.json", "platform.json", "Brantel.lock"}) {
            std::ofstream(home / f) << "x";
        }
        for (const char* d :
             {"profiles", "providers/1", "scripts", "responses", "platform-discovery", "update"}) {
            fs::create_directories(home / d);
            std::ofstream(home / d / "file") << "x";
        }
        // Secrets of two platforms, an account, and what must stay.
        for (const std::string id : {"velquin-production", "velquin-test"}) {
            const std::string session = platformCredentialKey("session", id);
            for (const char* suffix : {"", ".profiles", ".lines"}) {
                put(session + suffix);
            }
            // These two keys carry the account after the platform id, so clearing has to find them
            // without being told the account: targets() passes platform ids only.
            put(platformCredentialKey("domain-routing", id + "|demo@velquin.test"));
            put(platformCredentialKey("socks5-chain", id + "|demo@velquin.test"));
            // The loop runs inside this block because logins and rec end with the iteration, and
            // the record must be written before that.
            PlatformLoginStore logins(storage, platformCredentialKey("logins", id), {});
            auto rec = logins.record("demo@velquin.test", "secret-password", true);
            loop.runUntilIdle();
        }
        put("pobbi.platform.installation.id");
        put("pobbi.platform.installation.key");
        put("velquin.platform.config.v1.velquin-production");
        put("velquin.discovery.v1.velquin-production");
    }
    void TearDown() override { fs::remove_all(home); }

    void put(const std::string& key) {
        // Finishes the write before returning, so the store is complete when a test starts.
        auto w = storage->write(key, "value");
        loop.runUntilIdle();
    }
    std::set<std::string> keys() {
        std::set<std::string> k;
        for (const auto& [key, value] : storage->values()) {
            k.insert(key);
        }
        return k;
    }

    AppDataTargets targets() {
        AppDataTargets t;
        t.home = home;
        t.updateDir = home / "update";
        t.storage = storage;
        // In another order than they were stored and with one id twice: clearing a platform whose
        // keys are already gone must do no harm.
        t.platformIds = {"velquin-test", "velquin-production", "velquin-test"};
        t.clearPreferences = [this]() -> base::Task<void> {
            steps.push_back("preferences");
            if (preferencesFail) {
                throw std::runtime_error("preferences locked");
            }
            co_return;
        };
        // Without co_return or co_await this lambda is a plain function, so the error leaves the
        // call itself and no task is ever returned. The preferences hook above is a coroutine,
        // whose error arrives through its task.
        t.closeDatabase = [this]() -> base::Task<void> {
            steps.push_back("database");
            throw std::runtime_error("busy");
        };
        return t;
    }

    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    fs::path home;
    std::shared_ptr<platform::InMemorySecureStorage> storage =
        std::make_shared<platform::InMemorySecureStorage>();
    std::vector<std::string> steps;
    bool preferencesFail = false;
};

TEST_F(ClearAppDataTest, EverythingOfTheUserGoesButTheDeviceAndTheSignedConfiguration) {
    auto clear = clearAppData(targets());
    loop.runUntilIdle();
    ASSERT_TRUE(clear.done());
    EXPECT_NO_THROW(clear.result()) << "a database that fails to close is only logged";
    EXPECT_EQ(steps, (std::vector<std::string>{"preferences", "database"}));

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(home)) {
        left.insert(e.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"shared_preferences.json", "platform.accepted.json",
                                           "platform.json", "Brantel.lock", "platform-discovery"}));
    EXPECT_EQ(keys(), (std::set<std::string>{"pobbi.platform.installation.id",
                                             "pobbi.platform.installation.key",
                                             "velquin.platform.config.v1.velquin-production",
                                             "velquin.discovery.v1.velquin-production"}));
    bool logged = false;
    for (const auto& t : logs.texts()) {
        logged = logged || t == "[APP] close database failed: busy";
    }
    EXPECT_TRUE(logged);
}

TEST_F(ClearAppDataTest, AFailedStepStillLetsTheOthersRunAndIsReportedAtTheEnd) {
    preferencesFail = true;
    auto clear = clearAppData(targets());
    loop.runUntilIdle();
    ASSERT_TRUE(clear.done());
    EXPECT_THROW(clear.result(), std::runtime_error);
    EXPECT_FALSE(fs::exists(home / "profiles"));
    EXPECT_FALSE(fs::exists(home / "database.sqlite"));
    // The same four keys as in the test above: two of the installation, one configuration and one
    // discovery entry.
    EXPECT_EQ(keys().size(), 4u);
}

}  // namespace
}  // namespace velquin
