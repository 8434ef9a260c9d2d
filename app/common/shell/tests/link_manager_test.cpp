// Sorting incoming links: activate, handed on (with the install URL), or ignored.
#include <gtest/gtest.h>

#include "app/common/shell/link_manager.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/deep_links.h"

namespace velquin {
namespace {

struct LinkTest : ::testing::Test {
    base::VirtualLoop loop;
    base::RecordingLogSink log;
    platform::DeepLinks links;
    LinkManager manager{[this](std::function<void(const std::string&)> onLink) {
        return links.listen(std::move(onLink));
    }};
    int activations = 0;
    std::vector<QString> handed;
    std::vector<QString> installs;

    void listen() {
        loop.run(manager.initAppLinksListen(
            [this](QString url) { installs.push_back(url); }, [this] { ++activations; },
            [this](QUrl link) { handed.push_back(link.toString()); }));
    }
    void deliver(const char* link) {
        links.deliver(link);
        loop.runUntilIdle();
    }
};

TEST_F(LinkTest, ActivateShowsTheWindowAndNothingElse) {
    listen();
    deliver("velquin://activate");
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(log.contains("external app link received"));

    for (const char* notActivate :
         {"velquin://activate?code=AB12", "velquin://activate/", "velquin://activate#x",
          "velquin://me@activate", "velquin://activate:8080"}) {
        deliver(notActivate);
    }
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed.front(), "velquin://activate?code=AB12");
    EXPECT_TRUE(log.contains("external app link received"));
}

TEST_F(LinkTest, InstallLinksAreHandedOnWithTheirUrlAndOtherSchemesIgnored) {
    listen();
    deliver("clashmeta://install-config?url=%20%20");
    deliver("clash://install-config?url=%20https%3A%2F%2Fexample.com%2Fsub%3Fa%3D1%20&name=x");
    deliver("https://activate");
    deliver("mailto:someone@example.com");
    deliver("not a link at all");
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_EQ(installs, std::vector<QString>{"https://example.com/sub?a=1"});
    EXPECT_EQ(activations, 0);
}

TEST_F(LinkTest, TheLaunchsOwnLinkArrivesAtSubscriptionAndDestroyStops) {
    links.deliver("velquin://invite?code=X");
    listen();
    loop.runUntilIdle();
    EXPECT_EQ(handed, std::vector<QString>{"velquin://invite?code=X"});
    // Listening again replaces the earlier subscription: one delivery per link.
    listen();
    deliver("velquin://again");
    EXPECT_EQ(handed.size(), 2u);
    manager.destroy();
    EXPECT_FALSE(manager.listening());
    deliver("velquin://late");
    EXPECT_EQ(handed.size(), 2u);
}

}  // namespace
}  // namespace velquin
