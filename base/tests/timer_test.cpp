/*
 * Steps a virtual loop to check at which times a timer fires, and that it can be restarted,
 * stopped or destroyed, even from its own callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/timer.h"
#include "base/virtual_loop.h"

using namespace std::chrono_literals;

namespace {

TEST(Timer, OneShotRestartAndStop) {
    base::VirtualLoop loop;
    int fired = 0;
    base::Timer t;
    t.start(100ms, [&] { ++fired; });
    loop.advance(60ms);
    t.start(100ms, [&] { fired += 10; });  // restart replaces the first
    // Now at 120 ms: the first start would have fired at 100, the second is due at 160.
    loop.advance(60ms);
    EXPECT_EQ(fired, 0);
    loop.advance(40ms);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(t.isActive());
    t.start(5ms, [&] { ++fired; });
    t.stop();
    loop.advance(1s);
    EXPECT_EQ(fired, 10);
}

TEST(Timer, PeriodicKeepsItsCadenceAndMayStopItself) {
    base::VirtualLoop loop;
    std::vector<int64_t> at;
    base::Timer t;
    t.startPeriodic(250ms, [&] {
        at.push_back(loop.elapsed().count());
        // Ten seconds leave room for 40 runs. The next run is already scheduled when the callback
        // is called, so stop() has to cancel it.
        if (at.size() == 4) {
            t.stop();
        }
    });
    loop.advance(10s);
    EXPECT_EQ(at, (std::vector<int64_t>{250, 500, 750, 1000}));
}

TEST(Timer, CallbackMayDestroyItsTimer) {
    base::VirtualLoop loop;
    auto t = std::make_unique<base::Timer>();
    int fired = 0;
    t->startPeriodic(10ms, [&] {
        ++fired;
        t.reset();
    });
    loop.advance(100ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
