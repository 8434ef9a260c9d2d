/*
 * Checks a broadcast stream: items reach whoever listens when they are published, nothing is
 * stored for later, and a subscription ends by cancel or destruction. Further tests change
 * listeners from inside a callback, let a subscription outlive its stream and await a single item.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "base/log.h"
#include "base/stream.h"
#include "base/virtual_loop.h"

namespace {

TEST(Stream, BroadcastsInOrderAndLosesWhatNobodyHears) {
    base::Stream<int> stream;
    stream.publish(0);  // nobody listens: lost
    std::vector<int> a, b;
    auto sa = stream.listen([&](int v) { a.push_back(v); });
    stream.publish(1);
    auto sb = stream.listen([&](int v) { b.push_back(v); });
    stream.publish(2);
    sa.cancel();
    stream.publish(3);
    EXPECT_EQ(a, (std::vector<int>{1, 2}));
    EXPECT_EQ(b, (std::vector<int>{2, 3}));
    EXPECT_EQ(stream.listenerCount(), 1u);
    { auto moved = std::move(sb); }
    // The moved-to subscription has just been destroyed, taking the last listener with it.
    EXPECT_FALSE(stream.hasListeners());
}

TEST(Stream, ChangesDuringPublishTakeEffectForLaterItemsAndThrowingListenersAreLogged) {
    base::RecordingLogSink logs;
    base::Stream<int> stream;
    std::vector<std::string> calls;
    // Declared before the first listener, whose callback captures both by reference and changes
    // them while an item is being delivered.
    base::Subscription second, late;
    auto first = stream.listen([&](int v) {
        calls.push_back("first" + std::to_string(v));
        second.cancel();  // cancelled mid-publish: sees nothing more
        if (!late.active()) {
            late = stream.listen([&](int x) { calls.push_back("late" + std::to_string(x)); });
        }
        throw std::runtime_error("listener broke");
    });
    second = stream.listen([&](int v) { calls.push_back("second" + std::to_string(v)); });
    stream.publish(1);
    stream.publish(2);
    // Item 1 reaches neither second, cancelled before its turn, nor late, added during delivery.
    // Item 2 reaches late although first throws before it.
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2", "late2"}));
    EXPECT_TRUE(logs.contains("listener broke"));
}

TEST(Stream, SubscriptionOutlivingTheStreamIsHarmless) {
    base::Subscription sub;
    {
        base::Stream<int> stream;
        sub = stream.listen([](int) {});
    }
    EXPECT_FALSE(sub.active());
    sub.cancel();
}

TEST(Stream, NextAwaitsTheFollowingItemOrCancellation) {
    base::VirtualLoop loop;
    base::Stream<int> stream;
    auto next = stream.next();
    // The task runs up to its first suspension when created, so it already listens before 5 is
    // published.
    EXPECT_EQ(stream.listenerCount(), 1u);
    stream.publish(5);
    stream.publish(6);
    EXPECT_EQ(loop.run(next), 5);
    EXPECT_EQ(stream.listenerCount(), 0u);

    base::CancellationSource source;
    auto cancelled = stream.next(source.token());
    source.cancel();
    EXPECT_THROW(loop.run(cancelled), base::CancelledException);
    EXPECT_FALSE(stream.hasListeners());
}

}  // namespace
