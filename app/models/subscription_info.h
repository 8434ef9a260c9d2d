#pragma once
// The traffic and expiry summary that a subscription server (or a core provider) reports.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velquin {

struct SubscriptionInfo {
    int64_t upload = 0;
    int64_t download = 0;
    int64_t total = 0;
    int64_t expire = 0;  // seconds since the epoch; 0 for none
    bool operator==(const SubscriptionInfo&) const = default;
};

std::string toString(const SubscriptionInfo& info);
// {"upload", "download", "total", "expire"}, in this order.
nlohmann::ordered_json toJson(const SubscriptionInfo& info);
// Missing or null keys give 0; numbers are truncated.
SubscriptionInfo subscriptionInfoFromJson(const nlohmann::ordered_json& json);

// Parses a "subscription-userinfo" header ("upload=1; download=2; …"); unreadable parts are
// skipped and absent values are 0. No header gives all zeros.
SubscriptionInfo subscriptionInfoFormHString(const std::optional<std::string>& header);

// The core's form: capitalised keys ("Upload", …); none for an absent or null object.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const nlohmann::ordered_json* json);

}  // namespace velquin
