// The velquin-dev "profile add" command on a subscription that cannot be reached.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(ProfileCommand, ANetworkFailureSaysWhatFailedAndWhy) {
    const fs::path tools = fs::path(VELQUIN_BINARY_DIR) / "tools";
    const fs::path tool = tools / "velquin-dev" / "velquin-dev";
    if (!fs::exists(tool) || !fs::exists(tools / "fake-core" / "fake-core"))
        GTEST_SKIP() << "velquin-dev or fake-core is not built";
    const fs::path home =
        fs::temp_directory_path() / ("velquin-profile-cmd-" + std::to_string(::getpid()));
    fs::create_directories(home);
    // Nothing listens on port 1 of the loopback: the connection is refused at once.
    const std::string command = tool.string() + " --home " + home.string() +
                                " profile add http://127.0.0.1:1/sub.yaml 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        ::pclose(pipe);
    }
    fs::remove_all(home);
    const std::string failed =
        "failed: Couldn't connect to the server. Check your network connection or proxy "
        "settings (";
    const auto at = out.find(failed);
    ASSERT_NE(at, std::string::npos) << out;
    const auto end = out.find(")\n", at);
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_GT(end, at + failed.size()) << "the transport's reason is empty: " << out;
}

}  // namespace
