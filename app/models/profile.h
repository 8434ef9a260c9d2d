#pragma once
// One proxy profile: the signed-in account's subscription, a downloaded URL profile, a local
// file or a custom profile built from the database. Immutable value record.

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/enum/enum.h"
#include "app/enum/enum_traits.h"
#include "app/models/clash_config.h"
#include "app/models/record_support.h"
#include "app/models/subscription_info.h"

namespace velquin {

enum class ProfileType { file, url, custom };
VELQUIN_ENUM_TRAITS(ProfileType, VELQUIN_ENUM_N(file), VELQUIN_ENUM_N(url), VELQUIN_ENUM_N(custom));

struct Profile {
    int64_t id = 0;
    ProfileType type = ProfileType::file;
    std::string label;
    std::optional<std::string> currentGroupName;
    std::string url;
    std::string ageSecretKey;  // secret: never in the text form
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{std::chrono::hours(24)};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    StringMap selectedMap;
    OrderedSet<std::string> unfoldSet;
    ExtendType extendType = ExtendType::standard;
    std::optional<int64_t> scriptId;
    std::optional<std::string> matchTarget;
    std::optional<int64_t> order;
    ProfileOverrides overrides;

    // A new profile: url type when the url is not empty, else file; daily auto-update on.
    static Profile normal(int64_t id, std::optional<std::string> label, std::string url);

    // All 17 keys in field order; "lastUpdateDate" as ISO-8601 text, "autoUpdateDuration" in
    // microseconds.
    Json toJson() const;
    // Fails on a missing "id" or "autoUpdateDuration", an unknown word or a wrong type;
    // damaged overrides are salvaged.
    static Profile fromJson(const Json& json);

    bool operator==(const Profile&) const = default;
};

// "Profile(id: …, …)" without the age secret key.
std::string toString(const Profile& profile);
std::size_t hashValue(const Profile& profile);

// The host of the URL when it parses as a web URL ("http", "https", "ftp"), else the id.
std::string defaultLabel(const Profile& profile);
// The label trimmed, else the default label trimmed.
std::string realLabel(const Profile& profile);

}  // namespace velquin
