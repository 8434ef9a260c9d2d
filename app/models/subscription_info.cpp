#include "app/models/subscription_info.h"

#include "app/models/core_payload.h"

namespace velquin {

std::string toString(const SubscriptionInfo& i) {
    return "SubscriptionInfo(upload: " + std::to_string(i.upload) +
           ", download: " + std::to_string(i.download) + ", total: " + std::to_string(i.total) +
           ", expire: " + std::to_string(i.expire) + ")";
}

nlohmann::ordered_json toJson(const SubscriptionInfo& i) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["upload"] = i.upload;
    j["download"] = i.download;
    j["total"] = i.total;
    j["expire"] = i.expire;
    return j;
}

namespace {
SubscriptionInfo readWith(const nlohmann::ordered_json& json, const char* up, const char* down,
                          const char* total, const char* expire) {
    if (!json.is_object()) {
        throw PayloadTypeError("subscription info: expected a JSON object");
    }
    using payload_json::optionalInt;
    return SubscriptionInfo{optionalInt(json, up).value_or(0), optionalInt(json, down).value_or(0),
                            optionalInt(json, total).value_or(0),
                            optionalInt(json, expire).value_or(0)};
}
}  // namespace

SubscriptionInfo subscriptionInfoFromJson(const nlohmann::ordered_json& json) {
    return readWith(json, "upload", "download", "total", "expire");
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const nlohmann::ordered_json* json) {
    if (json == nullptr || json->is_null()) {
        return std::nullopt;
    }
    return readWith(*json, "Upload", "Download", "Total", "Expire");
}

}  // namespace velquin
