/*
 * Derives group, selection and delay values from a few source providers, mainly groupsProvider,
 * selectedMapProvider and patchClashConfigProvider. A delay lookup runs in stages:
 * realTestUrlProvider settles the URL, realSelectedProxyStateProvider follows the proxy through
 * the shared index, and effectiveUrl merges both before the delay or the test phase is read. The
 * simple-group functions depend only on a list and a mode; the providers at the end feed them
 * watched values. Each provider body takes its inputs through ref.watch and writes no state of its
 * own.
 */
#include "app/providers/state/groups.h"

#include <algorithm>

#include "app/common/util/string.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"

namespace velquin {

namespace {

// A test URL carried by the resolved proxy wins over the requested one, but only if text is left
// after trimming: with real.testUrl "  " and url " u " the result is "u". Both delay providers go
// through here, so they look up results under the same URL.
std::string effectiveUrl(const SelectedProxyState& real, const std::string& url) {
    if (real.testUrl) {
        std::string t = trimmed(*real.testUrl);
        if (!t.empty()) {
            return t;
        }
    }
    return trimmed(url);
}

}  // namespace

std::string toString(const GroupsState& state) {
    std::string out = "GroupsState(value: [";
    for (std::size_t i = 0; i < state.value.size(); ++i) {
        out += (i ? ", " : "") + velquin::toString(state.value[i]);
    }
    return out + "])";
}

std::string toString(const ProxyState& s) {
    std::string list;
    for (std::size_t i = 0; i < s.bassDomain.size(); ++i) {
        list += (i ? ", " : "") + s.bassDomain[i];
    }
    return std::string("ProxyState(isStart: ") + (s.isStart ? "true" : "false") +
           ", systemProxy: " + (s.systemProxy ? "true" : "false") + ", bassDomain: [" + list +
           "], port: " + std::to_string(s.port) + ")";
}

std::string DelayKey::toString() const {
    return "(proxyName: " + proxyName + ", testUrl: " + testUrl.value_or("null") + ")";
}

// An absent now and an empty one count alike as no selection.
bool hasSelection(const Proxy& proxy) {
    return proxy.now && !proxy.now->empty();
}

// Works on a copy and leaves the caller's group as it was. The group's own now becomes an empty
// string even if it was absent, while a member's now is touched only when it held text, so a
// member without one stays without.
Group withoutSelection(const Group& group) {
    Group out = group;
    out.now = std::string();
    for (auto& member : out.all) {
        if (hasSelection(member)) {
            member.now = std::string();
        }
    }
    return out;
}

namespace {

// In global mode only the group named GLOBAL can pass. In the other modes hidden must be present
// and false, because an absent optional does not equal false. At least one member must also be
// usable on this platform, so a group with no members fails. Direct mode is not handled here; the
// callers return before they get this far.
bool isSimpleGroup(const Group& g, const GroupIndex& index, Mode mode) {
    if (!(mode == Mode::global ? g.name == "GLOBAL" : g.hidden == false)) {
        return false;
    }
    return std::any_of(g.all.begin(), g.all.end(),
                       [&](const Proxy& member) { return platformProxyUsable(member, index); });
}

}  // namespace

std::vector<Group> simpleGroupsForMode(const std::vector<Group>& groups, Mode mode) {
    if (mode == Mode::direct) {
        return {};
    }
    // Built over the whole list, not just the groups that pass, so a member naming a filtered-out
    // group can still be looked up.
    GroupIndex index(groups);
    std::vector<Group> out;
    for (const auto& g : groups) {
        if (isSimpleGroup(g, index, mode)) {
            out.push_back(g);
        }
    }
    return out;
}

// Finds in one pass what the two-step form would give: the first passing Selector, or else the
// first passing group. If the passing groups are a non-Selector A, then Selectors B and C, the
// result is B; with A alone it is A. A change to the choice in simpleMainGroup has to be made here
// too.
std::optional<Group> simpleMainGroupForMode(const std::vector<Group>& groups, Mode mode) {
    if (mode == Mode::direct) {
        return std::nullopt;
    }
    GroupIndex index(groups);
    // Points into the caller's list, so the fallback group is copied only if no Selector turns up.
    const Group* first = nullptr;
    for (const auto& g : groups) {
        if (!isSimpleGroup(g, index, mode)) {
            continue;
        }
        if (g.type == GroupType::Selector) {
            return g;
        }
        if (!first) {
            first = &g;
        }
    }
    return first ? std::optional<Group>(*first) : std::nullopt;
}

// Expects a list already narrowed to the mode: it looks at neither the hidden flag nor the
// usability of members. An empty list gives nullopt.
std::optional<Group> simpleMainGroup(const std::vector<Group>& groups) {
    for (const auto& g : groups) {
        if (g.type == GroupType::Selector) {
            return g;
        }
    }
    if (!groups.empty()) {
        return groups.front();
    }
    return std::nullopt;
}

// Global mode keeps every group here, hidden ones included, whereas simpleGroupsForMode keeps only
// GLOBAL. Members are not checked for usability either, so the two lists are not interchangeable.
const reactive::Provider<GroupsState> currentGroupsStateProvider(
    "currentGroupsStateProvider", [](reactive::Ref& ref) {
        Mode mode =
            ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) { return c.mode; });
        const auto& groups = ref.watch(groupsProvider);
        GroupsState state;
        if (mode == Mode::direct) {
            return state;
        }
        for (const auto& g : groups) {
            // In rule mode a group whose hidden flag is absent is left out too.
            if (mode == Mode::rule && g.hidden != false) {
                continue;
            }
            // With the selections blanked, a switch from one chosen name to another leaves this
            // value equal to the one before, provided nothing else in the groups changed.
            state.value.push_back(withoutSelection(g));
        }
        return state;
    });

// A set run time counts as started, and suspension turns isStart off while the run time stays set.
// The system proxy flag, the bypass list and the port are passed on in either case, so a reader
// has to combine them with isStart.
const reactive::Provider<ProxyState> proxyStateProvider(
    "proxyStateProvider", [](reactive::Ref& ref) {
        bool suspended = ref.watch(suspendProvider);
        bool started = ref.watch(runTimeProvider,
                                 [](const std::optional<int64_t>& t) { return t.has_value(); });
        // Both settings travel in one small record with its own equality, which ties the watch to
        // these two fields rather than to all of NetworkProps.
        auto selector = ref.watch(networkSettingProvider, [](const NetworkProps& n) {
            return SystemProxySelectorState{n.systemProxy, n.bypassDomain};
        });
        int64_t port = ref.watch(patchClashConfigProvider,
                                 [](const PatchClashConfig& c) { return c.mixedPort; });
        return ProxyState{started && !suspended, selector.systemProxy, selector.bypassDomain, port};
    });

// Yields the requested URL trimmed, or the configured one when nothing usable was requested. An
// absent URL, "" and "  " all end at the configured URL, although they are three different keys of
// the family.
const reactive::Family<std::optional<std::string>, reactive::Provider<std::string>>
    realTestUrlProvider("realTestUrlProvider", [](const std::optional<std::string>& url,
                                                  std::string name) {
        return std::make_unique<reactive::Provider<std::string>>(
            std::move(name), [url](reactive::Ref& ref) {
                if (url) {
                    std::string t = trimmed(*url);
                    if (!t.empty()) {
                        return t;
                    }
                }
                // Reached only on the fallback path, so a provider with a usable URL of its own
                // does not depend on the configuration.
                return ref.watch(patchClashConfigProvider,
                                 [](const PatchClashConfig& c) { return trimmed(c.testUrl); });
            });
    });

// Gives the stored choice for a group as it stands, without checking that the group exists or
// still has that member. selectedProxyNameProvider adds the group's own data.
const reactive::Family<std::string, reactive::Provider<std::optional<std::string>>>
    proxyNameProvider("proxyNameProvider", [](const std::string& group, std::string name) {
        return std::make_unique<reactive::Provider<std::optional<std::string>>>(
            std::move(name), [group](reactive::Ref& ref) {
                return ref.watch(selectedMapProvider,
                                 [group](const SelectedMap& m) -> std::optional<std::string> {
                                     // Null when the map has no entry for the group. The string is
                                     // copied out, so the result does not hang on the map's
                                     // lifetime.
                                     const std::string* v = selectedFor(m, group);
                                     return v ? std::optional<std::string>(*v) : std::nullopt;
                                 });
            });
    });

const reactive::Family<std::string, reactive::Provider<std::optional<std::string>>>
    selectedProxyNameProvider("selectedProxyNameProvider", [](const std::string& groupName,
                                                              std::string name) {
        return std::make_unique<reactive::Provider<std::optional<std::string>>>(
            std::move(name), [groupName](reactive::Ref& ref) -> std::optional<std::string> {
                // A group with no stored choice enters the resolution below as an empty name.
                const std::string chosen = ref.watch(proxyNameProvider(groupName)).value_or("");
                // Only the name is kept between changes of the groups, not a copy of the group.
                auto selected =
                    ref.watch(groupsProvider,
                              [groupName, chosen](
                                  const std::vector<Group>& all) -> std::optional<std::string> {
                                  const Group* found = nullptr;
                                  for (const auto& g : all) {
                                      if (g.name == groupName) {
                                          found = &g;  // the last of that name
                                      }
                                  }
                                  if (!found) {
                                      return std::nullopt;
                                  }
                                  return getCurrentSelectedName(*found, chosen);
                              });
                // An unknown group, an empty name and a built-in outbound are folded into one
                // answer, nullopt, so readers have a single case for nothing to show.
                if (!selected || selected->empty() || isBuiltInOutbound(*selected)) {
                    return std::nullopt;
                }
                return selected;
            });
    });

// Handed out as a shared pointer to const: watchers get the same index without a copy, and none of
// them can alter it.
const reactive::Provider<std::shared_ptr<const GroupIndex>> groupIndexProvider(
    "groupIndexProvider", [](reactive::Ref& ref) {
        return std::make_shared<const GroupIndex>(ref.watch(groupsProvider));
    });

// Each line row watches one of these; they share one index instead of each indexing all
// the groups again.
const reactive::Family<std::string, reactive::Provider<SelectedProxyState>>
    realSelectedProxyStateProvider("realSelectedProxyStateProvider", [](const std::string& proxy,
                                                                        std::string name) {
        return std::make_unique<reactive::Provider<SelectedProxyState>>(
            std::move(name), [proxy](reactive::Ref& ref) {
                // Copied rather than bound by reference, so this body's own share keeps the index
                // alive until the resolution below is done.
                const std::shared_ptr<const GroupIndex> index = ref.watch(groupIndexProvider);
                // The starting state carries just the asked name and no test URL, so a URL in the
                // result can only have come from the resolution.
                return getRealSelectedProxyState(SelectedProxyState{proxy, false, std::nullopt},
                                                 *index, ref.watch(selectedMapProvider));
            });
    });

// The delay is looked up under the resolved proxy and the effective URL, not under the key as
// given. A group and the proxy it leads to therefore show the same figure when their URLs agree.
const reactive::Family<DelayKey, reactive::Provider<std::optional<int64_t>>> delayProvider(
    "delayProvider",
    [](const DelayKey& key, std::string name) {
        return std::make_unique<reactive::Provider<std::optional<int64_t>>>(
            std::move(name), [key](reactive::Ref& ref) {
                const auto& url = ref.watch(realTestUrlProvider(key.testUrl));
                const auto& real = ref.watch(realSelectedProxyStateProvider(key.proxyName));
                // The URL and the name are copied because url and real refer to values owned by
                // other providers, while the selector below must own what it captures.
                std::string effective = effectiveUrl(real, url);
                std::string proxy = real.proxyName;
                return ref.watch(delayDataSourceProvider,
                                 [effective, proxy](const DelayMapView& v) {
                                     return v.delay(effective, proxy);
                                 });
            });
    },
    reactive::FamilyNaming::appended);

// Resolves the key by the same steps as delayProvider, so the phase and the delay shown for one
// DelayKey concern the same proxy and URL. The steps have to stay alike in both.
const reactive::Family<DelayKey, reactive::Provider<std::optional<DelayTestPhase>>>
    delayTestPhaseProvider(
        "delayTestPhaseProvider",
        [](const DelayKey& key, std::string name) {
            return std::make_unique<reactive::Provider<std::optional<DelayTestPhase>>>(
                std::move(name), [key](reactive::Ref& ref) {
                    const auto& url = ref.watch(realTestUrlProvider(key.testUrl));
                    const auto& real = ref.watch(realSelectedProxyStateProvider(key.proxyName));
                    // Pending tests are filed under one string, so URL and name are joined by
                    // delayTestKey, with the URL first.
                    std::string testKey = delayTestKey(effectiveUrl(real, url), real.proxyName);
                    return ref.watch(
                        pendingDelayTestsProvider,
                        [testKey](const PendingDelayTestsView& v) { return v.phase(testKey); });
                });
        },
        reactive::FamilyNaming::appended);

// Holds full copies of the passing groups, in the order of the source list, and is empty in direct
// mode.
const reactive::Provider<std::vector<Group>> simpleGroupsProvider(
    "simpleGroupsProvider", [](reactive::Ref& ref) {
        Mode mode =
            ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) { return c.mode; });
        return simpleGroupsForMode(ref.watch(groupsProvider), mode);
    });

// The shared value is built from nullopt in direct mode, or when no group passes, so readers must
// allow for there being no group.
const reactive::Provider<SharedGroup> simpleCurrentGroupProvider(
    "simpleCurrentGroupProvider", [](reactive::Ref& ref) {
        Mode mode =
            ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) { return c.mode; });
        // Straight from the groups: a list of the simple groups would be one more copy of all.
        return SharedGroup(simpleMainGroupForMode(ref.watch(groupsProvider), mode));
    });

}  // namespace velquin
