// The app's registry entries in the real Windows registry: the start-at-login Run value with
// its 12-byte StartupApproved value, and the "velquin:" URL scheme keys.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/common/shell/auto_launch.h"
#include "app/common/shell/protocol.h"

namespace velquin {
namespace {

// Writes the start-at-login and URL scheme entries under HKEY_CURRENT_USER and reads them back
// with the plain Windows API. This way an error shared by the platform layer's reading and writing
// cannot hide. The executable path contains spaces, so the expected commands must carry quotes.
const std::string kExe = "C:\\Program Files\\Velquin VPN\\Velquin.exe";

// The raw value as RegGetValueW reads it, bypassing the platform layer.
std::wstring rawString(const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[512]{};
    // The size is in bytes, not characters, as RegGetValueW expects.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        // A marker that differs from the empty string, because an existing empty value is a valid
        // result below.
        return L"<missing>";
    }
    return buffer;
}

TEST(ShellRegistryWin32Test, StartAtLoginWritesTheQuotedRunValueAndItsApproval) {
    LaunchAtStartup launch(platform::currentUserRegistry(), "Velquin VPN", kExe);
    // Clears whatever an earlier run left, so the test starts from a known state.
    launch.disable();
    EXPECT_FALSE(launch.isEnabled());

    launch.enable();
    EXPECT_TRUE(launch.isEnabled());
    EXPECT_EQ(rawString(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Velquin VPN"),
              L"\"C:\\Program Files\\Velquin VPN\\Velquin.exe\"");
    // Larger than the expected 12 bytes, so a longer value would show in the size.
    BYTE approved[32]{};
    DWORD size = sizeof(approved);
    DWORD type = 0;
    // Any type is accepted here so that the type itself can be checked afterwards.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                           L"StartupApproved\\Run",
                           L"Velquin VPN", RRF_RT_ANY, &type, approved, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // An ASSERT, because the loop below runs up to this size.
    ASSERT_EQ(size, 12u);
    EXPECT_EQ(approved[0], 2);
    for (DWORD i = 1; i < size; ++i) {
        EXPECT_EQ(approved[i], 0) << i;
    }

    // The user switching the entry off in the start-up list sets the lowest bit.
    approved[0] = 3;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                            L"StartupApproved\\Run",
                            0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Velquin VPN", 0, REG_BINARY, approved, 12);
    RegCloseKey(key);
    // The Run value is still there, so isEnabled() has to read the approval bytes too: 2 means on,
    // and 3 has the lowest bit set and means off.
    EXPECT_FALSE(launch.isEnabled());

    launch.disable();
    EXPECT_EQ(rawString(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Velquin VPN"),
              L"<missing>");
    EXPECT_FALSE(launch.isEnabled());
}

TEST(ShellRegistryWin32Test, TheUrlSchemeKeysStartTheExecutableWithTheLink) {
    Protocol protocol(platform::currentUserRegistry(), kExe);
    protocol.registerScheme("velquin");
    protocol.registerScheme("clash");
    // The value must exist and be empty; its presence marks the key as a URL scheme.
    EXPECT_EQ(rawString(L"Software\\Classes\\velquin", L"URL Protocol"), L"");
    // A null name reads the key's default value. Windows puts the link in place of %1, and the
    // quotes keep it one argument.
    EXPECT_EQ(rawString(L"Software\\Classes\\velquin\\shell\\open\\command", nullptr),
              L"\"C:\\Program Files\\Velquin VPN\\Velquin.exe\" \"%1\"");
    EXPECT_EQ(rawString(L"Software\\Classes\\clash\\shell\\open\\command", nullptr), L"<missing>")
        << "only the app's own scheme is registered";
}

}  // namespace
}  // namespace velquin
