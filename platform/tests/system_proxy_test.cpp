// The stale-proxy clean-up against a stand-in gsettings that keeps its keys in files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system_proxy.h"

namespace {

namespace fs = std::filesystem;

// Puts a shell script named gsettings at the head of PATH, so that a lookup there finds it before
// a real tool. Each setting is one file under keys: `get org.gnome.system.proxy mode` reads
// keys/org.gnome.system.proxy.mode.
class StaleProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velquin-proxy-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "keys");
        std::ofstream tool(dir_ / "bin" / "gsettings");
        // While the file broken exists, the script fails every call with status 1. A get of a key
        // that was never written prints a quoted empty string and still succeeds.
        tool << "#!/bin/sh\n"
                "[ -e \""
             << (dir_ / "broken").string()
             << "\" ] && exit 1\n"
                "keys=\""
             << (dir_ / "keys").string()
             << "\"\n"
                "case \"$1\" in\n"
                "  get) cat \"$keys/$2.$3\" 2>/dev/null || echo \"''\" ;;\n"
                // As gsettings shows them: a bare word comes back as a quoted string.
                "  set) case \"$4\" in\n"
                "         \\'*|\\[*) v=\"$4\" ;;\n"
                "         *[!0-9]*|'') v=\"'$4'\" ;;\n"
                "         *) v=\"$4\" ;;\n"
                "       esac\n"
                "       printf '%s\\n' \"$v\" > \"$keys/$2.$3\" ;;\n"
                "esac\n";
        tool.close();
        // A file made by ofstream has no execute permission, so without this step the script could
        // not be run.
        fs::permissions(dir_ / "bin" / "gsettings", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + savedPath_).c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        fs::remove_all(dir_);
    }
    // Bypasses the script's quoting, so the value must already be in the printed form: 'manual'
    // with its quotes, 3128 without.
    void setKey(const std::string& name, const std::string& value) {
        std::ofstream(dir_ / "keys" / name) << value << "\n";
    }
    std::string key(const std::string& name) {
        std::ifstream in(dir_ / "keys" / name);
        std::string v;
        std::getline(in, v);
        return v;
    }

    fs::path dir_;
    std::string savedPath_;
};

TEST_F(StaleProxyTest, OnlyAProxyAtTheLoopbackIsSwitchedOff) {
    struct Case {
        const char* mode;
        const char* host;
        const char* modeAfter;
    };
    const Case cases[] = {
        {"'manual'", "'127.0.0.1'", "'none'"},
        {"'manual'", "'10.1.2.3'", "'manual'"},  // the user's own proxy
        {"'none'", "'127.0.0.1'", "'none'"},
        {"'auto'", "''", "'auto'"},
    };
    // Each case writes both keys again, so the mode left by the one before does not matter. The
    // call must return true even where it changes nothing.
    for (const Case& c : cases) {
        setKey("org.gnome.system.proxy.mode", c.mode);
        setKey("org.gnome.system.proxy.http.host", c.host);
        EXPECT_TRUE(platform::clearStaleSystemProxy()) << c.mode << " " << c.host;
        EXPECT_EQ(key("org.gnome.system.proxy.mode"), c.modeAfter) << c.mode << " " << c.host;
    }
}

// A run that dies between start and stop (a child process here) leaves its record; the next
// start puts the user's own proxy back rather than switching the proxy off.
TEST_F(StaleProxyTest, AStartAfterACrashRestoresTheSettingFoundBeforeTheFirstChange) {
    // SetUp does not create data, so the code under test has to make that folder before the record
    // can exist.
    const fs::path record = dir_ / "data" / platform::kSystemProxyRecordName;
    setKey("org.gnome.system.proxy.mode", "'manual'");
    setKey("org.gnome.system.proxy.http.host", "'proxy.example.test'");
    setKey("org.gnome.system.proxy.http.port", "3128");
    // Set before the fork so that the child inherits the path and both processes use the same
    // record.
    platform::setSystemProxyRecordFile(record);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent. _exit skips exit handlers and static destructors, so no orderly shutdown can
    // undo the change.
    if (child == 0) {
        bool started = platform::startSystemProxy(7890, {"localhost"});
        ::_exit(started && fs::exists(record) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Shows that the child's change is still in force; otherwise the restore checks below could
    // pass on settings nobody had touched.
    ASSERT_EQ(key("org.gnome.system.proxy.http.host"), "'127.0.0.1'");

    EXPECT_TRUE(platform::restoreRecordedSystemProxy());
    EXPECT_EQ(key("org.gnome.system.proxy.mode"), "'manual'");
    EXPECT_EQ(key("org.gnome.system.proxy.http.host"), "'proxy.example.test'");
    EXPECT_EQ(key("org.gnome.system.proxy.http.port"), "3128");
    EXPECT_FALSE(fs::exists(record));

    // With nothing recorded, start-up leaves a proxy at 127.0.0.1 alone: it may be another
    // program's.
    setKey("org.gnome.system.proxy.http.host", "'127.0.0.1'");
    EXPECT_TRUE(platform::restoreRecordedSystemProxy());
    EXPECT_EQ(key("org.gnome.system.proxy.mode"), "'manual'");
    // The path is held outside the fixture, so it is cleared before TearDown deletes the folder it
    // points into.
    platform::setSystemProxyRecordFile({});
}

TEST_F(StaleProxyTest, ASettingThatCannotBeReadIsAFailureAndNoDesktopIsNone) {
    std::ofstream(dir_ / "broken").flush();
    EXPECT_FALSE(platform::clearStaleSystemProxy());
    ::setenv("XDG_CURRENT_DESKTOP", "", 1);
    // The script would still fail here, so true cannot come from a successful read.
    EXPECT_TRUE(platform::clearStaleSystemProxy()) << "nothing to clear without a desktop";
}

}  // namespace
