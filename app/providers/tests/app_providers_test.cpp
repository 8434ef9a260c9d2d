/*
 * Checks the app-wide providers through a reactive container: values are written through a
 * provider's notifier and read back through the provider, and where the number of notifications
 * matters, a listener counts them. The fixture builds a fresh container without overrides for its
 * tests, so what one test writes does not reach the next. The start-up test stands outside the
 * fixture because its container has to be seeded with the start-up state.
 */
#include "app/providers/app.h"

#include <gtest/gtest.h>

#include "base/virtual_loop.h"

namespace velquin {
namespace {

class AppProvidersTest : public ::testing::Test {
protected:
    base::VirtualLoop loop;
    // Declared after the loop, so it is built on a living loop and destroyed before it.
    std::unique_ptr<reactive::Container> c = makeContainer({});
};

TEST_F(AppProvidersTest, UpdatingKeysTokensAndCoreScope) {
    auto& keys = c->notifier(updatingKeysProvider);
    auto t1 = keys.start("script_1");
    // Two starts of one key give two tokens. The key reads as updating until both are stopped, so
    // the first job to finish does not hide the one still running.
    auto t2 = keys.start("script_1");
    keys.start("geo_resource_GEOIP", UpdatingScope::core);
    keys.stop("script_1", t1);
    EXPECT_TRUE(c->read(isUpdatingProvider("script_1")));
    keys.stop("script_1", t2);
    EXPECT_FALSE(c->read(isUpdatingProvider("script_1")));

    EXPECT_TRUE(c->read(isUpdatingProvider("geo_resource_GEOIP")));
    keys.start("rule_provider_9");
    // The status change drops the key started with core scope without a stop call. The key started
    // with the default scope has to outlive it.
    c->notifier(coreStatusProvider).setState(CoreStatus::connecting);
    EXPECT_FALSE(c->read(isUpdatingProvider("geo_resource_GEOIP")));
    EXPECT_TRUE(c->read(isUpdatingProvider("rule_provider_9")));
    // Stopping by name ends a key whose token was thrown away at its start.
    keys.stopKeys({"rule_provider_9"});
    EXPECT_TRUE(c->read(updatingKeysProvider).empty());
}

TEST_F(AppProvidersTest, SetDelaysNotifiesOnlyOnChangeAndRestartsAfterReset) {
    int changes = 0;
    auto sub = c->listen<DelayMapView>(delayDataSourceProvider,
                                       [&](const auto&, const auto&) { ++changes; });
    auto& source = c->notifier(delayDataSourceProvider);
    // Two entries in one call give one notification, not two.
    source.setDelays({Delay{"a", "u", 10}, Delay{"b", "u", std::nullopt}});
    EXPECT_EQ(changes, 1);
    // The value for a is the stored one, and leaving b out does not remove it: a batch is merged
    // into the map, so nothing changes here and the count stays at 1.
    source.setDelays({Delay{"a", "u", 10}});
    EXPECT_EQ(changes, 1);
    source.setDelays({Delay{"a", "u", 20}});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(c->read(delayDataSourceProvider).delay("u", "a"), 20);

    source.setState(DelayMapView());  // the full setup's reset
    // The notifier has to build on the state set from outside. Had it gone on from the delays it
    // held before, "u" would still be there and the size would be 2.
    source.setDelays({Delay{"c", "v", 5}});
    const auto& now = c->read(delayDataSourceProvider).map();
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.at("v").at("c"), 5);
}

TEST_F(AppProvidersTest, DelayStampsChangeOnlyWithTheirUrlsDelays) {
    auto& source = c->notifier(delayDataSourceProvider);
    // Returns copies of both stamps, so a pair taken earlier can still be compared once the state
    // has moved on.
    const auto stamps = [&] {
        const DelayMapView& v = c->read(delayDataSourceProvider);
        return std::make_pair(v.stamp("u"), v.stamp("v"));
    };
    const auto start = stamps();
    source.setDelays({Delay{"a", "u", 10}});
    const auto first = stamps();
    EXPECT_NE(first.first, start.first);
    EXPECT_EQ(first.second, start.second);
    // Stamps follow the values, not the calls: both URLs are in the batch, but v alone gets a new
    // stamp.
    source.setDelays({Delay{"a", "u", 10}, Delay{"b", "v", 5}});  // u as it was
    const auto second = stamps();
    EXPECT_EQ(second.first, first.first);
    EXPECT_NE(second.second, first.second);

    source.setState(DelayMapView());  // an outside reset: every URL may have changed
    const auto reset = stamps();
    EXPECT_NE(reset.first, second.first);
    EXPECT_NE(reset.second, second.second);
    // After the reset the stamps settle again: a write to v leaves u at the stamp the reset gave
    // it.
    source.setDelays({Delay{"c", "v", 1}});
    EXPECT_EQ(stamps().first, reset.first);
    EXPECT_NE(stamps().second, reset.second);
}

TEST_F(AppProvidersTest, SmallNotifiers) {
    EXPECT_TRUE(startDelayTestingGroup(*c, "G"));
    int changes = 0;
    auto sub = c->listen<std::set<std::string>>(delayTestingGroupsProvider,
                                                [&](const auto&, const auto&) { ++changes; });
    // The group is already in the set, so the second start answers false and the listener,
    // attached after the first start, hears nothing.
    EXPECT_FALSE(startDelayTestingGroup(*c, "G"));
    EXPECT_EQ(changes, 0);
    stopDelayTestingGroup(*c, "G");
    EXPECT_EQ(changes, 1);

    // add() returns the number from before the step: 0 comes back and 1 is stored.
    EXPECT_EQ(c->notifier(sortNumProvider).add(), 0);
    EXPECT_EQ(c->read(sortNumProvider), 1);
    EXPECT_EQ(c->read(coreStatusProvider), CoreStatus::disconnected);
    EXPECT_EQ(c->read(currentPageLabelProvider), PageLabel::simpleConnection);
    EXPECT_EQ(queryProvider(QueryTag::access).name(), "queryProvider(QueryTag.access)");
}

TEST_F(AppProvidersTest, BoundedListsAndConnectionCounters) {
    auto& logs = c->notifier(logsProvider);
    for (int i = 0; i < 5001; ++i) {
        logs.add(Log::app("line " + std::to_string(i)));
    }
    EXPECT_EQ(c->read(logsProvider).size(), 5000u);
    EXPECT_EQ(c->read(logsProvider)[0].payload, "line 1");

    auto& requests = c->notifier(requestsProvider);
    TrackerInfo a, b;
    a.id = "a";
    b.id = "b";
    b.uploadSpeed = 9;
    requests.addRequest(a);
    requests.addRequest(b);
    int changes = 0;
    auto sub = c->listen<FixedList<TrackerInfo>>(requestsProvider,
                                                 [&](const auto&, const auto&) { ++changes; });
    // No request has this id, so the list stays as it is and nobody is notified.
    requests.updateTraffic({{"zzz", {1, 2}}});
    EXPECT_EQ(changes, 0);
    // In a mixed batch the unknown id is skipped. In each pair download comes first, then upload;
    // the other fields, such as the speed of 9, are kept.
    requests.updateTraffic({{"b", {100, 50}}, {"zzz", {1, 2}}});
    EXPECT_EQ(changes, 1);
    const auto& list = c->read(requestsProvider);
    EXPECT_EQ(list[1].download, 100);
    EXPECT_EQ(list[1].upload, 50);
    EXPECT_EQ(list[1].uploadSpeed, 9);
    EXPECT_EQ(list[0].download, 0);

    c->notifier(trafficsProvider).addTraffic(Traffic{1, 2});
    // Clearing takes the entries out but keeps the limit of 30.
    c->notifier(trafficsProvider).clear();
    EXPECT_TRUE(c->read(trafficsProvider).empty());
    EXPECT_EQ(c->read(trafficsProvider).maxLength(), 30);
}

TEST_F(AppProvidersTest, SetProviderReplacesOnlyAKnownName) {
    ExternalProvider p;
    p.name = "sub";
    p.count = 1;
    c->notifier(providersProvider).setState({p});
    ExternalProvider other = p;
    other.name = "unknown";
    other.count = 5;
    // A name that is not in the list is ignored: the entry for "sub" keeps its count of 1.
    c->notifier(providersProvider).setProvider(other);
    EXPECT_EQ(c->read(providersProvider)[0].count, 1);
    p.count = 3;
    c->notifier(providersProvider).setProvider(p);
    EXPECT_EQ(c->read(providersProvider)[0].count, 3);
}

TEST(AppStateSeedTest, StartUpValues) {
    base::VirtualLoop loop;
    // Seeded, the container starts as connecting and on the dashboard; without overrides the same
    // providers start as disconnected and on the simple connection page. The 10 given here comes
    // back as the version.
    auto c = makeContainer(buildAppStateOverrides(startupAppState(orlith::Brightness::light, 10)));
    EXPECT_FALSE(c->read(runTimeProvider).has_value());
    EXPECT_EQ(c->read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(c->read(currentPageLabelProvider), PageLabel::dashboard);
    EXPECT_EQ(c->read(versionProvider), 10);
    EXPECT_EQ(c->read(systemBrightnessProvider), orlith::Brightness::light);
    EXPECT_EQ(c->read(requestsProvider).maxLength(), 2000);
}

}  // namespace
}  // namespace velquin
