#include "app/common/profile_setup.h"

#include "app/common/profile_build.h"

namespace velquin {

namespace {

bool blank(const std::optional<std::string>& s) {
    return !s || s->find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

bool isFullMode(const ProfileSetupInput& input, const Socks5ChainConfig& chain) {
    return input.preferFull || input.custom || !input.script.empty() || chain.enabled ||
           !input.domainRouting.routes.empty();
}

ProfileSetupResult baseModeResult(const ProfileBuildResult& overlay, const ProfileBaseAnswer& base,
                                  const std::string& fallbackTarget,
                                  const std::vector<Rule>& addedRules) {
    ProfileSetupResult result;
    std::string geo;
    for (size_t i = 0; i < defaultGeoRules().size(); ++i) {
        if (i)
            geo += '\n';
        geo += defaultGeoRules()[i];
    }
    result.md5 = md5Hex(overlay.md5 + base.base.digest + fallbackTarget + geo);
    bool addedMatch = std::any_of(addedRules.begin(), addedRules.end(),
                                  [](const Rule& r) { return r.ruleAction == RuleAction::MATCH; });
    result.counts.groups = base.base.proxyGroups + overlay.counts.groups;
    result.counts.proxies = base.base.proxies + overlay.counts.proxies;
    result.counts.rules = overlay.counts.rules + base.base.rules + 4 +
                          (base.base.matchRules.empty() && !addedMatch ? 1 : 0);
    SetupBase setup;
    setup.path = base.path;
    setup.overlay = overlay.yaml;
    setup.fallbackTarget = fallbackTarget;
    setup.defaultRules = defaultGeoRules();
    result.base = std::move(setup);
    result.yaml = overlay.yaml;
    return result;
}

base::Task<ProfileSetupResult> getProfile(ProfileSetupInput input, ProfileSetupSources& sources) {
    if (!input.profileId)
        co_return ProfileSetupResult{};
    const int64_t id = *input.profileId;
    const bool hasScript = !input.custom && !input.script.empty();
    if (input.custom)
        input.script.clear();

    // Settings that cannot be read leave the chain on and unusable: every node rejects
    // rather than going out unchained.
    Socks5ChainConfig chain;
    bool chainUnreadable = false;
    try {
        auto read = sources.socks5Chain();
        if (auto settings = co_await std::move(read))
            chain = *settings;
    } catch (const std::exception&) {
        chainUnreadable = true;
    }
    if (chainUnreadable)
        chain = Socks5ChainConfig::unreadable();

    const bool full = isFullMode(input, chain);
    std::optional<ProfileBaseAnswer> base;
    std::optional<std::string> fallback;
    Json raw = Json::object();
    if (!full) {
        auto call = sources.getProfileBase(id);
        base = co_await std::move(call);
        fallback = base->base.fallbackTarget;
        if (fallback->empty())
            fallback = lastMatchTarget(base->base.matchRules).value_or("PROXY");
        raw = base->base.config;
    } else if (input.custom) {
        raw = Json{{"proxies", input.appProxies}};
    } else {
        auto call = sources.readConfig(id);
        raw = co_await std::move(call);
    }
    if (hasScript) {
        auto evaluation = handleEvaluate(sources.scriptEvaluator(), input.script, std::move(raw));
        raw = co_await std::move(evaluation);
    }

    MakeRealProfileState state;
    state.profilesPath = input.profilesPath;
    state.profileId = id;
    state.rawConfig = std::move(raw);
    state.realPatchConfig = input.coreSettings;
    state.overrides = input.overrides;
    state.bypassPrivateRoute = input.bypassPrivateRoute;
    state.keepEmptyDnsOverrides = !input.custom;
    state.appendSystemDns = input.appendSystemDns;
    if (input.custom) {
        state.proxyGroups = input.proxyGroups;
        state.rules = input.rules;
    }
    state.addedRules = input.addedRules;
    state.defaultUA = input.defaultUA;
    state.authentication = input.authentication;
    state.injectedProxyProviders = input.injectedProxyProviders;
    state.injectedRuleProviders = input.injectedRuleProviders;
    if (full || !blank(input.matchTarget))
        state.matchTarget = input.matchTarget;
    else
        state.matchTarget = lastMatchTarget(base->base.matchRules);
    state.geoRouting = true;
    state.fallbackTarget = fallback;
    state.hasProfileGroups = !full && base->base.proxyGroups > 0;
    state.safeMode = sources.safeMode();
    state.mitmModules = input.mitmModules;
    state.socks5Chain = chain;
    state.socks5ChainAllowed = sources.socks5ChainAllowed();
    state.domainRoutes = input.domainRouting.routes;
    state.domainRoutesExpireAt = input.domainRouting.expiresAt;

    auto build = makeRealProfileTask(std::move(state));
    ProfileBuildResult built = co_await std::move(build);
    if (full) {
        ProfileSetupResult result;
        result.counts = built.counts;
        result.md5 = std::move(built.md5);
        result.yaml = std::move(built.yaml);
        co_return result;
    }
    co_return baseModeResult(built, *base, *fallback, input.addedRules);
}

}  // namespace velquin
