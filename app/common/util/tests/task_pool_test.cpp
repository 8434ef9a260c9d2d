/*
 * Checks that the pool limits how many tasks run at once and starts waiting ones in the order they
 * came. Tasks are held open by completers, so the test decides when a slot is freed, and the loop
 * is run until idle before each look at the counters.
 */
#include "app/common/util/task_pool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/completer.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

TEST(TaskPoolTest, The33rdTaskWaitsForAFreeSlot) {
    base::VirtualLoop loop;
    TaskPool pool;
    // Sized up front, because the tasks refer to their gates by index in this vector.
    std::vector<base::Completer<int>> gates(33);
    std::vector<base::Task<int>> tasks;
    std::vector<int> started;
    for (int i = 0; i < 33; ++i) {
        // The index is copied, since a waiting task starts long after the for loop has ended.
        tasks.push_back(pool.run<int>([&, i]() -> base::Task<int> {
            started.push_back(i);
            co_return co_await gates[i];
        }));
    }
    loop.runUntilIdle();
    EXPECT_EQ(started.size(), 32u);
    EXPECT_EQ(pool.idleSlots(), 0);
    EXPECT_EQ(pool.waiting(), 1);

    gates[0].fail(std::make_exception_ptr(std::runtime_error("boom")));  // a failure frees it too
    loop.runUntilIdle();
    EXPECT_THROW(tasks[0].result(), std::runtime_error);
    EXPECT_EQ(started.size(), 33u);
    // One task ended and the waiting one took its slot, so 32 run again.
    EXPECT_EQ(pool.running(), 32);

    // Gate 0 has already failed, so completing starts at 1.
    for (int i = 1; i < 33; ++i) {
        gates[i].complete(i);
    }
    loop.runUntilIdle();
    EXPECT_EQ(tasks[32].result(), 32);
    EXPECT_EQ(pool.idleSlots(), 32);
}

TEST(TaskPoolTest, NewCallsQueueBehindWaiters) {
    base::VirtualLoop loop;
    // With a single slot, the first task blocks the other two although they have nothing to wait
    // for themselves.
    TaskPool pool(1);
    base::Completer<void> first;
    std::vector<int> order;
    auto a = pool.run<void>([&]() -> base::Task<void> {
        co_await first;
        order.push_back(1);
    });
    auto b = pool.run<void>([&]() -> base::Task<void> {
        order.push_back(2);
        co_return;
    });
    auto c = pool.run<void>([&]() -> base::Task<void> {
        order.push_back(3);
        co_return;
    });
    loop.runUntilIdle();
    EXPECT_TRUE(order.empty());
    first.complete();
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace velquin
