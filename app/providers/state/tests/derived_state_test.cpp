/*
 * Drives the derived providers through a real container: each test sets source providers such as
 * the clash config, groups or profiles, then reads what is computed from them. Many tests also
 * count notifications, because a derived value that comes out equal must not wake its listeners.
 * Config changes go through a read, change and set of the whole value. The VPN providers deliver
 * asynchronously, so their tests run the virtual loop before they look; the others are read
 * straight after the change.
 */
#include <gtest/gtest.h>

#include "app/enum/enum_traits.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

Proxy node(std::string name, std::string type = "Shadowsocks") {
    Proxy p;
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

// hidden defaults to false, which is not the same as unset: a group whose flag is nullopt is left
// out of the current groups, as the NoFlag case shows.
Group group(std::string name, GroupType type, std::vector<Proxy> all,
            std::optional<bool> hidden = false, std::optional<std::string> now = std::nullopt) {
    Group g;
    g.name = std::move(name);
    g.type = type;
    g.all = std::move(all);
    g.hidden = hidden;
    g.now = std::move(now);
    return g;
}

class DerivedStateTest : public ::testing::Test {
protected:
    // Copies the current config, lets the caller edit the copy and publishes it whole. Fields the
    // caller leaves alone keep their values, so successive calls add up within a test.
    template <class F>
    void core(F change) {
        auto next = c->read(patchClashConfigProvider);
        change(next);
        c->notifier(patchClashConfigProvider).setState(next);
    }
    template <class F>
    void network(F change) {
        auto next = c->read(networkSettingProvider);
        change(next);
        c->notifier(networkSettingProvider).setState(next);
    }
    template <class T>
    int changesOf(const reactive::Watchable<T>& p) {
        // Each counter has its own heap allocation because the listener keeps a raw pointer to it;
        // a plain vector of int would move its elements when it grows.
        auto& n = counts_.emplace_back(std::make_unique<int>(0));
        subs_.push_back(c->listen<T>(p, [raw = n.get()](const auto&, const auto&) { ++*raw; }));
        return static_cast<int>(counts_.size() - 1);
    }
    int count(int i) const { return *counts_[i]; }

    // Members are destroyed in reverse order: the subscriptions go first, then the counters they
    // write to, then the container, and the loop last.
    base::VirtualLoop loop;
    // Starts with an empty profile list given as an override; tests that need profiles set them
    // through the notifier.
    std::unique_ptr<reactive::Container> c =
        makeContainer({db::profilesProvider.overrideWithValue(db::ProfileList{})});
    std::vector<std::unique_ptr<int>> counts_;
    std::vector<reactive::Subscription> subs_;
};

TEST_F(DerivedStateTest, SuspendAndProxyState) {
    c->notifier(excludeSSIDsProvider).setState({"Office"});
    // Names are compared with case, so "office" does not match the excluded "Office".
    c->notifier(currentSSIDProvider).setState(std::string("office"));
    EXPECT_FALSE(c->read(suspendProvider));
    c->notifier(currentSSIDProvider).setState(std::string("Office"));
    EXPECT_TRUE(c->read(suspendProvider));
    c->notifier(runTimeProvider).setState(int64_t{5});
    EXPECT_TRUE(c->read(isStartProvider));
    EXPECT_FALSE(c->read(proxyStateProvider).isStart);  // suspended although started
    // Nothing here sets a port, so this is the default.
    EXPECT_EQ(c->read(proxyStateProvider).port, 7890);
}

TEST_F(DerivedStateTest, ProjectionsKeepUnrelatedChangesOut) {
    // Three projections of one config: the mode and the log level reach the update parameters,
    // while the SOCKS port reaches the setup patch. The listeners are told within setState, so no
    // loop run is needed.
    int setup = changesOf(setupPatchProvider);
    int update = changesOf(updateParamsProvider);
    int options = changesOf(coreOptionsProvider);
    core([](PatchClashConfig& p) { p.mode = Mode::global; });
    core([](PatchClashConfig& p) { p.logLevel = LogLevel::debug; });
    EXPECT_EQ(count(setup), 0);
    EXPECT_EQ(count(update), 2);
    core([](PatchClashConfig& p) { p.mitm.capture = true; });
    EXPECT_EQ(count(options), 0);
    EXPECT_EQ(count(setup), 0);
    // The capture setting alone leaves the projected flag false, which is why the options did not
    // change above.
    EXPECT_FALSE(c->read(coreOptionsProvider).mitmCapture);
    core([](PatchClashConfig& p) { p.socksPort = 1080; });
    EXPECT_EQ(count(setup), 1);
}

TEST_F(DerivedStateTest, VpnOptionsAndRoutes) {
    setCidrSubtractor([](const auto& routes, const auto& excluded) {
        return std::vector<std::string>{std::to_string(routes.size()) + "-" +
                                        std::to_string(excluded.size())};
    });
    EXPECT_EQ(c->read(vpnRouteAddressProvider).requireValue(), std::vector<std::string>{"0-11"});
    int routes = changesOf(vpnRouteAddressProvider);
    int vpn = changesOf(vpnOptionsProvider);
    network([](NetworkProps& n) { n.bypassPrivateRoute = false; });
    loop.runUntilIdle();
    // The baseline is taken after the route change has settled, so that the MTU change is measured
    // by itself.
    int routesBefore = count(routes);
    core([](PatchClashConfig& p) { p.tun.mtu = 1400; });
    loop.runUntilIdle();
    EXPECT_EQ(count(routes), routesBefore);  // only the two route lists count
    EXPECT_GT(count(vpn), 0);
    EXPECT_EQ(c->read(vpnOptionsProvider).requireValue().mtu, 1400);

    EXPECT_TRUE(c->read(vpnOptionsProvider).requireValue().systemProxy);
    // Enabling authentication with a user name turns the system proxy off in the VPN options,
    // although the network setting for it is not touched.
    network([](NetworkProps& n) {
        n.authentication.enable = true;
        n.authentication.username = "u";
    });
    loop.runUntilIdle();
    EXPECT_FALSE(c->read(vpnOptionsProvider).requireValue().systemProxy);
    EXPECT_TRUE(c->read(vpnOptionsProvider).requireValue().routeAddress.empty());
    // The subtractor is set outside the container and would otherwise stay in place for later
    // tests.
    setCidrSubtractor(nullptr);
}

TEST_F(DerivedStateTest, SelectionsAndProfiles) {
    Profile a;
    a.id = 1;
    a.label = " Home ";
    a.selectedMap.set("G", "DIRECT");
    a.selectedMap.set("H", "hk");
    a.selectedMap.set("I", "COMPATIBLE");
    a.selectedMap.set("J", "jp");
    Profile b;
    b.id = 2;
    b.url = "https://sub.example.com/x";
    Profile same;
    same.id = 3;
    same.label = "Home";
    Profile custom;
    custom.id = 4;
    custom.type = ProfileType::custom;
    c->notifier(db::profilesProvider).setState({a, b, same, custom});
    c->notifier(currentProfileIdProvider).setState(int64_t{1});
    // The DIRECT and COMPATIBLE selections are dropped; the other two keep their order.
    EXPECT_EQ(c->read(selectedMapProvider), (SelectedMap{{"H", "hk"}, {"J", "jp"}}));
    const auto& labels = c->read(profileProvidersProvider);
    // Four profiles give two labels. " Home " is trimmed and collides with "Home", where the later
    // profile, id 3, wins; the profile without a label goes by the host of its URL; the custom one
    // adds no entry.
    EXPECT_EQ(labels.size(), 2u);
    EXPECT_EQ(*labels.find("Home"), 3);
    EXPECT_EQ(*labels.find("sub.example.com"), 2);
}

TEST_F(DerivedStateTest, GroupsForTheModeWithoutSelections) {
    std::vector<Group> groups{
        group("Proxy", GroupType::Selector, {node("hk"), node("jp")}, false, "hk"),
        group("NoFlag", GroupType::Selector, {node("hk")}, std::nullopt),
        group("GLOBAL", GroupType::Selector, {node("DIRECT", "Direct")}, true),
    };
    c->notifier(groupsProvider).setState(groups);
    int changes = changesOf(currentGroupsStateProvider);
    // Just "Proxy" is left: GLOBAL is hidden and NoFlag has no hidden flag at all.
    EXPECT_EQ(c->read(currentGroupsStateProvider).value.size(), 1u);
    EXPECT_EQ(c->read(simpleGroupsProvider).size(), 1u);

    groups[0].now = "jp";  // another node selected: no change
    c->notifier(groupsProvider).setState(groups);
    EXPECT_EQ(count(changes), 0);
    // A new member is a real difference, unlike the new selection before it.
    groups[0].all.push_back(node("sg"));
    c->notifier(groupsProvider).setState(groups);
    EXPECT_EQ(count(changes), 1);

    core([](PatchClashConfig& p) { p.mode = Mode::global; });
    EXPECT_TRUE(c->read(simpleGroupsProvider).empty());  // GLOBAL has no usable member
    core([](PatchClashConfig& p) { p.mode = Mode::direct; });
    EXPECT_TRUE(c->read(currentGroupsStateProvider).value.empty());
    EXPECT_FALSE(c->read(simpleCurrentGroupProvider));
}

TEST_F(DerivedStateTest, CurrentGroupIsTheModesMainGroupHeldInCommon) {
    // The order matters: "Hidden" is first and must be skipped, and "Auto" stands before "Proxy"
    // to show that a selector is preferred over an earlier group of another type.
    const std::vector<Group> groups{
        group("Hidden", GroupType::Selector, {node("hk")}, true),
        group("Auto", GroupType::URLTest, {node("hk"), node("jp")}, false, "hk"),
        group("Proxy", GroupType::Selector, {node("hk"), node("Auto", "URLTest")}, false, "hk"),
        group("Empty", GroupType::Selector, {node("DIRECT", "Direct")}),
        group("GLOBAL", GroupType::Selector, {node("jp")}, true),
    };
    const std::vector<Group> onlyAuto{groups[1]};
    const struct {
        const std::vector<Group>* groups;
        Mode mode;
        std::optional<std::string> main;
    } cases[] = {
        {&groups, Mode::rule, "Proxy"},     // the first usable selector, not hidden
        {&onlyAuto, Mode::rule, "Auto"},    // else the first usable group
        {&groups, Mode::global, "GLOBAL"},  // only GLOBAL, hidden or not
        {&groups, Mode::direct, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(enumName(k.mode)) + " " + k.main.value_or("none"));
        c->notifier(groupsProvider).setState(*k.groups);
        core([&](PatchClashConfig& p) { p.mode = k.mode; });
        const SharedGroup& current = c->read(simpleCurrentGroupProvider);
        EXPECT_EQ(current ? std::optional(current->name) : std::nullopt, k.main);
        // The direct lookup must agree with the longer way of building the list for the mode and
        // picking its main group.
        const std::optional<Group> main = simpleMainGroup(simpleGroupsForMode(*k.groups, k.mode));
        EXPECT_EQ(simpleMainGroupForMode(*k.groups, k.mode), main);
    }

    // The table ends in direct mode, which has no current group, so rule mode is restored before
    // counting starts.
    core([](PatchClashConfig& p) { p.mode = Mode::rule; });
    c->notifier(groupsProvider).setState(groups);
    const int changes = changesOf(simpleCurrentGroupProvider);
    // Held by value, not by reference: the handle shares ownership of the group, while a reference
    // into the provider would follow its next state.
    const SharedGroup held = c->read(simpleCurrentGroupProvider);
    std::vector<Group> moved = groups;
    moved[1].now = "jp";  // another group changed: the current one is equal, nobody hears
    c->notifier(groupsProvider).setState(moved);
    EXPECT_EQ(count(changes), 0);
    moved[2].now = "Auto";
    c->notifier(groupsProvider).setState(moved);
    EXPECT_EQ(count(changes), 1);
    c->notifier(groupsProvider).setState({});
    // What was held stays whole after the groups have gone.
    ASSERT_TRUE(held);
    // The handle was taken before "Proxy" moved to "Auto", so it still shows the old selection.
    EXPECT_EQ(held->now, "hk");
    EXPECT_EQ(held->all.size(), 2u);
}

TEST_F(DerivedStateTest, SelectedNamesDelaysAndPhases) {
    c->notifier(groupsProvider)
        .setState({group("Proxy", GroupType::Selector, {node("hk"), node("Auto", "URLTest")}, false,
                         "hk"),
                   group("Auto", GroupType::URLTest, {node("jp"), node("sg")}, false, "jp")});
    Profile p;
    p.id = 1;
    p.selectedMap.set("Proxy", "gone");
    p.selectedMap.set("Auto", "sg");
    c->notifier(db::profilesProvider).setState({p});
    c->notifier(currentProfileIdProvider).setState(int64_t{1});
    // The saved selection "gone" is ignored and the group's own now is used.
    EXPECT_EQ(c->read(selectedProxyNameProvider("Proxy")), "hk");  // not a member any more
    // For a URLTest group the saved "sg" does not count, although it is a member.
    EXPECT_EQ(c->read(selectedProxyNameProvider("Auto")), "jp");   // the core decides

    p.selectedMap.set("Proxy", "Auto");
    c->notifier(db::profilesProvider).setState({p});
    // The selection is followed through nested groups: Proxy selects Auto, and Auto is at jp.
    EXPECT_EQ(c->read(realSelectedProxyStateProvider("Proxy")).proxyName, "jp");

    core([](PatchClashConfig& c) { c.testUrl = " https://t "; });
    // The key names a group and no URL, so the delay looked up is that of the node the group
    // resolves to, jp, under the configured test URL with its spaces trimmed.
    DelayKey key{"Proxy", std::nullopt};
    int delays = changesOf(delayProvider(key));
    c->notifier(delayDataSourceProvider).setDelays({Delay{"sg", "https://t", 50}});
    EXPECT_EQ(count(delays), 0);  // another node's delay
    c->notifier(delayDataSourceProvider).setDelays({Delay{"jp", "https://t", 80}});
    EXPECT_EQ(c->read(delayProvider(key)), 80);
    EXPECT_EQ(count(delays), 1);

    // The first argument queues tests, the second marks them running and the third ends them. The
    // key is built from the trimmed URL and the resolved node, not from the group name.
    c->notifier(pendingDelayTestsProvider).apply({delayTestKey("https://t", "jp")}, {}, {}, {});
    EXPECT_EQ(c->read(delayTestPhaseProvider(key)), DelayTestPhase::queued);
    c->notifier(pendingDelayTestsProvider).apply({}, {delayTestKey("https://t", "jp")}, {}, {});
    EXPECT_EQ(c->read(delayTestPhaseProvider(key)), DelayTestPhase::running);
    c->notifier(pendingDelayTestsProvider).apply({}, {}, {delayTestKey("https://t", "jp")}, {});
    EXPECT_FALSE(c->read(delayTestPhaseProvider(key)).has_value());
    // Marking a test as running when it is not queued has no effect, so a late start cannot bring
    // back a test that has ended.
    c->notifier(pendingDelayTestsProvider).apply({}, {delayTestKey("https://t", "jp")}, {}, {});
    EXPECT_FALSE(c->read(delayTestPhaseProvider(key)).has_value());

    EXPECT_EQ(c->read(realTestUrlProvider(std::string("  "))), "https://t");
    core([](PatchClashConfig& c) { c.testUrl = " "; });
    EXPECT_EQ(c->read(realTestUrlProvider(std::nullopt)), "");
}

}  // namespace
}  // namespace velquin
