// The window facade on the virtual loop: start-up preparation, the visibility queue, the
// backdrop cache, geometry capture and the failure page's window.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/shell/protocol.h"
#include "app/common/shell/window.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"

namespace velquin {
namespace {

using base::Json;
namespace fs = std::filesystem;

// Runs the Window facade against a fake native channel, fake displays and a file-backed registry,
// then compares the exact native calls and their arguments. Calls go from Window through
// DesktopWindow to the channel, which records them and gives scripted answers. Tests can hold an
// answer to see what waits for it, or make a call fail. Because the loop is virtual, work moves on
// only when a test runs it. The display helper builds the screens that sizes and positions are
// computed from.
platform::Display display(double x, double y, double w, double h, std::optional<double> scale = {},
                          std::optional<platform::DisplaySize> work = {}) {
    platform::Display d;
    d.size = {w, h};
    d.visiblePosition = platform::DisplayPoint{x, y};
    d.visibleSize = work;
    d.scaleFactor = scale;
    return d;
}

struct WindowTest : ::testing::Test {
    base::ScopedTempDir dir{"velquin-window"};
    // Named separately so that a test can open a second registry on the same file.
    fs::path hiveFile = dir / "hkcu.json";
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "window"};
    std::shared_ptr<platform::FakeDisplayInfo> displays =
        std::make_shared<platform::FakeDisplayInfo>();
    std::shared_ptr<platform::FileRegistry> hive =
        std::make_shared<platform::FileRegistry>(hiveFile);
    // The space in the path shows whether the registered command is quoted.
    Protocol protocol{hive, "/opt/Velquin VPN/velquin"};
    DesktopWindow desktop{messenger, displays};
    Window window{desktop, protocol};

    WindowTest() {
        // The work area is 40 shorter than the screen, so results tell which height was used.
        displays->primary = display(0, 0, 1920, 1080, 1.0, platform::DisplaySize{1920, 1040});
        displays->displays = {displays->primary};
        displays->cursor = {100, 100};
        // A fixed answer: setBounds does not change it, so a test that needs another size sets it
        // itself.
        native.answer("getBounds", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 880}});
        native.answer("isVisible", false);
        native.answer("isEffectSupported", false);
        for (const char* m : {"isMaximized", "isMinimized", "isFullScreen"}) {
            native.answer(m, false);
        }
    }
};

TEST_F(WindowTest, InitRegistersTheSchemeThenPreparesTheWindowInOrder) {
    WindowProps props;
    props.width = 900;
    props.height = 700;
    props.left = 100;
    props.top = 50;
    loop.run(window.init(props));
    // Size and position are two separate setBounds calls, with the minimum size set between them.
    // Indexes 2 and 4 below pick them out.
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"ensureInitialized", "setTitleBarStyle", "setBounds",
                                        "setMinimumSize", "setBounds", "setPreventClose"}));
    EXPECT_EQ(native.calls()[2].arguments, (Json{{"width", 900.0}, {"height", 700.0}}));
    EXPECT_EQ(native.calls()[4].arguments, (Json{{"x", 100.0}, {"y", 50.0}}));
    EXPECT_EQ(native.calls()[5].arguments, (Json{{"value", true}}));
    EXPECT_TRUE(window.initialized());
    // Only "velquin" is written, with the quoted command.
    EXPECT_FALSE(hive->keyExists("Software\\Classes\\clash"));
    EXPECT_EQ(hive->getValue("Software\\Classes\\velquin\\shell\\open\\command", ""),
              platform::RegistryValue::string("\"/opt/Velquin VPN/velquin\" \"%1\""));
    EXPECT_EQ(hive->getValue("Software\\Classes\\velquin", "URL Protocol"),
              platform::RegistryValue::string(""));
}

// The file hive, recording the keys written.
struct RecordingRegistry final : platform::Registry {
    explicit RecordingRegistry(fs::path file) : hive(std::move(file)) {}
    std::optional<platform::RegistryValue> getValue(std::string_view key,
                                                    std::string_view name) override {
        return hive.getValue(key, name);
    }
    void setValue(std::string_view key, std::string_view name,
                  const platform::RegistryValue& value) override {
        // Only the key is kept, which is enough here because the two scheme values live under
        // different keys.
        written.emplace_back(key);
        hive.setValue(key, name, value);
    }
    bool deleteValue(std::string_view key, std::string_view name) override {
        return hive.deleteValue(key, name);
    }
    bool keyExists(std::string_view key) override { return hive.keyExists(key); }
    platform::FileRegistry hive;
    std::vector<std::string> written;
};

TEST_F(WindowTest, AStartWritesOnlyTheSchemeEntriesThatDiffer) {
    // Opened on the fixture's file, so hive can read back what this registry writes.
    auto registry = std::make_shared<RecordingRegistry>(hiveFile);
    Protocol installed{registry, "/opt/Velquin VPN/velquin"};
    installed.registerScheme("velquin");
    // Drops the writes of the first registration, so that only those of the second are counted.
    registry->written.clear();
    installed.registerScheme("velquin");
    EXPECT_TRUE(registry->written.empty());
    // The program moved: its command is written again, the unchanged entry is not.
    Protocol moved{registry, "/usr/local/bin/velquin"};
    moved.registerScheme("velquin");
    EXPECT_EQ(registry->written,
              (std::vector<std::string>{"Software\\Classes\\velquin\\shell\\open\\command"}));
    EXPECT_EQ(hive->getValue("Software\\Classes\\velquin\\shell\\open\\command", ""),
              platform::RegistryValue::string("\"/usr/local/bin/velquin\" \"%1\""));
    EXPECT_EQ(hive->getValue("Software\\Classes\\velquin", "URL Protocol"),
              platform::RegistryValue::string(""));
}

TEST_F(WindowTest, WithoutASavedGeometryTheWindowIsFittedAndCentred) {
    loop.run(window.init(WindowProps{}));
    // 90 percent of the 1920 by 1040 work area is 1728 by 936, above the upper limit of 1280 by
    // 880, so the limit applies.
    EXPECT_EQ(native.calls()[2].arguments, (Json{{"width", 1280.0}, {"height", 880.0}}));
    // Centred through setAlignment: it reads the size first.
    EXPECT_EQ(native.methods()[4], "getBounds");
    // Centred in the work area: (1920 - 1280) / 2 = 320 and (1040 - 880) / 2 = 80. The full height
    // of 1080 would give 100.
    EXPECT_EQ(native.calls()[5].arguments, (Json{{"x", 320.0}, {"y", 80.0}}));

    // A failing display query falls back to 1280 by 880.
    displays->failing = true;
    native.clearCalls();
    // A fresh Window, so the fallback is seen during a first init.
    Window other(desktop, protocol);
    // The size step copes with the failing query, but centring passes the error on. The size was
    // already sent by then, as the next check shows.
    EXPECT_THROW(loop.run(other.init(WindowProps{})), std::runtime_error);  // centring fails
    EXPECT_EQ(native.calls()[2].arguments, (Json{{"width", 1280.0}, {"height", 880.0}}));
}

TEST_F(WindowTest, AFailingWindowCallStopsInit) {
    native.fail("setTitleBarStyle", "no", "window gone");
    EXPECT_THROW(loop.run(window.init(WindowProps{})), engine::PlatformException);
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"ensureInitialized", "setTitleBarStyle"}));
    // The flag is set even though init failed part-way, so it does not tell that init succeeded.
    EXPECT_TRUE(window.initialized());
}

TEST(WindowSizeTest, FittedSizesAndRestoredPositions) {
    EXPECT_EQ(fittedWindowSize({1920, 1040}), (Size{1280, 880}));
    // Below the limit the size is 90 percent of the work area: 1366 * 0.9 = 1229.4 and 728 * 0.9 =
    // 655.2.
    Size small = fittedWindowSize({1366, 728});
    EXPECT_DOUBLE_EQ(small.width, 1229.4);
    EXPECT_DOUBLE_EQ(small.height, 655.2);

    std::vector<platform::Display> screens = {display(0, 0, 1920, 1080, 1.0)};
    WindowProps saved;
    saved.left = 100;
    saved.top = 50;
    saved.scale = 1.5;
    // The saved position is multiplied by its saved scale: 100 * 1.5 = 150 and 50 * 1.5 = 75, for
    // a current scale of 1.0.
    EXPECT_EQ(restoredWindowPosition(saved, screens, 1.0), (WindowPosition{150, 75}));
    saved.scale.reset();
    // Without a saved scale the position comes back unchanged, even at a current scale of 2.0.
    EXPECT_EQ(restoredWindowPosition(saved, screens, 2.0), (WindowPosition{100, 50}));
    // On a display that has gone: neither corner on any display.
    saved.left = 5000;
    saved.top = 5000;
    EXPECT_FALSE(restoredWindowPosition(saved, screens, 1.0));
    // A saved size of 0 by 0 uses 1280 by 880 for the bottom-right corner.
    saved.left = -1000;
    saved.top = -800;
    saved.width = 0;
    saved.height = 0;
    // One corner on a display is enough. The top-left is off screen, but the bottom-right is at
    // -1000 + 1280 = 280 and -800 + 880 = 80.
    EXPECT_EQ(restoredWindowPosition(saved, screens, 1.0), (WindowPosition{-1000, -800}));
    saved.left = -1300;
    // Now the right edge is at -1300 + 1280 = -20, so both corners are off screen.
    EXPECT_FALSE(restoredWindowPosition(saved, screens, 1.0));
    // The display's own scale factor counts: its rectangle is in physical pixels.
    std::vector<platform::Display> hidpi = {display(1920, 0, 1280, 720, 2.0)};
    WindowProps right;
    right.left = 3000;
    right.top = 10;
    right.scale = 1.0;
    EXPECT_TRUE(restoredWindowPosition(right, hidpi, 1.0));
    right.left = 7000;
    // Even with origin and width both doubled the display ends at (1920 + 1280) * 2 = 6400, so
    // 7000 lies beyond it.
    EXPECT_FALSE(restoredWindowPosition(right, hidpi, 1.0));
}

TEST_F(WindowTest, ShowThenHideRunInTurnAndAFailingJobDoesNotStopTheNext) {
    // Holding the answer to show keeps the first job unfinished while the second is queued.
    native.hold("show");
    auto shown = window.show();
    auto hidden = window.hide();
    loop.runUntilIdle();
    // Nothing of hide may go out yet; overlapping jobs could leave the window and its taskbar
    // entry in different states.
    EXPECT_EQ(native.methods(), std::vector<std::string>{"show"});
    native.release("show");
    loop.run(hidden);
    // Only hide was awaited, so a finished show proves that the jobs ran in turn.
    EXPECT_TRUE(shown.done());
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"show", "focus", "setSkipTaskbar", "hide",
                                                          "setSkipTaskbar"}));
    // Showing puts the window back in the taskbar, and hiding takes it out.
    EXPECT_EQ(native.calls()[2].arguments, (Json{{"value", false}}));
    EXPECT_EQ(native.calls()[4].arguments, (Json{{"value", true}}));

    native.unhold("show");
    native.fail("show", "busy", "no");
    native.clearCalls();
    auto failing = window.show();
    auto next = window.hide();
    loop.run(next);
    // The error stays in the task of the job that failed, and the queue goes on.
    EXPECT_THROW(failing.result(), engine::PlatformException);
    // The failed show skips its own focus and setSkipTaskbar, yet hide runs in full.
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"show", "hide", "setSkipTaskbar"}));
}

TEST_F(WindowTest, ToggleAsksWhetherTheWindowIsVisible) {
    native.answer("isVisible", true);
    // The answer comes from the native window: nothing was shown through the facade before, and
    // toggle still hides.
    loop.run(window.toggle());
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"isVisible", "hide", "setSkipTaskbar"}));
    native.clearCalls();
    native.answer("isVisible", false);
    loop.run(window.toggle());
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"isVisible", "show", "focus", "setSkipTaskbar"}));
}

TEST_F(WindowTest, TheFirstSupportedBackdropIsCachedAndNoneIsNot) {
    QColor tint(0x11, 0x22, 0x33);
    // Two effects are asked for and neither is supported, so "none" is applied and there is no
    // value to return.
    EXPECT_EQ(loop.run(window.setBlur(WindowBrightness::dark, true, tint)), std::nullopt);
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"isEffectSupported", "isEffectSupported", "setEffect"}));
    // The tint is sent as one number with alpha 0x80 above the colour, so 11 22 33 becomes
    // 0x80112233.
    EXPECT_EQ(native.calls()[2].arguments,
              (Json{{"effect", "none"}, {"tint", 0x80112233u}, {"brightness", "dark"}}));

    // Asked again next time; then "blur" is found and kept.
    native.clearCalls();
    // Answers by argument, so the first effect asked for is refused and the second, "blur", is
    // accepted.
    native.respond("isEffectSupported", [](const Json& args) {
        return engine::MethodResult::success(args.value("effect", "") == "blur");
    });
    EXPECT_EQ(loop.run(window.setBlur(WindowBrightness::light, true, tint)), 0.5);
    EXPECT_EQ(native.callsOf("isEffectSupported").size(), 2u);
    EXPECT_EQ(native.callsOf("setEffect")[0].arguments["effect"], "blur");
    native.clearCalls();
    EXPECT_EQ(loop.run(window.setBlur(WindowBrightness::light, true, tint)), 0.5);
    // No question this time: the effect found by the previous call is used directly.
    EXPECT_EQ(native.methods(), std::vector<std::string>{"setEffect"});
    // Disabled: "none" without asking.
    native.clearCalls();
    // Turning the backdrop off takes priority over the cached "blur".
    EXPECT_EQ(loop.run(window.setBlur(WindowBrightness::light, false, tint)), std::nullopt);
    EXPECT_EQ(native.calls()[0].arguments["effect"], "none");
}

TEST_F(WindowTest, CaptureNormalGeometryGuards) {
    // The saved values differ from every native answer, so each result shows which source it came
    // from.
    WindowProps saved;
    saved.width = 800;
    saved.height = 600;
    saved.left = 1;
    saved.top = 2;
    saved.scale = 1.25;
    // Any one of the three states is enough to give nothing, since the current bounds are then not
    // the normal ones. Each answer is reset so that the states are tested alone.
    for (const char* state : {"isMaximized", "isFullScreen", "isMinimized"}) {
        native.answer(state, true);
        EXPECT_EQ(loop.run(window.captureNormalGeometry(saved)), std::nullopt) << state;
        native.answer(state, false);
    }
    // The three questions go out together.
    native.clearCalls();
    // With the first answer held, questions asked one after another would stop at isMaximized.
    native.hold("isMaximized");
    auto capture = window.captureNormalGeometry(saved);
    loop.runUntilIdle();
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"isMaximized", "isFullScreen", "isMinimized"}));
    native.release("isMaximized", engine::MethodResult::success(false));
    // Later captures ask again and would wait for ever if the hold stayed.
    native.unhold("isMaximized");

    // Before init the position is not taken: only the size.
    native.answer("getBounds", {{"x", 40}, {"y", 30}, {"width", 1000}, {"height", 700}});
    auto early = loop.run(capture);
    ASSERT_TRUE(early);
    // The width is the native 1000, while left and scale keep the saved 1 and 1.25.
    EXPECT_EQ(early->width, 1000);
    EXPECT_EQ(early->left, 1);
    EXPECT_EQ(early->scale, 1.25);

    loop.run(window.init(WindowProps{}));
    auto later = loop.run(window.captureNormalGeometry(saved));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->left, 40);
    EXPECT_EQ(later->top, 30);
    // After init the scale is taken along with the position, so the current 1.0 replaces the saved
    // 1.25.
    EXPECT_EQ(later->scale, 1.0);

    // A zero width means there is no usable geometry, even though the height is valid.
    native.answer("getBounds", {{"x", 40}, {"y", 30}, {"width", 0}, {"height", 700}});
    EXPECT_EQ(loop.run(window.captureNormalGeometry(saved)), std::nullopt);
}

TEST_F(WindowTest, TheFailurePageWindowIsSmallCentredAndOnlyEndsWithTheSession) {
    int exits = 0;
    // Centring reads the size back through getBounds, so the fake has to report the failure page's
    // size.
    native.answer("getBounds", {{"x", 0}, {"y", 0}, {"width", 680}, {"height", 580}});
    loop.run(window.showInitFailure([&] { ++exits; }));
    // Closing is prevented before the window is shown, and the size is set before centring, which
    // depends on it.
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"ensureInitialized", "setPreventClose", "setTitleBarStyle",
                                        "isVisible", "setBounds", "getBounds", "setBounds", "show",
                                        "focus"}));
    EXPECT_EQ(native.calls()[2].arguments["style"], "normal");
    EXPECT_EQ(native.calls()[4].arguments, (Json{{"width", 680.0}, {"height", 580.0}}));
    // Showing the failure page does not count as init.
    EXPECT_FALSE(window.initialized());
    // A close request leaves the page open; only the end of the session runs the exit action.
    native.send("onEvent", {{"name", "close"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, 0);
    native.send("onEvent", {{"name", "should-terminate"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, 1);

    // Already visible: it stops there. A failure is only logged.
    native.clearCalls();
    native.answer("isVisible", true);
    loop.run(window.showInitFailure({}));
    // No size, position or show call follows, so a window already on screen is left as it is.
    EXPECT_EQ(native.methods().back(), "isVisible");
    // Created just before the failure, so the line searched for below comes from this last call.
    base::RecordingLogSink log;
    native.fail("ensureInitialized", "gone", "no window");
    // Returns normally although the first native call fails: the error's code and message go to
    // the log.
    loop.run(window.showInitFailure({}));
    EXPECT_TRUE(log.contains("show init failure window failed gone: no window"));
}

TEST_F(WindowTest, WhileStartUpRunsTheEndOfTheSessionEndsItUntilTheRootListens) {
    int exits = 0;
    window.exitOnTerminateDuringStartup([&] { ++exits; });
    // Both events are sent, but only the second may count, so the expected total is 1.
    native.send("onEvent", {{"name", "close"}});
    native.send("onEvent", {{"name", "should-terminate"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, 1);

    // From here the same event must no longer run the start-up action.
    window.endStartupTermination();
    native.send("onEvent", {{"name", "should-terminate"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, 1);

    // The failure page takes over from start-up: the session's end runs its action alone.
    int pageExits = 0;
    // Armed a second time, so the failure page has a live start-up action to replace. If both
    // stayed attached, exits would rise to 2.
    window.exitOnTerminateDuringStartup([&] { ++exits; });
    loop.run(window.showInitFailure([&] { ++pageExits; }));
    native.send("onEvent", {{"name", "should-terminate"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(pageExits, 1);
}

}  // namespace
}  // namespace velquin
