#pragma once
// The proxy groups the app shows, built from the core's "proxy.list" answer on a worker.

#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/core_payload.h"
#include "app/models/core_records.h"
#include "app/models/proxy_selection.h"
#include "base/task.h"

namespace velquin {

struct ComputeGroupsState {
    ProxiesData proxiesData{};
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap{};
    SelectedMap selectedMap{};
    std::string defaultTestUrl{};

    bool operator==(const ComputeGroupsState&) const = default;
};
std::string toString(const ComputeGroupsState& state);
std::size_t hashValue(const ComputeGroupsState& state);

// The groups of `all` in the core's order, each with its members' entries, sorted as the user
// asked. Entries that are no group (or no map) are skipped, members without an entry dropped.
std::vector<Group> buildGroups(const ComputeGroupsState& state);
// buildGroups on a worker.
base::Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state);

}  // namespace velquin
