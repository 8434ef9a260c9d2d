// Start at login on a temporary hive: the quoted Run value, the approval, the user's own
// switch-off in the system's start-up list, and older unquoted values.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/shell/auto_launch.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using platform::RegistryValue;

// The spaces in this path are why the stored command has to be quoted.
constexpr const char* kExe = "C:\\Program Files\\Velquin VPN\\Velquin.exe";

// The order of the members matters: the file is inside the folder, the hive is built on the file
// and the launcher on the hive. Destruction runs backwards, so the folder goes last.
struct AutoLaunchTest : ::testing::Test {
    base::ScopedTempDir dir{"velquin-autolaunch"};
    fs::path file = dir / "hkcu.json";
    std::shared_ptr<platform::FileRegistry> hive = std::make_shared<platform::FileRegistry>(file);
    base::VirtualLoop loop;
    AutoLaunch launch{LaunchAtStartup(hive, AutoLaunch::kAppName, kExe)};

    std::optional<RegistryValue> run() {
        return hive->getValue(LaunchAtStartup::kRunKey, "Velquin VPN");
    }
    std::optional<RegistryValue> approved() {
        return hive->getValue(LaunchAtStartup::kApprovedKey, "Velquin VPN");
    }
};

TEST_F(AutoLaunchTest, OnWritesTheQuotedPathAndTheApprovalOffRemovesBoth) {
    EXPECT_FALSE(loop.run(launch.isEnable()));
    loop.run(launch.updateStatus(true));
    // Lets work still queued on the loop finish before the hive is read.
    loop.runUntilIdle();
    EXPECT_EQ(run(), RegistryValue::string(std::string("\"") + kExe + "\""));
    // Twelve bytes, the first of them 2: bit 0 is clear, which counts as approved.
    EXPECT_EQ(approved(), RegistryValue::binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(loop.run(launch.isEnable()));

    loop.run(launch.updateStatus(false));
    loop.runUntilIdle();
    EXPECT_FALSE(run());
    EXPECT_FALSE(approved());
    // Off while off: nothing to remove, nothing fails.
    loop.run(launch.updateStatus(false));
    loop.runUntilIdle();
}

TEST_F(AutoLaunchTest, OnWhileOnWritesNothing) {
    loop.run(launch.enable());
    // A value that differs from the one enabling writes but is still approved, so any rewrite by
    // the next call would show.
    hive->setValue(LaunchAtStartup::kApprovedKey, "Velquin VPN", RegistryValue::binary({6, 0}));
    loop.run(launch.updateStatus(true));
    loop.runUntilIdle();
    EXPECT_EQ(approved(), RegistryValue::binary({6, 0}));  // bit 0 clear: still approved
}

TEST_F(AutoLaunchTest, AnEntryTheUserDisabledIsOffAndOnApprovesItAgain) {
    loop.run(launch.enable());
    // 3 has bit 0 set, which marks the entry as switched off. The Run value is still there, so
    // isEnable has to look at both.
    hive->setValue(LaunchAtStartup::kApprovedKey, "Velquin VPN",
                   RegistryValue::binary({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(loop.run(launch.isEnable()));
    loop.run(launch.updateStatus(true));
    loop.runUntilIdle();
    // Turning it on replaces the user's switch-off: the first byte goes from 3 back to 2.
    EXPECT_EQ(approved()->bytes[0], 2);
    EXPECT_TRUE(loop.run(launch.isEnable()));
    // Too short to carry the flag: approved.
    hive->setValue(LaunchAtStartup::kApprovedKey, "Velquin VPN", RegistryValue::binary({3}));
    EXPECT_TRUE(loop.run(launch.isEnable()));
}

TEST_F(AutoLaunchTest, AnOlderUnquotedValueCountsAndIsRewrittenOrRemoved) {
    hive->setValue(LaunchAtStartup::kRunKey, "Velquin VPN", RegistryValue::string(kExe));
    // The bare path counts as on, yet turning it on again still rewrites it with quotes, unlike
    // the approved entry above that was left alone.
    EXPECT_TRUE(loop.run(launch.isEnable()));
    loop.run(launch.updateStatus(true));
    loop.runUntilIdle();
    EXPECT_EQ(run(), RegistryValue::string(std::string("\"") + kExe + "\""));

    hive->setValue(LaunchAtStartup::kRunKey, "Velquin VPN", RegistryValue::string(kExe));
    // Starts from the bare path again, because the step before replaced it; removal must recognise
    // that form as well.
    loop.run(launch.updateStatus(false));
    loop.runUntilIdle();
    EXPECT_FALSE(run());

    // Another program's path is not ours.
    hive->setValue(LaunchAtStartup::kRunKey, "Velquin VPN",
                   RegistryValue::string("\"C:\\Other\\Velquin.exe\""));
    // The value's name matches and its path does not, so the path decides.
    EXPECT_FALSE(loop.run(launch.isEnable()));
}

}  // namespace
}  // namespace velquin
