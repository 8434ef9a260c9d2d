/*
 * Checks how the queue turns wanted proxy targets into plug-in calls, with a fake plug-in on a
 * virtual loop. The fake records each call as text, such as "start 7890 a <local>", and can be
 * told to refuse, throw or wait. The tests compare that record with applied() and with the log.
 */
#include <gtest/gtest.h>

#include "app/core/system_proxy_queue.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

class FakeProxy final : public sysproxy::Proxy {
public:
    std::vector<std::string> calls;
    bool startAnswer = true;
    bool stopAnswer = true;
    bool throwOnStart = false;
    std::optional<base::Completer<bool>> holdStart;

    base::Task<bool> stopProxy() override {
        calls.push_back("stop");
        co_return stopAnswer;
    }

protected:
    base::Task<bool> invokeStart(int port, std::vector<std::string> bypass) override {
        std::string c = "start " + std::to_string(port);
        for (const auto& b : bypass)
            c += " " + b;
        calls.push_back(c);
        if (throwOnStart)
            throw std::runtime_error("no plug-in");
        // The call is recorded before this wait, so a test can see that one start is under way and
        // that the next has not begun.
        if (holdStart)
            co_return co_await *holdStart;
        co_return startAnswer;
    }
};

TEST(WindowsBypassList, NormalisesEntries) {
    // The first entry loses its spaces and slashes, which makes the last one its duplicate;
    // "<local>" is added at the end.
    EXPECT_EQ(windowsBypassList({"  example.com///  ", "::1", "10.0.0.0/8", "example.com"}),
              (std::vector<std::string>{"example.com", "[::1]", "10.0.0.0/8", "<local>"}));
    // A "<local>" already present keeps its place, and "/" trims to nothing and is dropped. "b /"
    // becomes "b " because spaces are trimmed before slashes.
    EXPECT_EQ(windowsBypassList({"<local>", "a", "/", "b /", "[::1]"}),
              (std::vector<std::string>{"<local>", "a", "b ", "[::1]"}));
    EXPECT_EQ(proxyEnvCommand(7890), "set $env:all_proxy=http://127.0.0.1:7890");
}

// The queue is built from proxy, so proxy has to be declared before it.
struct QueueTest : ::testing::Test {
    base::VirtualLoop loop;
    base::RecordingLogSink sink;
    std::shared_ptr<FakeProxy> proxy = std::make_shared<FakeProxy>();
    SystemProxyQueue queue{proxy};
    static SystemProxyTarget on(int port = 7890) { return {true, port, {"a"}}; }
    static SystemProxyTarget off() { return {false, 7890, {}}; }
};

TEST_F(QueueTest, ClearsOnlyWhatItSetAndRetriesFailedClears) {
    loop.run(queue.apply(off()));
    EXPECT_TRUE(proxy->calls.empty());

    proxy->startAnswer = false;  // a failed start still counts as set
    loop.run(queue.apply(on()));
    EXPECT_TRUE(queue.applied());
    EXPECT_TRUE(sink.contains("update system proxy failed"));
    proxy->stopAnswer = false;
    loop.run(queue.apply(off()));
    // A refused stop leaves the proxy counted as set, so the next off tries again. After a
    // successful stop a further off makes no call, hence two stops in the record.
    EXPECT_TRUE(queue.applied());
    proxy->stopAnswer = true;
    loop.run(queue.apply(off()));
    EXPECT_FALSE(queue.applied());
    loop.run(queue.apply(off()));
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"start 7890 a <local>", "stop", "stop"}));
}

TEST_F(QueueTest, JobsRunInOrderAndFailuresDoNotStopTheQueue) {
    proxy->holdStart = base::Completer<bool>();
    auto first = queue.apply(on(1000));
    auto second = queue.apply(on(2000));
    loop.runUntilIdle();
    EXPECT_EQ(proxy->calls.size(), 1u);
    proxy->holdStart->complete(true);
    proxy->holdStart.reset();
    loop.runUntilIdle();
    EXPECT_EQ(proxy->calls,
              (std::vector<std::string>{"start 1000 a <local>", "start 2000 a <local>"}));

    proxy->throwOnStart = true;
    loop.run(queue.apply(on()));
    EXPECT_TRUE(sink.contains("update system proxy failed: "));
    proxy->throwOnStart = false;
    loop.run(queue.apply(on(0)));  // refused without a plug-in call
    // Two starts from above and the one that threw, which was recorded before it failed.
    EXPECT_EQ(proxy->calls.size(), 3u);
}

TEST_F(QueueTest, CloseIgnoresLaterChangesAndClearsOnce) {
    loop.run(queue.apply(on()));
    loop.run(queue.close());
    loop.run(queue.apply(on()));
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"start 7890 a <local>", "stop"}));
    EXPECT_FALSE(queue.applied());
}

}  // namespace
}  // namespace velquin
