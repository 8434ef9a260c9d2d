#pragma once
// Derived connection state and the option records handed to the core.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/database/providers.h"
#include "app/models/core_params.h"
#include "app/models/overrides.h"
#include "app/models/profile.h"
#include "app/models/proxy_selection.h"
#include "app/models/vpn_options.h"
#include "reactive/reactive.h"

namespace velquin {

struct SetupPatch {
    bool appendSystemDns = false;
    bool bypassPrivateRoute = false;
    PatchClashConfig patchConfig;
    bool operator==(const SetupPatch&) const = default;
};

struct GroupsReloadTrigger {
    bool isProxies = false;
    int64_t sortNum = 0;
    ProxiesSortType sortType = ProxiesSortType::none;
    bool operator==(const GroupsReloadTrigger&) const = default;
};

using ProfileLabelMap = OrderedMap<std::string, int64_t>;

extern const reactive::Provider<bool> isStartProvider;
extern const reactive::Provider<bool> suspendProvider;
extern const reactive::Provider<std::optional<Profile>> currentProfileProvider;
extern const reactive::Family<std::optional<int64_t>, reactive::Provider<std::optional<Profile>>>
    profileProvider;
extern const reactive::Provider<ProfileLabelMap> profileProvidersProvider;
extern const reactive::Provider<SelectedMap> selectedMapProvider;
extern const reactive::Provider<CoreOptions> coreOptionsProvider;
extern const reactive::Provider<UpdateParams> updateParamsProvider;
extern const reactive::Provider<SetupPatch> setupPatchProvider;
extern const reactive::AsyncProvider<std::vector<std::string>> vpnRouteAddressProvider;
extern const reactive::AsyncProvider<VpnOptions> vpnOptionsProvider;
extern const reactive::Provider<GroupsReloadTrigger> needUpdateGroupsProvider;
extern const reactive::Provider<ProxiesSortType> effectiveProxiesSortProvider;

// Subtracts CIDR blocks from route addresses. The routing add-ons install the real one;
// until then a subtraction with something to exclude fails.
using CidrSubtractor = std::function<std::vector<std::string>(
    const std::vector<std::string>& routes, const std::vector<std::string>& excluded)>;
void setCidrSubtractor(CidrSubtractor subtractor);

}  // namespace velquin
