#pragma once
// Records that cross the pipe to and from the proxy core: method arguments, answers and event
// data. Keys are the core's kebab-case keys; every writer emits them in a fixed order.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDateTime>

#include <nlohmann/json.hpp>

#include "app/models/subscription_info.h"

namespace velquin {

using PayloadJson = nlohmann::ordered_json;

// A required key missing, or a value of another JSON type.
class PayloadTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of the right type whose content does not parse (a date that is not ISO-8601).
class PayloadFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deep equality of JSON values in which object members compare whatever their order.
bool jsonEqualUnordered(const PayloadJson& a, const PayloadJson& b);
// A hash that agrees with jsonEqualUnordered.
std::size_t jsonHashUnordered(const PayloadJson& value);

struct InitParams {
    std::string homeDir;
    int64_t version = 0;

    bool operator==(const InitParams&) const = default;
};

struct CoreOptions {
    std::string testUrl;
    bool skipCertVerify = false;
    int64_t delayTestTimeout = 0;
    bool mitmCapture = false;

    bool operator==(const CoreOptions&) const = default;
};

const std::vector<std::string>& defaultSetupRules();

struct SetupBase {
    std::string path;
    std::string overlay;
    std::string fallbackTarget;
    std::vector<std::string> defaultRules = defaultSetupRules();

    bool operator==(const SetupBase&) const = default;
};

struct SetupParams {
    std::optional<SetupBase> base;
    std::map<std::string, std::string> selectedMap;
    CoreOptions options;

    bool operator==(const SetupParams&) const = default;
};

struct TestDelayParams {
    std::string proxyName;
    std::string testUrl;
    int64_t timeout = 0;

    bool operator==(const TestDelayParams&) const = default;
};

struct ChangeProxyParams {
    std::string groupName;
    std::string proxyName;

    bool operator==(const ChangeProxyParams&) const = default;
};

struct ProfileBase {
    PayloadJson config = PayloadJson::object();
    std::string digest;
    std::vector<std::string> matchRules;
    std::string fallbackTarget;
    int64_t proxies = 0;
    int64_t proxyGroups = 0;
    int64_t rules = 0;

    bool operator==(const ProfileBase& o) const;
};

struct ProxiesData {
    PayloadJson proxies = PayloadJson::object();
    std::vector<std::string> all;

    bool operator==(const ProxiesData& o) const;
};

struct Delay {
    std::string name;
    std::string url;
    std::optional<int64_t> value;

    bool operator==(const Delay&) const = default;
};

struct ChangeProxyResult {
    std::string message;
    bool changed = false;

    bool operator==(const ChangeProxyResult&) const = default;
};

struct RouteSnapshot {
    int64_t coreEpoch = 0;
    int64_t routeVersion = 0;

    bool operator==(const RouteSnapshot&) const = default;
};

struct ExternalProvider {
    std::string name;
    std::string type;
    std::optional<std::string> path;
    int64_t count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    std::string vehicleType;
    QDateTime updateAt;

    bool operator==(const ExternalProvider&) const = default;
};

PayloadJson toJson(const ExternalProvider& v);
// "update-at" that is not an ISO-8601 date-time fails with PayloadFormatError.
ExternalProvider externalProviderFromJson(const PayloadJson& json);
std::string toString(const ExternalProvider& v);

PayloadJson toJson(const InitParams& v);
PayloadJson toJson(const CoreOptions& v);
PayloadJson toJson(const SetupBase& v);
PayloadJson toJson(const SetupParams& v);
PayloadJson toJson(const TestDelayParams& v);
PayloadJson toJson(const ChangeProxyParams& v);
PayloadJson toJson(const ProfileBase& v);
PayloadJson toJson(const ProxiesData& v);
PayloadJson toJson(const Delay& v);
PayloadJson toJson(const ChangeProxyResult& v);
PayloadJson toJson(const RouteSnapshot& v);

// Readers of the core's answers; throw PayloadTypeError on a missing required key or a value
// of the wrong type. Integers accept any JSON number, truncated toward zero.
ProfileBase profileBaseFromJson(const PayloadJson& json);
ProxiesData proxiesDataFromJson(const PayloadJson& json);
Delay delayFromJson(const PayloadJson& json);
ChangeProxyResult changeProxyResultFromJson(const PayloadJson& json);
RouteSnapshot routeSnapshotFromJson(const PayloadJson& json);

std::string toString(const InitParams& v);
std::string toString(const CoreOptions& v);
std::string toString(const SetupBase& v);
std::string toString(const SetupParams& v);
std::string toString(const TestDelayParams& v);
std::string toString(const ChangeProxyParams& v);
std::string toString(const ProfileBase& v);
std::string toString(const ProxiesData& v);
std::string toString(const Delay& v);
std::string toString(const ChangeProxyResult& v);
std::string toString(const RouteSnapshot& v);

std::size_t hashValue(const SetupParams& v);
std::size_t hashValue(const ProfileBase& v);
std::size_t hashValue(const CoreOptions& v);
std::size_t hashValue(const Delay& v);

namespace payload_json {
// Shared readers for the core's payloads, used by the records built on these.
const PayloadJson& require(const PayloadJson& object, const char* key);
std::string requireString(const PayloadJson& object, const char* key);
int64_t requireInt(const PayloadJson& object, const char* key);
std::optional<std::string> optionalString(const PayloadJson& object, const char* key);
std::optional<int64_t> optionalInt(const PayloadJson& object, const char* key);
std::optional<bool> optionalBool(const PayloadJson& object, const char* key);
int64_t truncatedInt(const PayloadJson& number, const char* key);
}  // namespace payload_json

}  // namespace velquin
