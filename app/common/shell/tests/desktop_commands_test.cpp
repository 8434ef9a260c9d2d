// The velquin-dev desktop commands: tray, hotkey-label, link and autolaunch.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The built tool these tests start as a separate process; they check what it prints and the file
// it leaves.
const fs::path kTool = base::devToolPath();

// Standard output only: the app log goes to standard error.
std::string run(const std::string& arguments) {
    // The arguments reach the shell as they are, so a caller has to quote characters the shell
    // would interpret.
    return base::runCommand(kTool.string() + " " + arguments + " 2>/dev/null").text;
}

class DesktopCommands : public ::testing::Test {
protected:
    // Skips the tests, rather than failing them, when the tool has not been built.
    void SetUp() override {
        if (!fs::exists(kTool)) {
            GTEST_SKIP() << "velquin-dev is not built";
        }
    }
};

TEST_F(DesktopCommands, TrayLabelsAndLinks) {
    std::string tray = run("tray --running --tun --mode global --hotkey view=ctrl+alt+S");
    EXPECT_NE(tray.find("icon: assets/images/tray/windows/status_3.ico\n"), std::string::npos);
    EXPECT_NE(tray.find("tooltip: Velquin VPN\n"), std::string::npos);
    // The text stops after the hint, so fields that follow it in the entry do not affect the
    // match.
    EXPECT_NE(tray.find(R"({"id":1024,"type":"action","label":"Show","detail":"Ctrl+Alt+S")"),
              std::string::npos);
    EXPECT_NE(tray.find(R"("label":"Global","enabled":true,"checked":true})"), std::string::npos);
    EXPECT_NE(run("tray --safe-mode").find("tooltip: Velquin VPN (Safe mode)"), std::string::npos);

    // Id 0x0E is ten letters after A, so K. Shift is given first but Ctrl is printed first, as the
    // labels have a fixed order.
    EXPECT_EQ(run("hotkey-label shift+control 0x7000E"), "Ctrl+Shift+K\n");
    // Here "-" stands for no modifiers, and the key is given by its label instead of its code.
    EXPECT_EQ(run("hotkey-label - F13"), "F13\n");

    EXPECT_EQ(run("link velquin://activate"), "activate\n");
    // The quotes keep the shell from treating "?" as a pattern. The first line printed repeats the
    // link still encoded; the second shows the decoded profile address.
    EXPECT_EQ(run("link 'clash://install-config?url=https%3A%2F%2Fexample.com%2Fs'"),
              "link clash://install-config?url=https%3A%2F%2Fexample.com%2Fs\n"
              "install https://example.com/s\n");
    // The host alone is not enough: "activate" under https is not one of the app's links.
    EXPECT_EQ(run("link https://activate"), "ignored\n");
}

TEST_F(DesktopCommands, AutolaunchWritesTheHiveInTheHomeFolder) {
    const base::ScopedTempDir temp("velquin-autolaunch-dev");
    const fs::path home = temp.path();
    std::string on = run("--home " + home.string() + " autolaunch on");
    // The tool registers its own path, in quotes.
    EXPECT_NE(on.find("Run: \"" + kTool.string() + "\"\n"), std::string::npos) << on;
    // The twelve approval bytes as hex: 02 followed by eleven times 00.
    EXPECT_NE(on.find("StartupApproved: 020000000000000000000000\n"), std::string::npos);
    EXPECT_NE(on.find("enabled: yes\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(home / "hkcu-registry.json"));
    // A new process with the same home folder, so it can only know the entry from the hive file
    // the first run left there.
    std::string off = run("--home " + home.string() + " autolaunch off");
    EXPECT_NE(off.find("Run: (none)\n"), std::string::npos);
    EXPECT_NE(off.find("enabled: no\n"), std::string::npos);
}

}  // namespace
