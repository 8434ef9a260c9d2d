// The velquin-dev "profile add" command on a subscription that cannot be reached.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ProfileCommand, ANetworkFailureSaysWhatFailedAndWhy) {
    const fs::path tools = fs::path(VELQUIN_BINARY_DIR) / "tools";
    const fs::path tool = tools / "velquin-dev" / "velquin-dev";
    if (!fs::exists(tool) || !fs::exists(tools / "fake-core" / "fake-core"))
        GTEST_SKIP() << "velquin-dev or fake-core is not built";
    const base::ScopedTempDir home("velquin-profile-cmd");
    // Nothing listens on port 1 of the loopback: the connection is refused at once.
    const std::string out = base::runCommand(tool.string() + " --home " + home.path().string() +
                                             " profile add http://127.0.0.1:1/sub.yaml 2>/dev/null")
                                .text;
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
