/*
 * Assembles one SetupState per profile id in two phases. The provider body first fills in what the
 * watched providers know, then readStored awaits the database queries that the profile's type
 * calls for and settles the resolver. The queries come from a process-wide holder that
 * setSetupStateQueries fills, which has to happen before the first read. The payload function at
 * the end stands apart: it converts stored records and hands them to the loop detection.
 */
#include "app/providers/state/setup.h"

#include <cmath>
#include <stdexcept>

#include "app/models/overrides.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"

namespace velquin {

namespace {

// Created on first use, so it does not depend on the initialization order of source files. It
// holds null until queries are installed.
std::shared_ptr<const SetupStateQueries>& installedQueries() {
    static std::shared_ptr<const SetupStateQueries> queries;
    return queries;
}

// The DNS keys that setupOverridesFor lets through from the app-wide settings; other keys in
// dnsOverrideKeys are dropped there.
const OrderedSet<DnsOverrideKey>& setupDnsKeys() {
    static const OrderedSet<DnsOverrideKey> keys{DnsOverrideKey::listen,
                                                 DnsOverrideKey::ipv6,
                                                 DnsOverrideKey::preferH3,
                                                 DnsOverrideKey::enhancedMode,
                                                 DnsOverrideKey::fakeIpFilter,
                                                 DnsOverrideKey::fakeIpFilterMode,
                                                 DnsOverrideKey::defaultNameserver,
                                                 DnsOverrideKey::nameserver,
                                                 DnsOverrideKey::fallback,
                                                 DnsOverrideKey::proxyServerNameserver,
                                                 DnsOverrideKey::directNameserver};
    return keys;
}

// Absent and empty filters come out alike, as do an absent and a false include flag. The proxies
// list stays optional, so no list and an empty list remain distinct.
DialerGroup dialerGroupOf(const ProxyGroup& g) {
    DialerGroup d;
    d.name = g.name;
    d.proxies = g.proxies;
    d.includeAllProxies = g.includeAllProxies.value_or(false);
    d.filter = g.filter.value_or("");
    d.excludeFilter = g.excludeFilter.value_or("");
    d.excludeType = g.excludeType.value_or("");
    return d;
}

// The queries one after another, as the database's worker serves them.
base::Task<void> readStored(std::shared_ptr<const SetupStateQueries> q, SetupState state,
                            reactive::AsyncResolver<SetupState> resolver) {
    // The task is detached, so nobody awaits it: a failure has to reach the resolver from inside
    // this block. The parameters are taken by value so that they live in the coroutine's frame
    // across each co_await.
    try {
        if (!q) {
            throw std::runtime_error("the app database is not open");
        }
        // Without a profile id no query runs, and the state resolves as the provider filled it in.
        if (state.profileId) {
            int64_t id = *state.profileId;
            if (state.profileType == ProfileType::custom) {
                state.rules = co_await q->profileRules(id);
                state.proxyGroups = co_await q->proxyGroups(id);
                state.clashProviders = co_await q->clashProviders();
                state.appProxies = co_await q->customProxies();
                auto dialers = co_await q->proxyDialers(id);
                DialerMap byProxy;
                // Keeps the place of a proxy's first row and the target of its last: (1,a), (2,b),
                // (1,c) become (1,c), (2,b). Order matters, since SetupState compares this list
                // element by element.
                std::vector<std::pair<int64_t, std::string>> ordered;
                for (const auto& d : dialers) {
                    bool replaced = false;
                    for (auto& [proxy, target] : ordered) {
                        if (proxy == d.proxyId) {
                            target = d.target;  // a later row for the same proxy wins
                            replaced = true;
                        }
                    }
                    if (!replaced) {
                        ordered.emplace_back(d.proxyId, d.target);
                    }
                }
                state.proxyDialers = std::move(ordered);
            } else if (state.extendType == ExtendType::standard) {
                state.addedRules = co_await q->addedRules(id);
            } else if (state.script) {
                // An empty result also clears the placeholder, so a script the query does not find
                // leaves script unset.
                state.script = co_await q->script(state.script->id);
            }
        }
        resolver.resolve(std::move(state));
    } catch (...) {
        resolver.reject(std::current_exception());
    }
}

}  // namespace

// A read already under way holds its own share of the former queries and finishes with them. The
// holder is not a provider, so installing a new set does not by itself rerun setupStateProvider.
void setSetupStateQueries(std::shared_ptr<const SetupStateQueries> queries) {
    installedQueries() = std::move(queries);
}

// A custom profile brings its own overrides, or empty ones, combined with the app's tun settings
// by overAppTun. Any other profile, and no profile at all, takes the app's DNS and tun settings.
ProfileOverrides setupOverridesFor(const std::optional<Profile>& profile,
                                   const PatchClashConfig& core) {
    if (profile && profile->type == ProfileType::custom) {
        return overAppTun(profile->overrides.value_or(ProfileOverrides{}), core.tunOverride,
                          core.tunOverrideKeys);
    }
    ProfileOverrides o;
    o.dns = core.dns;
    for (auto key : core.dnsOverrideKeys) {
        if (setupDnsKeys().contains(key)) {
            o.dnsOverrideKeys.insert(key);
        }
    }
    o.tun = core.tunOverride;
    o.tunOverrideKeys = core.tunOverrideKeys;
    return o;
}

const reactive::Family<std::optional<int64_t>, reactive::AsyncProvider<SetupState>>
    setupStateProvider("setupStateProvider", [](const std::optional<int64_t>& id,
                                                std::string name) {
        return std::make_unique<reactive::AsyncProvider<SetupState>>(
            std::move(name), [id](reactive::Ref& ref, reactive::AsyncResolver<SetupState> r) {
                auto profile = ref.watch(profileProvider(id));
                SetupState s;
                s.profileId = id;
                if (profile && profile->lastUpdateDateMillis) {
                    // Rounded down to whole milliseconds: 12.7 becomes 12, and -0.5 becomes -1
                    // where a bare cast would give 0.
                    s.profileLastUpdateDate =
                        static_cast<int64_t>(std::floor(*profile->lastUpdateDateMillis));
                }
                // An id whose profile is not found counts as a file profile with the standard
                // extension, so readStored still asks for its added rules.
                s.profileType = profile ? profile->type : ProfileType::file;
                s.extendType = profile ? profile->extendType : ExtendType::standard;
                s.overrides =
                    ref.watch(patchClashConfigProvider, [profile](const PatchClashConfig& core) {
                        return setupOverridesFor(profile, core);
                    });
                const auto& labels = ref.watch(profileProvidersProvider);
                if (s.profileType == ProfileType::custom) {
                    s.profileProviders = labels;
                } else if (profile && s.extendType == ExtendType::standard) {
                    s.matchTarget = profile->matchTarget;
                }
                if (profile && s.profileType != ProfileType::custom &&
                    s.extendType == ExtendType::script && profile->scriptId) {
                    s.script = Script{*profile->scriptId, "", std::nullopt, std::nullopt,
                                      std::nullopt};  // replaced by the stored row
                }
                // Watching has to be finished by here: ref is not passed on, so the rows read by
                // the coroutine do not become dependencies of this provider.
                readStored(installedQueries(), std::move(s), r).detach();
            });
    });

std::vector<Json> appProxiesPayload(const std::vector<CustomProxy>& proxies,
                                    const std::vector<std::pair<int64_t, std::string>>& dialers,
                                    const std::vector<ProxyGroup>& groups) {
    std::vector<AppProxy> app;
    app.reserve(proxies.size());
    for (const auto& p : proxies) {
        app.push_back(AppProxy{p.id, p.definition});
    }
    std::vector<DialerGroup> dialerGroups;
    dialerGroups.reserve(groups.size());
    for (const auto& g : groups) {
        dialerGroups.push_back(dialerGroupOf(g));
    }
    // The AppProxy and DialerGroup vectors select the overload from dialer_loops.h, so this is not
    // a recursive call.
    return appProxiesPayload(app, dialers, dialerGroups);
}

}  // namespace velquin
