#pragma once
// TEMPORARY stand-in for the profile record and the stored profile list until the profile
// issue lands them; only the fields the state code reads. Replace on merge.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/clash_config.h"
#include "app/models/record_support.h"
#include "reactive/reactive.h"

namespace velquin {

enum class ProfileType { file, url, custom };
VELQUIN_ENUM_TRAITS(ProfileType, VELQUIN_ENUM_N(file), VELQUIN_ENUM_N(url), VELQUIN_ENUM_N(custom));

struct Profile {
    int64_t id = 0;
    ProfileType type = ProfileType::file;
    std::string label;
    std::string url;
    std::optional<double> lastUpdateDateMillis;  // exact milliseconds since the epoch
    StringMap selectedMap;
    ExtendType extendType = ExtendType::standard;
    std::optional<int64_t> scriptId;
    std::optional<std::string> matchTarget;
    std::optional<ProfileOverrides> overrides;
    bool operator==(const Profile&) const = default;
};

// The host of a web URL, else the id as decimal text.
std::string defaultLabel(const Profile& profile);

// The stored profiles in the app's order.
extern const reactive::StateProvider<std::vector<Profile>> profilesProvider;

}  // namespace velquin
