// Which connectivity changes reach the core, when, and the host epoch that goes with them.

#include "app/manager/network_change.h"

#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/state/route_tracker.h"

namespace velquin::testing {
namespace {

using R = platform::ConnectivityResult;

class NetworkChangeTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        c().notifier(coreStatusProvider).setState(CoreStatus::connected);
    }
    void change(platform::ConnectivityResults results) {
        auto task = handler.handleConnectivityChanged(std::move(results));
        loop.runUntilIdle();
        ASSERT_TRUE(task.done());
    }
    int reports() const { return core->count("network.changed"); }
    int64_t hostEpoch() { return c().read(routeTrackerProvider).hostEpoch; }

    NetworkChangeHandler handler;
};

TEST_F(NetworkChangeTest, AChangeReachesTheCoreAfterAQuietPeriod) {
    change({R::wifi});
    EXPECT_TRUE(logs.contains("connectivityChanged [ConnectivityResult.wifi]"));
    EXPECT_EQ(hostEpoch(), 1);  // at once
    advance(199);
    EXPECT_EQ(reports(), 0);
    advance(1);
    EXPECT_EQ(reports(), 1);

    // A burst is reported once, 200 ms after its last list; each list still counts as a
    // network change of its own.
    change({R::ethernet});
    advance(150);
    change({R::wifi});
    advance(150);
    EXPECT_EQ(reports(), 1);
    advance(50);
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(hostEpoch(), 3);
}

TEST_F(NetworkChangeTest, AVpnThatOnlyComesOrGoesIsNoNetworkChange) {
    change({R::wifi});
    advance(300);
    change({R::wifi, R::vpn});  // the app's own TUN adapter comes up
    advance(300);
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(hostEpoch(), 1);
    change({R::ethernet, R::vpn});  // the network under the VPN changes
    advance(300);
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(hostEpoch(), 2);
    // VPN presence and the network flip together: not reported, as the rule says.
    change({R::wifi});
    advance(300);
    EXPECT_EQ(reports(), 2);
}

TEST_F(NetworkChangeTest, TheFirstListWithAVpnIsNotReported) {
    change({R::ethernet, R::vpn});
    advance(300);
    EXPECT_EQ(reports(), 0);
    EXPECT_EQ(hostEpoch(), 0);
}

TEST_F(NetworkChangeTest, AReportDueWhenTheCoreIsDownSendsNothing) {
    change({R::wifi});
    c().notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    advance(300);
    EXPECT_EQ(reports(), 0);
}

}  // namespace
}  // namespace velquin::testing
