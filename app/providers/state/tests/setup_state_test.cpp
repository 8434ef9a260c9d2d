/*
 * Checks what the setup state gathers for each kind of profile, and which config changes rebuild
 * it. The fixture installs fake queries that answer at once and record some of their calls, so a
 * test can see both the result and what was asked for. Profiles and config are set through the
 * container's notifiers, and the loop is run so that rebuilds finish before anything is compared.
 */
#include "app/providers/state/setup.h"

#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

class SetupStateTest : public ::testing::Test {
protected:
    // The queries are installed outside the container and capture this, so they must be in place
    // before the first read and be removed with the fixture.
    SetupStateTest() {
        auto q = std::make_shared<SetupStateQueries>();
        q->addedRules = [this](int64_t id) -> base::Task<std::vector<Rule>> {
            calls.push_back("added " + std::to_string(id));
            co_return std::vector<Rule>{Rule::parse("DOMAIN,a.com,DIRECT", 1)};
        };
        q->profileRules = [this](int64_t) -> base::Task<std::vector<Rule>> {
            calls.push_back("rules");
            co_return std::vector<Rule>{};
        };
        q->proxyGroups = [](int64_t) -> base::Task<std::vector<ProxyGroup>> {
            ProxyGroup g;
            g.name = "G";
            g.proxies = std::vector<std::string>{"A"};
            co_return std::vector<ProxyGroup>{g};
        };
        q->clashProviders = []() -> base::Task<std::vector<ClashProvider>> { co_return {}; };
        q->customProxies = []() -> base::Task<std::vector<CustomProxy>> { co_return {}; };
        q->proxyDialers = [](int64_t) -> base::Task<std::vector<ProxyDialer>> {
            // Proxy 1 has two rows on purpose: the later one, "Y", must win.
            co_return std::vector<ProxyDialer>{{9, 1, "X"}, {9, 1, "Y"}, {9, 2, "Z"}};
        };
        q->script = [this](int64_t id) -> base::Task<std::optional<Script>> {
            calls.push_back("script " + std::to_string(id));
            co_return Script{id, "s", std::nullopt, std::nullopt, std::nullopt};
        };
        setSetupStateQueries(q);
    }
    ~SetupStateTest() override { setSetupStateQueries(nullptr); }

    const SetupState& read(std::optional<int64_t> id) {
        // Lets pending rebuilds finish first, since requireValue needs a state that already has
        // data.
        loop.runUntilIdle();
        return c->read(setupStateProvider(id)).requireValue();
    }

    base::VirtualLoop loop;
    std::unique_ptr<reactive::Container> c = makeContainer({});
    std::vector<std::string> calls;
};

TEST_F(SetupStateTest, NoProfileReadsNothing) {
    const auto& s = read(std::nullopt);
    EXPECT_EQ(s.profileType, ProfileType::file);
    EXPECT_TRUE(s.addedRules.empty());
    EXPECT_FALSE(s.matchTarget);
    // None of the recording queries (added rules, profile rules, script) ran without a profile id.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(s.overrides.dns, c->read(patchClashConfigProvider).dns);
}

TEST_F(SetupStateTest, KindsOfProfiles) {
    Profile standard;
    standard.id = 1;
    standard.matchTarget = "Proxy";
    // The fraction is cut off, not rounded: 123.9 at the end becomes 123, where rounding would
    // give 124.
    standard.lastUpdateDateMillis = 1700000000123.9;
    Profile scripted;
    scripted.id = 2;
    scripted.extendType = ExtendType::script;
    Profile custom;
    custom.id = 3;
    custom.type = ProfileType::custom;
    c->notifier(profilesProvider).setState({standard, scripted, custom});

    const auto& a = read(int64_t{1});
    EXPECT_EQ(a.addedRules.size(), 1u);
    EXPECT_EQ(a.matchTarget, "Proxy");
    EXPECT_EQ(a.profileLastUpdateDate, 1700000000123);

    const auto& b = read(int64_t{2});  // a script profile without a script id
    EXPECT_FALSE(b.script);
    // The added rules query would return one rule, and it is not used for a script profile.
    EXPECT_TRUE(b.addedRules.empty());
    EXPECT_FALSE(b.matchTarget);

    const auto& d = read(int64_t{3});
    EXPECT_EQ(d.proxyGroups.size(), 1u);
    EXPECT_EQ(d.proxyDialers, (std::vector<std::pair<int64_t, std::string>>{{1, "Y"}, {2, "Z"}}));
    EXPECT_FALSE(d.matchTarget);
}

TEST_F(SetupStateTest, OnlyTheProjectedSettingsRebuildIt) {
    Profile standard;
    standard.id = 1;
    Profile custom;
    custom.id = 3;
    custom.type = ProfileType::custom;
    c->notifier(profilesProvider).setState({standard, custom});
    int builds1 = 0, builds3 = 0;
    auto s1 = c->listen<reactive::AsyncValue<SetupState>>(
        setupStateProvider(int64_t{1}),
        [&](const auto&, const auto& v) { builds1 += v.hasData(); });
    auto s3 = c->listen<reactive::AsyncValue<SetupState>>(
        setupStateProvider(int64_t{3}),
        [&](const auto&, const auto& v) { builds3 += v.hasData(); });
    auto change = [&](auto fn) {
        auto next = c->read(patchClashConfigProvider);
        fn(next);
        c->notifier(patchClashConfigProvider).setState(next);
        loop.runUntilIdle();
    };
    change([](PatchClashConfig& p) { p.mixedPort = 1234; });
    // The mixed port is not part of the setup state, so neither profile rebuilds.
    EXPECT_EQ(builds1 + builds3, 0);
    change([](PatchClashConfig& p) { p.dns.listen = "0.0.0.0:1053"; });
    EXPECT_EQ(builds1, 1);
    EXPECT_EQ(builds3, 0);  // a custom profile counts only the TUN override
    change([](PatchClashConfig& p) { p.tunOverride.mtu = 1400; });
    // The TUN override counts for both kinds: the standard profile goes from 1 to 2 and the custom
    // one gets its first rebuild.
    EXPECT_EQ(builds1, 2);
    EXPECT_EQ(builds3, 1);
}

}  // namespace
}  // namespace velquin
