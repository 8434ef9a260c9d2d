/*
 * Checks the application's paths and the file helpers next to them against a real temporary
 * folder. The platform look-ups are static hooks that the fixture replaces with small coroutines,
 * and the shared path object is then rebound to use them. Path reads run on a virtual loop, while
 * the copy, delete and encryption-header checks work directly on files. Counting the calls of the
 * support look-up shows that its outcome, good or bad, is kept.
 */
#include "app/common/util/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/common/util/file_ext.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and fresh look-ups. Two of the look-ups are deliberately poor:
// downloads reports no folder and the cache look-up fails.
class AppPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        support = dir / "support";
        supportLookups = 0;
        AppPath::supportDirectory = [this]() -> base::Task<fs::path> {
            ++supportLookups;
            co_return support;
        };
        AppPath::downloadDirectory = []() -> base::Task<std::optional<fs::path>> {
            co_return std::nullopt;
        };
        AppPath::temporaryDirectory = [this]() -> base::Task<fs::path> { co_return dir / "tmp"; };
        AppPath::cacheDirectory = []() -> base::Task<fs::path> {
            throw std::runtime_error("no cache directory");
            // Not reached, but it makes the lambda a coroutine, so the error arrives through the
            // task and not from the call.
            co_return fs::path();
        };
        // This must come after the hooks are set. The path object is shared by the whole process
        // and keeps what it resolved, so without the rebind a test would see the folder of the one
        // before it.
        appPath().rebind();
    }
    base::VirtualLoop loop;
    base::RealFileOps files;
    base::ScopedTempDir temp{"velquin-path"};
    // Initialised from temp, so it has to be declared after it.
    const fs::path dir = temp.path();
    fs::path support;
    int supportLookups = 0;
};

TEST_F(AppPathTest, PathsLieInTheSupportFolderAndTheLookUpRunsOnce) {
    EXPECT_EQ(&AppPath::instance(), &appPath());
    EXPECT_EQ(loop.run(appPath().homeDirPath()), support.string());
    EXPECT_EQ(loop.run(appPath().databasePath()), (support / "database.sqlite").string());
    EXPECT_EQ(loop.run(appPath().sharedPreferencesPath()),
              (support / "shared_preferences.json").string());
    EXPECT_EQ(loop.run(appPath().getProfilePath("123")),
              (support / "profiles" / "123.yaml").string());
    EXPECT_EQ(loop.run(appPath().getProviderDirPath(123, "rules")),
              (support / "profiles" / "providers" / "123" / "rules").string());
    EXPECT_EQ(loop.run(appPath().getProviderCachePath("f")),
              (support / "providers" / "rules" / "f").string());
    EXPECT_EQ(loop.run(appPath().lockFilePath()), (support / "Brantel.lock").string());
    EXPECT_EQ(loop.run(appPath().configFilePath()), (support / "config.yaml").string());
    // Eight paths have been read by now, and the support folder was looked up for the first of
    // them only.
    EXPECT_EQ(supportLookups, 1);

    // No downloads folder on this platform: the home folder stands in.
    EXPECT_EQ(loop.run(appPath().downloadDirPath()), support.string());
    // A failed cache look-up ends in an error instead of waiting forever.
    EXPECT_THROW(loop.run(appPath().updateDirPath()), std::runtime_error);

    loop.run(appPath().ensureProviderDirs(5));
    EXPECT_TRUE(fs::is_directory(support / "profiles" / "providers" / "5" / "proxies"));
    EXPECT_TRUE(fs::is_directory(support / "profiles" / "providers" / "5" / "rules"));
}

TEST_F(AppPathTest, FailedSupportLookUpFailsEveryLaterReadWithoutRetrying) {
    AppPath::supportDirectory = [this]() -> base::Task<fs::path> {
        ++supportLookups;
        throw std::runtime_error("no support directory");
        co_return fs::path();
    };
    // SetUp has already bound the working look-up, so the failing one takes effect only after
    // another rebind.
    appPath().rebind();
    EXPECT_THROW(loop.run(appPath().databasePath()), std::runtime_error);
    EXPECT_THROW(loop.run(appPath().profilesPath()), std::runtime_error);
    EXPECT_THROW(loop.run(appPath().sharedPreferencesPath()), std::runtime_error);
    // Three reads of different paths fail, yet the look-up ran once: the failure is stored like a
    // result.
    EXPECT_EQ(supportLookups, 1);
}

TEST_F(AppPathTest, TemporaryFileNamesAreFreshAndCreateNothing) {
    std::string a = loop.run(appPath().tempFilePath());
    std::string b = loop.run(appPath().tempFilePath());
    EXPECT_NE(a, b);
    // "temp", the microseconds since the epoch, then 8 lower-case letters.
    auto wellFormed = [](const std::string& name) {
        // The shortest valid name has 13 characters: the prefix, one digit and eight letters.
        if (name.size() < 4 + 1 + 8 || name.rfind("temp", 0) != 0)
            return false;
        // Twelve is the four-letter prefix plus the eight letters at the end. A name of 28
        // characters leaves 16 digits between them.
        auto digits = name.substr(4, name.size() - 12);
        auto letters = name.substr(name.size() - 8);
        return std::all_of(digits.begin(), digits.end(), ::isdigit) &&
               std::all_of(letters.begin(), letters.end(), ::islower);
    };
    // Both names are checked, and neither file may exist, since the call only makes up a path.
    for (const auto& p : {a, b}) {
        EXPECT_EQ(fs::path(p).parent_path(), dir / "tmp");
        EXPECT_TRUE(wellFormed(fs::path(p).filename().string())) << p;
        EXPECT_FALSE(fs::exists(p));
    }
}

TEST_F(AppPathTest, CopyCreatesWhatIsMissing) {
    fs::path source = dir / "a" / "source.txt";
    fs::path target = dir / "b" / "c" / "target.txt";
    // A missing source is created empty; the target is left as it was.
    safeCopy(files, source, target);
    EXPECT_EQ(files.readAll(source), "");
    EXPECT_FALSE(fs::exists(target));

    files.writeAll(source, "content");
    // The folders b and c do not exist yet, so the copy has to create them first.
    safeCopy(files, source, target);
    EXPECT_EQ(files.readAll(target), "content");
    // A second copy replaces the target's old content instead of keeping it.
    files.writeAll(source, "new");
    safeCopy(files, source, target);
    EXPECT_EQ(files.readAll(target), "new");
}

TEST_F(AppPathTest, AgeArmourHeader) {
    const std::string header = "-----BEGIN AGE ENCRYPTED FILE-----";
    // The header has 34 characters and must stand at the very start, in capitals and complete. It
    // is enough alone, without a line break or body. The false cases are a text of 20 characters,
    // a header one dash short, one in small letters and one on the second line.
    struct Case {
        std::string content;
        bool encrypted;
    } cases[] = {
        {header + "\nYWdlLWVuY3J5cHRpb24ub3JnL3YxCi0+IFgyNTUxOQ\n", true},
        {header, true},
        {"12345678901234567890", false},
        {"-----BEGIN AGE ENCRYPTED FILE----", false},
        {"-----begin age encrypted file-----\n", false},
        {"proxies: []\n" + header, false},
    };
    fs::path file = dir / "profile.yaml";
    for (const auto& c : cases) {
        files.writeAll(file, c.content);
        EXPECT_EQ(isAgeEncrypted(files, file), c.encrypted) << c.content;
    }
    // A missing file is an error and not simply "not encrypted", so a caller must be ready for an
    // exception.
    EXPECT_ANY_THROW(isAgeEncrypted(files, dir / "missing.yaml"));
}

TEST_F(AppPathTest, DeletionsIgnoreWhatIsGone) {
    fs::path folder = dir / "folder";
    files.createDirectories(folder / "inner");
    // The folder is not empty, so the deletion has to take its content along.
    files.writeAll(folder / "inner" / "f", "x");
    safeDeletePath(folder);
    EXPECT_FALSE(fs::exists(folder));
    // Deleting the same path again must pass without an exception, and so must the missing file
    // below. An exception here would fail the test.
    safeDeletePath(folder);
    safeDelete(dir / "missing");

    fs::path file = dir / "file";
    files.writeAll(file, "x");
    safeDeletePath(file);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace velquin
