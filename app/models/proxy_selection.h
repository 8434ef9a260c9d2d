#pragma once
// Pure computations over the proxy groups the core reports: which node can carry traffic,
// which node really serves a selection behind nested groups, delay keys and member order.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/models/core_records.h"

namespace velquin {

// Test URL -> node name -> delay in ms (absent: not measured).
using DelayMap =
    std::unordered_map<std::string, std::unordered_map<std::string, std::optional<int64_t>>>;
// Group name -> chosen node name, in the order the choices were stored.
using SelectedMap = std::vector<std::pair<std::string, std::string>>;

// The chosen node of a group in a selection map, nullptr when none is stored.
const std::string* selectedFor(const SelectedMap& map, const std::string& group);

struct SelectedProxyState {
    std::string proxyName;
    bool group = false;
    std::optional<std::string> testUrl;
    bool operator==(const SelectedProxyState&) const = default;
};
std::string toString(const SelectedProxyState& s);

// A name index over one list of groups (a later group of the same name wins). It keeps
// positions and checks the name it finds there, so an index kept past a change of the list
// never reaches a group that is gone.
class GroupIndex {
public:
    explicit GroupIndex(const std::vector<Group>& groups);
    const Group* find(const std::string& name) const;

private:
    const std::vector<Group>* groups_;
    std::unordered_map<std::string, std::size_t> byName_;
};

// Whether the names stand for the core's built-in outbounds, never a group's selected node.
bool isBuiltInOutbound(const std::string& name);

bool platformProxyUsable(const Proxy& proxy, const std::vector<Group>& groups,
                         const std::unordered_set<std::string>& visited = {});
bool platformProxyUsable(const Proxy& proxy, const GroupIndex& index,
                         const std::unordered_set<std::string>& visited = {});

// The test URL, a NUL character and the node name.
std::string delayTestKey(const std::string& testUrl, const std::string& proxyName);

SelectedProxyState computeRealSelectedProxyState(const std::string& name,
                                                 const std::vector<Group>& groups,
                                                 const SelectedMap& selectedMap);
// Follows group selections down to the node in use. Groups that select each other in a
// cycle end the search at the first group met twice.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state,
                                             const GroupIndex& index,
                                             const SelectedMap& selectedMap);
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state,
                                             const std::vector<Group>& groups,
                                             const SelectedMap& selectedMap);

DelayState computeProxyDelayState(const DelayMap& delayMap, const std::vector<Group>& groups,
                                  const std::string& proxyName, const SelectedMap& selectedMap,
                                  const std::optional<std::string>& testUrl);

std::vector<Proxy> sortOfName(const std::vector<Proxy>& proxies);
std::vector<Proxy> sortOfDelay(const std::vector<Proxy>& proxies, const GroupIndex& index,
                               const DelayMap& delayMap, const SelectedMap& selectedMap,
                               const std::string& testUrl);
std::vector<Group> computeSort(const std::vector<Group>& groups, ProxiesSortType sortType,
                               const DelayMap& delayMap, const SelectedMap& selectedMap,
                               const std::optional<std::string>& defaultTestUrl);

// Compares two UTF-8 texts by their UTF-16 code units, as names are ordered.
int compareUtf16(const std::string& a, const std::string& b);

}  // namespace velquin
