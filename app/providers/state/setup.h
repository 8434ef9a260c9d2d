#pragma once
// The setup state: everything stored for one profile that goes into its core configuration,
// apart from the app-wide settings. Its equality decides whether a connect re-applies.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/clash_config.h"
#include "app/models/profile.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"
#include "app/providers/state/dialer_loops.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

struct SetupState {
    std::optional<int64_t> profileId;
    std::optional<int64_t> profileLastUpdateDate;
    ProfileType profileType = ProfileType::file;
    ExtendType extendType = ExtendType::standard;
    std::vector<Rule> rules;
    std::vector<ProxyGroup> proxyGroups;
    std::vector<Rule> addedRules;
    std::optional<Script> script;
    ProfileOverrides overrides;
    std::vector<ClashProvider> clashProviders;
    OrderedMap<std::string, int64_t> profileProviders;
    std::vector<CustomProxy> appProxies;
    std::vector<std::pair<int64_t, std::string>> proxyDialers;
    std::optional<std::string> matchTarget;
    std::vector<MitmModuleSource> mitmModules;

    bool operator==(const SetupState&) const = default;
};

// The queries of the app database that the setup state reads; the database layer installs
// them. Each runs on the database's worker and fails the awaited result on error.
struct SetupStateQueries {
    std::function<base::Task<std::vector<Rule>>(int64_t profileId)> addedRules;
    std::function<base::Task<std::vector<Rule>>(int64_t profileId)> profileRules;
    std::function<base::Task<std::vector<ProxyGroup>>(int64_t profileId)> proxyGroups;
    std::function<base::Task<std::vector<ClashProvider>>()> clashProviders;
    std::function<base::Task<std::vector<CustomProxy>>()> customProxies;
    std::function<base::Task<std::vector<ProxyDialer>>(int64_t profileId)> proxyDialers;
    std::function<base::Task<std::optional<Script>>(int64_t scriptId)> script;
};
void setSetupStateQueries(std::shared_ptr<const SetupStateQueries> queries);

// The overrides in force for a profile of the type, given the core settings.
ProfileOverrides setupOverridesFor(const std::optional<Profile>& profile,
                                   const PatchClashConfig& core);

extern const reactive::Family<std::optional<int64_t>, reactive::AsyncProvider<SetupState>>
    setupStateProvider;

// The proxies payload of a custom profile from its setup state.
std::vector<Json> appProxiesPayload(const std::vector<CustomProxy>& proxies,
                                    const std::vector<std::pair<int64_t, std::string>>& dialers,
                                    const std::vector<ProxyGroup>& groups);

}  // namespace velquin
