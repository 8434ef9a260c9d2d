// The Wi-Fi name permission: its codes, when the user is asked, and what a check changes.

#include "app/providers/location_permissions.h"

#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/tests/wifi_ssid_fake.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"

namespace velquin {
namespace {

using P = WifiSsidPermission;

// Fixture for the permission notifier with a fake in place of the Wi-Fi access. refresh() runs the
// loop until the refresh is done, so a test can look at the state and the fake's counters straight
// after it.
class LocationPermissionsTest : public ::testing::Test {
protected:
    LocationPermissions& permissions() { return c->notifier(locationPermissionsProvider); }
    P state() { return c->read(locationPermissionsProvider); }
    void refresh() { loop.run(permissions().refresh()); }
    void exclude(std::vector<std::string> names) {
        c->notifier(excludeSSIDsProvider).setState(std::move(names));
    }

    // The order of these members matters: the container is built with the fake and on the loop,
    // and the subscription needs the container. Destruction runs the other way round.
    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    std::shared_ptr<testing::FakeWifiSsid> wifi = std::make_shared<testing::FakeWifiSsid>();
    std::unique_ptr<reactive::Container> c =
        makeContainer({wifiSsidAccessProvider.overrideWithValue(wifi)});
    // The settings live while someone listens; in the app the save listener does.
    reactive::Subscription keepSettings =
        c->listen<std::vector<std::string>>(excludeSSIDsProvider, [](const auto&, const auto&) {});
};

// The system's half, answering as the tests say.
class StubNative final : public platform::WifiSsidNative {
public:
    std::optional<std::string> name;
    bool unavailable = false;
    int code = 0;
    std::optional<std::string> ssid() override {
        if (unavailable)
            throw platform::NetworkInfoUnavailable("NetworkManager is not running");
        return name;
    }
    // Both calls hand out the raw code, so a test can also feed numbers that stand for no
    // permission.
    int checkPermission() override { return code; }
    int requestPermission() override { return code; }
};

TEST(NativeWifiSsidAccessTest, TheSystemsHalfIsAskedOnAWorkerAndFailsAsThePlugIn) {
    base::VirtualLoop loop;
    auto native = std::make_shared<StubNative>();
    NativeWifiSsidAccess access(native);
    // The escapes are the UTF-8 bytes of é: a name beyond ASCII has to come back unchanged.
    native->name = "Caf\xc3\xa9 5G";
    EXPECT_EQ(loop.run(access.getSsid()), native->name);
    native->code = 2;
    EXPECT_EQ(loop.run(access.checkPermission()), P::permanentlyDenied);
    // The known codes are 0 for granted, 1 for denied and 2 for permanently denied. With 5 the
    // call throws and carries the raw number in its details.
    native->code = 5;
    try {
        loop.run(access.requestPermission());
        FAIL();
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "INVALID_PERMISSION_STATE");
        EXPECT_EQ(e.details(), 5);
    }
    // The system half's own exception type is turned into the PlatformException a plug-in would
    // give, with its message kept, so callers need to catch just one type.
    native->unavailable = true;
    try {
        loop.run(access.getSsid());
        FAIL();
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "unavailable");
        EXPECT_EQ(e.message(), "NetworkManager is not running");
    }
}

// The channel's way in reads through the plug-in once its native half is registered, and asks
// the system's half directly only while none is.
TEST(ChannelWifiSsidAccessTest, ThePlugInWhenRegisteredElseTheDirectWay) {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    WifiSsidManager manager(messenger);
    auto direct = std::make_shared<testing::FakeWifiSsid>();
    direct->ssid = "Direct";
    direct->checkCode = 2;
    int fallbacks = 0;
    // Counts how often the direct way is asked for. It is fetched again for each call made without
    // a native half, so the two calls below give 2.
    ChannelWifiSsidAccess access(&manager, [&] {
        ++fallbacks;
        return direct;
    });

    EXPECT_EQ(loop.run(access.getSsid()), std::optional<std::string>("Direct"));
    EXPECT_EQ(loop.run(access.checkPermission()), P::permanentlyDenied);
    EXPECT_EQ(fallbacks, 2);

    {
        // Lives to the end of this block; while it does, the channel has a native half and the
        // fallback must stay untouched.
        engine::FakeNativeChannel native(messenger, "wifi_ssid");
        native.answer("getSsid", "Caf\xc3\xa9 5G");
        native.answer("checkPermission", 0);
        native.answer("requestPermission", 1);
        EXPECT_EQ(loop.run(access.getSsid()), std::optional<std::string>("Caf\xc3\xa9 5G"));
        EXPECT_EQ(loop.run(access.checkPermission()), P::granted);
        EXPECT_EQ(loop.run(access.requestPermission()), P::denied);
        EXPECT_EQ(native.methods(),
                  (std::vector<std::string>{"getSsid", "checkPermission", "requestPermission"}));
        // A failing native half is still a registered one: its error reaches the caller instead of
        // sending the read to the direct way. The unchanged counts after the block prove it.
        native.fail("getSsid", "unavailable", "NetworkManager is not running");
        EXPECT_THROW(loop.run(access.getSsid()), engine::PlatformException);
    }
    EXPECT_EQ(fallbacks, 2);
    EXPECT_EQ(direct->reads, 1);
}

// Without an override the app's permission and name go over the process's "wifi_ssid" channel.
TEST(ChannelWifiSsidAccessTest, TheAppUsesTheChannelByDefault) {
    base::VirtualLoop loop;
    // Set on the process-wide messenger, since the container below has no override for the Wi-Fi
    // access.
    engine::FakeNativeChannel native(engine::ChannelMessenger::instance(), "wifi_ssid");
    native.answer("checkPermission", 2);
    auto c = makeContainer({excludeSSIDsProvider.overrideWithValue({"Home"})});
    loop.run(c->notifier(locationPermissionsProvider).refresh());
    EXPECT_EQ(c->read(locationPermissionsProvider), P::permanentlyDenied);
    // A network is excluded, yet no request follows the check: after a permanent denial the user
    // is not asked again.
    EXPECT_EQ(native.methods(), std::vector<std::string>{"checkPermission"});
    EXPECT_EQ(loop.run(wifiSsidOf(*c)->getSsid()), std::nullopt);
}

TEST_F(LocationPermissionsTest, TheUserIsAskedOncePerRunWhileANetworkIsExcluded) {
    EXPECT_EQ(state(), P::denied);  // until the first refresh
    refresh();
    EXPECT_EQ(wifi->requests, 0);  // nothing excluded: no reason to ask

    exclude({"Home"});
    refresh();
    EXPECT_EQ(wifi->requests, 1);
    refresh();
    refresh();
    EXPECT_EQ(wifi->requests, 1);

    // Emptying the list lets the next excluded network be asked for once more.
    exclude({});
    refresh();
    exclude({"Office"});
    refresh();
    refresh();
    // One request for "Home" and one for "Office"; the second refresh with "Office" adds none.
    EXPECT_EQ(wifi->requests, 2);

    // Granted: nothing to ask.
    exclude({});
    refresh();
    exclude({"Office"});
    // The emptied list would allow another question, but the check now answers granted, so the
    // count stays at 2.
    wifi->checkCode = 0;
    refresh();
    EXPECT_EQ(state(), P::granted);
    EXPECT_EQ(wifi->requests, 2);
}

TEST_F(LocationPermissionsTest, APermanentDenialStaysUntilACheckGrants) {
    exclude({"Home"});
    // Only the request reports the permanent denial; the check goes on answering plain denied.
    // That weaker answer must not overwrite the stronger one already known.
    wifi->requestCode = 2;
    refresh();
    EXPECT_EQ(state(), P::permanentlyDenied);
    refresh();  // the check still answers denied
    EXPECT_EQ(state(), P::permanentlyDenied);
    wifi->checkCode = 0;
    refresh();
    EXPECT_EQ(state(), P::granted);
    // The grant has wiped the remembered denial, so the same answer now counts as plain denied. No
    // new request is made either: it would answer 2 and make the state permanently denied again.
    wifi->checkCode = 1;
    refresh();
    EXPECT_EQ(state(), P::denied);
}

TEST_F(LocationPermissionsTest, AFailedCheckIsLoggedAndChangesNothing) {
    exclude({"Home"});
    wifi->checkCode = 0;
    refresh();
    // A code without a meaning makes the check fail. The earlier grant stays, and no request is
    // made on the strength of a failed check.
    wifi->checkCode = 3;
    refresh();
    EXPECT_EQ(state(), P::granted);
    EXPECT_TRUE(
        logs.contains("checkPermission error INVALID_PERMISSION_STATE: Native wifi_ssid "
                      "returned an invalid permission state."));
    EXPECT_EQ(wifi->requests, 0);
}

TEST_F(LocationPermissionsTest, RequestsNeverOverlap) {
    wifi->holdRequests = true;
    wifi->requestCode = 0;
    // The first request is held open by the fake. The second does not queue behind it: it ends at
    // once without a result and never reaches the fake.
    auto first = permissions().request();
    auto second = permissions().request();
    loop.runUntilIdle();
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.result(), std::nullopt);
    EXPECT_EQ(wifi->requests, 1);
    wifi->releaseRequests();
    EXPECT_EQ(loop.run(first), P::granted);
    EXPECT_EQ(state(), P::granted);

    // A refresh that finds a request running asks again next time.
    exclude({"Home"});
    // The state is granted by now, so the check has to answer denied for the refresh to have a
    // reason to ask.
    wifi->checkCode = 1;
    auto running = permissions().request();
    refresh();
    // One request from the first half and the one still running: the refresh has added none. It
    // must not count as having asked, or the refresh after the release would stay silent.
    EXPECT_EQ(wifi->requests, 2);
    wifi->releaseRequests();
    loop.run(running);
    wifi->holdRequests = false;
    refresh();
    EXPECT_EQ(wifi->requests, 3);
}

TEST_F(LocationPermissionsTest, ARequestThePlugInFailsIsLoggedOthersPassOn) {
    exclude({"Home"});
    wifi->requestCode = 7;
    refresh();
    EXPECT_TRUE(
        logs.contains("requestPermission error INVALID_PERMISSION_STATE: Native "
                      "wifi_ssid returned an invalid permission state."));
    wifi->requestCode = 1;
    refresh();  // not counted as asked: asked again
    EXPECT_EQ(wifi->requests, 2);

    // The valid denial above has used up the question, so the list is emptied and refreshed before
    // the next failure is tried.
    exclude({});
    refresh();
    exclude({"Home"});
    // This is no plug-in failure, so it is passed on to the caller of refresh() instead of being
    // logged.
    wifi->requestFailure = std::make_exception_ptr(std::logic_error("broken"));
    EXPECT_THROW(refresh(), std::logic_error);
}

TEST_F(LocationPermissionsTest, SafeModeAsksNothing) {
    // The flags are not part of the container, so they are set before it is used and put back
    // afterwards; otherwise later tests would run in safe mode too.
    setRunFlags({.safeMode = true});
    auto safe = makeContainer({wifiSsidAccessProvider.overrideWithValue(wifi),
                               excludeSSIDsProvider.overrideWithValue({"Home"})});
    loop.run(safe->notifier(locationPermissionsProvider).refresh());
    setRunFlags({});
    // Even the check is left out, although a network is excluded.
    EXPECT_EQ(wifi->checks, 0);
    EXPECT_EQ(wifi->requests, 0);
}

TEST_F(LocationPermissionsTest, AnAnswerAfterTheContainerWentChangesNothing) {
    wifi->holdRequests = true;
    auto request = permissions().request();
    loop.runUntilIdle();
    // The subscription is let go before the container it belongs to. The answer is released only
    // after both are gone, so the request has to finish without a notifier to write to.
    keepSettings.cancel();
    c.reset();
    wifi->releaseRequests();
    loop.runUntilIdle();
    EXPECT_TRUE(request.done());
}

}  // namespace
}  // namespace velquin
