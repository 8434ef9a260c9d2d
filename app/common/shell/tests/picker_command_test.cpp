// velquin-dev qr-make, qr-import and share-link.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Output = base::CommandOutput;

// Runs the built velquin-dev tool through a shell and compares its exit status and exact text.
// Standard error is joined to standard output, so messages on either stream are compared. The QR
// image written by one command is the input of the next.
Output run(const std::string& command) {
    return base::runCommand(command + " 2>&1");
}

TEST(PickerCommandsTest, MakeImportAndShareLinks) {
    const fs::path tool = base::devToolPath();
    if (!fs::exists(tool))
        GTEST_SKIP() << "velquin-dev is not built";
    const base::ScopedTempDir dir("velquin-qr-cmd");
    const std::string two = (dir / "two.png").string();
    const std::string none = (dir / "none.png").string();

    // The quotes keep the shell from splitting the first text or expanding the ? in the second.
    Output made = run(tool.string() + " qr-make --png " + two +
                      " 'plain text' 'https://sub.example.com/s?token=1'");
    EXPECT_EQ(made.status, 0) << made.text;
    EXPECT_EQ(made.text, two + ": 2 codes\n");
    // Of the two codes only the link is printed; the plain text is passed over.
    Output imported = run(tool.string() + " qr-import " + two);
    EXPECT_EQ(imported.status, 0) << imported.text;
    EXPECT_EQ(imported.text, "https://sub.example.com/s?token=1\n");

    // An ASSERT, since the import below needs this file to exist.
    ASSERT_EQ(run(tool.string() + " qr-make --png " + none + " 'just words'").status, 0);
    Output refused = run(tool.string() + " qr-import " + none);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.text, "Please upload a valid QR code\n");

    EXPECT_EQ(run(tool.string() + " share-link 'vless://id@host:443'").text, "yes\n");
    EXPECT_EQ(run(tool.string() + " share-link 'https://host'").text, "no\n");
}

}  // namespace
