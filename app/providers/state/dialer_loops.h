#pragma once
// Dialer-loop detection for the app's own proxies: a dialer link from P to T is a loop when
// following dialer links and group memberships from T leads back to P.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velquin {

// What loop detection reads of a stored proxy group.
struct DialerGroup {
    std::string name;
    std::optional<std::vector<std::string>> proxies;
    bool includeAllProxies = false;
    std::string filter;
    std::string excludeFilter;
    std::string excludeType;
};

// Proxy name -> dialer target, in insertion order (a later entry of a name replaces the
// target and keeps the place).
using DialerMap = std::vector<std::pair<std::string, std::string>>;
void setDialer(DialerMap& map, const std::string& proxy, const std::string& target);

// True when the group takes in every proxy: include-all with no filter of any kind.
bool takesInEveryProxy(const DialerGroup& group);

class DialerGraph {
public:
    DialerGraph(const std::vector<DialerGroup>& groups, const DialerMap& dialers);
    const std::unordered_set<std::string>& members() const { return members_; }
    // Node name -> successors, in insertion order.
    const std::vector<std::pair<std::string, std::vector<std::string>>>& successors() const {
        return successors_;
    }

private:
    std::unordered_set<std::string> members_;
    std::vector<std::pair<std::string, std::vector<std::string>>> successors_;
};

class DialLoops {
public:
    DialLoops(const std::vector<DialerGroup>& groups, const DialerMap& dialers);
    // Names of the proxies whose dialer link lies on a loop.
    const std::unordered_set<std::string>& loops() const { return loops_; }

private:
    std::unordered_set<std::string> loops_;
};

// What the proxies payload reads of a stored custom proxy.
struct AppProxy {
    int64_t id = 0;
    nlohmann::ordered_json definition;  // a Clash proxy map with its "name"
};

// The proxy definitions of a profile built from the database: only proxies that some group
// lists, each with its dialer ("dialer-proxy") from `dialers` (proxy id -> target) unless the
// link would lead back to the proxy; such links are dropped and logged.
std::vector<nlohmann::ordered_json> appProxiesPayload(
    const std::vector<AppProxy>& proxies,
    const std::vector<std::pair<int64_t, std::string>>& dialers,
    const std::vector<DialerGroup>& groups);

// Strongly connected components (Tarjan), numbered in the order they complete. Iterative,
// so a long dialer chain cannot exhaust the stack.
std::vector<int> componentsOf(const std::vector<std::vector<int>>& successors);

}  // namespace velquin
