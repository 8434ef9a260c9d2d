// The velquin-dev "platform-config" command where no keyring runs.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(PlatformConfigCommand, WithoutAKeyringSaysWhatIsMissingAndExitsTwo) {
    fs::path tool = fs::path(VELQUIN_BINARY_DIR) / "tools" / "velquin-dev" / "velquin-dev";
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    fs::path home = fs::temp_directory_path() / ("velquin-pc-cmd-" + std::to_string(::getpid()));
    fs::create_directories(home);
    const std::string command =
        "env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velquin-bus " +
        tool.string() + " --home " + home.string() + " platform-config 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    const int status = ::pclose(pipe);
    fs::remove_all(home);
    EXPECT_EQ(out,
              "platform-config: no Secret Service on the session bus: start a keyring, or pass "
              "--no-keychain\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
