// The Linux registry hive: values keep their types, names match without regard to case, two
// handles on one file see each other's writes, and a damaged file is kept aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/registry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The members build on one another in declaration order, so `temp` has to stay first. The folder
// "sub" is not made here: a hive has to create it on its first write.
struct HiveFixture : ::testing::Test {
    base::ScopedTempDir temp{"velquin-hive"};
    fs::path dir = temp.path();
    fs::path file = dir / "sub" / "hkcu.json";
};

TEST_F(HiveFixture, ValuesKeepTheirTypesAndNamesMatchWithoutCase) {
    FileRegistry hive(file);
    EXPECT_FALSE(hive.getValue(R"(Software\Classes\velquin)", "URL Protocol"));
    // An empty string is a stored value, distinct from the missing one read just before.
    hive.setValue(R"(Software\Classes\velquin)", "URL Protocol", RegistryValue::string(""));
    // The empty name stands for the key's default value.
    hive.setValue(R"(Software\Classes\velquin\shell\open\command)", "",
                  RegistryValue::string(R"("/opt/Velquin VPN/velquin" "%1")"));
    hive.setValue(R"(Software\Run)", "Velquin VPN",
                  RegistryValue::binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    hive.setValue(R"(Software\Helper\Runtime)", "Port", RegistryValue::dword(47890));

    // A second handle opened while the first still exists finds its values in the file, so each
    // write has to be there by the time `setValue` returns.
    FileRegistry again(file);
    EXPECT_EQ(again.getValue(R"(software\classes\VELQUIN)", "url protocol"),
              RegistryValue::string(""));
    EXPECT_EQ(again.getValue(R"(Software\Classes\velquin\shell\open\command)", ""),
              RegistryValue::string(R"("/opt/Velquin VPN/velquin" "%1")"));
    EXPECT_EQ(again.getValue(R"(Software\Run)", "Velquin VPN")->bytes.size(), 12u);
    EXPECT_EQ(again.getValue(R"(Software\Helper\Runtime)", "Port"), RegistryValue::dword(47890));
    // Parents exist as keys, as the system's key creation makes them.
    EXPECT_TRUE(again.keyExists(R"(Software\Classes\velquin\shell)"));
    EXPECT_FALSE(again.keyExists(R"(Software\Nothing)"));

    // Rewriting under another case keeps one value.
    again.setValue(R"(SOFTWARE\RUN)", "velquin vpn", RegistryValue::string("x"));
    // Written through `again` and read through the older `hive`, so a handle may not rely on what
    // it loaded earlier. The type changed with the value, from binary to string.
    EXPECT_EQ(hive.getValue(R"(Software\Run)", "Velquin VPN"), RegistryValue::string("x"));
    EXPECT_TRUE(hive.deleteValue(R"(Software\Run)", "VELQUIN VPN"));
    // The second delete finds nothing, which shows that the rewrite in another case had left no
    // twin. A missing value or key gives false, not an exception.
    EXPECT_FALSE(hive.deleteValue(R"(Software\Run)", "Velquin VPN"));
    EXPECT_FALSE(hive.deleteValue(R"(Software\Gone)", "Velquin VPN"));
    EXPECT_FALSE(hive.getValue(R"(Software\Run)", "Velquin VPN"));

    // The mask leaves out the set-id and sticky bits, so exactly 0600 is asked for.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // In a raw string both backslashes count, so the path holds an empty key name between a and b.
    EXPECT_THROW(hive.setValue(R"(a\\b)", "x", RegistryValue::dword(1)), RegistryError);
}

TEST_F(HiveFixture, ADamagedHiveIsKeptAsideAndStartsEmpty) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{not json";
    // The sink is made before the hive, so it records the message whether opening or the first
    // read finds the damage.
    base::RecordingLogSink log;
    FileRegistry hive(file);
    EXPECT_FALSE(hive.getValue("Software", "x"));
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));
    EXPECT_TRUE(log.contains("is damaged"));
    // Keeping the damaged file aside must leave the original path free for new writes.
    hive.setValue("Software", "x", RegistryValue::dword(1));
    EXPECT_EQ(hive.getValue("Software", "x"), RegistryValue::dword(1));
}

}  // namespace
}  // namespace platform
