// The hand-over on Windows: a second launch (another process) finds the running instance's
// window and gives it its link or an activate request, directly and through the exports the
// host's entry calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/hand_over_win32.h"
#include "platform/win32/tests/win32_testing.h"
#include "platform/win32/window_identity.h"
#include "platform/win32/window_plugin_win32.h"

namespace platform {
namespace {

constexpr wchar_t kClass[] = L"VelquinHandOverTest";
constexpr wchar_t kTitle[] = L"Velquin VPN hand-over test";

// Runs `program` (beside this test) with `arguments` as a second start, pumping this thread's
// messages meanwhile (the running instance answers on them); its exit code.
DWORD runBeside(const char* program, const std::wstring& arguments) {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = (std::filesystem::path(exe).parent_path() / program).wstring();
    std::wstring command = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 99;
    }
    CloseHandle(process.hThread);
    DWORD code = 98;
    testing::pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; },
                       30000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

// The second launch with `link` (or none: activate); 0 when the running instance took it.
DWORD secondLaunch(const std::string& link) {
    std::wstring arguments = L"\"" + std::wstring(kClass) + L"\" \"" + kTitle + L"\"";
    if (!link.empty()) {
        arguments += L" \"" + std::wstring(link.begin(), link.end()) + L"\"";
    }
    return runBeside(VELQUIN_HAND_OVER_SENDER, arguments);
}

TEST(HandOverWin32Test, TheRunningInstanceTakesLinksAndActivateRequests) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(findRunningWindow(kClass, L"Another title"), nullptr);

    std::vector<HandOverRequest> received;
    {
        Win32HandOverReceiver receiver(window,
                                       [&](const HandOverRequest& r) { received.push_back(r); });
        EXPECT_EQ(secondLaunch("velquin://install-config?url=http%3A%2F%2F127.0.0.1"), 0u);
        EXPECT_EQ(secondLaunch(""), 0u);

        // Refused: no scheme, control characters, another sender's copy data.
        EXPECT_FALSE(sendHandOverMessage(window, HandOverRequest::forLink("no scheme")));
        EXPECT_FALSE(sendHandOverMessage(window, HandOverRequest::forLink("velquin://a\nb")));
        std::string junk = "{\"link\":\"velquin://x\"}";
        COPYDATASTRUCT other{0x1234, static_cast<DWORD>(junk.size()), junk.data()};
        EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), FALSE);
    }
    EXPECT_EQ(received,
              (std::vector<HandOverRequest>{
                  HandOverRequest::forLink("velquin://install-config?url=http%3A%2F%2F127.0.0.1"),
                  HandOverRequest::activate()}));
    // Without the receiver the window takes nothing.
    EXPECT_FALSE(sendHandOverMessage(window, HandOverRequest::activate()));
    DestroyWindow(window);
    EXPECT_EQ(secondLaunch(""), 3u) << "no running instance: the launch carries on as the first";
}

// The host's second start (velquin_hand_over_start: the exports in the host's order) against a
// main window of the host's class and title, hidden as the app keeps it in the tray.
TEST(HandOverWin32Test, ASecondStartSendsItsLinkAndBringsTheHiddenMainWindowForward) {
    constexpr DWORD kFound = 16, kLinkTaken = 1, kCameForward = 2;
    const std::wstring link = L"velquin://invite?code=AB12";
    EXPECT_EQ(runBeside(VELQUIN_HAND_OVER_START, link), 3u) << "no instance runs yet";

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClassName;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kWindowClassName, kWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  300, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(IsWindowVisible(window));
    engine::ChannelMessenger messenger;
    testing::AppSide app(messenger, "window");
    auto plugin = Win32WindowPlugin::install(messenger, window);
    std::vector<std::string> links;
    auto receiver = std::make_unique<Win32HandOverReceiver>(window, [&](const HandOverRequest& r) {
        if (r.kind == HandOverRequest::Kind::link) {
            links.push_back(r.link);
        } else {
            plugin->activate();
        }
    });

    EXPECT_EQ(runBeside(VELQUIN_HAND_OVER_START, link), kFound | kLinkTaken | kCameForward);
    EXPECT_EQ(links, std::vector<std::string>{"velquin://invite?code=AB12"});
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(app.eventNames().back(), "activate");

    // Not links: an option and a path. Only the window comes forward.
    EXPECT_EQ(runBeside(VELQUIN_HAND_OVER_START, L"--silent \"C:\\a b\\c.yaml\""),
              kFound | kCameForward);
    EXPECT_EQ(links.size(), 1u);

    // An instance that takes no requests: its hidden window stays hidden.
    receiver.reset();
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(runBeside(VELQUIN_HAND_OVER_START, link), kFound);
    EXPECT_FALSE(IsWindowVisible(window));

    plugin.reset();
    DestroyWindow(window);
    UnregisterClassW(kWindowClassName, wc.hInstance);
}

TEST(HandOverWin32Test, TheLinkOfAStartIsItsFirstArgumentWithAScheme) {
    EXPECT_EQ(deepLinkOf({"--silent", "velquin://a", "clash://b"}), "velquin://a");
    EXPECT_EQ(deepLinkOf({"--clear-stale-proxy", "C:\\a b\\file.yaml"}), std::nullopt);
    EXPECT_EQ(deepLinkOf({}), std::nullopt);
}

}  // namespace
}  // namespace platform
