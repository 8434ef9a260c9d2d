#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scheduler/scheduler.h"
#include "engine/testing/view_tester.h"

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

}  // namespace
}  // namespace engine
