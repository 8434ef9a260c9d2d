#include "app/common/profile_setup.h"

#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/common/profile_build.h"
#include "base/virtual_loop.h"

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

}  // namespace
