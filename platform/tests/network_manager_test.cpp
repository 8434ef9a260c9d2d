// The NetworkManager half against a double on a private bus.

#include "platform/posix/network_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/tests/network_manager_double.h"
#include "platform/tests/private_bus.h"

namespace platform {
namespace {

using testing::FakeActiveConnection;
using testing::NetworkManagerDouble;
using testing::PrivateBus;
using R = ConnectivityResult;

const QString kWifi = QStringLiteral("802-11-wireless");
const QString kEthernet = QStringLiteral("802-3-ethernet");

// Collects the reports, which arrive on the client's own thread.
class Reports {
public:
    std::function<void(ConnectivityResults)> listener() {
        return [this](ConnectivityResults r) {
            std::lock_guard lock(mutex_);
            lists_.push_back(std::move(r));
            changed_.notify_all();
        };
    }
    // Waits (bounded) until `count` lists have arrived; the lists so far.
    std::vector<ConnectivityResults> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return lists_.size() >= count; });
        return lists_;
    }
    // Waits (bounded) until the newest list is `last`; whether it came.
    bool waitForLast(const ConnectivityResults& last) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return !lists_.empty() && lists_.back() == last; });
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return lists_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ConnectivityResults> lists_;
};

class NetworkManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureCoreApplication(); }

    PrivateBus bus_;
};

TEST_F(NetworkManagerTest, WifiAndVpnGiveBothKindsAndTheExactName) {
    NetworkManagerDouble nm(bus_.address());
    nm.setConnections({{kWifi, QByteArray("Caf\xc3\xa9 5G")}, {QStringLiteral("vpn"), {}}});
    NetworkManagerClient client(bus_.address());

    EXPECT_EQ(client.check(), (ConnectivityResults{R::wifi, R::vpn}));
    EXPECT_EQ(client.ssid(), std::optional<std::string>("Caf\xc3\xa9 5G"));
    EXPECT_EQ(client.checkPermission(), 0);
    EXPECT_EQ(client.requestPermission(), 0);

    Reports reports;
    client.listen(reports.listener());
    EXPECT_EQ(reports.waitFor(1).at(0), (ConnectivityResults{R::wifi, R::vpn}));
}

TEST_F(NetworkManagerTest, EveryChangeOfTheConnectionsIsANewList) {
    NetworkManagerDouble nm(bus_.address());
    nm.setConnections({{kWifi, QByteArray("Home")}});
    NetworkManagerClient client(bus_.address());
    Reports reports;
    client.listen(reports.listener());
    ASSERT_EQ(reports.waitFor(1).size(), 1u);

    // Changes that come in a burst are read once, so each waits for its report here.
    nm.setConnections({{kEthernet, {}}, {QStringLiteral("wireguard"), {}}});
    ASSERT_EQ(reports.waitFor(2).size(), 2u);
    // Another Wi-Fi network: the same kinds, but a new network.
    nm.setConnections({{kWifi, QByteArray("Office")}});
    ASSERT_EQ(reports.waitFor(3).size(), 3u);
    EXPECT_EQ(client.ssid(), std::optional<std::string>("Office"));
    nm.setConnections({});
    const auto lists = reports.waitFor(4);
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[1], (ConnectivityResults{R::ethernet, R::vpn}));
    EXPECT_EQ(lists[2], (ConnectivityResults{R::wifi}));
    EXPECT_EQ(lists[3], (ConnectivityResults{R::none}));
    EXPECT_EQ(client.ssid(), std::nullopt);

    // A signal-strength change changes no connection: no report, and the stream still works.
    nm.announceStrength();
    nm.setConnections({{QStringLiteral("gsm"), {}}});
    const auto later = reports.waitFor(5);
    ASSERT_EQ(later.size(), 5u);
    EXPECT_EQ(later[4], (ConnectivityResults{R::mobile}));
}

TEST_F(NetworkManagerTest, KindsNamesAndAccessPoints) {
    NetworkManagerDouble nm(bus_.address());
    NetworkManagerClient client(bus_.address());
    struct Case {
        std::vector<FakeActiveConnection> connections;
        ConnectivityResults kinds;
        std::optional<std::string> ssid;
    };
    const Case cases[] = {
        // A connection still being activated does not count yet.
        {{{kWifi, QByteArray("Soon"), 1}, {kEthernet, {}}}, {R::ethernet}, std::nullopt},
        // The loopback connection of newer NetworkManagers is no network.
        {{{QStringLiteral("loopback"), {}}}, {R::none}, std::nullopt},
        {{{QStringLiteral("bridge"), {}},
          {QStringLiteral("tun"), {}},
          {QStringLiteral("bluetooth"), {}}},
         {R::bluetooth, R::other, R::vpn},
         std::nullopt},
        // A VPN plug-in connection says so through its Vpn flag, whatever its type.
        {{{kEthernet, {}, 2, true}}, {R::vpn}, std::nullopt},
        // Bytes that are not UTF-8 are replaced, never dropped.
        {{{kWifi, QByteArray("Net\xff")}}, {R::wifi}, "Net\xef\xbf\xbd"},
        // Without a specific object the device names the access point.
        {{{kWifi, QByteArray("Via device"), 2, false, true}}, {R::wifi}, "Via device"},
    };
    for (const auto& c : cases) {
        nm.setConnections(c.connections);
        EXPECT_EQ(client.check(), c.kinds) << toString(c.kinds);
        EXPECT_EQ(client.ssid(), c.ssid) << toString(c.kinds);
    }
}

TEST_F(NetworkManagerTest, WithoutNetworkManagerReadsFailAndReportsWaitForIt) {
    NetworkManagerClient client(bus_.address());
    try {
        (void)client.ssid();
        FAIL() << "read without NetworkManager";
    } catch (const NetworkInfoUnavailable& e) {
        EXPECT_STREQ(e.what(), "NetworkManager is not running");
    }
    EXPECT_THROW((void)client.check(), NetworkInfoUnavailable);

    Reports reports;
    client.listen(reports.listener());
    NetworkManagerDouble nm(bus_.address());
    nm.setConnections({{kEthernet, {}}});
    // The double may be seen before its connections are: then [none] comes first.
    EXPECT_TRUE(reports.waitForLast({R::ethernet}));
}

TEST(NetworkManagerBusTest, AnUnreachableBusFailsAtOnce) {
    testing::ensureCoreApplication();
    NetworkManagerClient client("unix:path=/nonexistent/velquin-bus");
    EXPECT_THROW((void)client.check(), NetworkInfoUnavailable);
    EXPECT_THROW((void)client.ssid(), NetworkInfoUnavailable);
    Reports reports;
    client.listen(reports.listener());
    client.listen({});
    EXPECT_EQ(reports.count(), 0u);
}

}  // namespace
}  // namespace platform
