// The tray half on Shell_NotifyIcon: the icon is added, modified and deleted, its clicks reach
// the app side, and an item chosen in the context menu comes back with its id.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win32/tests/win32_testing.h"
#include "platform/win32/tray_plugin_win32.h"

namespace platform {
namespace {

using base::Json;

constexpr UINT kCallbackMessage = WM_APP + 1;

std::filesystem::path writeIcon() {
    auto path = std::filesystem::temp_directory_path() / "velquin-tray-test.ico";
    testing::writeTestIcon(path);
    return path;
}

Json showArguments(const std::filesystem::path& icon, const char* tip) {
    return Json::object({
        {"id", "velquin-test"},
        {"toolTip", tip},
        {"icon", Json::object({{"path", icon.string()}, {"size", 16}})},
        {"menu",
         Json::array({
             Json::object({{"id", 1}, {"type", "normal"}, {"label", "Show window"}}),
             Json::object({{"id", 2}, {"type", "separator"}}),
             Json::object(
                 {{"id", 7}, {"type", "checkbox"}, {"label", "System proxy"}, {"checked", true}}),
         })},
    });
}

HWND trayWindow() {
    return FindWindowW(L"VelquinTrayWindow", nullptr);
}

TEST(TrayPluginWin32Test, TheIconIsAddedModifiedAndDeleted) {
    engine::ChannelMessenger messenger;
    testing::AppSide app(messenger, "tray");
    auto plugin = Win32TrayPlugin::install(messenger, GetModuleHandleW(nullptr));
    auto icon = writeIcon();

    EXPECT_EQ(app.invoke("show", showArguments(icon, "Velquin VPN")), Json(true)) << "NIM_ADD";
    EXPECT_EQ(app.invoke("show", showArguments(icon, "Velquin VPN: connected")), Json(true))
        << "NIM_MODIFY";

    // A click and a right click on the icon, as the notification area reports them.
    HWND window = trayWindow();
    ASSERT_NE(window, nullptr);
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(NIN_SELECT, 0));
    SendMessageW(window, kCallbackMessage, 0, MAKELPARAM(WM_CONTEXTMENU, 0));
    EXPECT_EQ(app.methods(), (std::vector<std::string>{"onIconActivated", "onMenuRequested"}));

    // Deleted: the notification area takes the same icon as a new one again (NIM_ADD of an
    // icon it still holds fails).
    EXPECT_EQ(app.invoke("hide"), Json());
    EXPECT_EQ(app.invoke("show", showArguments(icon, "Velquin VPN")), Json(true));
    EXPECT_EQ(app.invoke("hide"), Json());

    EXPECT_EQ(app.errorOf("show", Json::object({{"menu", Json::array()}})), "bad_arguments");
    auto missing = showArguments(icon.parent_path() / "missing.ico", "Velquin VPN");
    EXPECT_EQ(app.errorOf("show", missing), "icon_unavailable");
    std::filesystem::remove(icon);
}

TEST(TrayPluginWin32Test, AnItemChosenInTheMenuComesBackWithItsId) {
    engine::ChannelMessenger messenger;
    testing::AppSide app(messenger, "tray");
    auto plugin = Win32TrayPlugin::install(messenger, GetModuleHandleW(nullptr));
    auto icon = writeIcon();
    ASSERT_EQ(app.invoke("show", showArguments(icon, "Velquin VPN")), Json(true));

    // The user: once the popup menu is open, down twice (over the separator) and Enter.
    std::atomic<bool> chose{false};
    std::thread user([&] {
        for (int i = 0; i < 500 && !chose; ++i) {
            if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
                for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
                    PostMessageW(menu, WM_KEYDOWN, key, 0);
                }
                chose = true;
            }
            Sleep(20);
        }
    });
    EXPECT_EQ(app.invoke("openMenu"), Json());
    user.join();
    ASSERT_TRUE(chose) << "the popup menu did not open";
    app.loop.runUntilIdle();
    ASSERT_FALSE(app.calls.empty());
    EXPECT_EQ(app.calls.back().method, "onMenuItemSelected");
    EXPECT_EQ(app.calls.back().arguments, Json::object({{"id", 7}}));
    app.invoke("hide");
    std::filesystem::remove(icon);
}

}  // namespace
}  // namespace platform
