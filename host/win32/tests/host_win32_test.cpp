// The host program as a user starts it, under the stand-in engine and app (engine_stand_in.cpp):
// the hidden main window with the 13 plug-ins, the tray icon, a second start that hands its link
// over to the first, the stale-proxy switch, and the user's proxy setting brought back by the
// start after a run that was terminated with the proxy on.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/tests/lan_proxy_testing.h"
#include "platform/win32/tests/win32_testing.h"
#include "platform/win32/window_identity.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::pumpUntil;

const fs::path kHost = platform::testing::programFolder() / VELQUIN_HOST_FOR_TESTS;

class HostWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velquin-host-test-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        for (HANDLE process : started) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A start of the host whose stand-in app writes to `logName` in the test's folder.
    HANDLE start(const std::string& logName, const std::wstring& arguments) {
        SetEnvironmentVariableW(L"VELQUIN_HOST_TEST_LOG", (folder / logName).wstring().c_str());
        HANDLE process = platform::testing::startProgram(kHost, arguments);
        if (process != nullptr) {
            started.push_back(process);
        }
        return process;
    }
    std::vector<std::string> lines(const std::string& logName) {
        std::ifstream in(folder / logName);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    bool has(const std::string& logName, const std::string& line) {
        for (const std::string& l : lines(logName)) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
    // Waits for the stand-in app to have done its start (a bound for a broken system).
    bool ready(const std::string& logName) {
        return pumpUntil([&] { return has(logName, "ready"); }, 60000);
    }
    DWORD waitForExit(HANDLE process) {
        DWORD code = 98;
        if (pumpUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 60000)) {
            GetExitCodeProcess(process, &code);
        }
        return code;
    }

    fs::path folder;
    std::vector<HANDLE> started;
};

TEST_F(HostWin32Test, TheHiddenMainWindowRegistersThePluginsShowsTheTrayAndTakesASecondStart) {
    ASSERT_NE(start("first.log", L"--silent \"two words\""), nullptr);
    ASSERT_TRUE(ready("first.log"));
    EXPECT_TRUE(has("first.log", "arguments: --silent two words"));
    EXPECT_TRUE(has("first.log",
                    "registered: DeepLinksPlugin ConnectivityPlugin AccentColorPlugin "
                    "FileDialogsPlugin WebViewPlugin SecureStoragePlugin ProxyPluginCApi "
                    "DisplayInfoPlugin SharePlugin TrayPluginCApi UrlLauncherPlugin "
                    "WifiSsidPluginCApi WindowPluginCApi"));
    EXPECT_TRUE(has("first.log", "tray: true")) << "Shell_NotifyIcon took the icon";
    EXPECT_TRUE(has("first.log", "window: false")) << "the host never shows the window itself";
    // No Wi-Fi here: the answer is no name, or the reason why there is none.
    EXPECT_TRUE(has("first.log", "ssid: null") || has("first.log", "ssid: error unavailable"));

    HWND window = FindWindowW(platform::kWindowClassName, platform::kWindowTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    // A second start with a link: it hands the link over, brings the window forward and ends.
    HANDLE second = start("second.log", L"velquin://invite?code=AB12");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(waitForExit(second), 0u);
    EXPECT_FALSE(fs::exists(folder / "second.log")) << "the second start made no app";
    EXPECT_TRUE(pumpUntil([&] { return has("first.log", "event: activate"); }));
    EXPECT_TRUE(has("first.log", "link: velquin://invite?code=AB12"));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(FindWindowExW(nullptr, window, platform::kWindowClassName, platform::kWindowTitle),
              nullptr)
        << "one main window";

    // Closed (nothing prevents it): the message loop ends with exit code 0.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(waitForExit(started.front()), 0u);
}

TEST_F(HostWin32Test, TheStaleProxySwitchClearsAndEndsWithoutAWindow) {
    HANDLE process = start("switch.log", L"--silent --clear-stale-proxy");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(waitForExit(process), 0u);
    EXPECT_FALSE(fs::exists(folder / "switch.log")) << "no engine, no app";
    EXPECT_EQ(FindWindowW(platform::kWindowClassName, platform::kWindowTitle), nullptr);
}

TEST_F(HostWin32Test, AStartAfterARunWasTerminatedWithTheProxyOnBringsTheUsersProxyBack) {
    ASSERT_TRUE(platform::testing::setLanProxy(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY,
                                               L"proxy.example.test:3128", L"intranet"));
    const std::string before = platform::testing::exportedInternetSettings(folder / "before.reg");
    ASSERT_FALSE(before.empty());

    HANDLE run = start("crashed.log", L"--stand-in-proxy=7890");
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(ready("crashed.log"));
    ASSERT_TRUE(has("crashed.log", "proxy: true"));
    ASSERT_NE(platform::testing::exportedInternetSettings(folder / "during.reg"), before);
    TerminateProcess(run, 9);
    WaitForSingleObject(run, INFINITE);

    HANDLE next = start("next.log", L"");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(ready("next.log"));
    EXPECT_EQ(platform::testing::exportedInternetSettings(folder / "after.reg"), before);
    PostMessageW(FindWindowW(platform::kWindowClassName, platform::kWindowTitle), WM_CLOSE, 0, 0);
    EXPECT_EQ(waitForExit(next), 0u);
    platform::testing::setLanProxy(PROXY_TYPE_DIRECT, L"", L"");
}

}  // namespace
