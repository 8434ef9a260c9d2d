/*
 * Runs posted callbacks, delays, a coroutine and a worker's result through one Qt event loop, and
 * checks the order in which they take effect.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "base/delay.h"
#include "base/qt_executor.h"
#include "base/timer.h"
#include "base/worker.h"

using namespace std::chrono_literals;

namespace {

TEST(QtExecutor, PostsTimersCoroutinesAndWorkersOnTheQtLoop) {
    // QCoreApplication keeps a reference to argc, so argc and argv must outlive it.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;
    ASSERT_EQ(&base::Executor::current(), &executor);

    std::vector<int> order;
    executor.post([&] { order.push_back(1); });
    auto dropped = executor.postDelayed(1ms, [&] { order.push_back(99); });
    executor.cancel(dropped);
    // Named because the coroutine still reads its captures through this lambda after resuming.
    auto body = [&]() -> base::Task<int> {
        co_await base::delay(5ms);
        order.push_back(2);
        int v = co_await base::onWorker([] { return 40; });
        co_return v + 2;
    };
    auto t = body();
    QTimer::singleShot(2000, &app, [&] { app.quit(); });  // a safety net, not a wait
    base::Timer poll;
    poll.startPeriodic(1ms, [&] {
        if (t.done()) {
            app.quit();
        }
    });
    app.exec();
    ASSERT_TRUE(t.done());
    EXPECT_EQ(t.result(), 42);
    // The cancelled callback would have added 99.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
