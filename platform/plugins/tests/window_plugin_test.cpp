// The window half on a real WindowHost under Xvfb: every change it makes is reported as the
// matching "onEvent".
#include <gtest/gtest.h>

#include <algorithm>

#include "base/qt_executor.h"
#include "engine/embedding/window_host.h"
#include "platform/plugins/tests/desktop_session.h"
#include "platform/plugins/window_plugin.h"

namespace platform {
namespace {

using base::Json;
using testing::desktopApp;
using testing::pumpUntil;

// Drives the plugin through the "window" channel and collects the names of the events it sends
// back. Each test has its own window and messenger; sawEvent() pumps the event loop, because the
// window system confirms most changes only later.
class WindowPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktopApp({.sessionBus = false}); }

    void SetUp() override {
        plugin = WindowPlugin::install(messenger, host);
        channel.setMethodCallHandler(
            [this](const std::string& method, const Json& args) -> base::Task<Json> {
                // Only the event's name is kept; an event without one is recorded as an empty
                // string.
                if (method == "onEvent") {
                    events.push_back(args.value("name", ""));
                }
                co_return nullptr;
            });
    }
    // Hides the window while the plugin and the channel still exist, before the members are
    // destroyed.
    void TearDown() override { host.hide(); }

    Json call(const std::string& method, Json args = nullptr) {
        auto task = channel.invokeMethod(method, std::move(args));
        EXPECT_TRUE(pumpUntil([&] { return task.done(); }));
        return task.result();
    }
    // Matches any event since the last clear, so a name that may already have been seen needs
    // events.clear() before the step that should cause it.
    bool sawEvent(const std::string& name) {
        return pumpUntil([&] { return std::count(events.begin(), events.end(), name) > 0; });
    }
    Json bounds() { return call("getBounds"); }

    base::QtExecutor executor;
    engine::ChannelMessenger messenger;
    engine::MethodChannel channel{"window", messenger};
    engine::WindowHost host{engine::Size(400, 300)};
    std::shared_ptr<WindowPlugin> plugin;
    std::vector<std::string> events;
};

TEST_F(WindowPluginTest, MovesResizesMaximisesGoesFullScreenAndHidesWithEvents) {
    call("ensureInitialized");
    call("setTitleBarStyle", {{"style", "hidden"}, {"windowButtonVisibility", true}});
    EXPECT_TRUE(host.flags().testFlag(Qt::FramelessWindowHint));
    // The minimum height of 400 is above the window's initial 300, while the 640 by 480 used later
    // satisfies both limits.
    call("setMinimumSize", {{"width", 380.0}, {"height", 400.0}});
    EXPECT_EQ(host.minimumSize(), QSize(380, 400));

    call("show", {{"inactive", false}});
    ASSERT_TRUE(sawEvent("show"));
    EXPECT_EQ(call("isVisible"), Json(true));

    // Showing the window may already have reported a geometry change, which would satisfy the wait
    // below too early.
    events.clear();
    call("setBounds", {{"x", 120.0}, {"y", 80.0}});
    ASSERT_TRUE(sawEvent("geometry-changed"));
    // The event alone does not prove that the final position has arrived, so the bounds are polled
    // until they match.
    ASSERT_TRUE(pumpUntil([&] { return bounds()["x"] == 120.0 && bounds()["y"] == 80.0; }));
    events.clear();
    // Only the size is given; the full comparison below checks that the position stayed at 120,
    // 80.
    call("setBounds", {{"width", 640.0}, {"height", 480.0}});
    ASSERT_TRUE(sawEvent("geometry-changed"));
    ASSERT_TRUE(pumpUntil([&] { return bounds()["width"] == 640.0; }));
    EXPECT_EQ(bounds(),
              Json::object({{"x", 120.0}, {"y", 80.0}, {"width", 640.0}, {"height", 480.0}}));

    call("maximize");
    ASSERT_TRUE(sawEvent("maximize"));
    EXPECT_EQ(call("isMaximized"), Json(true));
    call("unmaximize");
    ASSERT_TRUE(sawEvent("unmaximize"));
    EXPECT_EQ(call("isMaximized"), Json(false));

    call("setFullScreen", {{"value", true}});
    ASSERT_TRUE(sawEvent("enter-full-screen"));
    EXPECT_EQ(call("isFullScreen"), Json(true));
    call("setFullScreen", {{"value", false}});
    ASSERT_TRUE(sawEvent("leave-full-screen"));

    call("minimize");
    ASSERT_TRUE(sawEvent("minimize"));
    EXPECT_EQ(call("isMinimized"), Json(true));
    // Showing a minimised window has to bring it back and report "restore".
    call("show", {{"inactive", false}});
    ASSERT_TRUE(sawEvent("restore"));

    call("setAlwaysOnTop", {{"value", true}});
    EXPECT_EQ(call("isAlwaysOnTop"), Json(true));

    call("hide");
    ASSERT_TRUE(sawEvent("hide"));
    EXPECT_EQ(call("isVisible"), Json(false));
}

TEST_F(WindowPluginTest, ACloseRequestBecomesAnEventOncePreventCloseIsSet) {
    call("show", {{"inactive", false}});
    ASSERT_TRUE(sawEvent("show"));
    call("setPreventClose", {{"value", true}});
    // False means that the window refused to close; the app learns of the attempt through the
    // event and decides for itself.
    EXPECT_FALSE(host.close());
    ASSERT_TRUE(sawEvent("close"));
    EXPECT_TRUE(host.isVisible());

    // The app's own close during its exit goes through.
    call("close");
    // preventClose is still set here, so the "close" method has to get past it.
    EXPECT_FALSE(host.isVisible());
}

// Starts from a window that was never shown, so activate() has to show it as well as report.
TEST_F(WindowPluginTest, ActivationFromASecondLaunchShowsTheWindowAndReportsIt) {
    plugin->activate();
    ASSERT_TRUE(sawEvent("activate"));
    EXPECT_TRUE(host.isVisible());
}

TEST_F(WindowPluginTest, NoBackdropsUnknownMethodsAndBadArguments) {
    EXPECT_EQ(call("isEffectSupported", {{"effect", "mica"}}), Json(false));
    EXPECT_EQ(call("setEffect", {{"effect", "none"}, {"tint", 0}, {"brightness", "dark"}}),
              Json(nullptr));
    // An unknown method surfaces as MissingPluginException, while a known method with a wrong
    // argument type gives a PlatformException with a code.
    auto unknown = channel.invokeMethod("spin");
    ASSERT_TRUE(pumpUntil([&] { return unknown.done(); }));
    EXPECT_THROW(unknown.result(), engine::MissingPluginException);
    auto bad = channel.invokeMethod("setAlwaysOnTop", {{"value", "yes"}});
    ASSERT_TRUE(pumpUntil([&] { return bad.done(); }));
    try {
        bad.result();
        FAIL() << "no error";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "bad_arguments");
    }
}

}  // namespace
}  // namespace platform
