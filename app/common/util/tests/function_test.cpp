/*
 * Drives the timing helpers on a virtual clock, so waits of up to three minutes pass at once and
 * moments can be checked to the millisecond. Tests schedule work, move time with loop.advance or
 * loop.run, then look at what ran and when. Errors thrown by scheduled work are looked for in a
 * recording log sink, because the debouncer and throttler log them instead of passing them to the
 * caller. The process-wide debouncer and throttler get a test without the fixture, in which they
 * pass from one loop to the next.
 */
#include "app/common/util/function.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <vector>

#include "base/completer.h"
#include "base/log.h"
#include "base/virtual_loop.h"

using namespace std::chrono_literals;
using velquin::FunctionKey;
using velquin::FunctionTag;

namespace {

// Members are built in this order and destroyed in reverse, so the debouncer and throttler go
// while the loop and the log sink still exist.
class TimingTest : public ::testing::Test {
protected:
    base::RecordingLogSink logs;
    base::VirtualLoop loop;
    velquin::Debouncer debouncer;
    velquin::Throttler throttler;
};

TEST_F(TimingTest, DebounceRunsTheLastCallOfABurstOneDelayAfterIt) {
    std::vector<std::pair<int, int64_t>> runs;
    // The calls fall at 0, 100 and 200 ms, and the clock stands at 300 ms when the burst is over.
    for (int i = 1; i <= 3; ++i) {
        // The number is captured by value because the loop variable has moved on by the time the
        // work runs.
        debouncer.call(FunctionTag::savePreferences,
                       [&, i] { runs.emplace_back(i, loop.elapsed().count()); });
        loop.advance(100ms);
    }
    // This reaches 799 ms, one short of the last call at 200 ms plus the default delay of 600 ms.
    loop.advance(499ms);
    EXPECT_TRUE(runs.empty());
    loop.advance(1ms);
    EXPECT_EQ(runs, (std::vector<std::pair<int, int64_t>>{{3, 800}}));
    EXPECT_FALSE(debouncer.isPending(FunctionTag::savePreferences));
    // Ten more seconds show that the two replaced calls do not fire late.
    loop.advance(10s);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(TimingTest, PairKeysAreIndependentAndCancelDropsTheWork) {
    std::vector<std::string> runs;
    auto proxy = [&](QString group, std::string name) {
        // The work copies the name, since proxy's parameter is gone when the delay ends.
        debouncer.call(FunctionKey(FunctionTag::changeProxy, group),
                       [&runs, name] { runs.push_back(name); });
    };
    proxy("A", "A1");
    proxy("B", "B1");
    loop.advance(300ms);
    // At 300 ms A2 replaces A1 and moves group A from 600 to 900 ms, while B1 stays due at 600.
    // The networkChange call below has its own 200 ms delay and is due at 500, which gives the
    // order net, B1, A2.
    proxy("A", "A2");
    debouncer.call(
        FunctionTag::networkChange, [&] { runs.push_back("net"); }, 200ms);
    debouncer.call(FunctionTag::updateGroups, [&] { runs.push_back("groups"); });
    debouncer.cancel(FunctionTag::updateGroups);
    loop.advance(2s);
    EXPECT_EQ(runs, (std::vector<std::string>{"net", "B1", "A2"}));
}

TEST_F(TimingTest, FailingWorkIsLoggedAndTheKeyStaysUsable) {
    int runs = 0;
    debouncer.call(FunctionTag::savePreferences, [] { throw std::runtime_error("disk gone"); });
    loop.advance(600ms);
    EXPECT_TRUE(
        logs.contains("[APP] Scheduled task FunctionTag.savePreferences failed: disk gone"));
    // A task that fails after suspending is reported too.
    base::Completer<void> gate;
    // The coroutine starts at 600 ms and stops at the gate, so its error comes only after the
    // timer has fired. The debouncer therefore has to watch the task to its end to be able to log
    // it.
    debouncer.call(FunctionKey(FunctionTag::changeProxy, "G"), [&]() -> base::Task<void> {
        co_await gate;
        throw std::runtime_error("late");
    });
    loop.advance(600ms);
    gate.complete();
    loop.runUntilIdle();
    EXPECT_TRUE(logs.contains("Scheduled task (FunctionTag.changeProxy, G) failed: late"));
    // The same key failed earlier in this test, and a new call under it must still be scheduled
    // and run.
    debouncer.call(FunctionTag::savePreferences, [&] { ++runs; });
    loop.advance(600ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimingTest, AFailureLineEndsWithTheErrorsNestedCauses) {
    // std::throw_with_nested attaches the exception being handled, so each wrap has to happen
    // inside its catch block. The log line then walks from the outermost error to the innermost.
    debouncer.call(FunctionTag::updateConfig, [] {
        try {
            try {
                throw std::runtime_error("disk full");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("write failed"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("save failed"));
        }
    });
    loop.advance(600ms);
    EXPECT_TRUE(
        logs.contains("[APP] Scheduled task FunctionTag.updateConfig failed: save failed, "
                      "caused by: write failed, caused by: disk full"))
        << testing::PrintToString(logs.texts());
}

TEST_F(TimingTest, AsyncDebouncedWorkKeepsItsCapturesWhileSuspended) {
    std::vector<int> seen;
    auto value = std::make_shared<int>(42);
    // A lambda's captures live in the closure and not in the coroutine frame. Something must keep
    // the closure alive across the one-second wait, or reading value after it would touch freed
    // memory.
    debouncer.call(FunctionTag::updateConfig, [value, &seen]() -> base::Task<void> {
        co_await base::delay(1s);
        seen.push_back(*value);  // the capture outlives the debouncer's entry
    });
    // With the test's own pointer dropped, only the scheduled closure keeps the 42 alive.
    value.reset();
    loop.advance(600ms + 1s);
    EXPECT_EQ(seen, std::vector<int>{42});
}

TEST_F(TimingTest, ThrottleRunsTheFirstCallAndDropsOthersForThreeSeconds) {
    int runs = 0;
    // The throttler answers false when the work ran and true when the call was dropped.
    auto notify = [&] { return throttler.call(FunctionTag::coreErrorNotifier, [&] { ++runs; }); };
    EXPECT_FALSE(notify());
    EXPECT_EQ(runs, 1);
    loop.advance(1s);
    EXPECT_TRUE(notify());
    // Another key has its own window, so this runs at once and brings the count to 2.
    EXPECT_FALSE(throttler.call(FunctionTag::dialerLoopNotifier, [&] { ++runs; }));
    loop.advance(2s);  // 3 s after the first call
    EXPECT_FALSE(notify());
    EXPECT_EQ(runs, 3);
    // Work that throws still counts as run: the call returns false and the error goes to the log.
    EXPECT_FALSE(throttler.call(FunctionTag::suspend, [] { throw std::runtime_error("x"); }));
    EXPECT_TRUE(logs.contains("Scheduled task FunctionTag.suspend failed: x"));
}

TEST_F(TimingTest, RetryMakesThreeAttempts200msApartAndReturnsTheLast) {
    std::vector<int64_t> at;
    int n = 0;
    auto attempt = [&]() -> base::Task<int> {
        at.push_back(loop.elapsed().count());
        co_return ++n;
    };
    // The condition says whether to try again. It is true for each result here, so the limit of
    // three attempts ends the loop and the third value is returned although the condition still
    // holds.
    auto result = loop.run(velquin::retry<int>(attempt, [](const int&) { return true; }));
    EXPECT_EQ(result, 3);
    EXPECT_EQ(at, (std::vector<int64_t>{0, 200, 400}));

    n = 0;
    // The value 1 asks for another attempt and 2 does not, so this stops after two.
    EXPECT_EQ(loop.run(velquin::retry<int>(attempt, [](const int& v) { return v < 2; })), 2);
    auto failing = []() -> base::Task<int> {
        // The co_return below is not reached, but it makes the lambda a coroutine. Without it the
        // throw would leave the call itself instead of being stored in the task.
        throw std::runtime_error("core gone");
        co_return 0;
    };
    EXPECT_THROW(loop.run(velquin::retry<int>(failing, [](const int&) { return true; })),
                 std::runtime_error);
}

TEST_F(TimingTest, WithTimeoutDefaultsTo180SecondsAndUsesTheSubstitute) {
    base::Completer<int> slow;
    auto fallback = []() -> base::Task<int> { co_return -1; };
    auto t = velquin::withTimeout<int>(slow.task(), fallback);
    loop.advance(179999ms);
    EXPECT_FALSE(t.done());
    loop.advance(1ms);
    ASSERT_TRUE(t.done());
    EXPECT_EQ(t.result(), -1);
    slow.complete(5);  // late: ignored
    loop.runUntilIdle();

    // A substitute that fails passes its own error on to the caller.
    auto failingFallback = []() -> base::Task<int> {
        throw base::TimeoutException(1s);
        co_return 0;
    };
    base::Completer<int> never;
    EXPECT_THROW(loop.run(velquin::withTimeout<int>(never.task(), failingFallback, 1s)),
                 base::TimeoutException);
    base::Completer<int> never2;
    // Without a substitute, the timeout itself is the error.
    EXPECT_THROW(loop.run(velquin::withTimeout<int>(never2.task())), base::TimeoutException);
    // loop.run moves the virtual clock as far as its task needs: the default 180 s, then the
    // explicit 1 s, then the default again.
    EXPECT_EQ(loop.elapsed(), 180s + 1s + 180s);
}

TEST_F(TimingTest, ResolveOnceSharesOneResolutionAndKeepsAFailure) {
    int calls = 0;
    velquin::ResolveOnce<std::string> dirs([&]() -> base::Task<std::string> {
        ++calls;
        co_await base::delay(10ms);
        co_return "/home";
    });
    // Both values are requested before the 10 ms look-up can finish, so they have to share the one
    // in progress. The third request, further down, gets the stored result.
    auto a = dirs.value();
    auto b = dirs.value();
    EXPECT_EQ(loop.run(a), "/home");
    EXPECT_EQ(loop.run(b), "/home");
    EXPECT_EQ(loop.run(dirs.value()), "/home");
    EXPECT_EQ(calls, 1);

    int failures = 0;
    velquin::ResolveOnce<int> broken([&]() -> base::Task<int> {
        ++failures;
        throw std::runtime_error("no store");
        co_return 0;
    });
    // The second read throws the stored failure again and does not call the resolver, so the count
    // stays at 1.
    EXPECT_THROW(loop.run(broken.value()), std::runtime_error);
    EXPECT_THROW(loop.run(broken.value()), std::runtime_error);
    EXPECT_EQ(failures, 1);
}

TEST_F(TimingTest, RunAfterFrameFallsBackToTheNextTurn) {
    int ran = 0;
    velquin::runAfterFrame([&] { ++ran; });
    // Without a frame scheduler the work is put off to a later loop turn and does not run inside
    // the call.
    EXPECT_EQ(ran, 0);
    loop.runUntilIdle();
    EXPECT_EQ(ran, 1);

    // Stores callbacks instead of running them, so the test decides when the frame ends.
    struct Frames : velquin::FrameScheduler {
        std::vector<std::function<void()>> callbacks;
        int requests = 0;
        bool canProduceFrames() const override { return true; }
        void addPostFrameCallback(std::function<void()> fn) override {
            callbacks.push_back(std::move(fn));
        }
        void scheduleFrame() override { ++requests; }
    } frames;
    auto* previous = velquin::setFrameScheduler(&frames);
    velquin::runAfterFrame([&] { ++ran; });
    // The previous scheduler goes back before the checks, because a failing ASSERT leaves the
    // function and the global pointer would then refer to a destroyed local.
    velquin::setFrameScheduler(previous);
    EXPECT_EQ(frames.requests, 1);
    ASSERT_EQ(frames.callbacks.size(), 1u);
    frames.callbacks[0]();
    EXPECT_EQ(ran, 2);
}

TEST(SharedInstances, OutliveATestsLoopWithoutHarm) {
    base::RecordingLogSink logs;
    {
        // This loop ends with a debounced call still pending and a throttle window still open.
        base::VirtualLoop loop;
        velquin::debouncer().call(FunctionTag::savePreferences, [] {});
        EXPECT_FALSE(velquin::throttler().call(FunctionTag::coreErrorNotifier, [] {}));
    }
    base::VirtualLoop next;
    int runs = 0;
    // What was left from the first loop must not count on the second: the key is not pending, and
    // the throttler runs its work at once although three seconds have not passed.
    EXPECT_FALSE(velquin::debouncer().isPending(FunctionTag::savePreferences));
    velquin::debouncer().call(FunctionTag::savePreferences, [&] { ++runs; });
    EXPECT_FALSE(velquin::throttler().call(FunctionTag::coreErrorNotifier, [&] { ++runs; }));
    next.advance(600ms);
    EXPECT_EQ(runs, 2);
    // These instances live on after the test, so nothing is left scheduled for a later one.
    velquin::debouncer().cancelAll();
    velquin::throttler().cancelAll();
}

TEST(FunctionKey, TextForms) {
    EXPECT_EQ(velquin::toString(FunctionKey(FunctionTag::savePreferences)),
              "FunctionTag.savePreferences");
    EXPECT_EQ(velquin::toString(FunctionKey(FunctionTag::changeProxy, "Auto")),
              "(FunctionTag.changeProxy, Auto)");
}

}  // namespace
