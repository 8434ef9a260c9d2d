/*
 * Holds plain value records for proxy groups and delay results, with two stateless helpers. One
 * orders delay results for sorting. The other settles which proxy name a group shows, from its own
 * now and a remembered choice.
 */
#pragma once
// TEMPORARY stand-ins for the core data records (groups and proxies) until the settings
// records land on main; only the fields the state code reads. Delete on merge.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquin {

enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };

struct Proxy {
    std::string name;
    std::string type;
    std::optional<std::string> now;
    std::optional<std::string> providerName;
    bool operator==(const Proxy&) const = default;
};

struct Group {
    GroupType type = GroupType::Selector;
    std::vector<Proxy> all;
    std::optional<std::string> now;
    std::optional<bool> hidden;
    std::optional<std::string> testUrl;
    std::string icon;
    std::string name;
    bool operator==(const Group&) const = default;
};

struct DelayState {
    int64_t delay = 0;
    bool group = false;
    bool operator==(const DelayState&) const = default;
};

// Positive delays rank first, then 0, then -1, then other negatives; ties go to the smaller delay,
// then to group results. So 80 sorts before 200, and 200 before 0.
inline int compareTo(const DelayState& a, const DelayState& b) {
    auto cls = [](int64_t d) { return d > 0 ? 0 : d == 0 ? 1 : d == -1 ? 2 : 3; };
    if (cls(a.delay) != cls(b.delay)) {
        return cls(a.delay) < cls(b.delay) ? -1 : 1;
    }
    if (a.delay != b.delay) {
        return a.delay < b.delay ? -1 : 1;
    }
    if (a.group != b.group) {
        return a.group ? -1 : 1;
    }
    return 0;
}

// For URLTest and Fallback the group's non-empty now wins. Other types keep remembered while it is
// a member; an empty member list counts as containing it.
inline std::string getCurrentSelectedName(const Group& g, const std::string& remembered) {
    if (g.type == GroupType::URLTest || g.type == GroupType::Fallback) {
        return g.now && !g.now->empty() ? *g.now : remembered;
    }
    bool member = g.all.empty();
    for (const auto& p : g.all) {
        member = member || p.name == remembered;
    }
    if (!remembered.empty() && member) {
        return remembered;
    }
    return g.now.value_or("");
}

enum class ProxiesSortType { none, delay, name };

}  // namespace velquin
