#pragma once
// Records of the operator account: sessions, devices and the device limit,
// the line catalog, QR sign-in grants and statuses, and the about channels. Readers are strict
// where a key is required and lenient elsewhere; a failing reader throws PlatformFormatError
// (a wrong type: std::invalid_argument), which the service calls turn into the generic error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_subscription.h"
#include "base/json.h"

namespace velquin {

struct PlatformDevice {
    int64_t id = 0;
    std::string type;
    std::string platform;
    std::string model;
    std::string osVersion;
    std::string appVersion;
    bool isCurrent = false;
    std::string status = "offline";
    std::optional<int64_t> lastActiveAt;

    bool desktop() const { return type == "desktop"; }
    bool online() const { return status == "online"; }
    static PlatformDevice fromJson(const base::Json& json);
    bool operator==(const PlatformDevice&) const = default;
};

struct PlatformDeviceSummary {
    int64_t limit = 1;
    bool unlimited = false;
    int64_t used = 0;
    std::optional<int64_t> remaining;
    std::optional<int64_t> serverTime;
    std::optional<int64_t> heartbeatSeconds;
    std::optional<int64_t> offlineSeconds;
    bool hasSubscription = false;
    std::vector<PlatformDevice> devices;

    static PlatformDeviceSummary fromJson(const base::Json& json);
    // The summary after every device of `id` left.
    PlatformDeviceSummary without(int64_t id) const;
    bool operator==(const PlatformDeviceSummary&) const = default;
};

// Checks the types of the plan summary inside device and heartbeat answers.
void checkPlatformDevicePlan(const base::Json& json);

struct PlatformLoginLimit {
    std::string loginTicket;
    int64_t limit = 1;
    int64_t used = 0;
    PlatformDeviceSummary summary;
    std::vector<PlatformDevice> devices;

    static PlatformLoginLimit fromJson(const base::Json& json);
    bool operator==(const PlatformLoginLimit&) const = default;
};

struct PlatformAuthSession {
    std::string authData;  // "Bearer …": a secret, never in a text form

    static PlatformAuthSession fromJson(const base::Json& json);
    bool operator==(const PlatformAuthSession&) const = default;
};

struct PlatformLinePlan {
    int64_t planId = 0;
    std::string planName;
    std::optional<std::string> tag;
    bool operator==(const PlatformLinePlan&) const = default;
};

struct PlatformLine {
    std::string key;
    std::string name;
    std::optional<std::string> displayName;
    std::optional<std::string> countryCode;
    std::optional<std::string> countryName;
    bool relay = false;
    std::optional<std::string> relayLabel;
    std::string tag;
    double rate = 1.0;
    std::optional<int64_t> rank;
    std::optional<PlatformLinePlan> unlock;

    static PlatformLine fromJson(const base::Json& json);
    bool operator==(const PlatformLine&) const = default;
};

struct PlatformLineCatalog {
    std::string status = "active";
    std::vector<PlatformLine> lines;
    std::optional<int64_t> rank;

    static PlatformLineCatalog fromJson(const base::Json& json);
    const PlatformLine* lineNamed(const std::string& name) const;
    const PlatformLine* lineKeyed(const std::string& key) const;
    bool renews() const { return status == "expired" || status == "exhausted"; }
    bool showsTag(const PlatformLine& line) const;
    bool operator==(const PlatformLineCatalog&) const = default;
};

struct PlatformQrCode {
    std::string qrId;
    std::string scanSecret;
    std::string pollSecret;  // never leaves the desktop
    int64_t expiresAt = 0;
    int64_t pollSeconds = 2;

    static PlatformQrCode fromJson(const base::Json& json);
    bool expired(int64_t nowSeconds) const { return nowSeconds >= expiresAt; }
    // {"version":1,"qr_id":…,"scan_secret":…}
    std::string payload() const;
    bool operator==(const PlatformQrCode&) const = default;
};

struct PlatformQrPayload {
    std::string qrId;
    std::string scanSecret;
    static std::optional<PlatformQrPayload> tryParse(const std::string& text);
};

struct PlatformQrStatus {
    std::string state = "pending";
    std::optional<std::string> failureCode;
    static PlatformQrStatus fromJson(const base::Json& json);
};

struct PlatformQrScan {
    std::string platform;
    std::string model;
    std::string osVersion;
    std::string appVersion;
    std::optional<PlatformDeviceSummary> deviceSummary;
    static PlatformQrScan fromJson(const base::Json& json);
};

struct PlatformAboutChannel {
    std::string id;
    std::string title;
    std::string url;
    std::string description;
    std::string icon = "link";

    static std::vector<PlatformAboutChannel> parseList(const base::Json& value);
    bool operator==(const PlatformAboutChannel&) const = default;
};

// Lenient number readers: absent gives nullopt, another type throws std::invalid_argument.
// A JSON number truncated to an integer; none for any other value, a number that is not
// finite or one outside the 64-bit range.
std::optional<int64_t> platformInteger(const base::Json& value);
// Rounded half away from zero; none when not finite or outside the 64-bit range.
std::optional<int64_t> platformRounded(double value);
// Strict readers: none when absent or null, throws on any other non-integer value.
std::optional<int64_t> platformNumber(const base::Json& object, const char* key);
std::optional<std::string> platformText(const base::Json& object, const char* key);

}  // namespace velquin
