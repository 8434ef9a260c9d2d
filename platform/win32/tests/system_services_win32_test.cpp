// What the plug-ins read of the system, on the real Windows interfaces: the network adapters and
// the Wi-Fi name, the common file dialogs (answered as a user would), and the resident memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "platform/connectivity.h"
#include "platform/file_dialogs.h"
#include "platform/resident_memory.h"
#include "platform/win32/tests/win32_testing.h"

namespace platform {
namespace {

TEST(SystemServicesWin32Test, TheAdaptersAreReadAndTheWifiNameIsNoneWithoutWifi) {
    ConnectivityResults results = systemConnectivity()->check();
    ASSERT_FALSE(results.empty());
    // "none" stands alone; the loopback adapter is never a connection.
    if (std::find(results.begin(), results.end(), ConnectivityResult::none) != results.end()) {
        EXPECT_EQ(results.size(), 1u);
    }
    // No Wi-Fi here: no name, or the reason why the system cannot tell.
    try {
        EXPECT_EQ(systemWifiSsid()->ssid(), std::nullopt);
    } catch (const NetworkInfoUnavailable& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(systemWifiSsid()->checkPermission(), 0) << "no consent key denies it";
}

// Posts `command` to the file dialog this process shows, once it is there.
bool answerFileDialog(WORD command) {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16]{};
            GetClassNameW(window, name, 16);
            if (process == GetCurrentProcessId() && std::wcscmp(name, L"#32770") == 0 &&
                IsWindowVisible(window)) {
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr &&
           PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

template <class T>
bool answered(base::VirtualLoop& loop, base::Task<T>& task, WORD command) {
    bool sent = false;
    return testing::pumpUntil(
        [&] {
            loop.runUntilIdle();
            if (!sent) {
                sent = answerFileDialog(command);
            }
            return task.done();
        },
        30000);
}

TEST(SystemServicesWin32Test, ACancelledOpenGivesNothingAndASaveGivesTheFileUri) {
    base::VirtualLoop loop;
    auto open = systemImagePicker()->pickImage();
    ASSERT_TRUE(answered(loop, open, IDCANCEL));
    EXPECT_EQ(open.result(), std::nullopt);

    const auto folder = std::filesystem::temp_directory_path() /
                        ("velquin-dialog-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    auto save = systemSaveDialog()->chooseSaveLocation("poster.png", folder.string());
    ASSERT_TRUE(answered(loop, save, IDOK));
    EXPECT_EQ(save.result(), fileUriFromPath((folder / "poster.png").string()));
    std::filesystem::remove_all(folder);
}

TEST(SystemServicesWin32Test, TheResidentMemoryGrowsWithTouchedPages) {
    auto before = residentMemoryBytes();
    ASSERT_TRUE(before);
    std::vector<char> block(64 << 20);
    std::memset(block.data(), 1, block.size());
    auto after = residentMemoryBytes();
    ASSERT_TRUE(after);
    EXPECT_GE(*after, *before + (32u << 20));
    releaseFreeMemory();
}

}  // namespace
}  // namespace platform
