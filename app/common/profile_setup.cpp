/*
 * Gathers what one profile's build needs, runs the build, and returns its YAML, counts and digest.
 * getProfile first reads the SOCKS5 chain settings, because they help decide between two modes.
 * Full mode builds the whole configuration from the raw or custom one; base mode builds only an
 * overlay, and baseModeResult combines it with the figures of the base. In both modes
 * resolveInjectedProviders supplies the providers that the custom groups, rules and overrides
 * name, and the build itself runs as a separate task.
 */
#include "app/common/profile_setup.h"

#include <algorithm>

#include "app/common/profile_build.h"
#include "app/common/util/path.h"
#include "app/models/references.h"

namespace velquin {

namespace {

// True when absent, empty or made of whitespace only: find_first_not_of gives npos for an empty
// string too.
bool blank(const std::optional<std::string>& s) {
    return !s || s->find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// Any one of these conditions is enough. Base mode is left for a profile without script, custom
// content, chain or domain routes whose caller does not prefer the full build.
bool isFullMode(const ProfileSetupInput& input, const Socks5ChainConfig& chain) {
    return input.preferFull || input.custom || !input.script.empty() || chain.enabled ||
           !input.domainRouting.routes.empty();
}

// The overlay's counts and digest cover only what was built here, so those of the base are added
// to describe the configuration as a whole.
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
    // Covers everything that shapes the result: a change of the overlay, the base, the fallback
    // target or the default geo rules gives a new digest, even when the overlay's YAML stays the
    // same.
    result.md5 = md5Hex(overlay.md5 + base.base.digest + fallbackTarget + geo);
    bool addedMatch = std::any_of(addedRules.begin(), addedRules.end(),
                                  [](const Rule& r) { return r.ruleAction == RuleAction::MATCH; });
    result.counts.groups = base.base.proxyGroups + overlay.counts.groups;
    result.counts.proxies = base.base.proxies + overlay.counts.proxies;
    // The 4 stands for the entries of defaultGeoRules and must change along with them. One more is
    // counted for a closing MATCH when neither the base nor the added rules have one: 3 overlay
    // and 100 base rules give 108 without any MATCH, 107 with one.
    result.counts.rules = overlay.counts.rules + base.base.rules + 4 +
                          (base.base.matchRules.empty() && !addedMatch ? 1 : 0);
    SetupBase setup;
    setup.path = base.path;
    setup.overlay = overlay.yaml;
    setup.fallbackTarget = fallbackTarget;
    setup.defaultRules = defaultGeoRules();
    result.base = std::move(setup);
    // In base mode this is the overlay alone; `result.base` carries the path and rules that go
    // with it.
    result.yaml = overlay.yaml;
    return result;
}

// Names are collected first and sources filtered by them, so an unused provider is neither
// prepared nor injected. A name without a matching source is skipped without an error. The
// arguments are references and must outlive the task.
base::Task<InjectedProviders> resolveInjectedProviders(const InjectedProviderSources& sources,
                                                       const ProfileOverrides& overrides,
                                                       bool custom,
                                                       const std::vector<ProxyGroup>& groups,
                                                       const std::vector<Rule>& rules,
                                                       ProfileSetupSources& setup) {
    std::vector<std::string> usedProviders;
    for (const auto& group : groups)
        if (group.use)
            for (const auto& name : *group.use)
                if (std::find(usedProviders.begin(), usedProviders.end(), name) ==
                    usedProviders.end())
                    usedProviders.push_back(name);
    std::vector<std::string> usedRuleSets;
    auto addRuleSets = [&](const std::vector<std::string>& names) {
        for (const auto& name : names)
            if (std::find(usedRuleSets.begin(), usedRuleSets.end(), name) == usedRuleSets.end())
                usedRuleSets.push_back(name);
    };
    for (const auto& rule : rules)
        addRuleSets(RuleReferences::ruleSets(rule));
    // Rule sets named by the overrides count in custom mode only; in the other modes they bring in
    // no provider from here.
    if (custom)
        addRuleSets(ProfileOverridesReferences::ruleSets(overrides).items());
    InjectedProviders out;
    if (usedProviders.empty() && usedRuleSets.empty())
        co_return out;
    auto used = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const auto& [name, profileId] : sources.profileProviders) {
        if (!used(usedProviders, name))
            continue;
        std::string path = co_await appPath().getProfilePath(std::to_string(profileId));
        Json provider = {{"type", "file"}, {"path", path}};
        if (const ProxyProviderOptions* options = overrides.proxyProviders.find(name)) {
            // Kept in a variable because items() refers into it for the whole loop.
            const Json definition = options->definition();
            // Copied over the defaults, so a "type" or "path" in the options' definition wins over
            // the two set above.
            for (const auto& [key, value] : definition.items())
                provider[key] = value;
        }
        out.proxies[name] = std::move(provider);
    }
    for (const auto& stored : sources.clashProviders) {
        if (!used(usedRuleSets, stored.label))
            continue;
        // Label and definition are taken from the prepared provider, not from the stored one.
        ClashProvider prepared = co_await setup.prepareRuleProvider(stored);
        std::string path = co_await prepared.corePath();
        out.rules[prepared.label] = prepared.definition(path);
    }
    co_return out;
}

// Without a profile id the result is empty. `input` is taken by value and lives in the task's
// frame; `sources` is a reference and must last until the task ends.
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
        auto settings = co_await std::move(read);
        if (settings)
            chain = *settings;
    } catch (const std::exception&) {
        chainUnreadable = true;
    }
    // Has to come before isFullMode, which looks at whether the chain is enabled.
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
        // The base's own target comes first, then that of its last MATCH rule, then "PROXY". With
        // an empty target and a last rule "MATCH,Auto" this gives "Auto".
        if (fallback->empty())
            fallback = lastMatchTarget(base->base.matchRules).value_or("PROXY");
        raw = base->base.config;
    } else if (input.custom) {
        // Starts from the app's proxies alone; groups and rules reach the build through the state
        // below.
        raw = Json{{"proxies", input.appProxies}};
    } else {
        auto call = sources.readConfig(id);
        raw = co_await std::move(call);
    }
    // A script forces full mode, so `raw` is the profile's whole configuration here, not the
    // reduced one of the base.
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
    // Named: the task holds references to its arguments until it ends.
    const std::vector<ProxyGroup> usedGroups =
        input.custom ? input.proxyGroups : std::vector<ProxyGroup>{};
    const std::vector<Rule> usedRules = input.custom ? input.rules : std::vector<Rule>{};
    auto resolve = resolveInjectedProviders(input.providerSources, input.overrides, input.custom,
                                            usedGroups, usedRules, sources);
    InjectedProviders injected = co_await std::move(resolve);
    // Providers given directly (developer tools) stay unless a resolved one has their name.
    state.injectedProxyProviders = input.injectedProxyProviders;
    state.injectedRuleProviders = input.injectedRuleProviders;
    // Done after the direct providers are copied, as the later assignment is the one that stays.
    for (auto& [name, provider] : injected.proxies.items())
        state.injectedProxyProviders[name] = provider;
    for (auto& [name, provider] : injected.rules.items())
        state.injectedRuleProviders[name] = provider;
    // Full mode passes the target on even when blank. Base mode replaces a blank one with the
    // target of the base's last MATCH rule, which may be nothing: "PROXY" is used for the fallback
    // target only.
    if (full || !blank(input.matchTarget))
        state.matchTarget = input.matchTarget;
    else
        state.matchTarget = lastMatchTarget(base->base.matchRules);
    state.geoRouting = true;
    state.fallbackTarget = fallback;
    // The test of `full` must stand first, since `base` holds no value in full mode.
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
    // Both optionals are set at this point, because they are filled whenever `full` is false.
    co_return baseModeResult(built, *base, *fallback, input.addedRules);
}

}  // namespace velquin
