// The Wi-Fi name channel's app side on the virtual loop with the scripted native half: the
// method names, the permission codes and how the native half's failures arrive.
#include "wifi_ssid/wifi_ssid_manager.h"

#include <gtest/gtest.h>

#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"

namespace velquin {
namespace {

using base::Json;
using P = WifiSsidPermission;

struct WifiSsidManagerTest : ::testing::Test {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "wifi_ssid"};
    WifiSsidManager manager{messenger};
};

// The received value, or the channel error the app side made of it.
void expectInvalidState(const std::function<void()>& call, const Json& value) {
    try {
        call();
        ADD_FAILURE() << "accepted " << value.dump();
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "INVALID_PERMISSION_STATE");
        EXPECT_EQ(e.message(), "Native wifi_ssid returned an invalid permission state.");
        EXPECT_EQ(e.details(), value) << value.dump();
    }
}

TEST_F(WifiSsidManagerTest, PermissionCodesOfBothMethods) {
    const std::vector<std::pair<Json, P>> codes = {
        {0, P::granted}, {1, P::denied}, {nullptr, P::denied}, {2, P::permanentlyDenied}};
    for (const auto& [code, state] : codes) {
        native.answer("checkPermission", code);
        native.answer("requestPermission", code);
        EXPECT_EQ(loop.run(manager.checkPermission()), state) << code.dump();
        EXPECT_EQ(loop.run(manager.requestPermission()), state) << code.dump();
    }
    // Every method goes without arguments.
    for (const auto& call : native.calls())
        EXPECT_TRUE(call.arguments.is_null()) << call.method;
    EXPECT_EQ(native.callsOf("checkPermission").size(), codes.size());

    for (const Json& bad : {Json(3), Json(-1), Json("0"), Json(1.5), Json(true), Json::object()}) {
        native.answer("checkPermission", bad);
        native.answer("requestPermission", bad);
        expectInvalidState([&] { loop.run(manager.checkPermission()); }, bad);
        expectInvalidState([&] { loop.run(manager.requestPermission()); }, bad);
        expectInvalidState([&] { decodePermission(bad); }, bad);
    }
    EXPECT_EQ(toString(P::permanentlyDenied), "WifiSsidPermission.permanentlyDenied");
    EXPECT_EQ(toString(P::granted), "WifiSsidPermission.granted");
}

TEST_F(WifiSsidManagerTest, TheNameComesBackUnchanged) {
    native.answer("getSsid", "Caf\xc3\xa9 5G");
    EXPECT_EQ(loop.run(manager.getSsid()), std::optional<std::string>("Caf\xc3\xa9 5G"));
    native.answer("getSsid", " ");
    EXPECT_EQ(loop.run(manager.getSsid()), std::optional<std::string>(" "));
    native.answer("getSsid", nullptr);  // not on Wi-Fi
    EXPECT_EQ(loop.run(manager.getSsid()), std::nullopt);
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"getSsid", "getSsid", "getSsid"}));
    EXPECT_TRUE(manager.registered());
}

TEST_F(WifiSsidManagerTest, AFailingReadArrivesAsTheNativeHalfsError) {
    native.fail("getSsid", "unavailable", "NetworkManager is not running");
    try {
        loop.run(manager.getSsid());
        FAIL();
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "unavailable");
        EXPECT_EQ(e.message(), "NetworkManager is not running");
    }
    native.fail("checkPermission", "error", "broken");
    EXPECT_THROW(loop.run(manager.checkPermission()), engine::PlatformException);

    native.answer("getSsid", 42);
    EXPECT_THROW(loop.run(manager.getSsid()), std::runtime_error);
}

TEST(WifiSsidManagerWithoutNativeHalfTest, EveryMethodIsNotImplemented) {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    WifiSsidManager manager{messenger};
    EXPECT_FALSE(manager.registered());
    EXPECT_THROW(loop.run(manager.getSsid()), engine::MissingPluginException);
    EXPECT_THROW(loop.run(manager.checkPermission()), engine::MissingPluginException);
    EXPECT_THROW(loop.run(manager.requestPermission()), engine::MissingPluginException);
}

}  // namespace
}  // namespace velquin
