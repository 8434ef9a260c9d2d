#include "app/models/overrides.h"

#include "app/common/util/cidr.h"
#include "app/common/util/random_secret.h"
#include "base/strings.h"

namespace velquin {

namespace detail {
bool isEmptyOverrideValue(const Json& v) {
    if (v.is_string())
        return v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object())
        return v.empty();
    return false;
}
}  // namespace detail

Json splitPolicyServers(const StringMap& policy) {
    Json out = Json::object();
    for (const auto& [key, value] : policy) {
        std::vector<std::string> parts;
        std::string current;
        for (char c : value) {
            if (c == ',' || c == ' ' || c == ';') {
                if (!current.empty())
                    parts.push_back(std::move(current));
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.empty())
            parts.push_back(std::move(current));
        if (parts.size() >= 2)
            out[key] = parts;
        else
            out[key] = value;
    }
    return out;
}

Json dnsSectionJson(const Dns& dns) {
    Json j = dns.toJson();
    j["nameserver-policy"] = splitPolicyServers(dns.nameserverPolicy);
    j["proxy-server-nameserver-policy"] = splitPolicyServers(dns.proxyServerNameserverPolicy);
    return j;
}

Json dnsOverrideJson(const Dns& dns, const OrderedSet<DnsOverrideKey>& selected, bool keepEmpty) {
    OrderedSet<DnsOverrideKey> keep;
    if (keepEmpty) {
        keep = selected;
        keep.erase(DnsOverrideKey::nameserver);
    }
    return overrideJson(dnsSectionJson(dns), selected, keep);
}

Json ntpOverrideJson(const Ntp& ntp, const OrderedSet<NtpOverrideKey>& selected) {
    return overrideJson(ntp.toJson(), selected);
}

Json tunOverrideJson(const ProfileTun& tun, const OrderedSet<TunOverrideKey>& selected) {
    return overrideJson(tun.toJson(), selected);
}

SnifferConfig snifferSniffOf(const Sniffer& sniffer, std::string_view protocol) {
    if (const SnifferConfig* c = sniffer.sniff.find(std::string(protocol)))
        return *c;
    return SnifferConfig{};
}

Json snifferSectionJson(const Sniffer& sniffer) {
    Json j = sniffer.toJson();
    Json sniff = Json::object();
    for (auto key : {SnifferOverrideKey::sniffHttp, SnifferOverrideKey::sniffTls,
                     SnifferOverrideKey::sniffQuic}) {
        std::string name(overrideField(key));
        sniff[name] = snifferSniffOf(sniffer, name).toJson();
    }
    j["sniff"] = std::move(sniff);
    return j;
}

Json snifferOverrideJson(const Sniffer& sniffer, const OrderedSet<SnifferOverrideKey>& selected) {
    return overrideJson(snifferSectionJson(sniffer), selected);
}

Json mergeDnsOverride(const Json& base, const Json& override) {
    Json copy = base.is_object() ? base : Json::object();
    for (auto it = override.begin(); it != override.end(); ++it) {
        auto current = copy.find(it.key());
        if (it.key() == "fallback-filter" && current != copy.end() && current->is_object() &&
            it->is_object()) {
            Json merged = *current;
            for (auto in = it->begin(); in != it->end(); ++in)
                merged[in.key()] = *in;
            *current = std::move(merged);
        } else {
            copy[it.key()] = *it;
        }
    }
    return copy;
}

Json mergeSnifferOverride(const Json& base, const Json& override) {
    Json copy = base.is_object() ? base : Json::object();
    for (auto it = override.begin(); it != override.end(); ++it) {
        if (it.key() == "sniff" && it->is_object()) {
            std::vector<std::string> names;
            for (auto p = it->begin(); p != it->end(); ++p)
                names.push_back(base::toUpperAscii(p.key()));
            Json merged = Json::object();
            Json existing = rawSniff(base);
            for (auto p = existing.begin(); p != existing.end(); ++p) {
                if (std::find(names.begin(), names.end(), base::toUpperAscii(p.key())) !=
                    names.end())
                    continue;
                merged[p.key()] = *p;
            }
            for (auto p = it->begin(); p != it->end(); ++p)
                merged[p.key()] = *p;
            copy["sniff"] = std::move(merged);
        } else {
            copy[it.key()] = *it;
        }
    }
    return copy;
}

ProfileOverrides overAppTun(const ProfileOverrides& profile, const ProfileTun& appTun,
                            const OrderedSet<TunOverrideKey>& appKeys) {
    Json own = profile.tun.toJson();
    Json merged = appTun.toJson();
    for (auto key : profile.tunOverrideKeys) {
        std::string k(overrideKey(key));
        merged[k] = own[k];
    }
    OrderedSet<TunOverrideKey> keys = appKeys;
    for (auto key : profile.tunOverrideKeys)
        keys.insert(key);
    ProfileOverrides out = profile;
    out.tun = ProfileTun::fromJson(merged);
    out.tunOverrideKeys = std::move(keys);
    return out;
}

base::Task<std::vector<std::string>> vpnRouteAddress(const Tun& tun, bool bypassPrivateRoute) {
    std::vector<std::string> excluded = tun.excludedRoutes(bypassPrivateRoute);
    if (tun.routeAddress.empty() && excluded.empty())
        co_return std::vector<std::string>{};
    co_return co_await subtractCidrsTask(tun.routeAddress, std::move(excluded));
}

PatchClashConfig setupOnly(const PatchClashConfig& c) {
    const PatchClashConfig d;
    PatchClashConfig s = c;
    s.mixedPort = d.mixedPort;
    s.mode = d.mode;
    s.allowLan = d.allowLan;
    s.logLevel = d.logLevel;
    s.ipv6 = d.ipv6;
    s.findProcessMode = d.findProcessMode;
    s.unifiedDelay = d.unifiedDelay;
    s.tcpConcurrent = d.tcpConcurrent;
    s.tun = d.tun;
    s.externalController = d.externalController;
    s.secret = d.secret;
    s.geoAutoUpdate = d.geoAutoUpdate;
    s.geoUpdateInterval = d.geoUpdateInterval;
    s.testUrl = d.testUrl;
    s.geoXUrl = d.geoXUrl;
    s.mitm.capture = false;
    return s;
}

std::optional<bool> pickedGeneral(const PatchClashConfig& c, GeneralOverrideKey key, bool value) {
    if (c.generalOverrideKeys.contains(key))
        return value;
    return std::nullopt;
}

UpdateParams toUpdateParams(const PatchClashConfig& c,
                            const std::vector<std::string>& authentication,
                            const CoreOptions& options) {
    UpdateParams p;
    p.tun = c.tun;
    p.mixedPort = c.mixedPort;
    p.allowLan = c.allowLan;
    p.findProcessMode = c.findProcessMode;
    p.mode = c.mode;
    p.logLevel = c.logLevel;
    p.ipv6 = pickedGeneral(c, GeneralOverrideKey::ipv6, c.ipv6);
    p.tcpConcurrent = pickedGeneral(c, GeneralOverrideKey::tcpConcurrent, c.tcpConcurrent);
    p.externalController = c.externalController;
    p.secret = c.secret;
    p.unifiedDelay = pickedGeneral(c, GeneralOverrideKey::unifiedDelay, c.unifiedDelay);
    p.authentication = authentication;
    p.geoAutoUpdate = c.geoAutoUpdate;
    p.geoUpdateInterval = c.geoUpdateInterval;
    p.geoXUrl = c.geoXUrl;
    p.options = options;
    return p;
}

Json generalOverrideJson(const PatchClashConfig& c) {
    OrderedSet<GeneralOverrideKey> selected = c.generalOverrideKeys;
    selected.erase(GeneralOverrideKey::testUrl);
    return overrideJson(c.toJson(), selected);
}

PatchClashConfig ensureControllerSecret(const PatchClashConfig& c) {
    if (c.externalController == ExternalControllerStatus::close && !c.secret.empty())
        return copyWith(c, [](auto& x) { x.secret.clear(); });
    if (c.externalController == ExternalControllerStatus::open && c.secret.empty())
        return copyWith(c, [](auto& x) { x.secret = generateRandomSecret(16); });
    return c;
}

}  // namespace velquin
