// The host's lifecycle, brightness and metrics events, and what the window host reports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

#include "engine/embedding/window_host.h"
#include "engine/scheduler/ticker.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/platform_events.h"

namespace engine {
namespace {

struct Recorder final : PlatformObserver {
    std::vector<std::string> seen;
    PlatformEvents* events = nullptr;
    PlatformObserver* removeOnLifecycle = nullptr;
    void didChangeAppLifecycleState(AppLifecycleState s) override {
        seen.push_back(toString(s));
        if (removeOnLifecycle) {
            events->removeObserver(removeOnLifecycle);
        }
    }
    void didChangePlatformBrightness() override {
        seen.push_back(events->platformBrightness() == PlatformBrightness::dark ? "dark" : "light");
    }
    void didChangeMetrics() override { seen.push_back("metrics"); }
};

TEST(PlatformEventsTest, ObserversHearRealChangesOnlyAndMayLeaveWhileTold) {
    PlatformEvents events;
    Recorder a, b;
    a.events = b.events = &events;
    events.addObserver(&a);
    events.addObserver(&b);
    events.addObserver(&a);  // once is enough
    EXPECT_FALSE(events.lifecycleState().has_value());

    a.removeOnLifecycle = &b;
    events.setLifecycleState(AppLifecycleState::resumed);
    events.setLifecycleState(AppLifecycleState::resumed);
    events.setPlatformBrightness(PlatformBrightness::light);  // the default: no change
    events.setPlatformBrightness(PlatformBrightness::dark);
    EXPECT_EQ(a.seen, (std::vector<std::string>{"AppLifecycleState.resumed", "dark"}));
    EXPECT_TRUE(b.seen.empty()) << "removed before its turn";
    events.removeObserver(&a);
    events.setLifecycleState(AppLifecycleState::hidden);
    EXPECT_EQ(a.seen.size(), 2u);
}

TEST(PlatformEventsTest, ViewsFindTheirHostsEventsAndHearOfNewMetrics) {
    ViewTester tester;
    tester.pumpView(make<SizedBox>(10.0, 10.0));
    Element* e = tester.find(tester.findByType<SizedBox>());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(PlatformEvents::of(*e), &tester.host().platformEvents());
    Recorder r;
    r.events = &tester.host().platformEvents();
    r.events->addObserver(&r);
    tester.setSize(Size(400, 300));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"metrics"}));
    r.events->removeObserver(&r);
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The first frame runs in the hidden window (the app shows it after that frame); then a window
// that was never shown asks for no frame until it is, and one hidden again none until shown.
TEST(PlatformEventsTest, AHiddenWindowRunsItsFirstFrameOnlyAndReportsItsVisibility) {
    ensureGuiApplication();
    WindowHost window(Size(200, 100));
    int builds = 0;
    window.setRootView(make<Builder>([&](BuildContext&) -> ViewPtr {
        ++builds;
        return make<SizedBox>(10.0, 10.0);
    }));
    EXPECT_TRUE(waitFor([&] { return builds > 0; })) << "no first frame while hidden";
    EXPECT_FALSE(window.isVisible());
    Scheduler& scheduler = window.host().scheduler();
    // A frame asked for before they were turned off may still come.
    ASSERT_TRUE(
        waitFor([&] { return !scheduler.framesEnabled() && !scheduler.hasScheduledFrame(); }));
    int ticks = 0;
    Ticker ticker([&](Duration) { ++ticks; }, &scheduler);
    ticker.start();
    EXPECT_FALSE(scheduler.hasScheduledFrame()) << "a ticker of a never shown window";

    auto& events = window.host().platformEvents();
    window.show();
    EXPECT_TRUE(waitFor([&] {
        return events.lifecycleState() == AppLifecycleState::resumed ||
               events.lifecycleState() == AppLifecycleState::inactive;
    }));
    EXPECT_TRUE(waitFor([&] { return ticks > 2; })) << "shown: the ticker's frames run";
    window.hide();
    EXPECT_EQ(events.lifecycleState(), AppLifecycleState::hidden);
    EXPECT_FALSE(scheduler.framesEnabled());
    // At most the frame already on its way, and its ticker asks in vain.
    EXPECT_TRUE(waitFor([&] { return !scheduler.hasScheduledFrame(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(scheduler.hasScheduledFrame());
    EXPECT_TRUE(ticker.isTicking());
}

// No update request reaches a hidden window, and before the view's first frame there is nothing
// to keep pace with: that frame comes before a timer set well short of a frame interval.
TEST(PlatformEventsTest, AHiddenWindowsFirstFrameWaitsOnNoFrameInterval) {
    ensureGuiApplication();
    WindowHost window(Size(200, 100));
    int builds = 0;
    bool timerFirst = false;
    window.setRootView(make<Builder>([&](BuildContext&) -> ViewPtr {
        ++builds;
        return make<SizedBox>(10.0, 10.0);
    }));
    bool fired = false;
    QTimer::singleShot(10, Qt::PreciseTimer, [&] {
        fired = true;
        timerFirst = builds == 0;
    });
    ASSERT_TRUE(waitFor([&] { return fired && builds > 0; }));
    EXPECT_FALSE(timerFirst);
}

TEST(PlatformEventsTest, AShownWindowPresentsOnlyWhatChanged) {
    ensureGuiApplication();
    WindowHost window(Size(200, 100));
    int presented = 0;
    window.onPresented = [&] { ++presented; };
    window.setRootView(make<SizedBox>(10.0, 10.0));
    window.show();
    ASSERT_TRUE(waitFor([&] { return presented > 0; })) << "nothing presented";
    // Nothing changes: no frame is asked for and nothing reaches the window.
    const int first = presented;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(presented, first);
    EXPECT_FALSE(window.host().scheduler().hasScheduledFrame());
    // A change is presented, the area it drew only.
    window.setRootView(make<Align>(Alignment::topLeft(),
                                   make<ColoredBox>(Color(Qt::red), make<SizedBox>(20.0, 10.0))));
    EXPECT_TRUE(waitFor([&] { return presented > first; }));
    window.hide();
}

}  // namespace
}  // namespace engine
