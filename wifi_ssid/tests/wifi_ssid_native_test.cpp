// The Wi-Fi name channel end to end: the app side, the native half and the NetworkManager
// half, against a NetworkManager double on a private bus.
#include <gtest/gtest.h>

#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/plugins/wifi_ssid_plugin.h"
#include "platform/posix/network_manager.h"
#include "platform/tests/network_manager_double.h"
#include "platform/tests/private_bus.h"
#include "wifi_ssid/wifi_ssid_manager.h"

namespace velquin {
namespace {

using platform::testing::FakeActiveConnection;
using platform::testing::NetworkManagerDouble;
using platform::testing::PrivateBus;

class WifiSsidNativeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::testing::ensureCoreApplication(); }

    void install() {
        platform::WifiSsidPlugin::install(
            messenger, std::make_shared<platform::NetworkManagerClient>(bus.address()));
    }

    // Outlives the halves that talk over it.
    PrivateBus bus;
    base::RecordingLogSink logs;
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    WifiSsidManager manager{messenger};
};

TEST_F(WifiSsidNativeTest, TheNameAndTheCodesComeFromNetworkManager) {
    NetworkManagerDouble nm(bus.address());
    nm.setConnections({{QStringLiteral("802-11-wireless"), QByteArray("Caf\xc3\xa9 5G")},
                       {QStringLiteral("vpn"), {}, 2, true}});
    install();

    EXPECT_EQ(loop.run(manager.getSsid()), std::optional<std::string>("Caf\xc3\xa9 5G"));
    // Linux has no location permission for the name.
    EXPECT_EQ(loop.run(manager.checkPermission()), WifiSsidPermission::granted);
    EXPECT_EQ(loop.run(manager.requestPermission()), WifiSsidPermission::granted);

    nm.setConnections({{QStringLiteral("802-3-ethernet"), {}}});
    EXPECT_EQ(loop.run(manager.getSsid()), std::nullopt);

    engine::MethodChannel channel{"wifi_ssid", messenger};
    EXPECT_THROW(loop.run(channel.invokeMethod("getBssid")), engine::MissingPluginException);
    // Where someone has been stays out of the log.
    EXPECT_FALSE(logs.contains("Caf"));
}

TEST_F(WifiSsidNativeTest, WithoutNetworkManagerTheReadFailsClearly) {
    install();
    try {
        loop.run(manager.getSsid());
        FAIL() << "a name without NetworkManager";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "unavailable");
        EXPECT_EQ(e.message(), "NetworkManager is not running");
    }
}

}  // namespace
}  // namespace velquin
