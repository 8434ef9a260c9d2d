/*
 * Checks how the signed-in device list loads, how a device is removed and what an ended session
 * does to both. Each test builds its own world, which logs in first; the list provider is built on
 * first use and starts a load by itself. The answers come from routes on the virtual loop, so a
 * test may replace a route before the request that should meet it.
 */
#include "app/providers/platform_devices.h"

#include <gtest/gtest.h>

#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;

base::Json summary() {
    return {{"limit", 3},
            {"used", 2},
            {"remaining", 1},
            {"devices", {{{"id", 1}, {"model", "Phone"}}, {{"id", 2}, {"is_current", true}}}}};
}

// The 100 ms delay keeps a load open long enough for later refreshes to join it.
struct DevicesWorld : AccountWorld {
    DevicesWorld() {
        routes["GET user/devices"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", summary()}}, 100};
        };
        run(account().login("demo@velquin.test", "p"));
    }
    PlatformDevices& devices() { return container->notifier(platformDevicesProvider); }
    const PlatformDevicesState& devicesState() { return container->read(platformDevicesProvider); }
    size_t loads() { return bodiesOf("GET user/devices").size(); }
};

TEST(PlatformDevicesTest, QuickRefreshesShareOneLoad) {
    DevicesWorld w;
    auto& d = w.devices();
    w.loop.runUntilIdle();  // the first load, started by the build
    // The build's load is still waiting, so both calls join it and a single request serves all
    // three.
    auto a = d.refresh();
    auto b = d.refresh();
    w.run(std::move(a));
    w.run(std::move(b));
    EXPECT_EQ(w.loads(), 1u);
    ASSERT_TRUE(w.devicesState().summary);
    EXPECT_EQ(w.devicesState().summary->devices.size(), 2u);
    EXPECT_FALSE(w.devicesState().loading);
}

TEST(PlatformDevicesTest, RemovalOutcomes) {
    struct Case {
        const char* name;
        Answer answer;
        PlatformDeviceRemoval outcome;
        int64_t used;
        bool message;
    };
    // The list route reports 2 used devices throughout, so the 1 after a removal comes from the
    // notifier's own update. A device the service no longer knows is an outcome without a message;
    // a refusal keeps the service's text.
    const std::vector<Case> cases = {
        {"removed", {200, {{"data", true}}}, PlatformDeviceRemoval::removed, 1, false},
        {"gone", {404, {{"code", "DEVICE_NOT_FOUND"}}}, PlatformDeviceRemoval::gone, 2, false},
        {"refused",
         {400, {{"code", "NO"}, {"message", "Not allowed"}}},
         PlatformDeviceRemoval::failed,
         2,
         true},
    };
    for (const auto& c : cases) {
        DevicesWorld w;
        // The summary has to be loaded before the removal, since the checks below read its count.
        w.run(w.devices().refresh());
        w.routes["POST user/devices/revoke"] = [c](const net::HttpRequest&, const base::Json&) {
            return c.answer;
        };
        EXPECT_EQ(w.run(w.devices().revoke(1)), c.outcome) << c.name;
        ASSERT_TRUE(w.devicesState().summary) << c.name;
        EXPECT_EQ(w.devicesState().summary->used, c.used) << c.name;
        EXPECT_EQ(w.devicesState().message.has_value(), c.message) << c.name;
        EXPECT_FALSE(w.devicesState().revokingId) << c.name;
    }
}

TEST(PlatformDevicesTest, EndedSessionSignsOutWithoutRevocation) {
    DevicesWorld w;
    // The provider is not built yet, so its first load already meets this 401.
    w.routes["GET user/devices"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{401, {{"code", "SESSION_INVALID"}}};
    };
    w.run(w.devices().refresh());
    w.loop.runUntilIdle();
    EXPECT_FALSE(w.account().token());
    EXPECT_FALSE(w.devicesState().summary);
    EXPECT_EQ(w.tokensOf("POST user/devices/logout").size(), 0u);
}

}  // namespace
}  // namespace velquin
