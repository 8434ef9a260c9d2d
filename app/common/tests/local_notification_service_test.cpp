// System notifications through the session bus's notification server: a double of the server
// on a private bus, the real Linux half in between.

#include "app/common/local_notification_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/virtual_loop.h"
#include "platform/posix/freedesktop_notifications.h"
#include "platform/tests/notification_server_double.h"
#include "platform/tests/private_bus.h"

namespace velquin {
namespace {

using platform::testing::NotificationServerDouble;
using platform::testing::PrivateBus;
using ::testing::ElementsAre;

// The last two arguments are easily swapped: summary comes before the longer contentText.
PlatformNotificationItem itemOf(std::string id, std::string title, std::string summary,
                                std::string text) {
    PlatformNotificationItem item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.summary = std::move(summary);
    item.contentText = std::move(text);
    return item;
}

class LocalNotificationServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::ensureCoreApplication(); }

    // Runs the loop until `done` holds: clicks come from another process.
    template <class F>
    bool runUntil(F done) {
        // The limit uses the real clock, because another process answers in real time and virtual
        // time says nothing about it. The short sleep keeps the wait from spinning.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            loop.runUntilIdle();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so a condition that came true right at the limit still counts.
        return done();
    }

    // Servers and services are locals of the tests, so they are destroyed before the loop and the
    // bus they use.
    base::VirtualLoop loop;
    PrivateBus bus;
};

TEST_F(LocalNotificationServiceTest, ShowsItemsAndReportsClicks) {
    NotificationServerDouble server(bus.address());
    LocalNotificationService service(
        std::make_shared<platform::FreedesktopNotifications>(bus.address()));
    // The listener captures this vector by reference, so it is declared first and outlives it.
    std::vector<std::string> taps;
    auto listening = service.taps().listen([&](const std::string& p) { taps.push_back(p); });

    // Two items before the initialisation finished: both follow it.
    auto first = service.show(itemOf("n1", "Maintenance", "Tonight <22:00> & later", "long"));
    // With an empty summary the body comes from contentText. The first item has both, and its
    // summary wins: "long" is never shown.
    auto second = service.show(itemOf("n2", "Offer", "", "Text only"));
    loop.run(std::move(first));
    loop.run(std::move(second));
    EXPECT_TRUE(loop.run(service.requestPermission()));
    // The server records calls in another process's time, hence the wait; the size is asserted
    // before the list is indexed.
    auto shown = server.waitFor(2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].appName, "Velquin VPN");
    EXPECT_EQ(shown[0].summary, "Maintenance");
    // The server reads markup: the texts show as written.
    EXPECT_EQ(shown[0].body, "Tonight &lt;22:00&gt; &amp; later");
    EXPECT_EQ(shown[1].body, "Text only");
    EXPECT_THAT(shown[0].actions, ElementsAre("default", "Open"));
    EXPECT_NE(shown[0].id, shown[1].id);

    // The same item replaces its own notification.
    loop.run(service.show(itemOf("n1", "Maintenance", "Moved", "")));
    // The count covers every call so far, so the replacement is the third entry and not a changed
    // first one.
    shown = server.waitFor(3);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].replaces, shown[0].id);

    // The order matters: the two clicks to be ignored are sent before the last valid one. Once two
    // taps have arrived, the ignored ones have had their turn, and exactly n2 then n1 shows that
    // they were dropped.
    server.invoke(shown[1].id);
    server.invoke(shown[0].id, QStringLiteral("other"));  // not the default action
    server.invoke(999);                                   // not ours
    server.invoke(shown[0].id);
    ASSERT_TRUE(runUntil([&] { return taps.size() >= 2; }));
    EXPECT_THAT(taps, ElementsAre("n2", "n1"));
    // Clicks received while running go to taps() and do not become the initial payload.
    EXPECT_EQ(loop.run(service.initialPayload()), std::nullopt);
}

TEST_F(LocalNotificationServiceTest, PlainTextServersGetTheTextAsItIs) {
    // Escaping depends on what the server supports: this one would show "&lt;" literally, so the
    // body must arrive untouched.
    NotificationServerDouble server(bus.address(), /*markup=*/false);
    LocalNotificationService service(
        std::make_shared<platform::FreedesktopNotifications>(bus.address()));
    loop.run(service.show(itemOf("n1", "A & B", "x < y", "")));
    const auto shown = server.waitFor(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "A & B");
    EXPECT_EQ(shown[0].body, "x < y");
}

TEST_F(LocalNotificationServiceTest, WithoutAServerNothingIsShownAndNothingFails) {
    LocalNotificationService service(
        std::make_shared<platform::FreedesktopNotifications>(bus.address()));
    // No server is on the bus yet. The failed start is swallowed by show and reported only through
    // requestPermission returning false.
    EXPECT_NO_THROW(loop.run(service.show(itemOf("n1", "t", "s", ""))));
    EXPECT_FALSE(loop.run(service.requestPermission()));
    EXPECT_EQ(loop.run(service.initialPayload()), std::nullopt);
    // Unavailable for the run: a server that appears later is not used.
    NotificationServerDouble server(bus.address());
    loop.run(service.show(itemOf("n2", "t", "s", "")));
    EXPECT_FALSE(loop.run(service.requestPermission()));
    EXPECT_TRUE(server.shown().empty());
}

TEST(LocalNotificationServiceFakeTest, OneInitialisationEmptyPayloadsAndShowFailures) {
    base::VirtualLoop loop;
    auto fake = std::make_shared<platform::FakeLocalNotifications>();
    LocalNotificationService service(fake);
    std::vector<std::string> taps;
    auto listening = service.taps().listen([&](const std::string& p) { taps.push_back(p); });
    // show and initialize overlap before the loop has run, yet the fake must count a single
    // initialisation.
    auto a = service.show(itemOf("a", "t", "", ""));
    auto b = service.initialize();
    // Set before the loop runs, so the show of "a" fails. Neither loop.run throws, and "a" leaves
    // no entry, which is why shown() holds one item below.
    fake->failShow = true;
    loop.run(std::move(a));
    loop.run(std::move(b));
    fake->failShow = false;
    loop.run(service.show(itemOf("b", "t", "s", "c")));
    EXPECT_EQ(fake->initializations(), 1);
    ASSERT_EQ(fake->shown().size(), 1u);
    EXPECT_EQ(fake->shown()[0].body, "s");
    EXPECT_EQ(fake->shown()[0].payload, "b");
    // The number is computed from the item id alone, so showing the same item again addresses the
    // same notification. The payload is the item id itself.
    EXPECT_EQ(fake->shown()[0].id, LocalNotificationService::notificationIdOf("b"));

    // An empty and a missing payload name no item, so only the third click reaches the listener.
    fake->click(std::string());
    fake->click(std::nullopt);
    fake->click(std::string("b"));
    loop.runUntilIdle();
    EXPECT_THAT(taps, ElementsAre("b"));

    fake->launch = std::optional<std::string>("a");
    EXPECT_EQ(loop.run(service.initialPayload()), "a");
}

}  // namespace
}  // namespace velquin
