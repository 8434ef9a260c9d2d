/*
 * Turns one snapshot of the core's proxy data and the user's choices into sorted groups. The
 * building is a plain function of its argument, so it can run on a worker, and the task form only
 * hands its state over and awaits the result. Printing and hashing cover the same five fields, and
 * both put the delay map in key order first.
 */
#include "app/core/compute_groups.h"

#include <algorithm>
#include <map>

#include "app/models/record_support.h"
#include "base/worker.h"

namespace velquin {
namespace {

// The match is exact and case-sensitive: "Selector" passes, "selector" does not. A type that is no
// string counts as no group.
bool isGroupTypeWord(const PayloadJson& type) {
    if (!type.is_string())
        return false;
    const auto& word = type.get_ref<const std::string&>();
    return word == "Selector" || word == "URLTest" || word == "Fallback" || word == "LoadBalance" ||
           word == "Relay";
}

using OrderedDelays = OrderedMap<std::string, OrderedMap<std::string, std::optional<int64_t>>>;

// The delay map in key order, so that equal states print and hash alike.
OrderedDelays ordered(const DelayMap& m) {
    std::map<std::string, std::map<std::string, std::optional<int64_t>>> sorted;
    for (const auto& [url, delays] : m)
        sorted[url] = {delays.begin(), delays.end()};
    OrderedDelays out;
    for (const auto& [url, delays] : sorted) {
        OrderedMap<std::string, std::optional<int64_t>> inner;
        for (const auto& [name, delay] : delays)
            inner.set(name, delay);
        out.set(url, std::move(inner));
    }
    return out;
}

OrderedMap<std::string, std::string> selections(const SelectedMap& m) {
    OrderedMap<std::string, std::string> out;
    for (const auto& [group, name] : m)
        out.set(group, name);
    return out;
}

}  // namespace

std::string toString(const ComputeGroupsState& state) {
    detail::RecordPrinter printer("ComputeGroupsState");
    printer.field("proxiesData", state.proxiesData);
    printer.field("sortType", state.sortType);
    printer.field("delayMap", ordered(state.delayMap));
    printer.field("selectedMap", selections(state.selectedMap));
    printer.field("defaultTestUrl", state.defaultTestUrl);
    return printer.finish();
}

std::size_t hashValue(const ComputeGroupsState& state) {
    std::size_t seed = detail::typeSeed("ComputeGroupsState");
    seed = detail::hashMix(seed, std::hash<std::string>{}(toString(state.proxiesData)));
    seed = detail::hashMix(seed, detail::hashOf(state.sortType));
    seed = detail::hashMix(seed, detail::hashOf(ordered(state.delayMap)));
    for (const auto& [group, name] : state.selectedMap)
        seed = detail::hashMix(seed, detail::hashMix(detail::hashOf(group), detail::hashOf(name)));
    return detail::hashMix(seed, detail::hashOf(state.defaultTestUrl));
}

std::vector<Group> buildGroups(const ComputeGroupsState& state) {
    const PayloadJson& proxies = state.proxiesData.proxies;
    if (!proxies.is_object() || proxies.empty())
        return {};
    std::vector<Group> groups;
    // This list sets the order and the choice: a group in `proxies` that is not named here is left
    // out, and a name listed twice gives two groups.
    for (const auto& name : state.proxiesData.all) {
        auto entry = proxies.find(name);
        if (entry == proxies.end() || !entry->is_object())
            continue;
        auto type = entry->find("type");
        if (type == entry->end() || !isGroupTypeWord(*type))
            continue;
        // Member names are replaced by their entries in a copy, while lookups go to the untouched
        // original. With "all" = ["A", "B"] and only A in `proxies`, the copy holds [entry of A].
        // A member that is itself a group keeps its own "all" as plain names, so groups that refer
        // to each other cannot recurse.
        PayloadJson copy = *entry;
        PayloadJson members = PayloadJson::array();
        if (auto all = entry->find("all"); all != entry->end() && all->is_array())
            for (const auto& member : *all)
                if (member.is_string())
                    if (auto found = proxies.find(member.get<std::string>());
                        found != proxies.end())
                        members.push_back(*found);
        // Set even when the entry had no "all" array, so the group is then read with an empty
        // member list.
        copy["all"] = std::move(members);
        groups.push_back(Group::fromJson(Json(copy)));
    }
    std::optional<std::string> testUrl = state.defaultTestUrl;
    return computeSort(groups, state.sortType, state.delayMap, state.selectedMap, testUrl);
}

base::Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state) {
    // The closure owns the state, so the worker reads nothing that belongs to the caller.
    auto build = [state = std::move(state)] { return buildGroups(state); };
    co_return co_await base::onWorker(std::move(build));
}

}  // namespace velquin
