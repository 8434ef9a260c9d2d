#include "app/manager/core_manager.h"

#include <gtest/gtest.h>

#include "app/core/core_event.h"
#include "app/database/providers.h"
#include "app/manager/app_lifecycle.h"
#include "app/manager/tests/manager_fixture.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/updating_action.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/domain_routing.h"
#include "app/providers/socks5_chain.h"
#include "app/providers/state/route_tracker.h"
#include "engine/views/basic.h"
#include "engine/views/platform_events.h"

namespace velquin::testing {
namespace {

using RulesValue = reactive::AsyncValue<std::vector<db::RawRule>>;

// GCC 12 warns falsely that the empty optional inside a copied loading value is uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
reactive::Override loadingGlobalRules() {
    return db::globalRulesProvider.overrideWithValue(RulesValue::loading());
}
#pragma GCC diagnostic pop

// The routing add-ons' patches derive from the account; the tests set them directly.
const reactive::StateProvider<Socks5ChainPatch> testChainPatch("testChainPatch",
                                                               Socks5ChainPatch{});
const reactive::StateProvider<DomainRoutingPatch> testRoutingPatch("testRoutingPatch",
                                                                   DomainRoutingPatch{});

class CoreManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        overrides.push_back(loadingGlobalRules());
        overrides.push_back(socks5ChainPatchProvider.overrideWith(
            [](reactive::Ref& ref) { return ref.watch(testChainPatch); }));
        overrides.push_back(domainRoutingPatchProvider.overrideWith(
            [](reactive::Ref& ref) { return ref.watch(testRoutingPatch); }));
    }
    void setStatus(CoreStatus s) { c().notifier(coreStatusProvider).setState(s); }
    void setOpenLogs(bool on) {
        c().notifier(appSettingProvider).update([on](AppSettingProps p) {
            p.openLogs = on;
            return p;
        });
    }
    void updateCore(const std::function<void(PatchClashConfig&)>& change) {
        c().notifier(patchClashConfigProvider).update([&](PatchClashConfig p) {
            change(p);
            return p;
        });
    }
    static base::Json logEvent(const std::string& level, const std::string& text) {
        return {{"LogLevel", level}, {"Payload", text}};
    }
};

TEST_F(CoreManagerTest, EventsReachTheStateLists) {
    mountCoreManager();
    TrackerInfo info;
    info.id = "c1";
    info.start = "2026-12-19T06:00:00Z";
    info.rule = "MATCH";
    info.chains = {"DIRECT"};
    DnsQuery query;
    query.domain = "example.com";
    query.type = "A";
    query.time = "2026-12-19T06:00:00Z";

    sendEvent("log", logEvent("info", "hello"));
    sendEvent("request", info.toJson());
    sendEvent("request", info.toJson());
    sendEvent("requestTraffic",
              base::Json::array({{{"id", "c1"}, {"upload", 7}, {"download", 9}}}));
    sendEvent("dns", query.toJson());
    settle();

    const auto logs = *c().read(logsProvider).list();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].payload, "hello");
    EXPECT_EQ(c().read(requestCountProvider), 2);
    const auto requests = *c().read(requestsProvider).list();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().upload, 7);  // the newest connection of that id
    EXPECT_EQ(requests.back().download, 9);
    EXPECT_EQ(c().read(dnsQueryCountProvider), 1);
    const auto queries = *c().read(dnsQueriesProvider).list();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].domain, "example.com");
    EXPECT_TRUE(shell.banners.empty());
    EXPECT_TRUE(c().exists(updatingActionProvider));
}

TEST_F(CoreManagerTest, ErrorLogBannersAreThrottledForThreeSeconds) {
    mountCoreManager();
    struct Step {
        int atMs;
        const char* level;
        const char* text;
    };
    const Step steps[] = {
        {0, "error", "first"},       // shown at once
        {1000, "error", "second"},   // within 3 s: dropped
        {1500, "warning", "quiet"},  // not an error
        {3100, "error", "third"},    // the window has closed
    };
    int now = 0;
    for (const auto& s : steps) {
        advance(s.atMs - now);
        now = s.atMs;
        sendEvent("log", logEvent(s.level, s.text));
        settle();
    }
    EXPECT_EQ(bannerTexts(), (std::vector<QString>{"first", "third"}));
    EXPECT_EQ(c().read(logsProvider).list()->size(), 4u);  // every entry is kept
}

TEST_F(CoreManagerTest, DelayBurstReloadsGroupsOnceFiveSecondsAfterTheLast) {
    mountCoreManager();
    for (int i = 0; i < 10; ++i) {
        sendEvent("delay", {{"name", "A" + std::to_string(i)}, {"url", "u"}, {"value", 10 + i}});
        settle();
        advance(1000);
    }
    EXPECT_EQ(commands->delays.size(), 10u);
    EXPECT_EQ(commands->delays[3].name, "A3");
    EXPECT_EQ(commands->groupReloads, 0);
    advance(3900);  // 4.9 s after the last
    EXPECT_EQ(commands->groupReloads, 0);
    advance(200);
    EXPECT_EQ(commands->groupReloads, 1);
    advance(10000);
    EXPECT_EQ(commands->groupReloads, 1);
}

TEST_F(CoreManagerTest, LoadedProviderIsReplacedAndGroupsReloadLater) {
    ExternalProvider p1;
    p1.name = "p1";
    p1.type = "Rule";
    p1.count = 1;
    overrides.push_back(providersProvider.overrideWithValue({p1}));
    core->providers["p1"] = {{"name", "p1"},
                             {"type", "Rule"},
                             {"count", 5},
                             {"vehicle-type", "HTTP"},
                             {"update-at", "2026-12-19T06:00:00.000Z"}};
    mountCoreManager();

    sendEvent("loaded", "p1");
    sendEvent("loaded", "unknown");  // the core has none: the list stays
    settle();
    EXPECT_EQ(core->count("provider.get"), 2);
    ASSERT_EQ(c().read(providersProvider).size(), 1u);
    EXPECT_EQ(c().read(providersProvider)[0].count, 5);
    advance(4900);
    EXPECT_EQ(commands->groupReloads, 0);
    advance(200);
    EXPECT_EQ(commands->groupReloads, 1);

    // An answer that comes after the view is gone changes nothing.
    core->hangProviderGet = 1;
    core->providers["p1"]["count"] = 9;
    sendEvent("loaded", "p1");
    settle();
    unmount();
    core->releaseHung();
    settle();
    advance(6000);
    EXPECT_EQ(c().read(providersProvider)[0].count, 5);
    EXPECT_EQ(commands->groupReloads, 1);
}

TEST_F(CoreManagerTest, CrashActsOnlyWhenConnectedAndShowsOnlyInTheForeground) {
    struct Case {
        CoreStatus status;
        std::optional<AppLifecycleState> lifecycle;
        CoreStatus after;
        bool banner;
    };
    const Case cases[] = {
        {CoreStatus::connected, AppLifecycleState::resumed, CoreStatus::disconnected, true},
        {CoreStatus::connected, AppLifecycleState::inactive, CoreStatus::disconnected, false},
        {CoreStatus::connected, AppLifecycleState::hidden, CoreStatus::disconnected, false},
        {CoreStatus::connected, std::nullopt, CoreStatus::disconnected, false},
        {CoreStatus::connecting, AppLifecycleState::resumed, CoreStatus::connecting, false},
        {CoreStatus::disconnected, AppLifecycleState::resumed, CoreStatus::disconnected, false},
    };
    mountCoreManager();
    for (const auto& k : cases) {
        shell.banners.clear();
        setStatus(k.status);
        c().notifier(appLifecycleStateProvider).setState(k.lifecycle);
        sendEvent("crash", "core exited with code 2");
        settle();
        EXPECT_EQ(c().read(coreStatusProvider), k.after) << toString(k.status);
        EXPECT_EQ(bannerTexts(), k.banner ? std::vector<QString>{"core exited with code 2"}
                                          : std::vector<QString>{})
            << toString(k.status);
    }

    // A second crash right after the first changes nothing.
    shell.banners.clear();
    setStatus(CoreStatus::connected);
    c().notifier(appLifecycleStateProvider).setState(AppLifecycleState::resumed);
    sendEvent("crash", "one");
    sendEvent("crash", "two");
    settle();
    EXPECT_EQ(bannerTexts(), std::vector<QString>{"one"});
    EXPECT_EQ(c().read(coreStatusProvider), CoreStatus::disconnected);
}

TEST_F(CoreManagerTest, GeoRouteAndDialerLoopEvents) {
    auto sink = std::make_shared<RecordingRouteSink>();
    overrides.push_back(routeSnapshotSinkProvider.overrideWithValue(sink));
    mountCoreManager();

    sendEvent("geoUpdate", {{"type", "GEOIP"}, {"updating", true}});
    sendEvent("geoUpdate", {{"type", "ASN"}, {"updating", false}, {"error", "404"}});
    sendEvent("routeChanged", {{"core-epoch", 3}, {"route-version", 7}});
    sendEvent("dialerLoop", "Relay");
    sendEvent("dialerLoop", "Other");  // within 3 s of the first: dropped
    settle();
    EXPECT_EQ(commands->geoUpdates,
              (std::vector<std::string>{"GEOIP updating", "ASN done error 404"}));
    ASSERT_EQ(sink->snapshots.size(), 1u);
    EXPECT_EQ(sink->snapshots[0], (RouteSnapshot{3, 7}));
    EXPECT_EQ(bannerTexts(),
              std::vector<QString>{"Dialing through Relay leads back to the proxy that uses it, so "
                                   "the connection was stopped"});
    advance(3000);
    sendEvent("dialerLoop", "Other");
    settle();
    EXPECT_EQ(shell.banners.size(), 2u);

    // Without a route tracker the snapshot is only logged.
    c().notifier(routeSnapshotSinkProvider).setState(nullptr);
    sendEvent("routeChanged", {{"core-epoch", 4}, {"route-version", 1}});
    settle();
    EXPECT_EQ(sink->snapshots.size(), 1u);
    EXPECT_TRUE(logs.contains("route snapshot not tracked: core epoch 4, route version 1"));
}

TEST_F(CoreManagerTest, RouteSnapshotsReachTheRouteTracker) {
    mountCoreManager();
    sendEvent("routeChanged", {{"core-epoch", 3}, {"route-version", 7}});
    sendEvent("routeChanged", {{"core-epoch", 3}, {"route-version", 8}});
    settle();
    const RouteState& route = c().read(routeTrackerProvider);
    EXPECT_EQ(route.coreEpoch, 3);
    EXPECT_EQ(route.routeVersion, 8);
    EXPECT_EQ(route.hostEpoch, 1);  // raised once, by the first snapshot after the loss of sync
    EXPECT_TRUE(route.synced);
    EXPECT_FALSE(logs.contains("route snapshot not tracked"));
}

TEST_F(CoreManagerTest, SettingWatchersActOnlyOnAChange) {
    mountCoreManager();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"core update parameters",
         [&] { updateCore([](PatchClashConfig& p) { p.mixedPort += 1; }); },
         [&] { return commands->configUpdates; }},
        {"setup patch",
         [&] {
             c().notifier(networkSettingProvider).update([](NetworkProps n) {
                 n.appendSystemDns = !n.appendSystemDns;
                 return n;
             });
         },
         [&] { return commands->applyDebounces; }},
    };
    for (const auto& k : cases) {
        const int before = k.count();
        k.change();
        settle();
        EXPECT_EQ(k.count(), before + 1) << k.name;
    }
    EXPECT_EQ(commands->fullSetups, 0);
    EXPECT_EQ(commands->silentApplies, 0);

    // Nothing that was set to its own value acts.
    const int configUpdates = commands->configUpdates;
    const int applies = commands->applyDebounces;
    c().notifier(patchClashConfigProvider).setState(c().read(patchClashConfigProvider));
    c().notifier(networkSettingProvider).setState(c().read(networkSettingProvider));
    c().notifier(currentProfileIdProvider).setState(c().read(currentProfileIdProvider));
    settle();
    EXPECT_EQ(commands->configUpdates, configUpdates);
    EXPECT_EQ(commands->applyDebounces, applies);
    EXPECT_EQ(commands->fullSetups, 0);
}

TEST_F(CoreManagerTest, CurrentProfileChangeRunsAFullSetupAfterTheFrame) {
    mountCoreManager();
    c().notifier(currentProfileIdProvider).setState(int64_t{42});
    loop.runUntilIdle();
    EXPECT_EQ(commands->fullSetups, 0);  // not before the frame
    tester.pump();
    loop.runUntilIdle();
    EXPECT_EQ(commands->fullSetups, 1);
    c().notifier(currentProfileIdProvider).setState(std::nullopt);
    settle();
    EXPECT_EQ(commands->fullSetups, 2);

    // Hidden (a profile picked from the tray): no frame comes, the setup runs all the same.
    tester.host().platformEvents().setLifecycleState(engine::AppLifecycleState::hidden);
    c().notifier(currentProfileIdProvider).setState(int64_t{43});
    loop.runUntilIdle();
    EXPECT_EQ(commands->fullSetups, 3);
}

TEST_F(CoreManagerTest, ChainChangesReapplyOnlyWhenTheChainIsOnBeforeOrAfter) {
    mountCoreManager();
    Socks5ChainConfig on;
    on.enabled = true;
    on.host = "relay.example";
    Socks5ChainConfig off = on.withEnabled(false);
    struct Step {
        const char* name;
        Socks5ChainPatch patch;
        int applies;  // after this step
    };
    const Step steps[] = {
        {"only the allowed flag, chain off", {true, std::nullopt}, 0},
        {"disabled settings are no chain", {true, off}, 0},
        {"switched on", {true, on}, 1},
        {"the same settings again", {true, on.withEnabled(true)}, 1},
        {"switched off", {false, std::nullopt}, 2},
    };
    for (const auto& s : steps) {
        c().notifier(testChainPatch).setState(s.patch);
        settle();
        advance(200);
        EXPECT_EQ(commands->silentApplies, s.applies) << s.name;
    }
    // Each re-application is followed by closing every connection, after it finished.
    EXPECT_EQ(core->count("connection.closeAll"), 2);
    ASSERT_EQ(commands->coreCallsAtApply.size(), 2u);
    EXPECT_EQ(commands->coreCallsAtApply[1], 1u);
}

TEST_F(CoreManagerTest, RoutingReapplyFailuresAreOnlyLogged) {
    mountCoreManager();
    DomainRoutingPatch patch;
    patch.routes = decodeDomainRoutes(R"({"example.com":"direct"})");
    c().notifier(testRoutingPatch).setState(patch);
    settle();
    advance(200);
    EXPECT_EQ(commands->silentApplies, 1);
    EXPECT_EQ(core->calls, std::vector<std::string>{"connection.closeAll"});

    core->failing["connection.closeAll"] = "busy";
    patch.expiresAt = 1;
    c().notifier(testRoutingPatch).setState(patch);
    settle();
    advance(200);
    EXPECT_TRUE(logs.contains("Domain routing apply failed: "));
    EXPECT_TRUE(logs.contains("busy"));

    // A failed apply skips closing the connections; the SOCKS5 text names the chain.
    commands->applyFailure = "build broke";
    Socks5ChainConfig on;
    on.enabled = true;
    c().notifier(testChainPatch).setState({true, on});
    settle();
    advance(200);
    EXPECT_TRUE(logs.contains("SOCKS5 chain apply failed: build broke"));
    EXPECT_EQ(core->count("connection.closeAll"), 2);
    EXPECT_TRUE(shell.banners.empty());
}

TEST_F(CoreManagerTest, GlobalRulesSkipTheFirstLoad) {
    mountCoreManager();
    auto& rules = c().notifier(db::globalRulesProvider);
    db::RawRule rule;
    rule.id = 1;
    rule.ruleAction = "DOMAIN";
    rule.content = "a.com";
    rules.setState(RulesValue::data({}));  // the first load
    settle();
    EXPECT_EQ(commands->globalRuleApplies, 0);
    rules.setState(RulesValue::data({rule}));
    settle();
    EXPECT_EQ(commands->globalRuleApplies, 1);
    rules.setState(RulesValue::data({}));
    settle();
    EXPECT_EQ(commands->globalRuleApplies, 2);
}

TEST_F(CoreManagerTest, MitmModulesUpdateOnlyWhenSwitchedOn) {
    mountCoreManager();
    const std::pair<bool, int> steps[] = {{true, 1}, {true, 1}, {false, 1}, {true, 2}};
    for (const auto& [enable, updates] : steps) {
        updateCore([enable](PatchClashConfig& p) { p.mitm.enable = enable; });
        settle();
        EXPECT_EQ(commands->mitmUpdates, updates);
    }
    updateCore([](PatchClashConfig& p) { p.mitm.hostname = {"x.com"}; });  // not the switch
    settle();
    EXPECT_EQ(commands->mitmUpdates, 2);
}

TEST_F(CoreManagerTest, LogStreamFollowsTheSettingOnlyWhileConnected) {
    mountCoreManager();  // disconnected: nothing at start
    setOpenLogs(true);
    setOpenLogs(false);
    setOpenLogs(true);
    setStatus(CoreStatus::connecting);
    settle();
    EXPECT_TRUE(core->calls.empty());

    setStatus(CoreStatus::connected);
    settle();
    EXPECT_EQ(core->calls, std::vector<std::string>{"log.start"});
    setOpenLogs(false);
    settle();
    EXPECT_EQ(core->calls, (std::vector<std::string>{"log.start", "log.stop"}));
    setStatus(CoreStatus::disconnected);
    setOpenLogs(true);
    settle();
    EXPECT_EQ(core->calls.size(), 2u);

    // A failure is only logged by the command interface.
    core->failing["log.start"] = "not now";
    setStatus(CoreStatus::connected);
    settle();
    EXPECT_EQ(core->count("log.start"), 2);
    EXPECT_TRUE(logs.contains("log.start failed: "));
}

TEST_F(CoreManagerTest, ConnectedAtStartSyncsTheLogStreamOnce) {
    overrides.push_back(coreStatusProvider.overrideWithValue(CoreStatus::connected));
    mountCoreManager();
    EXPECT_EQ(core->calls, std::vector<std::string>{"log.stop"});
}

TEST_F(CoreManagerTest, DisposeUnregistersAndStopsWatching) {
    const size_t before = coreEventManager().listenerCount();
    mountCoreManager();
    EXPECT_EQ(coreEventManager().listenerCount(), before + 1);
    sendEvent("delay", {{"name", "A"}, {"url", "u"}, {"value", 10}});
    settle();
    unmount();
    EXPECT_EQ(coreEventManager().listenerCount(), before);

    sendEvent("log", logEvent("error", "late"));
    c().notifier(currentProfileIdProvider).setState(int64_t{7});
    updateCore([](PatchClashConfig& p) { p.allowLan = !p.allowLan; });
    setStatus(CoreStatus::connected);
    setOpenLogs(true);
    settle();
    advance(6000);  // the pending group reload does not run either
    EXPECT_EQ(commands->groupReloads, 0);
    EXPECT_EQ(commands->fullSetups, 0);
    EXPECT_EQ(commands->configUpdates, 0);
    EXPECT_TRUE(core->calls.empty());
    EXPECT_TRUE(shell.banners.empty());
    EXPECT_TRUE(c().read(logsProvider).list()->empty());
}

}  // namespace
}  // namespace velquin::testing
