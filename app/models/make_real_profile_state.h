#pragma once
// The input of one core-configuration build: everything the build reads, copied into one
// immutable record that travels to the worker.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/clash_config.h"
#include "app/models/domain_routing.h"
#include "app/models/mitm_module.h"
#include "app/models/profile_records.h"
#include "app/models/socks5_chain.h"

namespace velquin {

struct MakeRealProfileState {
    std::string profilesPath{};
    int64_t profileId = 0;
    Json rawConfig = Json::object();
    PatchClashConfig realPatchConfig{};
    ProfileOverrides overrides{};
    bool bypassPrivateRoute = false;
    bool keepEmptyDnsOverrides = true;
    bool appendSystemDns = false;
    std::vector<ProxyGroup> proxyGroups{};
    std::vector<Rule> rules{};
    std::vector<Rule> addedRules{};
    std::string defaultUA{};
    std::vector<std::string> authentication{};
    Json injectedProxyProviders = Json::object();
    Json injectedRuleProviders = Json::object();
    std::optional<std::string> matchTarget{};
    bool geoRouting = true;
    std::optional<std::string> fallbackTarget{};
    bool hasProfileGroups = false;
    bool safeMode = false;
    std::vector<MitmModuleContent> mitmModules{};
    Socks5ChainConfig socks5Chain{};
    bool socks5ChainAllowed = false;
    DomainRoutes domainRoutes{};
    std::optional<int64_t> domainRoutesExpireAt{};

    bool operator==(const MakeRealProfileState&) const = default;
};
VELQUIN_RECORD(MakeRealProfileState, profilesPath, profileId, rawConfig, realPatchConfig, overrides,
               bypassPrivateRoute, keepEmptyDnsOverrides, appendSystemDns, proxyGroups, rules,
               addedRules, defaultUA, authentication, injectedProxyProviders, injectedRuleProviders,
               matchTarget, geoRouting, fallbackTarget, hasProfileGroups, safeMode, mitmModules,
               socks5Chain, socks5ChainAllowed, domainRoutes, domainRoutesExpireAt)

struct ConfigCounts {
    int64_t groups = 0;
    int64_t proxies = 0;
    int64_t rules = 0;
    bool operator==(const ConfigCounts&) const = default;
};
VELQUIN_RECORD(ConfigCounts, groups, proxies, rules)

struct ProfileBuildResult {
    ConfigCounts counts{};
    std::string md5{};
    std::string yaml{};
    bool operator==(const ProfileBuildResult&) const = default;
};
VELQUIN_RECORD(ProfileBuildResult, counts, md5, yaml)

}  // namespace velquin
