/*
 * Checks where an exception goes when no awaiter can receive it: to the installed handler, or else
 * out of the call that drives the loop.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/delay.h"
#include "base/task.h"
#include "base/virtual_loop.h"

namespace {

using namespace std::chrono_literals;

// Collects the messages of uncaught errors while in scope. The handler captures this, so the
// destructor must replace it before the object goes.
struct HandlerScope {
    std::vector<std::string> seen;
    HandlerScope() {
        base::setUncaughtErrorHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                seen.push_back(x.what());
            }
        });
    }
    ~HandlerScope() { base::setUncaughtErrorHandler({}); }
};

TEST(UncaughtErrors, TimersPostsAndDetachedTasksReachTheGuardAndTheLoopGoesOn) {
    base::VirtualLoop loop;
    HandlerScope guard;
    int after = 0;
    loop.postDelayed(100ms, [] { throw std::runtime_error("timer"); });
    loop.post([] { throw std::runtime_error("post"); });
    loop.postDelayed(200ms, [&] { ++after; });
    auto failing = []() -> base::Task<void> {
        co_await base::delay(50ms);
        throw std::runtime_error("task");
    };
    failing().detach();
    loop.advance(300ms);
    // The order is that of virtual time: the post at 0, the task at 50 ms, the timer at 100 ms.
    // The callback at 200 ms shows that the loop went on.
    EXPECT_EQ(guard.seen, (std::vector<std::string>{"post", "task", "timer"}));
    EXPECT_EQ(after, 1);
}

TEST(UncaughtErrors, WithoutAGuardAVirtualLoopLetsTheErrorThrough) {
    base::VirtualLoop loop;
    loop.post([] { throw std::runtime_error("post"); });
    EXPECT_THROW(loop.advance(0ms), std::runtime_error);
}

}  // namespace
