// The hand-over on Windows: a second launch (another process) finds the running instance's
// window and gives it its link or an activate request.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/hand_over_win32.h"
#include "platform/win32/tests/win32_testing.h"

namespace platform {
namespace {

constexpr wchar_t kClass[] = L"VelquinHandOverTest";
constexpr wchar_t kTitle[] = L"Velquin VPN hand-over test";

// Runs the second launch (a program of its own) with `link` (or none: activate); its exit code
// is 0 when the running instance took the request.
DWORD secondLaunch(const std::string& link) {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring sender =
        (std::filesystem::path(exe).parent_path() / VELQUIN_HAND_OVER_SENDER).wstring();
    std::wstring command = L"\"" + sender + L"\" \"" + kClass + L"\" \"" + kTitle + L"\"";
    if (!link.empty()) {
        command += L" \"" + std::wstring(link.begin(), link.end()) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(sender.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return 99;
    }
    CloseHandle(process.hThread);
    DWORD code = 98;
    // The running instance answers on this thread's messages.
    testing::pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; },
                       30000);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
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

TEST(HandOverWin32Test, TheLinkOfAStartIsItsFirstArgumentWithAScheme) {
    EXPECT_EQ(deepLinkOf({"--silent", "velquin://a", "clash://b"}), "velquin://a");
    EXPECT_EQ(deepLinkOf({"--clear-stale-proxy", "C:\\a b\\file.yaml"}), std::nullopt);
    EXPECT_EQ(deepLinkOf({}), std::nullopt);
}

}  // namespace
}  // namespace platform
