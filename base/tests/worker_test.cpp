/*
 * Runs jobs on real threads and awaits them from a virtual loop, which waits for outstanding jobs
 * instead of calling itself idle. The first tests follow a job there and back: its thread, its
 * moved values, its exceptions, and an awaiter that is gone before the result. The last two use
 * pools of their own to check queueing and when threads start and end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/delay.h"
#include "base/virtual_loop.h"
#include "base/worker.h"

using namespace std::chrono_literals;

namespace {

TEST(OnWorker, RunsOffTheLoopThreadAndResumesOnIt) {
    base::VirtualLoop loop;
    auto uiThread = std::this_thread::get_id();
    std::thread::id jobThread, resumeThread;
    auto t = [&]() -> base::Task<long> {
        long sum = co_await base::onWorker([&] {
            // Writing through the reference works because the test reads jobThread only after
            // run() has seen the task finish.
            jobThread = std::this_thread::get_id();
            long s = 0;
            for (int i = 1; i <= 1000; ++i) {
                s += i;
            }
            return s;
        });
        resumeThread = std::this_thread::get_id();
        co_return sum;
    };
    EXPECT_EQ(loop.run(t()), 500500);
    EXPECT_NE(jobThread, uiThread);
    EXPECT_EQ(resumeThread, uiThread);
    EXPECT_EQ(loop.elapsed(), 0ms);  // worker time is not virtual time
}

TEST(OnWorker, OwnedInputsMoveToTheWorkerAndResultsBack) {
    base::VirtualLoop loop;
    auto body = [](std::string text) -> base::Task<std::string> {
        // The closure owns the string and is itself moved to the worker, so the job refers to
        // nothing in this frame.
        auto job = [text = std::move(text)] { return text + text; };  // named: see task.h
        std::string doubled = co_await base::onWorker(std::move(job));
        co_return doubled;
    };
    EXPECT_EQ(loop.run(body(std::string(100, 'x'))), std::string(200, 'x'));
}

TEST(OnWorker, ExceptionsComeBackToTheAwaiter) {
    base::VirtualLoop loop;
    auto t = base::onWorker([]() -> int { throw std::runtime_error("bad input"); });
    EXPECT_THROW(loop.run(t), std::runtime_error);
    auto v = base::onWorker([] {});
    loop.run(v);
    EXPECT_TRUE(v.done());
}

TEST(OnWorker, AbandonedAwaitIsNeverResumed) {
    // The awaiting task is destroyed with the loop while the job still runs.
    std::atomic<bool> release{false};
    {
        base::VirtualLoop loop;
        [](std::atomic<bool>& r) -> base::Task<void> {
            co_await base::onWorker([&r] {
                while (!r.load()) {
                    std::this_thread::yield();
                }
                return 1;
            });
            ADD_FAILURE() << "resumed after its loop was gone";
        }(release)
                                        .detach();
        // Must come before the block ends: the loop's destructor waits for outstanding work, and
        // the job spins until it sees this flag.
        release = true;
    }
}

TEST(WorkerPool, ManyJobsAllComeBack) {
    base::VirtualLoop loop;
    base::WorkerPool pool(3);
    auto t = [&]() -> base::Task<int> {
        std::vector<base::Task<int>> jobs;
        for (int i = 0; i < 50; ++i) {
            // Jobs are handed over before the first await, so 50 of them compete for three
            // threads. i is copied, as the loop variable changes meanwhile.
            jobs.push_back(base::onWorker([i] { return i; }, pool));
        }
        int total = 0;
        for (auto& j : jobs) {
            // Awaits in start order, whatever order the jobs finish in; a job already done just
            // yields its value.
            total += co_await j;
        }
        co_return total;
    };
    EXPECT_EQ(loop.run(t()), 50 * 49 / 2);
}

TEST(WorkerPool, StartsThreadsForQueuedJobsAndEndsThemWhenIdle) {
    base::WorkerPool pool(3, std::chrono::milliseconds(20));
    EXPECT_EQ(pool.running(), 0);  // nothing to do yet
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int started = 0, finished = 0;
    auto job = [&] {
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        // Waiting releases the mutex, so several jobs can be parked here at once, each holding its
        // thread.
        cv.wait(lock, [&] { return open; });
        ++finished;
        cv.notify_all();
    };
    for (int i = 0; i < 4; ++i) {
        pool.submit(job);
    }
    {
        std::unique_lock lock(m);
        // With open still false no job can finish, so started stops at the limit of three threads.
        cv.wait(lock, [&] { return started == 3; });
    }
    EXPECT_EQ(pool.running(), 3);  // the fourth job waits for one of them
    {
        std::lock_guard lock(m);
        open = true;
    }
    cv.notify_all();
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finished == 4; });
    }
    // Idle, they end; a later job starts one again.
    while (pool.running() > 0) {
        std::this_thread::yield();
    }
    std::atomic<bool> ran = false;
    pool.submit([&] { ran = true; });
    while (!ran) {
        std::this_thread::yield();
    }
    // The new thread may already have idled out after 20 ms, so both 0 and 1 are right.
    EXPECT_LE(pool.running(), 1);
}

}  // namespace
