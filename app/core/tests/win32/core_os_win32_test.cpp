// What the core's control reads of Windows itself: the Smart App Control state from the
// registry, the launch errors a policy gives, the Windows version, and the spill folder
// under Windows path rules.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/core/core_launch_policy.h"
#include "app/core/core_spill_path.h"
#include "app/core/windows_version.h"

namespace velquin {
namespace {

constexpr wchar_t kPolicyKey[] = L"SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";
constexpr wchar_t kPolicyValue[] = L"VerifiedAndReputablePolicyState";

// Sets the policy value (of the given registry type), or removes it for nothing.
void setPolicy(std::optional<DWORD> value, DWORD type = REG_DWORD) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (!value) {
        RegDeleteValueW(key, kPolicyValue);
    } else if (type == REG_SZ) {
        const std::wstring text = std::to_wstring(*value);
        RegSetValueExW(key, kPolicyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    } else {
        RegSetValueExW(key, kPolicyValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value),
                       sizeof(DWORD));
    }
    RegCloseKey(key);
}

TEST(CoreOsWin32Test, SmartAppControlIsReadFromThePolicyValueAtEveryCall) {
    struct Case {
        std::optional<DWORD> value;
        DWORD type;
        SmartAppControlState state;
    } cases[] = {{0, REG_DWORD, SmartAppControlState::off},
                 {1, REG_DWORD, SmartAppControlState::on},
                 {2, REG_DWORD, SmartAppControlState::evaluation},
                 {3, REG_DWORD, SmartAppControlState::unknown},
                 {1, REG_SZ, SmartAppControlState::unknown},
                 {std::nullopt, REG_DWORD, SmartAppControlState::unknown}};
    for (const Case& c : cases) {
        setPolicy(c.value, c.type);
        EXPECT_EQ(readSmartAppControlState(), c.state)
            << (c.value ? std::to_string(*c.value) : "none") << " of type " << c.type;
    }
}

TEST(CoreOsWin32Test, PolicyRefusalsAreTheirWindowsErrors) {
    for (int blocked : {225, 577, 1260}) {
        EXPECT_TRUE(isPolicyBlockedOsError(blocked)) << blocked;
    }
    // Not found, access denied, not a program: no policy of ours.
    for (int other : {2, 5, 193, 0}) {
        EXPECT_FALSE(isPolicyBlockedOsError(other)) << other;
    }
}

TEST(CoreOsWin32Test, TheWindowsVersionAndTheSpillFolderUnderWindowsRules) {
    OSVERSIONINFOW reported{};
    reported.dwOSVersionInfoSize = sizeof reported;
    // GetVersionEx is shimmed to the manifest's version; the answer never lies below it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&reported));
#pragma GCC diagnostic pop
    EXPECT_GE(windowsMajorVersion(), static_cast<int64_t>(reported.dwMajorVersion));
    EXPECT_GE(windowsMajorVersion(), 6);

    const std::filesystem::path home = L"C:\\Users\\Ana\\AppData\\Roaming\\Velquin";
    EXPECT_TRUE(isCoreSpillPath("c:/users/ana/appdata/roaming/velquin/RESPONSES/1.json", home));
    EXPECT_TRUE(
        isCoreSpillPath("C:\\Users\\Ana\\AppData\\Roaming\\Velquin\\x\\..\\responses\\2", home));
    EXPECT_FALSE(
        isCoreSpillPath("C:\\Users\\Ana\\AppData\\Roaming\\Velquin\\responses\\a\\3", home));
    EXPECT_FALSE(isCoreSpillPath("C:\\Users\\Ana\\AppData\\Roaming\\Velquin\\responses", home));
    // A home folder outside the ANSI code page still matches its own spill folder.
    const std::filesystem::path wide = L"C:\\Users\\\u674e\u96f7\\Velquin";
    EXPECT_TRUE(
        isCoreSpillPath("C:\\Users\\\xe6\x9d\x8e\xe9\x9b\xb7\\Velquin\\responses\\4", wide));
}

}  // namespace
}  // namespace velquin
