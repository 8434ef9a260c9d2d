// The window channel's wire maps, event dispatch and centring, on the virtual loop with the
// scripted native half.
#include <gtest/gtest.h>

#include <functional>

#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"
#include "window/desktop_window.h"

namespace velquin {
namespace {

using base::Json;

// The tests here drive a DesktopWindow against a scripted native half and a scripted display
// source, with no real window. A test sets answers on `native` or fields on `displays`, runs the
// task or the sent event on `loop`, then compares the recorded calls, replies or listener log. The
// member order matters: `native` and `window` are built on `messenger`, so it is declared before
// them and destroyed after them. `displays` is shared with `window`, so a test can change the
// screens after the window has been built.
struct WindowFixture : ::testing::Test {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "window"};
    std::shared_ptr<platform::FakeDisplayInfo> displays =
        std::make_shared<platform::FakeDisplayInfo>();
    DesktopWindow window{messenger, displays};
};

// One row of the table of operations. Rows are filled by position, so reordering these fields
// means reordering every row in wireCases().
struct WireCase {
    const char* name;
    std::function<base::Task<Json>(DesktopWindow&)> op;
    // The method name on the wire, which need not match the operation: getSize is served by
    // "getBounds".
    const char* method;
    Json arguments;  // exactly what is sent
    Json answer;     // what the native half answers
    Json result;     // what the operation gives (null for none)
    bool required;   // a null answer is "bad_result"
};

// Adapts an operation without a result to the table's common signature by giving null once it
// finishes. The coroutine reads `f` from the lambda object, not from its own frame, so the
// std::function must outlive the task; the table row that holds it does.
template <class F>
std::function<base::Task<Json>(DesktopWindow&)> none(F f) {
    return [f](DesktopWindow& w) -> base::Task<Json> {
        co_await f(w);
        co_return nullptr;
    };
}
// The counterpart for yes/no operations: the bool becomes Json so that one comparison serves every
// row. The lifetime rule for `f` is the same as in `none`.
template <class F>
std::function<base::Task<Json>(DesktopWindow&)> truth(F f) {
    return [f](DesktopWindow& w) -> base::Task<Json> {
        bool answer = co_await f(w);
        co_return Json(answer);
    };
}

std::vector<WireCase> wireCases() {
    // Flattens the edges to left, top, right, bottom. The answer x 10, y 20, width 300, height 200
    // must come out as 10, 20, 310, 220, which shows that right and bottom are computed from
    // position plus size.
    auto rect = [](DesktopWindow& w) -> base::Task<Json> {
        WindowRect r = co_await w.getBounds();
        co_return Json::array({r.left, r.top, r.right, r.bottom});
    };
    // getSize reads the same answer as getBounds but keeps just 300 by 200; the position is
    // dropped.
    auto size = [](DesktopWindow& w) -> base::Task<Json> {
        WindowSize s = co_await w.getSize();
        co_return Json::array({s.width, s.height});
    };
    Json bounds = {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}};
    return {
        {"ensureInitialized", none([](auto& w) { return w.ensureInitialized(); }),
         "ensureInitialized", nullptr, nullptr, nullptr, false},
        {"setTitleBarStyle",
         none([](auto& w) { return w.setTitleBarStyle(TitleBarStyle::hidden); }),
         "setTitleBarStyle",
         {{"style", "hidden"}, {"windowButtonVisibility", true}},
         nullptr,
         nullptr,
         false},
        {"setBounds both",
         none([](auto& w) {
             return w.setBounds(WindowPosition{1, 2}, WindowSize{3, 4});
         }),
         "setBounds",
         {{"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}},
         nullptr,
         nullptr,
         false},
        {"setBounds size",
         none([](auto& w) {
             // An absent position must leave "x" and "y" out of the map altogether; sending them
             // as null would fail the comparison.
             return w.setBounds(std::nullopt, WindowSize{3, 4});
         }),
         "setBounds",
         {{"width", 3.0}, {"height", 4.0}},
         nullptr,
         nullptr,
         false},
        {"setBounds position",
         none([](auto& w) {
             return w.setBounds(WindowPosition{1, 2}, std::nullopt);
         }),
         "setBounds",
         {{"x", 1.0}, {"y", 2.0}},
         nullptr,
         nullptr,
         false},
        {"getBounds", rect, "getBounds", nullptr, bounds, Json::array({10.0, 20.0, 310.0, 220.0}),
         true},
        {"getSize", size, "getBounds", nullptr, bounds, Json::array({300.0, 200.0}), true},
        {"setMinimumSize",
         none([](auto& w) {
             return w.setMinimumSize({380, 400});
         }),
         "setMinimumSize",
         {{"width", 380.0}, {"height", 400.0}},
         nullptr,
         nullptr,
         false},
        {"setPreventClose",
         none([](auto& w) { return w.setPreventClose(true); }),
         "setPreventClose",
         {{"value", true}},
         nullptr,
         nullptr,
         false},
        {"isVisible", truth([](auto& w) { return w.isVisible(); }), "isVisible", nullptr, true,
         true, true},
        {"show",
         none([](auto& w) { return w.show(); }),
         "show",
         {{"inactive", false}},
         nullptr,
         nullptr,
         false},
        {"focus", none([](auto& w) { return w.focus(); }), "focus", nullptr, nullptr, nullptr,
         false},
        {"hide", none([](auto& w) { return w.hide(); }), "hide", nullptr, nullptr, nullptr, false},
        {"close", none([](auto& w) { return w.close(); }), "close", nullptr, nullptr, nullptr,
         false},
        {"setSkipTaskbar",
         none([](auto& w) { return w.setSkipTaskbar(true); }),
         "setSkipTaskbar",
         {{"value", true}},
         nullptr,
         nullptr,
         false},
        {"isMaximized", truth([](auto& w) { return w.isMaximized(); }), "isMaximized", nullptr,
         false, false, true},
        {"isMinimized", truth([](auto& w) { return w.isMinimized(); }), "isMinimized", nullptr,
         true, true, true},
        {"isFullScreen", truth([](auto& w) { return w.isFullScreen(); }), "isFullScreen", nullptr,
         false, false, true},
        {"setFullScreen",
         none([](auto& w) { return w.setFullScreen(false); }),
         "setFullScreen",
         {{"value", false}},
         nullptr,
         nullptr,
         false},
        {"maximize", none([](auto& w) { return w.maximize(); }), "maximize", nullptr, nullptr,
         nullptr, false},
        {"unmaximize", none([](auto& w) { return w.unmaximize(); }), "unmaximize", nullptr, nullptr,
         nullptr, false},
        {"minimize", none([](auto& w) { return w.minimize(); }), "minimize", nullptr, nullptr,
         nullptr, false},
        {"setAlwaysOnTop",
         none([](auto& w) { return w.setAlwaysOnTop(false); }),
         "setAlwaysOnTop",
         {{"value", false}},
         nullptr,
         nullptr,
         false},
        {"isAlwaysOnTop", truth([](auto& w) { return w.isAlwaysOnTop(); }), "isAlwaysOnTop",
         nullptr, true, true, true},
        {"startDragging", none([](auto& w) { return w.startDragging(); }), "startDragging", nullptr,
         nullptr, nullptr, false},
        {"setRoundedCorners",
         none([](auto& w) { return w.setRoundedCorners(false); }),
         "setRoundedCorners",
         {{"value", false}},
         nullptr,
         nullptr,
         false},
        {"setEffect",
         none([](auto& w) {
             // The tint has its top bit set, so it is 2148606515 as unsigned and would turn
             // negative if it passed through a signed 32-bit integer. The expected map also puts
             // "tint" before "brightness", unlike the parameter order.
             return w.setEffect(WindowEffect::mica, WindowBrightness::dark, 0x80112233u);
         }),
         "setEffect",
         {{"effect", "mica"}, {"tint", 0x80112233u}, {"brightness", "dark"}},
         nullptr,
         nullptr,
         false},
        {"isEffectSupported",
         truth([](auto& w) { return w.isEffectSupported(WindowEffect::blur); }),
         "isEffectSupported",
         {{"effect", "blur"}},
         false,
         false,
         true},
    };
}

// Runs each row once with its scripted answer, and a second time with a null answer where the row
// requires a value.
TEST_F(WindowFixture, EveryOperationSendsItsExactMapAndReadsItsAnswer) {
    for (const auto& c : wireCases()) {
        SCOPED_TRACE(c.name);
        native.clearCalls();
        native.answer(c.method, c.answer);
        Json result = loop.run(c.op(window));
        // An assertion that stops the test, because the next lines index the first call. It also
        // catches an operation that sends more than one message.
        ASSERT_EQ(native.calls().size(), 1u);
        EXPECT_EQ(native.calls()[0].method, c.method);
        EXPECT_EQ(native.calls()[0].arguments, c.arguments);
        // Argument maps carry their keys in the Part's order.
        EXPECT_EQ(native.calls()[0].arguments.dump(), c.arguments.dump());
        EXPECT_EQ(result, c.result);

        if (c.required) {
            // False and null must stay distinct: isMaximized gives false for an answer of false,
            // but has to throw for null. The message names the wire method, so getSize reports
            // "getBounds answered null".
            native.answer(c.method, nullptr);
            try {
                loop.run(c.op(window));
                ADD_FAILURE() << "null answer accepted";
            } catch (const engine::PlatformException& e) {
                EXPECT_EQ(e.code(), "bad_result");
                EXPECT_EQ(e.message(), std::string(c.method) + " answered null");
            }
        }
        // Rows can share a method, as getBounds and getSize do, so the null left by the check
        // above is removed before the next row.
        native.clearAnswer(c.method);
    }
}

// Two different failures: an error answered by the native half becomes a PlatformException, while
// a messenger with no native half attached gives a MissingPluginException.
TEST_F(WindowFixture, ErrorAnswersAndAMissingHalfFailTheOperation) {
    native.fail("show", "busy", "try later");
    EXPECT_THROW(loop.run(window.show()), engine::PlatformException);
    engine::ChannelMessenger lonely;
    DesktopWindow orphan(lonely, displays);
    EXPECT_THROW(loop.run(orphan.isVisible()), engine::MissingPluginException);
}

// Appends "name:event" to a log shared by several listeners, so one vector shows both who was
// called and in which order. Events not overridden here leave no entry.
struct Recorder : WindowListener {
    std::vector<std::string>* log;
    std::string name;
    // Optional hook for changing the listener list or throwing in the middle of a dispatch. It
    // runs after the entry is logged, so the log shows the listener was reached even when the hook
    // throws.
    std::function<void()> onClose;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void onWindowClose() override {
        log->push_back(name + ":close");
        if (onClose) {
            onClose();
        }
    }
    void onWindowGeometryChanged() override { log->push_back(name + ":geometry"); }
    void onWindowShouldTerminate() override { log->push_back(name + ":terminate"); }
};

TEST_F(WindowFixture, EventsReachListenersInOrderWhileTheyAreAddedAndRemoved) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b"), c(&log, "c"), late(&log, "late");
    window.addListener(&a);
    window.addListener(&b);
    window.addListener(&c);
    // a removes itself and b, and adds `late`: b is skipped, late waits for the next event.
    a.onClose = [&] {
        window.removeListener(&a);
        window.removeListener(&b);
        window.addListener(&late);
    };
    native.send("onEvent", {{"name", "close"}});
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a:close", "c:close"}));

    log.clear();
    native.send("onEvent", {{"name", "geometry-changed"}});
    native.send("onEvent", {{"name", "should-terminate"}});
    // This message and the two after it must be ignored: an unknown name, a map without a name,
    // and a bare string in place of the map. If the bare "close" were taken as an event, "c:close"
    // and "late:close" would appear in the log.
    native.send("onEvent", {{"name", "moved"}});
    native.send("onEvent", Json::object());
    native.send("onEvent", "close");
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"c:geometry", "late:geometry", "c:terminate",
                                             "late:terminate"}));
}

TEST_F(WindowFixture, ANonEventIsNotImplementedAndAFailingListenerEndsTheDispatch) {
    std::optional<engine::MethodResult> answer;
    // A method other than "onEvent" must be answered as not implemented. The optional tells a
    // missing reply apart from a received one.
    native.send("resize", nullptr, [&](engine::MethodResult r) { answer = std::move(r); });
    loop.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind(), engine::MethodResult::Kind::notImplemented);

    std::vector<std::string> log;
    Recorder first(&log, "first"), second(&log, "second");
    first.onClose = [] { throw std::runtime_error("listener broke"); };
    window.addListener(&first);
    window.addListener(&second);
    // Cleared so that the reply from the first half of the test can't satisfy the check below.
    answer.reset();
    native.send("onEvent", {{"name", "close"}}, [&](engine::MethodResult r) { answer = r; });
    loop.runUntilIdle();
    // The exception stops the loop over the listeners, so `second` gets nothing, and its text goes
    // back to the sender as the error message of the reply.
    EXPECT_EQ(log, std::vector<std::string>{"first:close"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error().message, "listener broke");
}

// Builds a display whose work area starts at (x, y). When `work` is left out, visibleSize stays
// empty and the centring has to use the full size.
platform::Display display(double x, double y, double w, double h,
                          std::optional<platform::DisplaySize> work = std::nullopt) {
    platform::Display d;
    d.size = {w, h};
    d.visiblePosition = platform::DisplayPoint{x, y};
    d.visibleSize = work;
    return d;
}

TEST_F(WindowFixture, CentresOnTheWorkAreaOfTheDisplayUnderThePointer) {
    displays->primary = display(0, 0, 1920, 1080, platform::DisplaySize{1920, 1040});
    displays->displays = {displays->primary, display(1920, 0, 1280, 1024)};
    // A display without a position can't be matched to the pointer. It stands first in the list so
    // that treating it as placed at (0, 0) would show: it would contain (2000, 10) and give (2000,
    // 2100).
    platform::Display noPosition;
    noPosition.size = {5000, 5000};
    displays->displays.insert(displays->displays.begin(), noPosition);

    displays->cursor = {2000, 10};
    // The second display has no work size, so its full size counts: 1920 + (1280 - 1000) / 2 =
    // 2060 and (1024 - 800) / 2 = 112.
    EXPECT_EQ(calcWindowPosition({1000, 800}, *displays), (WindowPosition{2060, 112}));
    EXPECT_EQ(displays->queries, (std::vector<std::string>{"primary", "all", "cursor"}));
    displays->cursor = {100, 100};
    // The height used is the work area's 1040, giving (1040 - 800) / 2 = 120; the full 1080 would
    // give 140.
    EXPECT_EQ(calcWindowPosition({1000, 800}, *displays), (WindowPosition{460, 120}));
    // Outside every display: the primary's work area.
    displays->cursor = {-500, -500};
    EXPECT_EQ(calcWindowPosition({1000, 800}, *displays), (WindowPosition{460, 120}));
    // Not clamped.
    displays->primary = display(0, 0, 1280, 800, platform::DisplaySize{1280, 760});
    // The pointer is still outside every display, so the replaced primary is used: (1280 - 1500) /
    // 2 = -110.
    EXPECT_EQ(calcWindowPosition({1500, 760}, *displays).x, -110);
}

// The size comes from "getBounds" and the old position (5, 5) plays no part: (1280 - 680) / 2 =
// 300 and (800 - 580) / 2 = 110. Width and height must be missing from the "setBounds" map.
TEST_F(WindowFixture, AlignmentReadsTheSizeAndSendsOnlyThePosition) {
    displays->primary = display(0, 0, 1280, 800);
    displays->cursor = {10, 10};
    native.answer("getBounds", {{"x", 5}, {"y", 5}, {"width", 680}, {"height", 580}});
    loop.run(window.setAlignment());
    ASSERT_EQ(native.methods(), (std::vector<std::string>{"getBounds", "setBounds"}));
    EXPECT_EQ(native.calls()[1].arguments, (Json{{"x", 300.0}, {"y", 110.0}}));
}

// Walks the enum by index, so it relies on the members running from 0 without gaps and on
// kWindowEventCount matching them. Two events sharing a name would fail, since the lookup can
// return just one of them.
TEST(WindowEventTest, WireNamesRoundTripInIndexOrder) {
    for (int i = 0; i < kWindowEventCount; ++i) {
        auto event = static_cast<WindowEvent>(i);
        EXPECT_EQ(windowEventFromWireName(wireName(event)), event);
    }
    // The round trip would pass with any set of distinct names, so these lines pin the actual
    // spelling of two of them.
    EXPECT_EQ(wireName(WindowEvent::geometryChanged), "geometry-changed");
    EXPECT_EQ(wireName(WindowEvent::shouldTerminate), "should-terminate");
    EXPECT_FALSE(windowEventFromWireName("moved"));
}

}  // namespace
}  // namespace velquin
