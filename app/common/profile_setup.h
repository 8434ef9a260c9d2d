#pragma once
// Preparing one build for the profile being applied: base mode (the core parsed the profile
// and the build is an overlay) or full mode (the build is the whole configuration), then the
// build on a worker and the result shaped for "config.setup".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/javascript.h"
#include "app/models/core_payload.h"
#include "app/models/make_real_profile_state.h"
#include "app/models/resources.h"
#include "base/task.h"

namespace velquin {

// What a custom profile may draw on besides its own proxies: other stored profiles serving as
// proxy providers under their labels, and the app's rule providers.
struct InjectedProviderSources {
    std::vector<std::pair<std::string, int64_t>> profileProviders{};  // label -> profile id
    std::vector<ClashProvider> clashProviders{};
};

struct InjectedProviders {
    Json proxies = Json::object();  // provider name -> the core's provider map
    Json rules = Json::object();
};

// What the setup command has read for the profile (its setup state and settings).
struct ProfileSetupInput {
    std::optional<int64_t> profileId{};
    bool custom = false;
    // The script's text when the profile extends itself with one (empty: none).
    std::string script{};
    // The app's proxies for a custom profile (its raw configuration's "proxies").
    Json appProxies = Json::array();
    std::vector<ProxyGroup> proxyGroups{};
    std::vector<Rule> rules{};
    std::vector<Rule> addedRules{};
    ProfileOverrides overrides{};
    Json injectedProxyProviders = Json::object();
    Json injectedRuleProviders = Json::object();
    // Resolved into the two maps above for the providers the profile uses.
    InjectedProviderSources providerSources{};
    std::optional<std::string> matchTarget{};
    std::vector<MitmModuleContent> mitmModules{};
    PatchClashConfig coreSettings{};
    DomainRoutingPatch domainRouting{};
    bool appendSystemDns = false;
    bool bypassPrivateRoute = false;
    std::vector<std::string> authentication{};
    std::string defaultUA{};
    std::string profilesPath{};
    // Build the whole configuration even where base mode would do (developer tools).
    bool preferFull = false;
};

struct ProfileBaseAnswer {
    ProfileBase base{};
    std::string path{};  // the profile file the core parsed
};

// The calls a setup makes on the core and the account state. The core calls go to the
// core controller ("profile.base", "config.read").
class ProfileSetupSources {
public:
    virtual ~ProfileSetupSources() = default;
    virtual base::Task<ProfileBaseAnswer> getProfileBase(int64_t profileId) = 0;
    virtual base::Task<Json> readConfig(int64_t profileId) = 0;
    // The chain settings when the profile is the account's own and the account is signed in,
    // else nothing. Throws when the stored settings cannot be read.
    virtual base::Task<std::optional<Socks5ChainConfig>> socks5Chain() = 0;
    virtual bool socks5ChainAllowed() = 0;
    virtual bool safeMode() = 0;
    virtual ScriptEvaluator& scriptEvaluator() = 0;
    // Makes sure the file of a used rule provider exists (it never fails: a provider that
    // cannot be prepared comes back as it was). The default leaves it alone.
    virtual base::Task<ClashProvider> prepareRuleProvider(ClashProvider provider) {
        co_return provider;
    }
};

// The providers the profile's groups ("use") and rules (RULE-SET, also nested) name, and for a
// custom profile those its overrides name; nothing unless something is used.
base::Task<InjectedProviders> resolveInjectedProviders(const InjectedProviderSources& sources,
                                                       const ProfileOverrides& overrides,
                                                       bool custom,
                                                       const std::vector<ProxyGroup>& groups,
                                                       const std::vector<Rule>& rules,
                                                       ProfileSetupSources& setup);

struct ProfileSetupResult {
    std::optional<SetupBase> base{};
    ConfigCounts counts{};
    std::string md5{};
    std::string yaml{};
};

bool isFullMode(const ProfileSetupInput& input, const Socks5ChainConfig& chain);

// Fails with the first failing core call, script or build; there is no partial result.
base::Task<ProfileSetupResult> getProfile(ProfileSetupInput input, ProfileSetupSources& sources);

// Base mode's result from the overlay's build and the core's base.
ProfileSetupResult baseModeResult(const ProfileBuildResult& overlay, const ProfileBaseAnswer& base,
                                  const std::string& fallbackTarget,
                                  const std::vector<Rule>& addedRules);

}  // namespace velquin
