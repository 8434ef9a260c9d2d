/*
 * Pins down how coroutine tasks and their helpers (completers, shared results, delays,
 * cancellation, timeouts) behave on a loop whose time moves only when the test drives it. Tests
 * that wait make a VirtualLoop first, since it installs itself as the current executor. They then
 * either step time with advance() and look at the state in between, or let run() jump from timer
 * to timer until the task is done. Time is virtual, so waits of an hour cost nothing and elapsed
 * times are compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/completer.h"
#include "base/delay.h"
#include "base/log.h"
#include "base/shared.h"
#include "base/task.h"
#include "base/timeout.h"
#include "base/virtual_loop.h"

using namespace std::chrono_literals;
using base::Millis;

namespace {

base::Task<int> answerAfter(Millis d, int value) {
    co_await base::delay(d);
    co_return value;
}

// The co_await makes this a coroutine, so the exception is kept in the task and surfaces at the
// awaiter, not at the call. It is typed int to fit where answerAfter does.
base::Task<int> throwsAfter(Millis d) {
    co_await base::delay(d);
    throw std::runtime_error("boom");
}

TEST(Task, StartsEagerlyAndRunsToTheFirstSuspension) {
    base::VirtualLoop loop;
    std::vector<std::string> steps;
    // A capturing lambda coroutine must outlive its task: keep the lambda in a variable.
    auto body = [&]() -> base::Task<int> {
        steps.push_back("start");
        co_await base::delay(10ms);
        steps.push_back("after");
        co_return 7;
    };
    auto t = body();
    // The loop has not been driven yet, so "start" can only come from the call to body() itself.
    EXPECT_EQ(steps, std::vector<std::string>{"start"});
    // One millisecond short of the delay. The next step lands exactly on the due time, and a timer
    // due at the limit still runs.
    loop.advance(9ms);
    EXPECT_FALSE(t.done());
    loop.advance(1ms);
    ASSERT_TRUE(t.done());
    EXPECT_EQ(t.result(), 7);
}

TEST(Task, NestedAwaitPassesValuesAndExceptions) {
    base::VirtualLoop loop;
    auto outer = []() -> base::Task<std::string> {
        int a = co_await answerAfter(5ms, 2);
        int b = co_await answerAfter(5ms, 3);
        try {
            // The awaited task's exception is rethrown at this co_await, so an ordinary try block
            // catches it.
            co_await throwsAfter(5ms);
        } catch (const std::runtime_error& e) {
            co_return std::to_string(a + b) + e.what();
        }
        co_return "unreachable";
    };
    EXPECT_EQ(loop.run(outer()), "5boom");
    // Each inner task is created only when its co_await is reached, so the waits add up: 5 + 5 + 5
    // = 15 ms.
    EXPECT_EQ(loop.elapsed(), 15ms);
}

TEST(Task, ResultRethrowsAndAlreadyFinishedTasksAreAwaitedWithoutSuspending) {
    base::VirtualLoop loop;
    auto failing = []() -> base::Task<int> {
        throw std::logic_error("early");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call instead of being kept in the task.
        co_return 0;
    }();
    ASSERT_TRUE(failing.done());
    EXPECT_THROW(failing.result(), std::logic_error);

    auto ready = []() -> base::Task<int> { co_return 4; }();
    auto outer = [](base::Task<int> t) -> base::Task<int> {
        co_return co_await t + 1;
    }(std::move(ready));
    // Nothing has driven the loop, so outer can be done only if awaiting the finished task went
    // straight on; 4 + 1 gives 5.
    ASSERT_TRUE(outer.done());
    EXPECT_EQ(outer.result(), 5);
}

TEST(Task, MoveOnlyResults) {
    base::VirtualLoop loop;
    auto t = []() -> base::Task<std::unique_ptr<int>> {
        co_await base::delay(1ms);
        co_return std::make_unique<int>(9);
    };
    auto outer = [&]() -> base::Task<int> {
        // A unique_ptr cannot be copied, so this needs the result to be moved out of the task.
        auto p = co_await t();
        co_return *p;
    };
    EXPECT_EQ(loop.run(outer()), 9);
}

TEST(Task, DroppedTaskRunsOnAndItsFailureIsLogged) {
    base::RecordingLogSink logs;
    base::VirtualLoop loop;
    int ran = 0;
    auto body = [&]() -> base::Task<void> {
        co_await base::delay(10ms);
        ++ran;
        throw std::runtime_error("late failure");
    };
    { auto t = body(); }
    loop.advance(10ms);
    // The handle was dropped while the coroutine was suspended in its delay; a count of 1 shows
    // that the frame outlived it and the loop still resumed it.
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(logs.contains("late failure"));
}

TEST(Task, SuspendedDetachedTasksAreDestroyedWithTheLoop) {
    // Run under LeakSanitizer: the frames and what they hold must be freed.
    auto guard = std::make_shared<int>(1);
    // Watches the object without keeping it alive, so it shows when the last owner is gone.
    std::weak_ptr<int> watch = guard;
    {
        base::VirtualLoop loop;
        base::Completer<int> never;
        // State is passed as parameters because the closure is a temporary: parameters live in the
        // coroutine frame, while captures would die at the end of the statement.
        [](std::shared_ptr<int> held, base::Completer<int> c) -> base::Task<void> {
            co_await answerAfter(1h, 1);
            // advance(2h) gets past the one-hour wait and leaves the coroutine here, on a
            // completer that nothing completes, so it is still suspended when the loop is
            // destroyed.
            co_await c;
            (void)held;
        }(std::move(guard), never)
                                                                     .detach();
        loop.advance(2h);
    }
    // guard was moved into the frame, which makes held the last owner; it expires only if the
    // loop's destructor frees the frame.
    EXPECT_TRUE(watch.expired());
}

// GCC 12 keeps a co_await in the head of an if, while, for or switch out of the frame of a
// coroutine that declares no local of its own: after the suspension the head reads a dead
// stack (a wrong branch, a crash). scripts/check-coawait refuses those forms; these
// coroutines, each with no other local, await into a named value first as it asks.
base::Task<int> branchOnNamed() {
    const bool yes = co_await answerAfter(5ms, 1) == 1;
    if (yes)
        co_return 1;
    co_return -1;
}
base::Task<int> loopOnNamed() {
    for (;;) {
        // The awaited 0 ends the loop on its first pass, so one 5 ms wait is enough.
        const int more = co_await answerAfter(5ms, 0);
        if (!more)
            co_return 2;
    }
}
base::Task<int> switchOnNamed() {
    const int value = co_await answerAfter(5ms, 3);
    switch (value) {
        case 3:
            co_return 3;
        default:
            co_return -3;
    }
}
base::Task<std::vector<int>> valuesAfter(Millis d) {
    co_await base::delay(d);
    co_return std::vector<int>{1, 3};
}
base::Task<int> rangeOverNamed() {
    // The named vector lives in the frame for the whole loop below; 1 + 3 gives 4.
    const std::vector<int> values = co_await valuesAfter(5ms);
    int sum = 0;
    for (int v : values)
        sum += v;
    co_return sum;
}

TEST(Task, AnAwaitedValueNamedBeforeTheStatementThatTestsItSurvivesTheSuspension) {
    base::VirtualLoop loop;
    struct Case {
        const char* form;
        base::Task<int> (*body)();
        int expected;
    };
    // Each body has its own expected value, so a wrong branch cannot pass for a right one.
    for (const Case& c : {Case{"if", branchOnNamed, 1}, Case{"loop", loopOnNamed, 2},
                          Case{"switch", switchOnNamed, 3}, Case{"range for", rangeOverNamed, 4}}) {
        // Creation runs the body up to its 5 ms wait, so it starts unfinished and one step
        // completes it. The loop is shared, and its time carries on from case to case.
        base::Task<int> t = c.body();
        EXPECT_FALSE(t.done()) << c.form;
        loop.advance(5ms);
        ASSERT_TRUE(t.done()) << c.form;
        EXPECT_EQ(t.result(), c.expected) << c.form;
    }
}

TEST(Completer, WakesEveryAwaiterOnALaterTurnAndFirstResultWins) {
    base::VirtualLoop loop;
    base::Completer<int> c;
    std::vector<int> seen;
    auto waiter = [&]() -> base::Task<void> { seen.push_back(co_await c); };
    auto a = waiter();
    auto b = waiter();
    EXPECT_TRUE(c.complete(3));
    // The return value tells whether this call settled the completer; later results and failures
    // are refused and leave the 3 in place.
    EXPECT_FALSE(c.complete(4));
    EXPECT_FALSE(c.fail(std::runtime_error("x")));
    EXPECT_TRUE(seen.empty());  // not resumed inside complete()
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{3, 3}));
    EXPECT_EQ(loop.run(c.task()), 3);  // late awaiters get the result too
}

TEST(Completer, FailureReachesTheAwaiter) {
    base::VirtualLoop loop;
    base::Completer<void> c;
    auto t = c.task();
    c.fail(std::runtime_error("nope"));
    // t is an lvalue, so this picks the run() overload that drives the caller's own task and
    // rethrows through result().
    EXPECT_THROW(loop.run(t), std::runtime_error);
}

TEST(Shared, RunsOnceAndEveryCallerGetsTheSameResult) {
    base::VirtualLoop loop;
    int starts = 0;
    auto make = [&]() -> base::Task<std::string> {
        ++starts;
        co_await base::delay(100ms);
        co_return "value";
    };
    // Tasks start eagerly, so the one run begins here, before the first get().
    base::Shared<std::string> shared(make());
    auto a = shared.get();
    auto copy = shared;
    loop.advance(50ms);
    // Joins halfway through, via a copy, and still finishes with the first caller at 100 ms
    // because no new run starts.
    auto b = copy.get();
    loop.advance(50ms);
    EXPECT_EQ(a.result(), "value");
    EXPECT_EQ(b.result(), "value");
    EXPECT_EQ(loop.run(shared.get()), "value");
    EXPECT_EQ(starts, 1);
}

TEST(Shared, AFailureIsKeptForEveryLaterCaller) {
    base::VirtualLoop loop;
    base::Shared<int> shared(throwsAfter(1ms));
    // The task fails with no caller waiting, so the error has to be stored for those that come
    // later.
    loop.advance(1ms);
    EXPECT_TRUE(shared.done());
    EXPECT_THROW(loop.run(shared.get()), std::runtime_error);
    // Asked twice, since reading the failure must not use it up.
    EXPECT_THROW(loop.run(shared.get()), std::runtime_error);
}

TEST(Delay, CancellationEndsTheWaitAtOnceWithCancelledException) {
    base::VirtualLoop loop;
    base::CancellationSource source;
    auto t = base::delay(1h, source.token());
    loop.advance(1s);
    source.cancel();
    // Time stands still here at 1 s, so the hour-long delay can end only through the cancellation.
    loop.runUntilIdle();
    ASSERT_TRUE(t.done());
    EXPECT_THROW(t.result(), base::CancelledException);
    // The hour-long timer must go as well, not just the waiting task.
    EXPECT_EQ(loop.pendingTimers(), 0u);

    // The token is already cancelled, so the delay fails on creation, without a turn of the loop.
    auto already = base::delay(1s, source.token());
    EXPECT_TRUE(already.done());
    EXPECT_THROW(already.result(), base::CancelledException);
}

TEST(Cancellation, CallbacksRunOnceInOrderAndRegistrationsUnregister) {
    base::CancellationSource source;
    auto token = source.token();
    std::vector<int> calls;
    // The registrations are kept in variables because resetting one withdraws its callback, as r2
    // shows.
    auto r1 = token.onCancel([&] { calls.push_back(1); });
    auto r2 = token.onCancel([&] { calls.push_back(2); });
    auto r3 = token.onCancel([&] { calls.push_back(3); });
    r2.reset();
    source.cancel();
    source.cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_TRUE(token.isCancelled());
    // Registering on a cancelled token runs the callback at once, inside onCancel().
    auto late = token.onCancel([&] { calls.push_back(4); });
    EXPECT_EQ(calls.back(), 4);
    EXPECT_FALSE(base::CancellationToken().isCancelled());
}

TEST(WithTimeout, ResultBeforeTheDeadlinePassesThrough) {
    base::VirtualLoop loop;
    EXPECT_EQ(loop.run(base::withTimeout(answerAfter(99ms, 1), 100ms)), 1);
    // The deadline timer is a local of withTimeout's coroutine, so finishing at 99 ms destroys and
    // thereby stops it.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(WithTimeout, DeadlineThrowsAndTheLateResultIsIgnored) {
    base::VirtualLoop loop;
    auto t = base::withTimeout(answerAfter(180s, 1), 100ms);
    loop.advance(100ms);
    ASSERT_TRUE(t.done());
    EXPECT_THROW(t.result(), base::TimeoutException);
    // By now the completer holds the timeout, so it refuses the value that arrives at 180 s.
    loop.advance(200s);  // the inner task finishes unobserved
}

TEST(WithTimeout, OnTimeoutGivesTheSubstituteButInnerErrorsPassThrough) {
    base::VirtualLoop loop;
    auto substitute = []() -> base::Task<int> { co_return -1; };
    // T is named explicitly because it cannot be deduced from a lambda passed for a std::function
    // parameter.
    EXPECT_EQ(loop.run(base::withTimeout<int>(answerAfter(1h, 1), 1s, substitute)), -1);
    EXPECT_EQ(loop.elapsed(), 1s);
    // The failure at 1 ms comes before the deadline, so timedOut stays false and the error is
    // rethrown instead of being replaced.
    EXPECT_THROW(loop.run(base::withTimeout<int>(throwsAfter(1ms), 1s, substitute)),
                 std::runtime_error);
}

TEST(VirtualLoop, TimersRunInDueOrderThenStartOrderAndTimeIsThatOfEachTimer) {
    base::VirtualLoop loop;
    std::vector<std::pair<std::string, int64_t>> runs;
    auto at = [&](std::string name) {
        // name is copied because the parameter is gone when the timer runs; runs and loop outlive
        // the timers and are captured by reference.
        return [&, name] { runs.emplace_back(name, loop.elapsed().count()); };
    };
    // Started first but due last. a and b share a due time, so their start order decides between
    // them.
    loop.postDelayed(30ms, at("c"));
    loop.postDelayed(10ms, at("a"));
    loop.postDelayed(10ms, at("b"));
    auto dropped = loop.postDelayed(20ms, at("x"));
    loop.cancel(dropped);
    // The posted callback starts its timer at time 0, and advance() clears what is due now before
    // moving on, so "zero" comes first.
    loop.post([&] { loop.postDelayed(0ms, at("zero")); });
    loop.advance(25ms);
    EXPECT_EQ(loop.elapsed(), 25ms);
    loop.advance(5ms);
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, int64_t>>{
                        {"zero", 0}, {"a", 10}, {"b", 10}, {"c", 30}}));
}

TEST(VirtualLoop, WallClockFollowsVirtualTimeAndCanJump) {
    base::VirtualLoop loop;
    auto& clock = loop.clock();
    EXPECT_EQ(clock.wallMillis(), base::VirtualLoop::kDefaultWallStart);
    loop.advance(1500ms);
    EXPECT_EQ(clock.wallMillis(), base::VirtualLoop::kDefaultWallStart + 1500);
    auto mono = clock.now();
    // Only the offset between wall and monotonic time changes, so the saved mono must still match.
    loop.setWallMillis(0);
    EXPECT_EQ(clock.wallMillis(), 0);
    EXPECT_EQ(clock.now(), mono);
}

TEST(VirtualLoop, RunThrowsWhenTheTaskCanNeverFinish) {
    base::VirtualLoop loop;
    base::Completer<int> never;
    // No timer is left to jump to, so run() throws instead of looping for ever.
    EXPECT_THROW(loop.run(never.task()), std::logic_error);
}

}  // namespace
