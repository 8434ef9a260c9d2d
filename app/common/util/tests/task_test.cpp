/*
 * Checks a queue that runs asynchronous jobs one after another, and a task that reads a text file.
 * Jobs record their start and end on a virtual clock, so overlap and order show up in the event
 * list and in the total time.
 */
#include "app/common/util/background_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/delay.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

using namespace std::chrono_literals;

namespace {

TEST(SerialTaskScheduler, JobsRunInOrderOneAtATimeAndAFailureDoesNotStopTheQueue) {
    base::VirtualLoop loop;
    velquin::SerialTaskScheduler queue;
    std::vector<std::string> events;
    int running = 0;
    auto job = [&](std::string name, base::Millis d, bool fail) {
        // The inner lambda copies the name, the duration and the flag, because job's parameters
        // are gone when the queue starts it. The counters are captured by reference and shared by
        // the jobs.
        return [&, name, d, fail]() -> base::Task<std::string> {
            EXPECT_EQ(running, 0) << name << " overlapped another job";
            ++running;
            events.push_back(name + " start");
            co_await base::delay(d);
            events.push_back(name + " end");
            // Lowered before the throw, or the failing job would look as if it still ran and the
            // next one would report an overlap.
            --running;
            if (fail) {
                throw std::runtime_error(name + " failed");
            }
            co_return name;
        };
    };
    auto first = queue.run(job("a", 30ms, false));
    auto second = queue.run(job("b", 10ms, true));
    auto third = queue.run(job("c", 20ms, false));
    // Waiting for the third job is enough: by then the first two have ended, so their results can
    // be read directly.
    EXPECT_EQ(loop.run(third), "c");
    EXPECT_EQ(first.result(), "a");
    EXPECT_THROW(second.result(), std::runtime_error);
    EXPECT_EQ(events, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start",
                                                "c end"}));
    // 30 + 10 + 20 ms; jobs running side by side would finish sooner.
    EXPECT_EQ(loop.elapsed(), 60ms);

    // A job that throws before suspending, and a void job, later.
    auto throwing = queue.run([]() -> base::Task<int> {
        // This fails without having waited for anything, and the job queued behind it must still
        // run.
        throw std::logic_error("at once");
        co_return 0;
    });
    int ran = 0;
    auto plain = queue.run([&]() -> base::Task<void> {
        ++ran;
        co_return;
    });
    loop.runUntilIdle();
    EXPECT_THROW(throwing.result(), std::logic_error);
    ASSERT_TRUE(plain.done());
    EXPECT_EQ(ran, 1);
}

TEST(ReadTextFileTask, MissingFileIsNothingAndMalformedUtf8Fails) {
    base::VirtualLoop loop;
    const base::ScopedTempDir dir("velquin-read-text");
    base::RealFileOps files;
    files.writeAll(dir / "ok.js", "const a = 'ü';");
    // The byte FF does not occur in UTF-8, so decoding has to fail.
    files.writeAll(dir / "bad.js", std::string("\xff\xfe"));
    // A missing file gives an empty optional, while unreadable text throws, so callers can tell
    // the two apart.
    EXPECT_EQ(loop.run(velquin::readTextFileTask(dir / "missing.js")), std::nullopt);
    EXPECT_EQ(loop.run(velquin::readTextFileTask(dir / "ok.js")), QString("const a = 'ü';"));
    EXPECT_THROW(loop.run(velquin::readTextFileTask(dir / "bad.js")), std::runtime_error);
}

}  // namespace
