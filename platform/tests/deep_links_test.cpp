// The deep-link stream keeps what arrives before anyone listens.
#include <gtest/gtest.h>

#include "base/virtual_loop.h"
#include "platform/deep_links.h"

namespace platform {
namespace {

TEST(DeepLinksTest, LinksBeforeTheFirstListenerAreKeptAndDeliveredInOrder) {
    base::VirtualLoop loop;
    DeepLinks links;
    for (int i = 0; i < 10; ++i) {
        links.deliver("velquin://link/" + std::to_string(i));
    }
    EXPECT_EQ(links.backlog(), DeepLinks::kBacklog);

    std::vector<std::string> seen;
    auto sub = links.listen([&](const std::string& l) { seen.push_back(l); });
    // A link arriving before the kept ones went out queues behind them, within the bound.
    links.deliver("velquin://late");
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), DeepLinks::kBacklog);
    EXPECT_EQ(seen.front(), "velquin://link/3");
    EXPECT_EQ(seen[DeepLinks::kBacklog - 2], "velquin://link/9");
    EXPECT_EQ(seen.back(), "velquin://late");

    links.deliver("velquin://now");
    EXPECT_EQ(seen.back(), "velquin://now");

    // Once nobody listens, links are kept again.
    sub.cancel();
    links.deliver("velquin://kept");
    EXPECT_EQ(links.backlog(), 1u);
}

TEST(DeepLinksTest, AListenerGoneBeforeTheFlushLeavesTheLinksKept) {
    base::VirtualLoop loop;
    DeepLinks links;
    links.deliver("velquin://a");
    {
        auto sub = links.listen([](const std::string&) {});
    }
    loop.runUntilIdle();
    EXPECT_EQ(links.backlog(), 1u);
}

}  // namespace
}  // namespace platform
