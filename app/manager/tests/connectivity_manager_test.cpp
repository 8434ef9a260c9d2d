// The connectivity manager: when the Wi-Fi name is read, which read wins, and what reaches
// the root view's handler.

#include "app/manager/connectivity_manager.h"

#include "app/manager/tests/manager_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/location_permissions.h"
#include "app/providers/state/connection.h"
#include "app/providers/tests/wifi_ssid_fake.h"
#include "engine/services/method_channel.h"

namespace velquin::testing {
namespace {

using R = platform::ConnectivityResult;

class ConnectivityManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        overrides.push_back(wifiSsidAccessProvider.overrideWithValue(wifi));
        keepSettings = c().listen<std::vector<std::string>>(excludeSSIDsProvider,
                                                            [](const auto&, const auto&) {});
    }
    void TearDown() override {
        keepSettings.cancel();
        ManagerTest::TearDown();
    }
    void mountManager() {
        mount([this](engine::ViewPtr leaf) {
            return engine::make<ConnectivityManager>(
                [this](const platform::ConnectivityResults& r) -> base::Task<void> {
                    handled.push_back(r);
                    co_return;
                },
                std::move(leaf), native);
        });
    }
    void report(platform::ConnectivityResults results) {
        native->report(std::move(results));
        settle();
    }
    void exclude(std::vector<std::string> names) {
        c().notifier(excludeSSIDsProvider).setState(std::move(names));
        settle();
    }
    std::optional<std::string> ssid() { return c().read(currentSSIDProvider); }

    std::shared_ptr<FakeWifiSsid> wifi = std::make_shared<FakeWifiSsid>();
    std::shared_ptr<platform::FakeConnectivity> native =
        std::make_shared<platform::FakeConnectivity>();
    std::vector<platform::ConnectivityResults> handled;
    reactive::Subscription keepSettings;
};

TEST_F(ConnectivityManagerTest, TheNameIsReadOnlyWhileANetworkIsExcluded) {
    wifi->ssid = "Home";
    mountManager();
    report({R::wifi});
    report({R::ethernet});
    EXPECT_EQ(wifi->reads, 0);
    EXPECT_EQ(ssid(), std::nullopt);
    EXPECT_EQ(handled, (std::vector<platform::ConnectivityResults>{{R::wifi}, {R::ethernet}}));

    exclude({"Home"});  // not on Wi-Fi now: still nothing to read
    EXPECT_EQ(wifi->reads, 0);
    report({R::wifi, R::vpn});
    EXPECT_EQ(wifi->reads, 1);
    EXPECT_EQ(ssid(), std::optional<std::string>("Home"));
    EXPECT_TRUE(logs.contains("Wi-fi SSID: read"));

    // The connection started on an excluded network is suspended.
    c().notifier(runTimeProvider).setState(0);
    EXPECT_TRUE(c().read(suspendProvider));

    report({R::ethernet, R::vpn});  // off Wi-Fi: the name goes without a read
    EXPECT_EQ(wifi->reads, 1);
    EXPECT_EQ(ssid(), std::nullopt);
    EXPECT_FALSE(c().read(suspendProvider));

    for (const auto& line : logs.texts())
        EXPECT_EQ(line.find("Home"), std::string::npos) << line;
}

TEST_F(ConnectivityManagerTest, TheWatchesReadAgainButNotAtStart) {
    wifi->ssid = "Cafe";
    c().notifier(excludeSSIDsProvider).setState({"Cafe"});
    mountManager();
    EXPECT_EQ(wifi->reads, 0);  // no read before the first result list
    report({R::wifi});
    EXPECT_EQ(wifi->reads, 1);
    c().notifier(locationPermissionsProvider).setState(WifiSsidPermission::granted);
    settle();
    EXPECT_EQ(wifi->reads, 2);
    exclude({"Cafe", "Office"});  // still not empty: no new read
    EXPECT_EQ(wifi->reads, 2);
    exclude({});
    EXPECT_EQ(wifi->reads, 2);
    EXPECT_EQ(ssid(), std::nullopt);
}

TEST_F(ConnectivityManagerTest, OfTwoOverlappingReadsTheNewerWins) {
    exclude({"First", "Second", "Third"});
    mountManager();
    wifi->holdReads = true;
    wifi->ssid = "First";
    report({R::wifi});
    wifi->ssid = "Second";
    report({R::wifi, R::vpn});
    EXPECT_EQ(wifi->reads, 2);
    wifi->releaseRead();  // the older answer comes first and is dropped
    settle();
    EXPECT_EQ(ssid(), std::nullopt);
    wifi->releaseRead();
    settle();
    EXPECT_EQ(ssid(), std::optional<std::string>("Second"));

    // The other way round: the newer answers first; the older one changes nothing after.
    wifi->ssid = "First";
    report({R::wifi});
    wifi->ssid = "Third";
    report({R::wifi});
    wifi->releaseRead(true);
    settle();
    EXPECT_EQ(ssid(), std::optional<std::string>("Third"));
    wifi->releaseRead();
    settle();
    EXPECT_EQ(ssid(), std::optional<std::string>("Third"));
}

TEST_F(ConnectivityManagerTest, AReadLandingAfterTheViewIsGoneChangesNothing) {
    exclude({"Home"});
    mountManager();
    wifi->holdReads = true;
    wifi->ssid = "Home";
    report({R::wifi});
    unmount();
    settle();
    EXPECT_FALSE(native->listening());
    wifi->releaseRead();
    settle();
    EXPECT_EQ(ssid(), std::nullopt);
    EXPECT_FALSE(logs.contains("Wi-fi SSID"));
}

TEST_F(ConnectivityManagerTest, AFailedReadPublishesNoName) {
    exclude({"Home"});
    mountManager();
    wifi->ssidFailure = std::make_exception_ptr(
        engine::PlatformException("unavailable", "NetworkManager is not running"));
    c().notifier(currentSSIDProvider).setState(std::string("Home"));
    report({R::wifi});
    EXPECT_EQ(ssid(), std::nullopt);
    EXPECT_TRUE(
        logs.contains("Unable to read the Wi-Fi SSID: unavailable: NetworkManager is not running"));
}

TEST_F(ConnectivityManagerTest, SafeModeReadsNoName) {
    setRunFlags({.safeMode = true});
    exclude({"Home"});
    mountManager();
    report({R::wifi});
    setRunFlags({});
    EXPECT_EQ(wifi->reads, 0);
    EXPECT_EQ(handled.size(), 1u);
}

}  // namespace
}  // namespace velquin::testing
