#pragma once
// The core configuration build: one profile's raw configuration and the app's settings turned
// into the YAML the core loads, with its counts and digest. A pure function of its input
// apart from moving provider files of the older naming scheme into place.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/models/make_real_profile_state.h"
#include "base/task.h"

namespace velquin {

// "GEOSITE,private,DIRECT", "GEOIP,LAN,DIRECT,no-resolve", "GEOSITE,cn,DIRECT", "GEOIP,CN,DIRECT".
const std::vector<std::string>& defaultGeoRules();

// Used when a profile's DNS is off: it is switched on with fake-ip and these resolvers.
const std::vector<std::string>& fallbackDohResolvers();

// The build body; throws on a raw configuration of unexpected shape and on the SOCKS5 chain's
// format error.
ProfileBuildResult makeRealProfile(const MakeRealProfileState& state);
// The same, taking the raw configuration over instead of copying it.
ProfileBuildResult makeRealProfile(MakeRealProfileState&& state);
// The same on a background worker.
base::Task<ProfileBuildResult> makeRealProfileTask(MakeRealProfileState state);

// The target of the last MATCH rule with a non-empty target, or nothing.
std::optional<std::string> lastMatchTarget(const std::vector<std::string>& rules);
// Lengths of "proxy-groups", "proxies" and "rules" when each is a list, else 0.
ConfigCounts configCountsOf(const Json& config);

// The path of a profile's provider file: profiles/providers/<id>/<folder>/<md5 of key>.
std::filesystem::path getProvidersFilePathInner(const std::string& profilesPath, int64_t profileId,
                                                const std::string& folder, const std::string& key);

// Writes the core's configuration file atomically, readable and writable by its owner only
// (it holds the controller secret and proxy credentials).
void writeCoreConfigFile(const std::filesystem::path& target, const std::string& yaml);

std::string md5Hex(std::string_view bytes);

}  // namespace velquin
