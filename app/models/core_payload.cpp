#include "app/models/core_payload.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "app/common/util/json_read.h"

namespace velquin {

namespace {

std::size_t combine(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::string listText(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += (i ? ", " : "") + list[i];
    }
    return out + "]";
}

std::string mapText(const std::map<std::string, std::string>& map) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : map) {
        out += (first ? "" : ", ") + k + ": " + v;
        first = false;
    }
    return out + "}";
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

void requireObject(const PayloadJson& json, const char* record) {
    if (!json.is_object()) {
        throw PayloadTypeError(std::string(record) + ": expected a JSON object");
    }
}

std::vector<std::string> stringListAt(const PayloadJson& json, const char* key, bool required) {
    const PayloadJson* v = nullptr;
    if (auto it = json.find(key); it != json.end() && !it->is_null()) {
        v = &*it;
    }
    if (!v) {
        if (required) {
            throw PayloadTypeError(std::string("missing \"") + key + "\"");
        }
        return {};
    }
    if (!v->is_array()) {
        throw PayloadTypeError(std::string("\"") + key + "\" is not a list");
    }
    std::vector<std::string> out;
    for (const auto& e : *v) {
        if (!e.is_string()) {
            throw PayloadTypeError(std::string("\"") + key + "\" holds a non-text element");
        }
        out.push_back(e.get<std::string>());
    }
    return out;
}

}  // namespace

namespace payload_json {

const PayloadJson& require(const PayloadJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        throw PayloadTypeError(std::string("missing \"") + key + "\"");
    }
    return *it;
}

std::string requireString(const PayloadJson& object, const char* key) {
    const auto& v = require(object, key);
    if (!v.is_string()) {
        throw PayloadTypeError(std::string("\"") + key + "\" is not a text");
    }
    return v.get<std::string>();
}

int64_t truncatedInt(const PayloadJson& v, const char* key) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(u);
        }
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d)) {
            throw PayloadTypeError(std::string("\"") + key + "\" is not a finite number");
        }
        if (d >= 9.2233720368547758e18) {
            return std::numeric_limits<int64_t>::max();
        }
        if (d <= -9.2233720368547758e18) {
            return std::numeric_limits<int64_t>::min();
        }
        return static_cast<int64_t>(d);
    }
    throw PayloadTypeError(std::string("\"") + key + "\" is not a number");
}

int64_t requireInt(const PayloadJson& object, const char* key) {
    return truncatedInt(require(object, key), key);
}

std::optional<std::string> optionalString(const PayloadJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw PayloadTypeError(std::string("\"") + key + "\" is not a text");
    }
    return it->get<std::string>();
}

std::optional<int64_t> optionalInt(const PayloadJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return truncatedInt(*it, key);
}

std::optional<bool> optionalBool(const PayloadJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_boolean()) {
        throw PayloadTypeError(std::string("\"") + key + "\" is not a truth value");
    }
    return it->get<bool>();
}

}  // namespace payload_json

bool jsonEqualUnordered(const PayloadJson& a, const PayloadJson& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !jsonEqualUnordered(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEqualUnordered(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

std::size_t jsonHashUnordered(const PayloadJson& value) {
    if (value.is_object()) {
        std::size_t sum = 0x51ed;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Members are summed so their order does not matter.
            sum += combine(std::hash<std::string>{}(it.key()), jsonHashUnordered(it.value()));
        }
        return sum;
    }
    if (value.is_array()) {
        std::size_t seed = 0xa77a;
        for (const auto& e : value) {
            seed = combine(seed, jsonHashUnordered(e));
        }
        return seed;
    }
    return std::hash<std::string>{}(value.dump());
}

const std::vector<std::string>& defaultSetupRules() {
    static const std::vector<std::string> rules{"GEOSITE,private,DIRECT",
                                                "GEOIP,LAN,DIRECT,no-resolve", "GEOSITE,cn,DIRECT",
                                                "GEOIP,CN,DIRECT"};
    return rules;
}

bool ProfileBase::operator==(const ProfileBase& o) const {
    return jsonEqualUnordered(config, o.config) && digest == o.digest &&
           matchRules == o.matchRules && fallbackTarget == o.fallbackTarget &&
           proxies == o.proxies && proxyGroups == o.proxyGroups && rules == o.rules;
}

bool ProxiesData::operator==(const ProxiesData& o) const {
    return jsonEqualUnordered(proxies, o.proxies) && all == o.all;
}

PayloadJson toJson(const InitParams& v) {
    PayloadJson j = PayloadJson::object();
    j["home-dir"] = v.homeDir;
    j["version"] = v.version;
    return j;
}

PayloadJson toJson(const CoreOptions& v) {
    PayloadJson j = PayloadJson::object();
    j["test-url"] = v.testUrl;
    j["skip-cert-verify"] = v.skipCertVerify;
    j["delay-test-timeout"] = v.delayTestTimeout;
    j["mitm-capture"] = v.mitmCapture;
    return j;
}

PayloadJson toJson(const SetupBase& v) {
    PayloadJson j = PayloadJson::object();
    j["path"] = v.path;
    j["overlay"] = v.overlay;
    j["fallback-target"] = v.fallbackTarget;
    j["default-rules"] = jsonList(v.defaultRules);
    return j;
}

PayloadJson toJson(const SetupParams& v) {
    PayloadJson j = PayloadJson::object();
    if (v.base) {
        j["base"] = toJson(*v.base);
    }
    PayloadJson selected = PayloadJson::object();
    for (const auto& [group, proxy] : v.selectedMap) {
        selected[group] = proxy;
    }
    j["selected-map"] = std::move(selected);
    j["options"] = toJson(v.options);
    return j;
}

PayloadJson toJson(const TestDelayParams& v) {
    PayloadJson j = PayloadJson::object();
    j["proxy-name"] = v.proxyName;
    j["test-url"] = v.testUrl;
    j["timeout"] = v.timeout;
    return j;
}

PayloadJson toJson(const ChangeProxyParams& v) {
    PayloadJson j = PayloadJson::object();
    j["group-name"] = v.groupName;
    j["proxy-name"] = v.proxyName;
    return j;
}

PayloadJson toJson(const ProfileBase& v) {
    PayloadJson j = PayloadJson::object();
    j["config"] = v.config;
    j["digest"] = v.digest;
    j["match-rules"] = jsonList(v.matchRules);
    j["fallback-target"] = v.fallbackTarget;
    j["proxies"] = v.proxies;
    j["proxy-groups"] = v.proxyGroups;
    j["rules"] = v.rules;
    return j;
}

PayloadJson toJson(const ProxiesData& v) {
    PayloadJson j = PayloadJson::object();
    j["proxies"] = v.proxies;
    j["all"] = jsonList(v.all);
    return j;
}

PayloadJson toJson(const Delay& v) {
    PayloadJson j = PayloadJson::object();
    j["name"] = v.name;
    j["url"] = v.url;
    j["value"] = v.value ? PayloadJson(*v.value) : PayloadJson(nullptr);
    return j;
}

PayloadJson toJson(const ChangeProxyResult& v) {
    PayloadJson j = PayloadJson::object();
    j["message"] = v.message;
    j["changed"] = v.changed;
    return j;
}

PayloadJson toJson(const RouteSnapshot& v) {
    PayloadJson j = PayloadJson::object();
    j["core-epoch"] = v.coreEpoch;
    j["route-version"] = v.routeVersion;
    return j;
}

ProfileBase profileBaseFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "ProfileBase");
    ProfileBase out;
    const auto& config = require(json, "config");
    if (!config.is_object()) {
        throw PayloadTypeError("\"config\" is not a map");
    }
    out.config = config;
    out.digest = requireString(json, "digest");
    out.matchRules = stringListAt(json, "match-rules", false);
    out.fallbackTarget = optionalString(json, "fallback-target").value_or("");
    out.proxies = optionalInt(json, "proxies").value_or(0);
    out.proxyGroups = optionalInt(json, "proxy-groups").value_or(0);
    out.rules = optionalInt(json, "rules").value_or(0);
    return out;
}

ProxiesData proxiesDataFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "ProxiesData");
    ProxiesData out;
    const auto& proxies = require(json, "proxies");
    if (!proxies.is_object()) {
        throw PayloadTypeError("\"proxies\" is not a map");
    }
    out.proxies = proxies;
    out.all = stringListAt(json, "all", true);
    return out;
}

Delay delayFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "Delay");
    Delay out;
    out.name = requireString(json, "name");
    out.url = requireString(json, "url");
    out.value = optionalInt(json, "value");
    return out;
}

ChangeProxyResult changeProxyResultFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "ChangeProxyResult");
    ChangeProxyResult out;
    out.message = optionalString(json, "message").value_or("");
    out.changed = optionalBool(json, "changed").value_or(false);
    return out;
}

RouteSnapshot routeSnapshotFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "RouteSnapshot");
    RouteSnapshot out;
    out.coreEpoch = optionalInt(json, "core-epoch").value_or(0);
    out.routeVersion = optionalInt(json, "route-version").value_or(0);
    return out;
}

PayloadJson toJson(const ExternalProvider& v) {
    PayloadJson j = PayloadJson::object();
    j["name"] = v.name;
    j["type"] = v.type;
    j["path"] = v.path ? PayloadJson(*v.path) : PayloadJson(nullptr);
    j["count"] = v.count;
    j["subscription-info"] =
        v.subscriptionInfo ? toJson(*v.subscriptionInfo) : PayloadJson(nullptr);
    j["vehicle-type"] = v.vehicleType;
    j["update-at"] = v.updateAt.toString(Qt::ISODateWithMs).toStdString();
    return j;
}

ExternalProvider externalProviderFromJson(const PayloadJson& json) {
    using namespace payload_json;
    requireObject(json, "ExternalProvider");
    ExternalProvider out;
    out.name = requireString(json, "name");
    out.type = requireString(json, "type");
    out.path = optionalString(json, "path");
    out.count = requireInt(json, "count");
    if (auto it = json.find("subscription-info"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) {
            throw PayloadTypeError("\"subscription-info\" is not a map");
        }
        out.subscriptionInfo = subscriptionInfoFormCore(&*it);
    }
    out.vehicleType = requireString(json, "vehicle-type");
    std::string at = requireString(json, "update-at");
    out.updateAt = QDateTime::fromString(QString::fromStdString(at), Qt::ISODateWithMs);
    if (!out.updateAt.isValid()) {
        throw PayloadFormatError("\"update-at\" is not an ISO-8601 date-time: " + at);
    }
    return out;
}

std::string toString(const ExternalProvider& v) {
    return "ExternalProvider(name: " + v.name + ", type: " + v.type +
           ", path: " + v.path.value_or("null") + ", count: " + std::to_string(v.count) +
           ", subscriptionInfo: " +
           (v.subscriptionInfo ? toString(*v.subscriptionInfo) : std::string("null")) +
           ", vehicleType: " + v.vehicleType +
           ", updateAt: " + v.updateAt.toString(Qt::ISODateWithMs).toStdString() + ")";
}

std::string toString(const InitParams& v) {
    return "InitParams(homeDir: " + v.homeDir + ", version: " + std::to_string(v.version) + ")";
}

std::string toString(const CoreOptions& v) {
    return "CoreOptions(testUrl: " + v.testUrl + ", skipCertVerify: " + boolText(v.skipCertVerify) +
           ", delayTestTimeout: " + std::to_string(v.delayTestTimeout) +
           ", mitmCapture: " + boolText(v.mitmCapture) + ")";
}

std::string toString(const SetupBase& v) {
    return "SetupBase(path: " + v.path + ", overlay: " + v.overlay +
           ", fallbackTarget: " + v.fallbackTarget + ", defaultRules: " + listText(v.defaultRules) +
           ")";
}

std::string toString(const SetupParams& v) {
    return "SetupParams(base: " + (v.base ? toString(*v.base) : std::string("null")) +
           ", selectedMap: " + mapText(v.selectedMap) + ", options: " + toString(v.options) + ")";
}

std::string toString(const TestDelayParams& v) {
    return "TestDelayParams(proxyName: " + v.proxyName + ", testUrl: " + v.testUrl +
           ", timeout: " + std::to_string(v.timeout) + ")";
}

std::string toString(const ChangeProxyParams& v) {
    return "ChangeProxyParams(groupName: " + v.groupName + ", proxyName: " + v.proxyName + ")";
}

std::string toString(const ProfileBase& v) {
    return "ProfileBase(config: " + v.config.dump() + ", digest: " + v.digest +
           ", matchRules: " + listText(v.matchRules) + ", fallbackTarget: " + v.fallbackTarget +
           ", proxies: " + std::to_string(v.proxies) +
           ", proxyGroups: " + std::to_string(v.proxyGroups) +
           ", rules: " + std::to_string(v.rules) + ")";
}

std::string toString(const ProxiesData& v) {
    return "ProxiesData(proxies: " + v.proxies.dump() + ", all: " + listText(v.all) + ")";
}

std::string toString(const Delay& v) {
    return "Delay(name: " + v.name + ", url: " + v.url +
           ", value: " + (v.value ? std::to_string(*v.value) : std::string("null")) + ")";
}

std::string toString(const ChangeProxyResult& v) {
    return "ChangeProxyResult(message: " + v.message + ", changed: " + boolText(v.changed) + ")";
}

std::string toString(const RouteSnapshot& v) {
    return "RouteSnapshot(coreEpoch: " + std::to_string(v.coreEpoch) +
           ", routeVersion: " + std::to_string(v.routeVersion) + ")";
}

std::size_t hashValue(const CoreOptions& v) {
    std::size_t h = std::hash<std::string>{}(v.testUrl);
    h = combine(h, std::hash<bool>{}(v.skipCertVerify));
    h = combine(h, std::hash<int64_t>{}(v.delayTestTimeout));
    return combine(h, std::hash<bool>{}(v.mitmCapture));
}

std::size_t hashValue(const SetupParams& v) {
    std::size_t h = 0;
    if (v.base) {
        h = combine(h, std::hash<std::string>{}(v.base->path));
        h = combine(h, std::hash<std::string>{}(v.base->overlay));
        h = combine(h, std::hash<std::string>{}(v.base->fallbackTarget));
        for (const auto& r : v.base->defaultRules) {
            h = combine(h, std::hash<std::string>{}(r));
        }
    }
    for (const auto& [k, val] : v.selectedMap) {  // ordered by key, so insertion order is moot
        h = combine(h, std::hash<std::string>{}(k));
        h = combine(h, std::hash<std::string>{}(val));
    }
    return combine(h, hashValue(v.options));
}

std::size_t hashValue(const ProfileBase& v) {
    std::size_t h = jsonHashUnordered(v.config);
    h = combine(h, std::hash<std::string>{}(v.digest));
    for (const auto& r : v.matchRules) {
        h = combine(h, std::hash<std::string>{}(r));
    }
    h = combine(h, std::hash<std::string>{}(v.fallbackTarget));
    h = combine(h, std::hash<int64_t>{}(v.proxies));
    h = combine(h, std::hash<int64_t>{}(v.proxyGroups));
    return combine(h, std::hash<int64_t>{}(v.rules));
}

std::size_t hashValue(const Delay& v) {
    std::size_t h = std::hash<std::string>{}(v.name);
    h = combine(h, std::hash<std::string>{}(v.url));
    return combine(h, v.value ? std::hash<int64_t>{}(*v.value) : 0x7f);
}

}  // namespace velquin
