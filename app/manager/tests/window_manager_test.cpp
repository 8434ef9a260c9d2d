/*
 * Tests the window manager view against a recorded window, so that delays and late answers can be
 * played out step by step. Mounting the view registers its listener, and the tests then call that
 * listener directly or change provider state. Blur and capture calls stay open until a test
 * completes their entry in blurs or captures, in whatever order it likes, and the result is read
 * back from the providers. The last test is separate and checks the top inset that AppMediaQuery
 * passes down.
 */
#include <gtest/gtest.h>

#include "app/common/util/function.h"
#include "app/manager/tests/manager_fixture.h"
#include "app/manager/window_manager.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"
#include "reactive/views/consumer.h"

namespace velquin::testing {
namespace {

// The window as the manager sees it: calls recorded, answers held until released.
struct FakeWindow {
    // Holds the calls in the order they were made; blurs and captures have one entry for each such
    // call, so index 0 of blurs is the request sent at mounting.
    std::vector<std::string> calls;
    std::vector<WindowListener*> listeners;
    std::vector<base::Completer<std::optional<double>>> blurs;
    std::vector<base::Completer<std::optional<WindowProps>>> captures;
    std::vector<bool> autoLaunch;

    WindowManagerWindow view() {
        WindowManagerWindow w;
        w.exists = [] { return true; };
        w.setBlur = [this](const WindowBlurRequest& r) -> base::Task<std::optional<double>> {
            calls.push_back(std::string("blur ") + (r.enabled ? "on" : "off"));
            blurs.emplace_back();
            // A copy that shares its state with the stored one. A reference into the vector would
            // dangle once a later request makes it grow.
            auto answer = blurs.back();
            co_return co_await answer.task();
        };
        w.captureNormalGeometry = [this](WindowProps) -> base::Task<std::optional<WindowProps>> {
            calls.push_back("capture");
            captures.emplace_back();
            auto answer = captures.back();
            co_return co_await answer.task();
        };
        w.setRoundedCorners = [this](bool v) { calls.push_back(v ? "rounded" : "square"); };
        w.updateAutoLaunch = [this](bool v) { autoLaunch.push_back(v); };
        w.addListener = [this](WindowListener* l) { listeners.push_back(l); };
        w.removeListener = [this](WindowListener* l) { std::erase(listeners, l); };
        return w;
    }
    // Valid only while the manager is mounted; without a registered listener, at(0) throws.
    WindowListener& listener() { return *listeners.at(0); }
    int count(const std::string& call) const {
        return int(std::count(calls.begin(), calls.end(), call));
    }
};

class WindowManagerTest : public ManagerTest {
protected:
    void mountManager() {
        mount([this](engine::ViewPtr leaf) {
            return engine::make<reactive::ProviderScope>(
                c(), engine::make<WindowManager>(std::move(leaf), window.view()));
        });
    }
    void setBlurEnabled(bool on) {
        c().notifier(themeSettingProvider).update([on](ThemeProps t) {
            t.sidebarBlur = on;
            return t;
        });
    }
    FakeWindow window;
};

WindowProps propsAt(double x) {
    WindowProps p;
    p.left = x;
    return p;
}

TEST_F(WindowManagerTest, ARestoreCapturesTheGeometryOnceAfterItsDelayUnlessCancelled) {
    mountManager();
    // Restore, then maximize within 120 ms: nothing is captured.
    window.listener().onWindowRestore();
    // At 100 ms the timer still has 20 ms to go, so the maximize stops it before anything is asked
    // of the window.
    advance(100);
    window.listener().onWindowMaximize();
    advance(200);
    EXPECT_EQ(window.count("capture"), 0);
    EXPECT_EQ(window.count("square"), 1);

    // Two restores 50 ms apart: one capture, 120 ms after the second.
    window.listener().onWindowRestore();
    advance(50);
    window.listener().onWindowRestore();
    // 169 ms after the first restore and 119 after the second: a timer that was not restarted
    // would have fired by now.
    advance(119);
    EXPECT_EQ(window.count("capture"), 0);
    advance(1);
    EXPECT_EQ(window.count("capture"), 1);
    window.captures.back().complete(propsAt(42));
    settle();
    EXPECT_EQ(c().read(windowSettingProvider).left, 42);
}

TEST_F(WindowManagerTest, ACaptureThatReturnsAfterAMaximizeIsDiscarded) {
    mountManager();
    const std::optional<double> before = c().read(windowSettingProvider).left;
    window.listener().onWindowUnmaximize();
    advance(120);
    ASSERT_EQ(window.count("capture"), 1);
    // The capture is already under way, so no timer is left to stop. Unmaximizing made it
    // generation 1 and this maximize moves the counter to 2, so the answer 999 no longer matches.
    window.listener().onWindowMaximize();
    window.captures.back().complete(propsAt(999));
    settle();
    EXPECT_EQ(c().read(windowSettingProvider).left, before);
    // A window that is maximized answers none: nothing changes either.
    window.listener().onWindowRestore();
    advance(120);
    window.captures.back().complete(std::nullopt);
    settle();
    EXPECT_EQ(c().read(windowSettingProvider).left, before);
}

TEST_F(WindowManagerTest, OnlyTheNewestBlurReachesTheCaptionAndAnEqualRequestIsNotSent) {
    mountManager();
    ASSERT_EQ(window.calls, (std::vector<std::string>{"blur off"})) << "applied at start";
    window.blurs[0].complete(std::nullopt);
    settle();
    setBlurEnabled(true);
    setBlurEnabled(false);
    setBlurEnabled(false);
    // The three are the "off" from mounting, then "on" and "off". The repeated "off" leaves the
    // request equal and adds none.
    ASSERT_EQ(window.count("blur on") + window.count("blur off"), 3);
    // The first of the two answers last: the second wins.
    window.blurs[2].complete(0.5);
    window.blurs[1].complete(std::nullopt);
    settle();
    EXPECT_EQ(c().read(windowBlurProvider), 0.5);
}

TEST_F(WindowManagerTest, MinimizingSavesLaterAndTheAutoLaunchUpdateIsDebounced) {
    RecordingShell counting;
    const int& saves = counting.saves;
    setCommandShell(&counting);
    mountManager();
    window.listener().onWindowMinimize();
    advance(599);
    EXPECT_EQ(saves, 0);
    advance(1);
    EXPECT_EQ(saves, 1);

    auto setAutoLaunch = [&](bool on) {
        c().notifier(appSettingProvider).update([on](AppSettingProps a) {
            a.autoLaunch = on;
            return a;
        });
    };
    setAutoLaunch(true);
    advance(300);
    setAutoLaunch(false);
    // The first change was due 600 ms after it was made, but the second came after 300 and
    // replaced it, so only the final false is passed on.
    advance(600);
    EXPECT_EQ(window.autoLaunch, (std::vector<bool>{false}));
    unmount();
    // The counting shell is local to this test, so the fixture's own shell must be back in place
    // before it goes out of scope.
    setCommandShell(&shell);
    EXPECT_TRUE(window.listeners.empty()) << "the listener leaves with the view";
}

// The limit is 0.3 of the height, here 0.3 * 800 = 240: an inset of 300 is above it and becomes
// 20, while 200 passes unchanged. Starting seen at -1 shows that the builder really ran.
TEST(AppMediaQueryTest, AnOversizedTopInsetBecomesTwenty) {
    engine::ViewTester tester;
    for (auto [inset, expected] : {std::pair{300.0, 20.0}, std::pair{200.0, 200.0}}) {
        orlith::MediaQueryData data;
        data.size = engine::Size(400, 800);
        data.padding.top = inset;
        double seen = -1;
        tester.pumpView(engine::make<orlith::MediaQuery>(
            data, engine::make<AppMediaQuery>(engine::make<engine::Builder>(
                      [&seen](engine::BuildContext& c) -> engine::ViewPtr {
                          seen = orlith::MediaQuery::maybeOf(c)->padding.top;
                          return engine::make<engine::SizedBox>(1.0, 1.0);
                      }))));
        EXPECT_EQ(seen, expected) << inset;
    }
}

}  // namespace
}  // namespace velquin::testing
