// The route tracker over the run-time providers, on the virtual loop.

#include "app/providers/state/route_tracker.h"

#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

class RouteTrackerTest : public ::testing::Test {
protected:
    const RouteState& state() { return c->read(routeTrackerProvider); }
    RouteTracker& tracker() { return c->notifier(routeTrackerProvider); }

    base::VirtualLoop loop;
    std::unique_ptr<reactive::Container> c = makeContainer({});
};

TEST_F(RouteTrackerTest, SnapshotsRaiseTheHostEpochOncePerSync) {
    EXPECT_EQ(state(), RouteState{});
    tracker().applySnapshot({3, 7});
    EXPECT_EQ(state(), (RouteState{3, 7, 1, false, true, true, 0}));
    tracker().applySnapshot({3, 8});
    EXPECT_EQ(state(), (RouteState{3, 8, 1, false, true, true, 0}));

    // The core stops being connected: out of sync, and the next snapshot raises it again.
    c->notifier(coreStatusProvider).setState(CoreStatus::connected);
    c->notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    EXPECT_FALSE(state().synced);
    EXPECT_FALSE(state().live);
    tracker().applySnapshot({4, 1});
    EXPECT_EQ(state(), (RouteState{4, 1, 2, false, true, true, 0}));

    // The sync is dropped once; between two statuses other than connected nothing new is
    // published.
    int published = 0;
    auto sub =
        c->listen<RouteState>(routeTrackerProvider, [&](const auto&, const auto&) { ++published; });
    c->notifier(coreStatusProvider).setState(CoreStatus::connecting);
    EXPECT_EQ(published, 1);
    c->notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(state().synced);
}

TEST_F(RouteTrackerTest, ProxiedFollowsStartAndSuspensionAtTheEndOfTheTurn) {
    (void)state();  // the tracker exists and watches
    c->notifier(runTimeProvider).setState(0);
    EXPECT_FALSE(state().proxied);  // not within the change that is being told
    loop.runUntilIdle();
    EXPECT_TRUE(state().proxied);

    // On an excluded Wi-Fi network the connection stays started but is suspended.
    c->notifier(excludeSSIDsProvider).setState({"Home"});
    c->notifier(currentSSIDProvider).setState(std::string("Home"));
    loop.runUntilIdle();
    EXPECT_FALSE(state().proxied);

    // Several changes in one turn publish once, and only a real difference.
    int published = 0;
    auto sub =
        c->listen<RouteState>(routeTrackerProvider, [&](const auto&, const auto&) { ++published; });
    c->notifier(currentSSIDProvider).setState(std::nullopt);
    c->notifier(currentSSIDProvider).setState(std::string("Home"));
    c->notifier(currentSSIDProvider).setState(std::string("Office"));
    loop.runUntilIdle();
    EXPECT_TRUE(state().proxied);
    EXPECT_EQ(published, 1);
}

TEST_F(RouteTrackerTest, StartedAtCreationCountsAsProxied) {
    c->notifier(runTimeProvider).setState(0);
    EXPECT_TRUE(state().proxied);
}

TEST_F(RouteTrackerTest, NetworkChangesAndResumesCount) {
    for (int i = 0; i < 3; ++i) {
        tracker().bumpHostEpoch();
        tracker().markResumed();
    }
    EXPECT_EQ(state().hostEpoch, 3);
    EXPECT_EQ(state().resumes, 3);
}

TEST_F(RouteTrackerTest, ASyncQueuedWhenTheContainerGoesDoesNothing) {
    (void)state();
    c->notifier(runTimeProvider).setState(0);
    c.reset();
    loop.runUntilIdle();
}

TEST_F(RouteTrackerTest, RecordForms) {
    const RouteState s{1, 2, 3, true, false, true, 4};
    EXPECT_EQ(toString(s),
              "RouteState(coreEpoch: 1, routeVersion: 2, hostEpoch: 3, proxied: true, synced: "
              "false, live: true, resumes: 4)");
    EXPECT_NE(hashValue(s), hashValue(copyWith(s, [](RouteState& r) { r.resumes = 5; })));
}

}  // namespace
}  // namespace velquin
