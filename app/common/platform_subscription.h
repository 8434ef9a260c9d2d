#pragma once
// The signed-in account's subscription as the service reports it, the recognition and download
// of the service's own subscription URLs, the encrypted subscription envelope, and the
// decompression of profile bodies that arrive compressed without a label.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/common/platform_api.h"
#include "base/json.h"
#include "base/task.h"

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

// "user/getSubscribe" with the account's token; any unreadable answer is the generic error.
base::Task<PlatformSubscription> platformSubscription(PlatformApi& api, std::string token);

// True for the service's own subscription URLs: https on one of its origins, path
// "/api/v1/client/subscribe" or "/s/<one segment>".
bool managesSubscription(const PlatformApi& api, const std::string& url);

// Fetches a managed subscription URL through the service transport (API origins, failover),
// with the account's token when there is one.
base::Task<PlatformResponse> downloadSubscription(PlatformApi& api, std::string url,
                                                  std::optional<std::string> token,
                                                  std::string userAgent);

// The plaintext when `body` is the service's encrypted envelope, else the body as it is.
// Decryption runs on a worker.
base::Task<std::string> decodeSubscriptionContent(std::string body, std::string url);
// PlatformFormatError "Invalid encrypted subscription" for any failure. The body is used as
// scratch space for the payload's decoding.
std::string decryptSubscription(std::string body, const std::string& url);

// A decoded body larger than the cap; decompression stops there instead of filling memory.
class DecompressedTooLargeError : public std::runtime_error {
public:
    DecompressedTooLargeError()
        : std::runtime_error("Decompressed content exceeds the size limit") {}
};

inline constexpr size_t kMaxDecompressedBytes = size_t{128} << 20;

// gzip or zlib bodies (recognised by their first bytes) decompressed; anything else, and a
// body that does not decompress, unchanged. DecompressedTooLargeError over `limit`.
std::string decompressUnlabeled(const std::string& bytes, size_t limit = kMaxDecompressedBytes);

}  // namespace velquin
