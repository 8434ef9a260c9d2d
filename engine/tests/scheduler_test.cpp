#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scheduler/scheduler.h"
#include "engine/scheduler/ticker.h"
#include "engine/testing/view_tester.h"
#include "engine/views/platform_events.h"

namespace engine {
namespace {

class ManualDriver final : public FrameDriver {
public:
    Duration now() const override { return Duration(0); }
    void requestFrame() override {}
};

struct Stages {
    Scheduler* scheduler = nullptr;
    std::vector<std::string> ran;
    bool added = false;
};

// A pipeline stage that adds others while it runs (a view attached during a frame) goes on
// with its own state intact; the new ones run from the next frame on. The stages capture
// little, as the pipeline's do, so their state lives inside the scheduler's own store.
TEST(SchedulerTest, APersistentCallbackAddedDuringAFrameRunsFromTheNextFrame) {
    ManualDriver driver;
    Scheduler scheduler(&driver);
    Stages stages;
    stages.scheduler = &scheduler;
    for (int i = 0; i < 3; ++i) {
        scheduler.addPersistentFrameCallback([s = &stages, i](Duration) {
            if (i == 0 && !s->added) {
                s->added = true;
                for (int k = 0; k < 64; ++k)
                    s->scheduler->addPersistentFrameCallback(
                        [s, k](Duration) { s->ran.push_back("late " + std::to_string(k)); });
            }
            s->ran.push_back("stage " + std::to_string(i));  // its captures, after the additions
        });
    }
    scheduler.handleFrame(Duration(1000));
    EXPECT_EQ(stages.ran, (std::vector<std::string>{"stage 0", "stage 1", "stage 2"}));
    stages.ran.clear();
    scheduler.handleFrame(Duration(2000));
    ASSERT_EQ(stages.ran.size(), 3u + 64u);
    EXPECT_EQ(stages.ran.front(), "stage 0");
    EXPECT_EQ(stages.ran.back(), "late 63");
}

// A ticker stopped, restarted or destroyed by one that ticks before it in the same frame does
// not tick again in that frame: a restarted one starts on the next frame, once a frame, from
// zero; a destroyed one is never reached.
TEST(SchedulerTest, ATickerChangedByAnEarlierTickInTheSameFrameTicksOnceAFrameFromTheNext) {
    ManualDriver driver;
    Scheduler scheduler(&driver);
    std::vector<std::vector<Duration>> ticks(3);  // ticks of `later` in each frame
    int frame = 0;
    auto later = std::make_unique<Ticker>(
        [&](Duration elapsed) { ticks[size_t(frame)].push_back(elapsed); }, &scheduler);
    int doomedTicks = 0;
    auto doomed = std::make_unique<Ticker>([&](Duration) { ++doomedTicks; }, &scheduler);
    std::string action;
    Ticker first(
        [&](Duration) {
            if (action == "restart") {
                later->stop();
                later->start();
            } else if (action == "stop") {
                later->stop();
            } else if (action == "destroy") {
                doomed.reset();
            }
            action.clear();
        },
        &scheduler);
    first.start();
    later->start();
    doomed->start();
    scheduler.handleFrame(Duration(1000));  // each ticker's first tick
    ASSERT_EQ(doomedTicks, 1);
    ticks[0].clear();

    action = "restart";
    scheduler.handleFrame(Duration(2000));
    frame = 1;
    scheduler.handleFrame(Duration(3000));
    frame = 2;
    scheduler.handleFrame(Duration(4000));
    EXPECT_EQ(ticks[0], std::vector<Duration>{}) << "restarted after its turn came";
    EXPECT_EQ(ticks[1], std::vector<Duration>{Duration(0)});
    EXPECT_EQ(ticks[2], std::vector<Duration>{Duration(1000)});

    for (auto& t : ticks)
        t.clear();
    frame = 0;
    action = "stop";
    scheduler.handleFrame(Duration(5000));
    scheduler.handleFrame(Duration(6000));
    EXPECT_EQ(ticks[0], std::vector<Duration>{});
    EXPECT_EQ(scheduler.transientCallbackCount(), 2) << "first and doomed";

    action = "destroy";
    scheduler.handleFrame(Duration(7000));
    scheduler.handleFrame(Duration(8000));
    EXPECT_EQ(doomedTicks, 6);
    EXPECT_EQ(scheduler.transientCallbackCount(), 1);
}

// A frame run from inside a tick (a test pumping there) ticks only the tickers asked for
// since; the outer frame then goes on with its own, skipping one destroyed meanwhile, and the
// next frame ticks each ticker once.
TEST(SchedulerTest, AFrameRunInsideATickLeavesTheOuterFramesTicksToIt) {
    ManualDriver driver;
    Scheduler scheduler(&driver);
    int outerTicks = 0, laterTicks = 0, doomedTicks = 0;
    std::unique_ptr<Ticker> doomed;
    Ticker outer(
        [&](Duration) {
            if (++outerTicks == 2) {
                scheduler.handleFrame(Duration(2500));  // ticks `outer` again
            } else if (outerTicks == 3) {
                doomed.reset();
            }
        },
        &scheduler);
    Ticker later([&](Duration) { ++laterTicks; }, &scheduler);
    doomed = std::make_unique<Ticker>([&](Duration) { ++doomedTicks; }, &scheduler);
    outer.start();
    later.start();
    doomed->start();
    scheduler.handleFrame(Duration(1000));
    ASSERT_EQ(outerTicks, 1);
    scheduler.handleFrame(Duration(2000));
    EXPECT_EQ(outerTicks, 3);
    EXPECT_EQ(laterTicks, 2) << "once in the outer frame, not in the inner one";
    EXPECT_EQ(doomedTicks, 1) << "destroyed in the inner frame before its turn in the outer";
    scheduler.handleFrame(Duration(3000));
    EXPECT_EQ(outerTicks, 4);
    EXPECT_EQ(laterTicks, 3);
    EXPECT_EQ(scheduler.transientCallbackCount(), 2);
}

// A tester pumped by frames of 16.667 ms runs one frame a pump, as a 60 Hz display would, and
// its clock keeps up with the time pumped; whole milliseconds pumped stay whole.
TEST(SchedulerTest, ATesterPumpedAFrameAtATimeRunsAFrameEveryPump) {
    ViewTester t;
    t.scheduler().addPersistentFrameCallback([&t](Duration) { t.scheduler().scheduleFrame(); });
    t.scheduler().scheduleFrame();
    t.pump();
    const int frames = t.framesRun();
    const Duration start = t.now();
    for (int i = 1; i <= 120; ++i) {
        t.pump(Duration(16667));
        ASSERT_EQ(t.framesRun() - frames, i) << "pump " << i;
    }
    EXPECT_NEAR(double((t.now() - start).count()), 120 * 16667.0, 500.0);
    const Duration before = t.now();
    t.pump(std::chrono::milliseconds(10));
    EXPECT_EQ(t.now() - before, std::chrono::milliseconds(10));
}

// Nothing of a hidden, paused or detached app can be seen: a ticker that keeps asking gets no
// frame there, and the frames come back, one at once, when the app is resumed or inactive (an
// unfocused window on a desktop is still seen, so it keeps drawing).
TEST(SchedulerTest, NoFrameRunsWhileTheAppCannotBeSeen) {
    using namespace std::chrono_literals;
    ViewTester t;
    Duration lastTick{-1};
    Ticker ticker([&](Duration elapsed) { lastTick = elapsed; }, &t.scheduler());
    ticker.start();
    t.pump(100ms);
    PlatformEvents& events = t.host().platformEvents();
    const auto framesOver = [&](std::chrono::milliseconds d) {
        const int before = t.framesRun();
        t.pump(d);
        return t.framesRun() - before;
    };
    EXPECT_GE(framesOver(1s), 55) << "before any state is reported, frames run";

    for (AppLifecycleState quiet :
         {AppLifecycleState::hidden, AppLifecycleState::paused, AppLifecycleState::detached}) {
        events.setLifecycleState(quiet);
        framesOver(20ms);  // a frame asked for before the change may still come
        const Duration seen = lastTick;
        EXPECT_EQ(framesOver(2s), 0) << toString(quiet);
        EXPECT_FALSE(t.scheduler().hasScheduledFrame()) << toString(quiet);
        EXPECT_EQ(lastTick, seen) << toString(quiet);

        events.setLifecycleState(AppLifecycleState::inactive);
        EXPECT_TRUE(t.scheduler().hasScheduledFrame()) << "the wanted frame is asked for at once";
        EXPECT_GE(framesOver(1s), 55) << "inactive: seen, so drawn";
        EXPECT_GT(lastTick, seen + 2s) << "the ticker's clock ran on meanwhile";
        events.setLifecycleState(AppLifecycleState::resumed);
        EXPECT_GE(framesOver(1s), 55);
    }
}

}  // namespace
}  // namespace engine
