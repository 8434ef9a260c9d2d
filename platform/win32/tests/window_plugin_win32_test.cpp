// The window half on a real top-level window: bounds, states, the minimum size, stays-on-top,
// close interception and the events its window messages become. What the DWM calls (backdrops,
// rounded corners) look like needs a desktop compositor; here only their answers are checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/tests/win32_testing.h"
#include "platform/win32/window_plugin_win32.h"

namespace platform {
namespace {

using base::Json;

// Each test gets its own window, plug-in and recorded app side. Commands go in through app.invoke,
// window messages are sent straight to the window, and the events that result are read back from
// app.
class WindowPluginWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelquinWindowPluginTest";
        // The class stays registered after a test, so a later test in the same process gets a
        // failure here. The result is ignored because the class that already exists serves just as
        // well.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"Velquin VPN", WS_OVERLAPPEDWINDOW, 10, 10,
                                 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        // Installed after the window exists, so the messages sent during CreateWindowExW do not
        // turn into events.
        plugin = Win32WindowPlugin::install(messenger, window);
    }
    void TearDown() override {
        // The fixture lets go of the plug-in first and destroys the window last. After the test
        // that closes the window itself, DestroyWindow finds no window and merely fails.
        plugin.reset();
        DestroyWindow(window);
    }

    // Members are built in the order written: app takes the messenger in its constructor, so the
    // messenger has to come first.
    engine::ChannelMessenger messenger;
    testing::AppSide app{messenger, "window"};
    HWND window = nullptr;
    std::shared_ptr<Win32WindowPlugin> plugin;
};

TEST_F(WindowPluginWin32Test, BoundsAndTheMinimumSizeAreInLogicalPixels) {
    app.invoke("setBounds", Json::object({{"x", 40}, {"y", 30}, {"width", 800}, {"height", 600}}));
    EXPECT_EQ(app.invoke("getBounds"),
              Json::object({{"x", 40.0}, {"y", 30.0}, {"width", 800.0}, {"height", 600.0}}));
    // Only a size: the window stays where it is.
    app.invoke("setBounds", Json::object({{"width", 900}, {"height", 700}}));
    EXPECT_EQ(app.invoke("getBounds"),
              Json::object({{"x", 40.0}, {"y", 30.0}, {"width", 900.0}, {"height", 700.0}}));
    // Just the last event is compared, because one SetWindowPos may send both WM_MOVE and WM_SIZE
    // and each of them is reported as a geometry change.
    EXPECT_EQ(app.eventNames().back(), "geometry-changed");

    app.invoke("setMinimumSize", Json::object({{"width", 420}, {"height", 360}}));
    MINMAXINFO info{};
    // MINMAXINFO holds physical pixels, so finding 420 here for 420 logical pixels needs a scale
    // of 1.0 (96 DPI). At 120 DPI the plug-in would fill in 420 * 1.25 = 525.
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 420);
    EXPECT_EQ(info.ptMinTrackSize.y, 360);

    struct Bad {
        const char* method;
        Json arguments;
    };
    // One row for each way an argument can fail: text for a number, a missing height, a number for
    // a truth value, and a style outside the two known names.
    const Bad bad[] = {
        {"setBounds", Json::object({{"x", "left"}})},
        {"setMinimumSize", Json::object({{"width", 1}})},
        {"setPreventClose", Json::object({{"value", 1}})},
        {"setTitleBarStyle", Json::object({{"style", "transparent"}})},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(app.errorOf(b.method, b.arguments), "bad_arguments") << b.method;
    }
    // An unknown name is answered as not implemented, which reaches the caller as a different
    // exception from the error answers above.
    EXPECT_THROW(app.invoke("noSuchMethod"), engine::MissingPluginException);
}

TEST_F(WindowPluginWin32Test, StatesAndTheirEvents) {
    app.invoke("show");
    EXPECT_EQ(app.invoke("isVisible"), Json(true));
    app.invoke("maximize");
    EXPECT_EQ(app.invoke("isMaximized"), Json(true));
    app.invoke("unmaximize");
    EXPECT_EQ(app.invoke("isMaximized"), Json(false));
    app.invoke("minimize");
    EXPECT_EQ(app.invoke("isMinimized"), Json(true));
    // On a minimized window this restores first and then reports itself, which is why "restore"
    // stands before "activate" in the wanted list.
    plugin->activate();
    EXPECT_EQ(app.invoke("isMinimized"), Json(false));
    app.invoke("hide");
    EXPECT_EQ(app.invoke("isVisible"), Json(false));

    std::vector<std::string> wanted = {"show",    "maximize", "unmaximize", "minimize",
                                       "restore", "activate", "hide"};
    // Geometry and focus events are dropped because their number and place depend on the system,
    // and a name that repeats directly is counted once: show, show, maximize becomes show,
    // maximize.
    std::vector<std::string> seen;
    for (const std::string& name : app.eventNames()) {
        bool state = name != "geometry-changed" && name != "focus" && name != "blur";
        if (state && (seen.empty() || seen.back() != name)) {
            seen.push_back(name);
        }
    }
    EXPECT_EQ(seen, wanted);

    app.invoke("setAlwaysOnTop", Json::object({{"value", true}}));
    EXPECT_EQ(app.invoke("isAlwaysOnTop"), Json(true));
    app.invoke("setAlwaysOnTop", Json::object({{"value", false}}));
    EXPECT_EQ(app.invoke("isAlwaysOnTop"), Json(false));
}

TEST_F(WindowPluginWin32Test, PreventCloseTurnsTheCloseIntoAnEventUntilTheAppCloses) {
    app.invoke("setPreventClose", Json::object({{"value", true}}));
    // SendMessageW returns after the window procedure has run, so the next line already sees
    // whether the close was held back.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    // The whole list is compared: this window was never shown or moved after the plug-in was
    // installed, so nothing but the close was reported.
    EXPECT_EQ(app.eventNames(), std::vector<std::string>{"close"});

    // The app's own close goes through.
    app.invoke("close");
    // The command only posts WM_CLOSE, so the window goes away once this thread's queue is pumped.
    EXPECT_TRUE(testing::pumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(app.errorOf("isVisible", nullptr), "no_window");
}

TEST_F(WindowPluginWin32Test, AHiddenTitleBarAndFullScreenGiveTheContentTheWholeWindow) {
    // A client rectangle starts at 0,0, so its right and bottom are its width and height. The
    // local rectangle hides the fixture's window, hence this->window.
    auto clientIsWholeWindow = [&] {
        RECT window{};
        RECT client{};
        GetWindowRect(this->window, &window);
        GetClientRect(this->window, &client);
        return client.right == window.right - window.left &&
               client.bottom == window.bottom - window.top;
    };
    EXPECT_FALSE(clientIsWholeWindow());
    app.invoke("setTitleBarStyle", Json::object({{"style", "hidden"}}));
    EXPECT_TRUE(clientIsWholeWindow());
    app.invoke("setTitleBarStyle", Json::object({{"style", "normal"}}));
    EXPECT_FALSE(clientIsWholeWindow());

    Json before = app.invoke("getBounds");
    app.invoke("setFullScreen", Json::object({{"value", true}}));
    EXPECT_EQ(app.invoke("isFullScreen"), Json(true));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    // The monitor's pixels are compared undivided with logical bounds, so this too expects a scale
    // of 1.0.
    EXPECT_EQ(app.invoke("getBounds"),
              Json::object({{"x", double(monitor.rcMonitor.left)},
                            {"y", double(monitor.rcMonitor.top)},
                            {"width", double(monitor.rcMonitor.right - monitor.rcMonitor.left)},
                            {"height", double(monitor.rcMonitor.bottom - monitor.rcMonitor.top)}}));
    app.invoke("setFullScreen", Json::object({{"value", false}}));
    // Leaving full screen must bring back position and size exactly, not just the window's style.
    EXPECT_EQ(app.invoke("getBounds"), before);
    auto events = app.eventNames();
    for (const char* name : {"enter-full-screen", "leave-full-screen"}) {
        EXPECT_NE(std::find(events.begin(), events.end(), name), events.end()) << name;
    }
}

TEST_F(WindowPluginWin32Test, TheTaskbarButtonAndTheEndOfTheSession) {
    // setSkipTaskbar creates a COM object on this thread, which fails unless COM has been
    // initialized here first.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_EQ(app.invoke("setSkipTaskbar", Json::object({{"value", true}})), Json());
    EXPECT_EQ(app.invoke("setSkipTaskbar", Json::object({{"value", false}})), Json());
    CoUninitialize();

    // The session may end; the app hears of it only when it does.
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    // FALSE means that the end of the session was called off, so the count must stay at 0 until
    // the TRUE below raises it to 1.
    SendMessageW(window, WM_ENDSESSION, FALSE, 0);
    auto events = app.eventNames();
    EXPECT_EQ(std::count(events.begin(), events.end(), "should-terminate"), 0);
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    events = app.eventNames();
    EXPECT_EQ(std::count(events.begin(), events.end(), "should-terminate"), 1);
}

TEST_F(WindowPluginWin32Test, SystemBackdropsAndCornersAreAnswered) {
    EXPECT_EQ(app.invoke("setEffect", Json::object({{"effect", "mica"}, {"brightness", "dark"}})),
              Json());
    EXPECT_EQ(app.invoke("setRoundedCorners", Json::object({{"value", true}})), Json());
    // "none" is refused by its name before the Windows build is looked at, so this answer is the
    // same on each system; the answer for "mica" would depend on the build.
    EXPECT_EQ(app.invoke("isEffectSupported", Json::object({{"effect", "none"}})), Json(false));
}

}  // namespace
}  // namespace platform
