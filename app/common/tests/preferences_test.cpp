/*
 * Exercises two layers of saved settings. AtomicFilePreferencesStore keeps a JSON file and
 * replaces it through a temporary file and a rename; Preferences sits on top, adds versions, holds
 * the config as JSON text under one key and seals its secrets with a key from the keychain. The
 * tests write to a real temporary directory, inject disk faults through FaultyFileOps and run
 * coroutines on a virtual loop, so retry delays take no real time. Checks read the file itself, so
 * they show what a later start would find.
 */
#include "app/common/preferences.h"

#include <gtest/gtest.h>

#include "app/common/util/file_ext.h"
#include "app/common/util/json_read.h"
#include "app/common/util/tests/log_capture.h"
#include "base/json.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "platform/user_data_protection.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Takes the path by value so that the coroutine frame holds its own copy. A reference could dangle
// if the task ran after the caller's path was gone.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

class PreferencesTest : public ::testing::Test {
protected:
    // The home directory does not exist yet. The store's first save creates it; a test that writes
    // the file itself has to create it first.
    void SetUp() override { file = dir / "home" / "shared_preferences.json"; }

    // The path is copied into the callback, so changing file afterwards does not redirect a store
    // already made.
    std::unique_ptr<AtomicFilePreferencesStore> makeStore(base::FileOps& ops) {
        return std::make_unique<AtomicFilePreferencesStore>(ops,
                                                            [p = file] { return pathTask(p); });
    }
    // Reads through the real operations, so faults injected into a store's own operations cannot
    // disturb the checks.
    std::string fileText() { return real.readAll(file); }
    Json fileJson() { return Json::parse(fileText()); }
    // Looks only in the target's directory, which must exist by then, as the iterator throws on a
    // missing one.
    bool leftoverTemp() {
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().extension() == ".tmp")
                return true;
        return false;
    }

    base::VirtualLoop loop;
    base::RealFileOps real;
    base::ScopedTempDir temp{"velquin-prefs"};
    // Initialised from temp, so it has to stay declared after it.
    const fs::path dir = temp.path();
    fs::path file;
};

TEST_F(PreferencesTest, StoreKeepsOrderAndForeignKeys) {
    auto store = makeStore(real);
    EXPECT_TRUE(loop.run(store->setValue("velquin.A", 1)));
    EXPECT_EQ(fileText(), R"({"velquin.A":1})");
    loop.run(store->setValue("velquin.B", "b"));
    // Overwriting a key keeps its place: A stays in front of B and is not appended again.
    loop.run(store->setValue("velquin.A", 2));
    EXPECT_EQ(fileText(), R"({"velquin.A":2,"velquin.B":"b"})");

    real.writeAll(file, R"({"other":true,"velquin.x":[1]})");
    auto fresh = makeStore(real);
    // Only keys with the velquin. prefix are visible, and clear removes just those. The foreign
    // key "other" survives in the file.
    EXPECT_EQ(loop.run(fresh->getAll()), Json::parse(R"({"velquin.x":[1]})"));
    EXPECT_TRUE(loop.run(fresh->clear()));
    EXPECT_EQ(fileText(), R"({"other":true})");
}

TEST_F(PreferencesTest, ArrayFileReadsEmptyAndInvalidFileFailsUntilDeleted) {
    real.createDirectories(file.parent_path());
    // Valid JSON that is no object counts as empty, and the next save replaces it. Text that does
    // not parse is treated differently below: reading and saving both fail and the file stays as
    // it was, so a save cannot wipe settings that might still be rescued.
    real.writeAll(file, "[1,2]");
    auto store = makeStore(real);
    EXPECT_EQ(loop.run(store->getAll()), Json::object());
    loop.run(store->setValue("velquin.k", true));
    EXPECT_EQ(fileText(), R"({"velquin.k":true})");

    real.writeAll(file, "{not json");
    auto broken = makeStore(real);
    EXPECT_ANY_THROW(loop.run(broken->getAll()));
    EXPECT_ANY_THROW(loop.run(broken->setValue("velquin.k", 1)));
    EXPECT_EQ(fileText(), "{not json");
    // The same store object recovers once the file is gone, so a failed read must not be
    // remembered.
    fs::remove(file);
    EXPECT_EQ(loop.run(broken->getAll()), Json::object());

    // Nested far deeper than any setting: damaged like any other unreadable file, and
    // neither the read nor a save runs out of stack.
    const std::string deep =
        "{\"velquin.k\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    real.writeAll(file, deep);
    auto nested = makeStore(real);
    EXPECT_ANY_THROW(loop.run(nested->getAll()));
    EXPECT_ANY_THROW(loop.run(nested->setValue("velquin.k", 1)));
    EXPECT_EQ(fileText(), deep);
}

TEST_F(PreferencesTest, RenameRetriesEvery50msThenGivesUpWithoutTemporaryFile) {
    base::FaultyFileOps faulty(real);
    auto store = makeStore(faulty);
    // Two failures cost two waits of 50 ms and the third try succeeds. The task is therefore still
    // pending at 99 ms and done at 100.
    faulty.failRenames(2);
    auto task = store->setValue("velquin.a", 1);
    // Brings the save to its first wait without moving the clock, so the advances below count from
    // there.
    loop.runUntilIdle();
    loop.advance(std::chrono::milliseconds(99));
    EXPECT_FALSE(task.done());
    loop.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.result());
    EXPECT_EQ(faulty.renameCalls(), 3);

    ScopedLogCapture capture;
    faulty.failRenames(100);
    auto failing = store->setValue("velquin.a", 2);
    loop.runUntilIdle();
    // Ten tries have nine waits between them, 9 x 50 = 450 ms: still pending at 449, finished one
    // later.
    loop.advance(std::chrono::milliseconds(449));
    EXPECT_FALSE(failing.done());
    loop.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(failing.done());
    EXPECT_FALSE(failing.result());
    // The counter runs on across both saves: 3 earlier tries plus 10 now.
    EXPECT_EQ(faulty.renameCalls(), 13);
    EXPECT_FALSE(leftoverTemp());
    ASSERT_EQ(capture.warnings().size(), 1u);
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(capture.warnings()[0].rfind("Save preferences failed: ", 0), 0u);
    EXPECT_EQ(fileText(), R"({"velquin.a":1})");
    // The next successful write stores the change too.
    faulty.clearFaults();
    // The failed save left the file at 1, but the store kept the value 2 in memory. Writing b
    // therefore brings a up to date as well.
    EXPECT_TRUE(loop.run(store->setValue("velquin.b", 3)));
    EXPECT_EQ(fileText(), R"({"velquin.a":2,"velquin.b":3})");
}

TEST_F(PreferencesTest, FullDiskLeavesTargetAndNoTemporaryFile) {
    base::FaultyFileOps faulty(real);
    auto store = makeStore(faulty);
    loop.run(store->setValue("velquin.a", 1));
    faulty.setDiskFull(3);
    // A full disk shows in the result, not as an exception. The new text goes to the temporary
    // file first, so the old target stays whole.
    EXPECT_FALSE(loop.run(store->setValue("velquin.a", "a long value")));
    EXPECT_EQ(fileText(), R"({"velquin.a":1})");
    EXPECT_FALSE(leftoverTemp());
}

class FacadeTest : public PreferencesTest {
protected:
    void SetUp() override {
        // The base version has to run too, because it sets file.
        PreferencesTest::SetUp();
        protection = loop.run(platform::openUserDataProtection(keychain));
    }
    // The store is a member because the facade's callback reaches it through this. A second call
    // destroys the store an earlier facade may still use, so finish with one facade before making
    // the next.
    std::unique_ptr<Preferences> makeFacade() {
        store = makeStore(real);
        return std::make_unique<Preferences>([this] { return SharedPreferences::open(*store); },
                                             protection);
    }
    platform::InMemorySecureStorage keychain;
    std::shared_ptr<platform::DataProtection> protection;
    std::unique_ptr<AtomicFilePreferencesStore> store;
};

TEST_F(FacadeTest, FreshInstallAndVersions) {
    // No file exists yet, and that is a normal state: the facade is usable, both versions read 0
    // and there is no config.
    auto prefs = makeFacade();
    EXPECT_TRUE(loop.run(prefs->isInit()));
    EXPECT_EQ(loop.run(prefs->getVersion()), 0);
    EXPECT_EQ(loop.run(prefs->getUpgradeVersion()), 0);
    EXPECT_FALSE(loop.run(prefs->getConfigMap()));
    loop.run(prefs->setUpgradeVersion());
    loop.run(prefs->setVersion());
    // The two versions live under separate keys and move independently: 7 is stored here, while
    // the other reads 1.
    EXPECT_EQ(fileJson()["velquin.upgradeVersion"], 7);
    EXPECT_EQ(loop.run(prefs->getVersion()), 1);
    EXPECT_FALSE(loop.run(prefs->getAppliedConfigMd5()));
}

TEST_F(FacadeTest, DamagedSettingsAreWarningsAndDamagedVersionsTypeErrors) {
    // The file parses, but each value is damaged in its own way: a version as text, a config that
    // holds an array instead of an object, and a version with a fraction.
    const std::string text =
        R"({"velquin.version":"1","velquin.config":"[1]","velquin.upgradeVersion":7.5})";
    real.createDirectories(file.parent_path());
    real.writeAll(file, text);
    auto prefs = makeFacade();
    ScopedLogCapture capture;
    // A bad config is survivable, so it gives one warning and no map. A bad version throws
    // instead, and the warning count of 1 checked further down shows that it logs nothing.
    EXPECT_FALSE(loop.run(prefs->getConfigMap()));
    auto warnings = capture.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("getConfigMap error ", 0), 0u);

    try {
        loop.run(prefs->getVersion());
        ADD_FAILURE() << "a text version read as a number";
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "type 'String' is not a subtype of type 'int' of 'version'");
    }
    EXPECT_THROW(loop.run(prefs->getUpgradeVersion()), JsonReadError);
    EXPECT_EQ(capture.warnings().size(), 1u);
    // Reading damaged values must not rewrite the file.
    EXPECT_EQ(fileText(), text);
}

TEST_F(FacadeTest, UndecodableSettingsAreKeptBesideTheDefaults) {
    fs::path damaged = file;
    // += appends to the file name itself; /= would make a path below it.
    damaged += ".damaged";
    real.createDirectories(file.parent_path());
    // A config cut short (a killed editor, a full disk elsewhere), then a newer damage.
    for (const std::string config : {R"({\"appSetting\":{\"loc)", R"([1])"}) {
        const std::string text = R"({"velquin.config":")" + config + R"(","velquin.version":1})";
        real.writeAll(file, text);
        auto prefs = makeFacade();
        EXPECT_FALSE(loop.run(prefs->getConfigMap()));
        // The second read and the save must leave the copy alone: it still equals the damaged text
        // at the end of the round. In the next round the newer damage replaces it.
        EXPECT_FALSE(loop.run(prefs->getConfigMap()));
        EXPECT_TRUE(loop.run(prefs->saveConfig(Config{})));
        EXPECT_TRUE(loop.run(prefs->getConfigMap()));
        EXPECT_EQ(real.readAll(damaged), text) << "the newest damaged file only";
    }

    // A copy that cannot be written is reported; the settings are read as before.
    real.writeAll(file, R"({"velquin.config":"{"})");
    base::FaultyFileOps faulty(real);
    faulty.setDiskFull(0);
    store = makeStore(faulty);
    Preferences prefs([this] { return SharedPreferences::open(*store); }, protection);
    ScopedLogCapture capture;
    EXPECT_FALSE(loop.run(prefs.getConfigMap()));
    // The first warning is for the config, the second for the copy that could not be written.
    ASSERT_EQ(capture.warnings().size(), 2u);
    EXPECT_EQ(capture.warnings()[1].rfind("Keeping the damaged settings failed: ", 0), 0u);
    // The failed copy did not harm the one from the loop's second round, which is recognised by
    // its [1].
    EXPECT_EQ(real.readAll(damaged).find("[1]") != std::string::npos, true);
}

TEST_F(FacadeTest, UnreadableFileMakesTheFacadeUnavailable) {
    real.createDirectories(file.parent_path());
    real.writeAll(file, "{");
    auto prefs = makeFacade();
    // Here the whole file is unreadable, not just one value. The facade then answers with plain
    // results instead of throwing: not initialised, save refused, version 0. The file is left as
    // it is.
    EXPECT_FALSE(loop.run(prefs->isInit()));
    EXPECT_FALSE(loop.run(prefs->saveConfig(Config{})));
    EXPECT_EQ(loop.run(prefs->getVersion()), 0);
    EXPECT_EQ(fileText(), "{");
}

TEST_F(FacadeTest, SecretsAreProtectedAtRest) {
    Config c;
    c.networkProps.authentication = {true, "user", "proxy-pass-123"};
    c.patchClashConfig.externalController = ExternalControllerStatus::open;
    c.patchClashConfig.secret = "controller-secret-456";
    c.davProps = DAVProps{"https://dav", "me", "dav-pass-789", "backup.zip"};
    auto prefs = makeFacade();
    EXPECT_TRUE(loop.run(prefs->saveConfig(c)));
    // Saving again with only the profile changed sends the secrets over a file that already holds
    // sealed ones; they must come out neither plain nor lost.
    Config second = c;
    second.currentProfileId = 4;
    EXPECT_TRUE(loop.run(prefs->saveConfig(second)));
    std::string text = fileText();
    // Searches the raw file text, so a secret would be found under whatever key it ended up.
    for (const char* secret : {"proxy-pass-123", "controller-secret-456", "dav-pass-789"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // A new facade with the same key has to open the secrets again and give back a config equal to
    // the saved one.
    auto map = loop.run(makeFacade()->getConfigMap());
    ASSERT_TRUE(map);
    EXPECT_EQ(Config::realFromJson(&*map), second);

    // A plain value of older settings is read as it is and protected at the next save.
    Json plain = second.toJson();
    plain["patchClashConfig"]["secret"] = "older-plain-secret";
    // The config is stored as text inside the file's JSON, so it is dumped once by itself and once
    // more as part of the file.
    real.writeAll(file, Json{{"velquin.config", base::dumpCompact(plain)}}.dump());
    auto older = makeFacade();
    auto read = loop.run(older->getConfigMap());
    Config loaded = Config::realFromJson(&*read);
    EXPECT_EQ(loaded.patchClashConfig.secret, "older-plain-secret");
    loop.run(older->saveConfig(loaded));
    EXPECT_EQ(fileText().find("older-plain-secret"), std::string::npos);

    // Protected under another user's key: reads as empty.
    platform::InMemorySecureStorage otherKeychain;
    std::shared_ptr<platform::DataProtection> otherKey =
        loop.run(platform::openUserDataProtection(otherKeychain));
    store = makeStore(real);
    Preferences other([this] { return SharedPreferences::open(*store); }, otherKey);
    auto foreign = loop.run(other.getConfigMap());
    // A secret sealed with another key costs only itself: the config still loads and the field
    // reads as "".
    EXPECT_EQ(Config::realFromJson(&*foreign).patchClashConfig.secret, "");
}

TEST_F(FacadeTest, WithoutProtectionSecretsAreNotWritten) {
    store = makeStore(real);
    Preferences prefs([this] { return SharedPreferences::open(*store); }, nullptr);
    Config c;
    c.networkProps.authentication = {true, "user", "proxy-pass-123"};
    ScopedLogCapture capture;
    // The save succeeds without a key, but the password is left out of the file and a single
    // warning says so.
    EXPECT_TRUE(loop.run(prefs.saveConfig(c)));
    EXPECT_EQ(fileText().find("proxy-pass-123"), std::string::npos);
    EXPECT_EQ(capture.warnings().size(), 1u);
}

TEST_F(FacadeTest, SealedSecretsSurviveSavesWithoutTheKeychain) {
    Config c;
    c.networkProps.authentication = {true, "user", "proxy-pass-123"};
    c.patchClashConfig.secret = "controller-secret-456";
    ASSERT_TRUE(loop.run(makeFacade()->saveConfig(c)));
    // Two parses are needed, one for the file and one for the config text within it.
    const Json sealed = Json::parse(fileJson()["velquin.config"].get<std::string>());

    // Keychain gone: the secrets read as "" and a save of other changes, or of a new password
    // that cannot be sealed, leaves the sealed forms as they were.
    for (bool newPassword : {false, true}) {
        SCOPED_TRACE(newPassword);
        store = makeStore(real);
        Preferences locked([this] { return SharedPreferences::open(*store); }, nullptr);
        auto lockedMap = loop.run(locked.getConfigMap());
        ASSERT_TRUE(lockedMap);
        Config read = Config::realFromJson(&*lockedMap);
        EXPECT_EQ(read.networkProps.authentication.password, "");
        read.currentProfileId = 9;
        // A password typed while the key is missing is given up: it is neither written plainly nor
        // put in place of the old sealed one.
        if (newPassword)
            read.networkProps.authentication.password = "typed-while-locked";
        ASSERT_TRUE(loop.run(locked.saveConfig(read)));
        const std::string text = fileText();
        EXPECT_EQ(text.find("typed-while-locked"), std::string::npos);
        Json now = Json::parse(fileJson()["velquin.config"].get<std::string>());
        EXPECT_EQ(now["currentProfileId"], 9);
        // Sealing the same text twice gives different results, as the DataProtection test shows,
        // so equal strings here mean the old value was carried over and not sealed anew.
        EXPECT_EQ(now["networkProps"]["authentication"]["password"],
                  sealed["networkProps"]["authentication"]["password"]);
        EXPECT_EQ(now["patchClashConfig"]["secret"], sealed["patchClashConfig"]["secret"]);
    }

    // With the keychain back they open again; clearing one then really clears it.
    auto prefs = makeFacade();
    auto backMap = loop.run(prefs->getConfigMap());
    ASSERT_TRUE(backMap);
    Config back = Config::realFromJson(&*backMap);
    EXPECT_EQ(back.networkProps.authentication.password, "proxy-pass-123");
    EXPECT_EQ(back.patchClashConfig.secret, "controller-secret-456");
    // With the key present an empty secret is a real choice and must clear the stored one. Without
    // the key the same "" only means it could not be read, and the sealed form stays.
    back.patchClashConfig.secret = "";
    ASSERT_TRUE(loop.run(prefs->saveConfig(back)));
    auto clearedMap = loop.run(makeFacade()->getConfigMap());
    ASSERT_TRUE(clearedMap);
    Config cleared = Config::realFromJson(&*clearedMap);
    EXPECT_EQ(cleared.patchClashConfig.secret, "");
    EXPECT_EQ(cleared.networkProps.authentication.password, "proxy-pass-123");
}

TEST(DataProtection, AesGcmRoundTripAndTamper) {
    base::VirtualLoop loop;
    platform::InMemorySecureStorage keychain;
    auto p = loop.run(platform::openUserDataProtection(keychain));
    std::string sealed = p->protect("secret");
    // Equal inputs must not seal to equal outputs, or the file would reveal when two secrets are
    // the same.
    EXPECT_NE(sealed, p->protect("secret"));
    EXPECT_EQ(p->unprotect(sealed), "secret");
    // One flipped bit in the last byte is enough: AES-GCM authenticates the data, so unprotect
    // throws instead of returning altered text.
    sealed.back() ^= 1;
    EXPECT_THROW(p->unprotect(sealed), platform::DataProtectionError);
    // The same key comes back from the storage.
    auto again = loop.run(platform::openUserDataProtection(keychain));
    EXPECT_EQ(again->unprotect(p->protect("x")), "x");
    keychain.failing = true;
    platform::InMemorySecureStorage broken;
    broken.failing = true;
    // Storage that fails is reported to the caller and not papered over with a temporary key,
    // which would seal secrets nobody could open later.
    EXPECT_THROW(loop.run(platform::openUserDataProtection(broken)), platform::SecureStorageError);
}

}  // namespace
}  // namespace velquin
