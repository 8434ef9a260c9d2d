/*
 * Declares the values and providers through which group lists, choices and delays are read.
 * Callers with a list and a mode at hand can use the plain functions; the others watch a provider,
 * which supplies both. The structs compare by all their fields, and DelayKey, with its hash and
 * toString, serves as the key of the two delay families.
 */
#pragma once
// Groups, selections and delays as the screens, the tray and the commands read them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/shared_value.h"
#include "app/models/core_records.h"
#include "app/models/proxy_selection.h"
#include "reactive/reactive.h"

namespace velquin {

// The groups in it have their selections blanked; a reader that needs the current choice takes it
// from selectedProxyNameProvider.
struct GroupsState {
    std::vector<Group> value;
    bool operator==(const GroupsState&) const = default;
};
std::string toString(const GroupsState& state);

struct SystemProxySelectorState {
    bool systemProxy = false;
    std::vector<std::string> bypassDomain;
    bool operator==(const SystemProxySelectorState&) const = default;
};

struct ProxyState {
    // As filled by proxyStateProvider, true only while started and not suspended.
    bool isStart = false;
    bool systemProxy = false;
    std::vector<std::string> bassDomain;  // so spelt
    int64_t port = 0;
    bool operator==(const ProxyState&) const = default;
};
std::string toString(const ProxyState& state);

// Equality takes testUrl as it stands: an absent URL and an empty one are different keys, though
// both resolve to the configured URL.
struct DelayKey {
    std::string proxyName;
    std::optional<std::string> testUrl;
    bool operator==(const DelayKey&) const = default;
    std::string toString() const;
};

bool hasSelection(const Proxy& proxy);
Group withoutSelection(const Group& group);
std::vector<Group> simpleGroupsForMode(const std::vector<Group>& groups, Mode mode);
std::optional<Group> simpleMainGroup(const std::vector<Group>& groups);
// simpleMainGroup(simpleGroupsForMode(groups, mode)), copying only that group.
std::optional<Group> simpleMainGroupForMode(const std::vector<Group>& groups, Mode mode);

using SharedGroup = SharedValue<Group>;

extern const reactive::Provider<GroupsState> currentGroupsStateProvider;
extern const reactive::Provider<ProxyState> proxyStateProvider;
extern const reactive::Family<std::optional<std::string>, reactive::Provider<std::string>>
    realTestUrlProvider;
extern const reactive::Family<std::string, reactive::Provider<std::optional<std::string>>>
    proxyNameProvider;
extern const reactive::Family<std::string, reactive::Provider<std::optional<std::string>>>
    selectedProxyNameProvider;
// The name index of groupsProvider's list, made once per value of the list.
extern const reactive::Provider<std::shared_ptr<const GroupIndex>> groupIndexProvider;
extern const reactive::Family<std::string, reactive::Provider<SelectedProxyState>>
    realSelectedProxyStateProvider;
extern const reactive::Family<DelayKey, reactive::Provider<std::optional<int64_t>>> delayProvider;
extern const reactive::Family<DelayKey, reactive::Provider<std::optional<DelayTestPhase>>>
    delayTestPhaseProvider;
extern const reactive::Provider<std::vector<Group>> simpleGroupsProvider;
extern const reactive::Provider<SharedGroup> simpleCurrentGroupProvider;

}  // namespace velquin

template <>
struct std::hash<velquin::DelayKey> {
    // Uses the same two fields as ==, so equal keys hash alike. The factor 31 makes the two parts
    // count differently, and the unsigned arithmetic simply wraps. A field added to DelayKey joins
    // == by itself but has to be added here by hand to affect the hash.
    std::size_t operator()(const velquin::DelayKey& k) const {
        return std::hash<std::string>{}(k.proxyName) * 31 +
               std::hash<std::optional<std::string>>{}(k.testUrl);
    }
};
