// The velquin-dev "platform-config" command where no keyring runs.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(PlatformConfigCommand, WithoutAKeyringSaysWhatIsMissingAndExitsTwo) {
    // No path is hard-coded, so where the tool is absent the test skips and does not fail.
    fs::path tool = base::devToolPath();
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    const base::ScopedTempDir home("velquin-pc-cmd");
    // Unsetting DISPLAY and naming a bus socket that does not exist keep a keyring on the machine
    // running the tests from answering. The 2>&1 folds stderr into the text compared below.
    const base::CommandOutput out = base::runCommand(
        "env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velquin-bus " +
        tool.string() + " --home " + home.path().string() + " platform-config 2>&1");
    EXPECT_EQ(out.text,
              "platform-config: no Secret Service on the session bus: start a keyring, or pass "
              "--no-keychain\n");
    EXPECT_EQ(out.status, 2);
}

}  // namespace
