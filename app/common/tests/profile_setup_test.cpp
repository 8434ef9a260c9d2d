#include "app/common/profile_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/platform_api_exception.h"
#include "app/common/profile_build.h"
#include "app/common/util/path.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "bridge/native_bridge.h"

namespace {

using base::Json;
using namespace velquin;

class FakeScripts : public ScriptEvaluator {
public:
    base::Task<std::string> evaluate(std::string, std::string config) override {
        Json c = base::parseJson(config);
        c["script-ran"] = true;
        co_return base::dumpCompact(c);
    }
};

class FakeSources : public ProfileSetupSources {
public:
    std::vector<std::string> calls;
    ProfileBaseAnswer base;
    std::optional<Socks5ChainConfig> chain;
    bool chainUnreadable = false;
    bool allowed = true;
    FakeScripts scripts;

    base::Task<ProfileBaseAnswer> getProfileBase(int64_t) override {
        calls.push_back("profile.base");
        co_return base;
    }
    base::Task<Json> readConfig(int64_t) override {
        calls.push_back("config.read");
        co_return Json{{"proxies", Json::array({{{"name", "n"}, {"type", "ss"}}})}};
    }
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override {
        if (chainUnreadable)
            throw std::runtime_error("Invalid saved SOCKS5 chain settings");
        co_return chain;
    }
    bool socks5ChainAllowed() override { return allowed; }
    bool safeMode() override { return false; }
    ScriptEvaluator& scriptEvaluator() override { return scripts; }
};

ProfileSetupInput urlProfile() {
    ProfileSetupInput in;
    in.profileId = 9;
    in.profilesPath = "/home/u/profiles";
    return in;
}

TEST(ProfileSetup, NoProfileTouchesNothing) {
    base::VirtualLoop loop;
    FakeSources sources;
    auto result = loop.run(getProfile(ProfileSetupInput{}, sources));
    EXPECT_FALSE(result.base);
    EXPECT_EQ(result.counts, ConfigCounts{});
    EXPECT_EQ(result.md5, "");
    EXPECT_TRUE(sources.calls.empty());
}

TEST(ProfileSetup, BaseModeOverlayAndItsDigest) {
    base::VirtualLoop loop;
    FakeSources sources;
    sources.base.path = "/home/u/profiles/9.yaml";
    sources.base.base.digest = "d1";
    sources.base.base.proxies = 3;
    sources.base.base.proxyGroups = 0;
    sources.base.base.rules = 10;
    auto result = loop.run(getProfile(urlProfile(), sources));
    EXPECT_EQ(sources.calls, std::vector<std::string>{"profile.base"});
    ASSERT_TRUE(result.base);
    EXPECT_EQ(result.base->fallbackTarget, "PROXY");
    EXPECT_EQ(result.base->overlay, result.yaml);
    EXPECT_EQ(result.base->defaultRules, defaultGeoRules());
    // The overlay adds the catch-all group; the core adds the geo rules and the final rule.
    EXPECT_EQ(result.counts, (ConfigCounts{1, 3, 10 + 4 + 1}));
    std::string md5 = result.md5;
    sources.base.base.digest = "d2";
    auto changed = loop.run(getProfile(urlProfile(), sources));
    EXPECT_EQ(changed.yaml, result.yaml);
    EXPECT_NE(changed.md5, md5);
}

TEST(ProfileSetup, FullModeWhenRoutesChainScriptOrCustom) {
    base::VirtualLoop loop;
    {
        FakeSources sources;
        auto in = urlProfile();
        in.domainRouting.routes.set("a.com", DomainRoute::direct);
        auto result = loop.run(getProfile(in, sources));
        EXPECT_EQ(sources.calls, std::vector<std::string>{"config.read"});
        EXPECT_FALSE(result.base);
        EXPECT_EQ(result.md5, md5Hex(result.yaml));
    }
    {
        FakeSources sources;
        auto in = urlProfile();
        in.script = "main";
        auto result = loop.run(getProfile(in, sources));
        EXPECT_NE(result.yaml.find("script-ran: true"), std::string::npos);
    }
    {
        FakeSources sources;
        auto in = urlProfile();
        in.custom = true;
        in.appProxies = Json::array({{{"name", "c"}, {"type", "ss"}}});
        auto result = loop.run(getProfile(in, sources));
        EXPECT_TRUE(sources.calls.empty());
        EXPECT_EQ(result.counts.proxies, 1);
    }
}

TEST(ProfileSetup, UnreadableChainSettingsRejectEveryNode) {
    base::VirtualLoop loop;
    FakeSources sources;
    sources.chainUnreadable = true;
    auto result = loop.run(getProfile(urlProfile(), sources));
    EXPECT_EQ(sources.calls, std::vector<std::string>{"config.read"});
    EXPECT_NE(result.yaml.find("type: \"reject\""), std::string::npos);
    EXPECT_EQ(result.yaml.find("type: \"ss\""), std::string::npos);
}

// The build runs a real script in the sandboxed engine.
TEST(ProfileSetup, ScriptRunsInTheSandboxedEngine) {
    struct NativeSources : FakeSources {
        NativeScriptEvaluator native;
        ScriptEvaluator& scriptEvaluator() override { return native; }
    };
    base::VirtualLoop loop;
    loop.run(NativeBridge::init());
    struct Case {
        const char* script;
        const char* found;  // in the YAML, or the build's error
    };
    const Case cases[] = {
        {"function main(c) {\n"
         "  const extra = {name: 'extra', type: 'socks5', server: '127.0.0.1', port: 1080};\n"
         "  return {...c, proxies: [...c.proxies, extra]};\n"
         "}",
         "name: \"extra\""},
        {"function main(c) { throw new Error('no proxies here'); }",
         "Error: no proxies here (line 1)"},
        {"function main(c) { return [c]; }", "script did not return a configuration object"},
        {"function main(c) { return globalThis.fetch ? c : {...c, sandboxed: true}; }",
         "sandboxed: true"},
    };
    for (const auto& c : cases) {
        NativeSources sources;
        auto in = urlProfile();
        in.script = c.script;
        std::string outcome;
        try {
            auto result = loop.run(getProfile(in, sources));
            outcome = result.yaml;
            EXPECT_EQ(sources.calls, std::vector<std::string>{"config.read"});
        } catch (const MessageException& e) {
            outcome = e.message().toStdString();
        }
        EXPECT_NE(outcome.find(c.found), std::string::npos) << c.script << "\n" << outcome;
    }
    NativeBridge::resetForTesting();
}

TEST(ProfileSetup, InjectsOnlyTheProvidersACustomProfileUses) {
    namespace fs = std::filesystem;
    base::VirtualLoop loop;
    const base::ScopedTempDir temp("velquin-setup-inject");
    const fs::path home = temp.path();
    AppPath::supportDirectory = [home]() -> base::Task<fs::path> { co_return home; };
    appPath().rebind();

    InjectedProviderSources providers;
    providers.profileProviders = {{"Sub", 5}, {"Unused", 6}};
    ClashProvider ads;
    ads.id = 1;
    ads.label = "ads";
    ads.behavior = RuleProviderBehavior::domain;
    ads.format = RuleProviderFormat::text;
    ClashProvider cn = ads;
    cn.id = 2;
    cn.label = "cn";
    ClashProvider idle = ads;
    idle.id = 3;
    idle.label = "idle";
    providers.clashProviders = {ads, cn, idle};
    ProfileOverrides overrides;
    ProxyProviderOptions options;
    options.filter = "HK";
    overrides.proxyProviders.set("Sub", options);
    overrides.dns.nameserverPolicy.set("rule-set:cn", "114.114.114.114");
    overrides.dnsOverrideKeys.insert(DnsOverrideKey::nameserverPolicy);
    ProxyGroup group;
    group.name = "G";
    group.use = std::vector<std::string>{"Sub", "Missing"};
    std::vector<Rule> rules = {Rule::parse("AND,((RULE-SET,ads),(NETWORK,UDP)),REJECT", 1)};

    FakeSources sources;
    auto resolved =
        loop.run(resolveInjectedProviders(providers, overrides, true, {group}, rules, sources));
    EXPECT_EQ(resolved.proxies.size(), 1u);
    EXPECT_EQ(resolved.proxies["Sub"]["type"], "file");
    EXPECT_EQ(resolved.proxies["Sub"]["path"], (home / "profiles" / "5.yaml").string());
    EXPECT_EQ(resolved.proxies["Sub"]["filter"], "HK");
    ASSERT_EQ(resolved.rules.size(), 2u);
    EXPECT_EQ(resolved.rules["ads"]["behavior"], "domain");
    EXPECT_EQ(resolved.rules["cn"]["type"], "file");
    // The overrides of a profile that is not custom name nothing that is injected.
    auto standard =
        loop.run(resolveInjectedProviders(providers, overrides, false, {}, {}, sources));
    EXPECT_TRUE(standard.proxies.empty());
    EXPECT_TRUE(standard.rules.empty());

    // The build carries them.
    auto in = urlProfile();
    in.custom = true;
    in.appProxies = Json::array({{{"name", "c"}, {"type", "ss"}}});
    in.proxyGroups = {group};
    in.rules = rules;
    in.overrides = overrides;
    in.providerSources = providers;
    auto result = loop.run(getProfile(in, sources));
    EXPECT_NE(result.yaml.find((home / "profiles" / "5.yaml").string()), std::string::npos)
        << result.yaml;
    EXPECT_EQ(result.yaml.find("\"idle\""), std::string::npos) << result.yaml;
}

}  // namespace
