#pragma once
// The signed-in account's subscription as the service reports it ("user/getSubscribe").

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"

namespace velquin {

struct PlatformSubscription {
    std::string email;
    bool isFree = false;
    bool paid = false;
    std::optional<std::string> planName;
    bool advancedFeatures = false;
    bool socks5Chain = false;
    std::optional<int64_t> planId;
    int64_t upload = 0;
    int64_t download = 0;
    int64_t transferEnable = 0;
    std::optional<int64_t> expiredAt;
    std::optional<int64_t> nextResetAt;
    bool dailyReset = false;
    std::string subscribeUrl;

    bool operator==(const PlatformSubscription&) const = default;

    // Reads the "data" object of "user/getSubscribe"; PlatformFormatError when it is unusable.
    static PlatformSubscription fromJson(const base::Json& object);
    // Seconds since the epoch (a millisecond value is scaled down); none when absent.
    static std::optional<int64_t> parseExpiry(const base::Json* value);

    // "no_subscription", "unavailable", "expired", "active" or "exhausted" at `nowSeconds`.
    std::string status(int64_t nowSeconds) const;
    bool active(int64_t nowSeconds) const { return status(nowSeconds) == "active"; }
};

}  // namespace velquin
