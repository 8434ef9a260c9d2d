/*
 * Translates the proxy core's settings between JSON and typed structs, from small sections such as
 * the DNS fallback filter up to the whole overlay in PatchClashConfig. The fromJson readers mostly
 * start from a default-built struct and pass its field values as fallbacks, so an absent key keeps
 * the default; the toJson writers use the same key names, so that stored settings can be read
 * back. Several sections also have a variant that runs the strict reader through decodeSalvaging.
 * PatchClashConfig::fromJson first passes its input through three upgrade steps that fill in
 * override keys for older data. Separate builders, such as Tun::coreJson, Mitm::coreJson and
 * ProxyProviderOptions::definition, produce reduced or adjusted JSON instead of the stored form.
 */
#include "app/models/clash_config.h"

#include <cctype>

#include "app/common/util/converter.h"
#include "app/common/util/json_read.h"

namespace velquin {

namespace {

// Reads an object of text values, such as the hosts table or a nameserver policy. A missing field
// gives an empty map, so callers need no fallback argument.
StringMap readStringMap(const Json& o, std::string_view key) {
    StringMap out;
    const Json* v = jsonField(o, key);
    if (!v)
        return out;
    // Called only for its type check, as the result is dropped. It must come before the loop,
    // because iterating a JSON scalar would yield the scalar itself and it.key() is valid only on
    // an object.
    jsonToObject(*v, key);
    for (auto it = v->begin(); it != v->end(); ++it)
        out.set(it.key(), jsonToString(*it, key));
    return out;
}

// The inverse of readStringMap. Starting from Json::object() makes an empty map come out as {} and
// not as null.
Json stringMapToJson(const StringMap& map) {
    Json out = Json::object();
    for (const auto& [k, v] : map)
        out[k] = v;
    return out;
}

// An enum whose reader maps a word it does not know to a default (a non-text still fails).
template <TracedEnum E>
E readLenientEnum(const Json& o, std::string_view key, E def) {
    const Json* v = jsonField(o, key);
    if (!v)
        return def;
    // Only the word lookup is lenient: an unknown word yields an empty optional and so def, while
    // jsonToString still runs first and sees the raw value. This keeps one unfamiliar word from
    // rejecting the configuration around it.
    return enumFromWordOpt<E>(jsonToString(*v, key)).value_or(def);
}

}  // namespace

// ---------------------------------------------------------------- DNS

std::vector<std::string> defaultDnsDefaultNameserver() {
    // Plain IP addresses, since a Clash core uses this list to look up the host names of its other
    // DNS servers. An entry that is itself a host name would need the lookup it is meant to
    // provide.
    return {"114.114.114.114", "223.5.5.5", "8.8.8.8", "1.0.0.1"};
}
std::vector<std::string> defaultDnsFakeIpFilter() {
    // The hosts of the Windows network connectivity check.
    return {"dns.msftncsi.com", "www.msftncsi.com", "www.msftconnecttest.com"};
}
std::vector<std::string> defaultDnsNameserver() {
    // The scheme selects the transport, DNS over HTTPS for the first entry and DNS over TLS for
    // the second. The first is given by host name, so it depends on the default nameservers to be
    // resolved.
    return {"https://doh.pub/dns-query", "tls://223.5.5.5:853"};
}

// Makes no object check of its own; Dns::fromJson reaches it through jsonObjectField. The
// fallbacks are written out here and not taken from the struct, so a filter object without "geoip"
// reads as true.
FallbackFilter FallbackFilter::fromJson(const Json& o) {
    FallbackFilter f;
    f.geoip = readBool(o, "geoip", true);
    f.geoipCode = readString(o, "geoip-code", "");
    f.geosite = readStringList(o, "geosite", {});
    f.ipcidr = readStringList(o, "ipcidr", {});
    f.domain = readStringList(o, "domain", {});
    return f;
}

Json FallbackFilter::toJson() const {
    Json o = Json::object();
    o["geoip"] = geoip;
    o["geoip-code"] = geoipCode;
    o["geosite"] = geosite;
    o["ipcidr"] = ipcidr;
    o["domain"] = domain;
    return o;
}

// Strict reader of the DNS section. Most fields fall back to the value of a default-built Dns, so
// changing a default in the struct also changes what older data without that key decodes to.
Dns Dns::fromJson(const Json& o) {
    jsonToObject(o, "dns");
    Dns d;
    d.enable = readBool(o, "enable", d.enable);
    d.listen = readString(o, "listen", d.listen);
    d.listenRoutingMark = readInt(o, "listen-routing-mark", d.listenRoutingMark);
    d.preferH3 = readBool(o, "prefer-h3", d.preferH3);
    d.useHosts = readBool(o, "use-hosts", d.useHosts);
    d.useSystemHosts = readBool(o, "use-system-hosts", d.useSystemHosts);
    d.respectRules = readBool(o, "respect-rules", d.respectRules);
    d.ipv6 = readBool(o, "ipv6", d.ipv6);
    d.ipv6Timeout = readInt(o, "ipv6-timeout", d.ipv6Timeout);
    d.cacheAlgorithm = readEnum(o, "cache-algorithm", d.cacheAlgorithm);
    d.cacheMaxSize = readInt(o, "cache-max-size", d.cacheMaxSize);
    d.defaultNameserver = readStringList(o, "default-nameserver", d.defaultNameserver);
    d.enhancedMode = readEnum(o, "enhanced-mode", d.enhancedMode);
    d.fakeIpRange = readString(o, "fake-ip-range", d.fakeIpRange);
    d.fakeIpRange6 = readString(o, "fake-ip-range6", d.fakeIpRange6);
    d.fakeIpFilter = readStringList(o, "fake-ip-filter", d.fakeIpFilter);
    d.fakeIpFilterMode = readEnum(o, "fake-ip-filter-mode", d.fakeIpFilterMode);
    d.fakeIpTtl = readInt(o, "fake-ip-ttl", d.fakeIpTtl);
    d.nameserverPolicy = readStringMap(o, "nameserver-policy");
    d.nameserver = readStringList(o, "nameserver", d.nameserver);
    // From here on the fallbacks are spelled out: absent server lists become empty and the flags
    // become false, whatever a default-built Dns holds.
    d.fallback = readStringList(o, "fallback", {});
    d.fallbackLazyQuery = readBool(o, "fallback-lazy-query", false);
    d.proxyServerNameserver = readStringList(o, "proxy-server-nameserver", {});
    d.proxyServerNameserverPolicy = readStringMap(o, "proxy-server-nameserver-policy");
    d.directNameserver = readStringList(o, "direct-nameserver", {});
    d.directNameserverFollowPolicy = readBool(o, "direct-nameserver-follow-policy", false);
    // Without a "fallback-filter" object the filter of the default-built Dns stays. With one, the
    // filter is replaced as a whole, so its missing members take FallbackFilter's own fallbacks.
    if (const Json* ff = jsonObjectField(o, "fallback-filter"))
        d.fallbackFilter = FallbackFilter::fromJson(*ff);
    return d;
}

// Gives the strict reader to decodeSalvaging along with a label for the section. ProfileOverrides
// and PatchClashConfig read their DNS part through here, so that trouble in it is dealt with at
// this level first.
Dns Dns::safeDnsFromJson(const Json& o) {
    return decodeSalvaging("dns config", o, Dns::fromJson);
}

// The key names must stay equal to those in Dns::fromJson. A key changed on one side only would
// make the stored value be ignored and the default come back on the next load.
Json Dns::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["listen"] = listen;
    o["listen-routing-mark"] = listenRoutingMark;
    o["prefer-h3"] = preferH3;
    o["use-hosts"] = useHosts;
    o["use-system-hosts"] = useSystemHosts;
    o["respect-rules"] = respectRules;
    o["ipv6"] = ipv6;
    o["ipv6-timeout"] = ipv6Timeout;
    // Enums are stored by word and not by number, so reordering the enumerators does not change
    // the meaning of saved data.
    o["cache-algorithm"] = enumWord(cacheAlgorithm);
    o["cache-max-size"] = cacheMaxSize;
    o["default-nameserver"] = defaultNameserver;
    o["enhanced-mode"] = enumWord(enhancedMode);
    o["fake-ip-range"] = fakeIpRange;
    o["fake-ip-range6"] = fakeIpRange6;
    o["fake-ip-filter"] = fakeIpFilter;
    o["fake-ip-filter-mode"] = enumWord(fakeIpFilterMode);
    o["fake-ip-ttl"] = fakeIpTtl;
    o["nameserver-policy"] = stringMapToJson(nameserverPolicy);
    o["nameserver"] = nameserver;
    o["fallback"] = jsonList(fallback);
    o["fallback-lazy-query"] = fallbackLazyQuery;
    o["proxy-server-nameserver"] = jsonList(proxyServerNameserver);
    o["proxy-server-nameserver-policy"] = stringMapToJson(proxyServerNameserverPolicy);
    o["direct-nameserver"] = jsonList(directNameserver);
    o["direct-nameserver-follow-policy"] = directNameserverFollowPolicy;
    o["fallback-filter"] = fallbackFilter.toJson();
    return o;
}

// ---------------------------------------------------------------- NTP and sniffer

Ntp Ntp::fromJson(const Json& o) {
    // Rejects a value of another type before the field readers look anything up in it; "ntp" is
    // the name passed along for the error.
    jsonToObject(o, "ntp");
    Ntp n;
    n.enable = readBool(o, "enable", n.enable);
    n.server = readString(o, "server", n.server);
    n.port = readInt(o, "port", n.port);
    n.interval = readInt(o, "interval", n.interval);
    n.dialerProxy = readString(o, "dialer-proxy", n.dialerProxy);
    n.writeToSystem = readBool(o, "write-to-system", n.writeToSystem);
    return n;
}

Ntp Ntp::safeNtpFromJson(const Json& o) {
    return decodeSalvaging("ntp config", o, Ntp::fromJson);
}

// Writes the stored form with plain values, as none of these fields is optional. Keys have to
// match Ntp::fromJson.
Json Ntp::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["server"] = server;
    o["port"] = port;
    o["interval"] = interval;
    o["dialer-proxy"] = dialerProxy;
    o["write-to-system"] = writeToSystem;
    return o;
}

// Normalises a port list to text, because entries may be ranges as well as single numbers. For
// example [443, "8000-9000"] becomes "443" and "8000-9000". Order and duplicates are kept.
std::vector<std::string> portsFromJson(const Json* list) {
    std::vector<std::string> out;
    // Takes a pointer so that the result of a field lookup can be passed straight in; an absent
    // list and a JSON null both mean no ports.
    if (!list || list->is_null())
        return out;
    jsonToArray(*list, "ports");
    for (const auto& item : *list) {
        if (item.is_string())
            out.push_back(item.get<std::string>());
        else if (item.is_number())
            out.push_back(std::to_string(jsonToInt(item, "ports")));
        else
            throwTypeError("ports", "String", item);
    }
    return out;
}

SnifferConfig SnifferConfig::fromJson(const Json& o) {
    jsonToObject(o, "sniff");
    SnifferConfig c;
    c.ports = portsFromJson(jsonField(o, "ports"));
    // Kept optional and not defaulted to false, so that a protocol without its own setting can be
    // told apart from one that turns the override off.
    c.overrideDest = readOptBool(o, "override-destination");
    return c;
}

Json SnifferConfig::toJson() const {
    Json o = Json::object();
    o["ports"] = jsonList(ports);
    // The key is left out when unset, unlike the optional fields of other sections here, which are
    // written as null.
    if (overrideDest)
        o["override-destination"] = *overrideDest;
    return o;
}

// Strict reader of the sniffer section. The address and domain lists become empty when absent, and
// the scalar fields keep the struct's defaults.
Sniffer Sniffer::fromJson(const Json& o) {
    jsonToObject(o, "sniffer");
    Sniffer s;
    s.enable = readBool(o, "enable", s.enable);
    s.overrideDest = readBool(o, "override-destination", s.overrideDest);
    s.forceDnsMapping = readBool(o, "force-dns-mapping", s.forceDnsMapping);
    s.parsePureIp = readBool(o, "parse-pure-ip", s.parsePureIp);
    s.forceDomain = readStringList(o, "force-domain", {});
    s.skipDomain = readStringList(o, "skip-domain", {});
    s.skipSrcAddress = readStringList(o, "skip-src-address", {});
    s.skipDstAddress = readStringList(o, "skip-dst-address", {});
    // One entry per protocol name, with names taken as written. SnifferConfig::fromJson checks its
    // input, so a protocol whose value is not an object, such as {"TLS": 443}, is an error for the
    // whole section.
    if (const Json* sniff = jsonObjectField(o, "sniff"))
        for (auto it = sniff->begin(); it != sniff->end(); ++it)
            s.sniff.set(it.key(), SnifferConfig::fromJson(*it));
    return s;
}

Sniffer Sniffer::safeSnifferFromJson(const Json& o) {
    return decodeSalvaging("sniffer config", o, Sniffer::fromJson);
}

Json Sniffer::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["override-destination"] = overrideDest;
    o["force-dns-mapping"] = forceDnsMapping;
    o["parse-pure-ip"] = parsePureIp;
    o["force-domain"] = jsonList(forceDomain);
    o["skip-domain"] = jsonList(skipDomain);
    o["skip-src-address"] = jsonList(skipSrcAddress);
    o["skip-dst-address"] = jsonList(skipDstAddress);
    // Built as an object first so that a sniffer without protocols is stored as {} and not as
    // null.
    Json sn = Json::object();
    for (const auto& [name, config] : sniff)
        sn[name] = config.toJson();
    o["sniff"] = std::move(sn);
    return o;
}

// Returns the per-protocol sniff map of a raw sniffer section as JSON, converting the older list
// form when needed. For example "sniffing": ["tls", "http"] with "port-whitelist": ["443"] gives
// {"TLS": {"ports": ["443"]}, "HTTP": {"ports": ["443"]}}. Input that is not an object, or has
// neither form, gives {}.
Json rawSniff(const Json& section) {
    if (section.is_object()) {
        auto it = section.find("sniff");
        // The newer form wins only if it has entries; an empty "sniff" object falls through, so a
        // legacy list beside it is still used.
        if (it != section.end() && it->is_object() && !it->empty())
            return *it;
        auto legacy = section.find("sniffing");
        if (legacy != section.end() && legacy->is_array()) {
            auto whitelist = section.find("port-whitelist");
            // One whitelist serves the whole legacy list, so it is checked once here and copied
            // into each entry below.
            bool hasList = whitelist != section.end() && whitelist->is_array();
            Json out = Json::object();
            for (const auto& item : *legacy) {
                // An entry that is not text is not dropped but named by its JSON text, so 5
                // becomes "5".
                std::string name = item.is_string() ? item.get<std::string>() : item.dump();
                // Upper case is the form used for the protocol keys, and names that differ only in
                // case merge into one entry. The cast to unsigned char is required because
                // std::toupper is undefined for negative values, which a plain char may hold for
                // non-ASCII bytes.
                for (auto& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Without a whitelist the entry stays {}, which still lists the protocol but sets
                // no ports for it.
                Json entry = Json::object();
                if (hasList)
                    entry["ports"] = *whitelist;
                out[name] = std::move(entry);
            }
            return out;
        }
    }
    return Json::object();
}

// ---------------------------------------------------------------- TUN

const std::vector<std::string>& privateRouteBlocks() {
    // Built once on first use and shared by reference. Tun::excludedRoutes relies on this: it
    // takes begin() and end() from two separate calls, which is valid only because both return the
    // same vector.
    static const std::vector<std::string> blocks = {
        "0.0.0.0/8",     "10.0.0.0/8",     "127.0.0.0/8", "169.254.0.0/16",
        "172.16.0.0/12", "192.168.0.0/16", "224.0.0.0/4", "255.255.255.255/32",
        "fc00::/7",      "fe80::/10",      "ff00::/8"};
    return blocks;
}

Tun Tun::fromJson(const Json& o) {
    jsonToObject(o, "tun");
    Tun t;
    t.enable = readBool(o, "enable", t.enable);
    t.device = readString(o, "device", t.device);
    t.stack = readEnum(o, "stack", t.stack);
    t.routeAddress = readStringList(o, "route-address", {});
    // Range handling applies only when the field is present; otherwise the struct's default MTU
    // stays untouched.
    if (const Json* mtu = jsonField(o, "mtu")) {
        int64_t m = jsonToInt(*mtu, "mtu");
        // Zero and negative values mean the default of 9000, and others are forced into 1280 to
        // 65535. So 0 gives 9000, 500 gives 1280, 1500 stays and 70000 gives 65535. 1280 is the
        // smallest MTU that IPv6 allows.
        t.mtu = m <= 0 ? 9000 : std::clamp<int64_t>(m, 1280, 65535);
    }
    t.congestionController = readString(o, "congestion-controller", t.congestionController);
    // An empty name, which an earlier save may hold, is turned into "cubic". withLegacyTunOverride
    // compares against this same word and against 9000, so these values have to change together.
    if (t.congestionController.empty())
        t.congestionController = "cubic";
    t.routeExcludeAddress = readStringList(o, "route-exclude-address", {});
    return t;
}

// Accepts a pointer so that a missing or null section yields a default Tun without running the
// decoder. Other input goes through decodeSalvaging with the strict reader.
Tun Tun::safeFormJson(const Json* json) {
    if (!json || json->is_null())
        return Tun{};
    return decodeSalvaging("tun config", *json, Tun::fromJson);
}

Json Tun::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["device"] = device;
    o["stack"] = enumWord(stack);
    o["route-address"] = jsonList(routeAddress);
    o["mtu"] = mtu;
    o["congestion-controller"] = congestionController;
    o["route-exclude-address"] = jsonList(routeExcludeAddress);
    return o;
}

// The smaller form for the core. Routes, MTU and congestion controller are left out, so a caller
// that needs them has to take them from the fields or from excludedRoutes.
Json Tun::coreJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["device"] = device;
    o["stack"] = enumWord(stack);
    // Fixed to true and not backed by a field, so no stored setting can turn it off here.
    o["auto-route"] = true;
    return o;
}

// Works on a copy, so the user's own list is never changed by the bypass option. The private
// blocks are appended after the user's entries, and a block the user already listed appears twice.
std::vector<std::string> Tun::excludedRoutes(bool bypassPrivateRoute) const {
    std::vector<std::string> out = routeExcludeAddress;
    if (bypassPrivateRoute)
        out.insert(out.end(), privateRouteBlocks().begin(), privateRouteBlocks().end());
    return out;
}

// The TUN values a profile or the overlay can override, a wider set than Tun has. The MTU is read
// as given, without the clamping of Tun::fromJson.
ProfileTun ProfileTun::fromJson(const Json& o) {
    jsonToObject(o, "tun");
    ProfileTun t;
    t.mtu = readInt(o, "mtu", t.mtu);
    t.congestionController = readString(o, "congestion-controller", t.congestionController);
    t.strictRoute = readBool(o, "strict-route", t.strictRoute);
    t.routeAddress = readStringList(o, "route-address", {});
    t.routeExcludeAddress = readStringList(o, "route-exclude-address", {});
    t.dnsHijack = readStringList(o, "dns-hijack", t.dnsHijack);
    t.udpTimeout = readInt(o, "udp-timeout", t.udpTimeout);
    t.disableIcmpForwarding = readBool(o, "disable-icmp-forwarding", false);
    t.gso = readBool(o, "gso", false);
    t.includeInterface = readStringList(o, "include-interface", {});
    t.excludeInterface = readStringList(o, "exclude-interface", {});
    // The UID and port filters are lists of integers, unlike the text ports of the sniffer, so a
    // range cannot be written in them.
    t.includeUid = readIntList(o, "include-uid", {});
    t.excludeUid = readIntList(o, "exclude-uid", {});
    t.excludeSrcPort = readIntList(o, "exclude-src-port", {});
    t.excludeDstPort = readIntList(o, "exclude-dst-port", {});
    return t;
}

ProfileTun ProfileTun::safeFromJson(const Json& o) {
    return decodeSalvaging("tun override", o, ProfileTun::fromJson);
}

Json ProfileTun::toJson() const {
    Json o = Json::object();
    o["mtu"] = mtu;
    o["congestion-controller"] = congestionController;
    o["strict-route"] = strictRoute;
    o["route-address"] = jsonList(routeAddress);
    o["route-exclude-address"] = jsonList(routeExcludeAddress);
    o["dns-hijack"] = jsonList(dnsHijack);
    o["udp-timeout"] = udpTimeout;
    o["disable-icmp-forwarding"] = disableIcmpForwarding;
    o["gso"] = gso;
    o["include-interface"] = jsonList(includeInterface);
    o["exclude-interface"] = jsonList(excludeInterface);
    o["include-uid"] = jsonList(includeUid);
    o["exclude-uid"] = jsonList(excludeUid);
    o["exclude-src-port"] = jsonList(excludeSrcPort);
    o["exclude-dst-port"] = jsonList(excludeDstPort);
    return o;
}

// ---------------------------------------------------------------- MITM and geo data

Mitm Mitm::fromJson(const Json& o) {
    // Strict reader with no salvaging variant beside it. PatchClashConfig::fromJson calls it
    // directly, so an error raised here also ends the reading of the overlay.
    jsonToObject(o, "mitm");
    Mitm m;
    m.enable = readBool(o, "enable", m.enable);
    m.hostname = readStringList(o, "hostname", {});
    m.skipServerCertVerify = readBool(o, "skip-server-cert-verify", m.skipServerCertVerify);
    m.autoQuicBlock = readBool(o, "auto-quic-block", m.autoQuicBlock);
    m.h2 = readBool(o, "h2", m.h2);
    m.decryptUntrusted = readBool(o, "decrypt-untrusted", m.decryptUntrusted);
    // Stays unset when absent, and coreJson depends on that: the mere presence of a fingerprint
    // turns decryption on there.
    m.trustedFingerprint = readOptString(o, "trusted-fingerprint");
    m.capture = readBool(o, "capture", m.capture);
    m.captureEntries = readOptInt(o, "capture-entries");
    return m;
}

// The stored form, with unset optionals written as null. coreJson starts from this object, so a
// key added here also reaches the core unless it is put on the erase list there.
Json Mitm::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["hostname"] = jsonList(hostname);
    o["skip-server-cert-verify"] = skipServerCertVerify;
    o["auto-quic-block"] = autoQuicBlock;
    o["h2"] = h2;
    o["decrypt-untrusted"] = decryptUntrusted;
    o["trusted-fingerprint"] = optToJson(trustedFingerprint);
    o["capture"] = capture;
    o["capture-entries"] = optToJson(captureEntries);
    return o;
}

// Builds the core's form in layers: the stored form without the app's own keys, then the merged
// rules, then values computed here. The order decides who wins, as a later layer replaces equal
// keys of an earlier one.
Json Mitm::coreJson(const Json& mergedRules) const {
    Json o = toJson();
    for (const char* k :
         {"hostname", "decrypt-untrusted", "trusted-fingerprint", "capture", "capture-entries"})
        o.erase(k);
    // The rules may overwrite what is left of the stored form, such as "h2", and may bring back an
    // erased key such as "hostname". Anything but an object adds nothing.
    if (mergedRules.is_object())
        for (auto it = mergedRules.begin(); it != mergedRules.end(); ++it)
            o[it.key()] = *it;
    // Set after the rules so that they cannot change it. Decryption is on if either the untrusted
    // option is set or a fingerprint is present.
    o["decrypt-tls"] = decryptUntrusted || trustedFingerprint.has_value();
    // The untrusted option takes precedence: with it set, a stored fingerprint is not passed on.
    // With it off, the fingerprint is passed as stored.
    o["ca-fingerprint"] = decryptUntrusted ? std::string() : trustedFingerprint.value_or("");
    // The limits object is assigned as a whole after the merge, so a "limits" key in the rules is
    // replaced, not combined. Only the number of capture entries can be set by the user, with 2000
    // when unset.
    Json limits = Json::object();
    limits["max-body-size"] = 4194304;
    limits["body-buffer"] = 33554432;
    limits["certificate-cache"] = 1024;
    limits["script-concurrency"] = 4;
    limits["script-memory"] = 268435456;
    limits["capture-entries"] = captureEntries.value_or(2000);
    limits["capture-bytes"] = 67108864;
    o["limits"] = std::move(limits);
    return o;
}

// Accepts both the hyphenated and the joined spelling of the two geo names. The match is
// case-sensitive, so "MMDB" is refused.
GeoResource geoResourceFromJson(std::string_view word) {
    if (word == "mmdb")
        return GeoResource::MMDB;
    if (word == "asn")
        return GeoResource::ASN;
    if (word == "geo-ip" || word == "geoip")
        return GeoResource::GEOIP;
    if (word == "geo-site" || word == "geosite")
        return GeoResource::GEOSITE;
    // Unknown words throw and get no default, so an unknown key in "geox-url" makes
    // PatchClashConfig::fromJson fail as well.
    throw JsonReadError("Invalid argument (value): Invalid geo resource: \"" + std::string(word) +
                        "\"");
}

// Uses the enumerator's name and not its JSON word, so renaming an enumerator changes this key.
std::string geoResourceUpdatingKey(GeoResource resource) {
    return "geo_resource_" + std::string(enumName(resource));
}

const GeoXUrl& defaultGeoXUrl() {
    static const GeoXUrl urls = {
        {GeoResource::MMDB,
         "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.metadb"},
        {GeoResource::ASN,
         "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/"
         "GeoLite2-ASN.mmdb"},
        {GeoResource::GEOIP,
         "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.dat"},
        {GeoResource::GEOSITE,
         "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geosite.dat"},
    };
    return urls;
}

// Writes only the resources present in the map. The inverse is the "geox-url" loop in
// PatchClashConfig::fromJson, which reads the words back through geoResourceFromJson.
Json geoXUrlRaw(const GeoXUrl& urls) {
    Json o = Json::object();
    for (const auto& [resource, url] : urls)
        o[std::string(enumWord(resource))] = url;
    return o;
}

// ---------------------------------------------------------------- proxy providers

ProviderHealthCheck ProviderHealthCheck::fromJson(const Json& o) {
    jsonToObject(o, "health-check");
    // Filled by position, so the order here must follow the order of the struct's fields. Swapping
    // interval and timeout would still compile, since both are optional integers.
    return {readOptString(o, "url"), readOptInt(o, "interval"), readOptInt(o, "timeout"),
            readOptBool(o, "lazy"), readOptString(o, "expected-status")};
}

Json ProviderHealthCheck::toJson() const {
    Json o = Json::object();
    o["url"] = optToJson(url);
    o["interval"] = optToJson(interval);
    o["timeout"] = optToJson(timeout);
    o["lazy"] = optToJson(lazy);
    o["expected-status"] = optToJson(expectedStatus);
    return o;
}

ProviderOverride ProviderOverride::fromJson(const Json& o) {
    jsonToObject(o, "override");
    // Also positional: prefix and suffix have the same type, as have the two flags, so the
    // compiler would not notice a wrong order.
    return {readOptString(o, "additional-prefix"), readOptString(o, "additional-suffix"),
            readOptBool(o, "udp"), readOptBool(o, "skip-cert-verify"),
            readOptEnum<IpVersion>(o, "ip-version")};
}

Json ProviderOverride::toJson() const {
    Json o = Json::object();
    o["additional-prefix"] = optToJson(additionalPrefix);
    o["additional-suffix"] = optToJson(additionalSuffix);
    o["udp"] = optToJson(udp);
    o["skip-cert-verify"] = optToJson(skipCertVerify);
    // Both arms are made Json explicitly because the conditional operator needs a common type for
    // the word and the null.
    o["ip-version"] = ipVersion ? Json(std::string(enumWord(*ipVersion))) : Json(nullptr);
    return o;
}

// Reads the options stored for one proxy provider. Absent "health-check" or "override" objects
// leave the default-built parts, and absent filters stay unset.
ProxyProviderOptions ProxyProviderOptions::fromJson(const Json& o) {
    jsonToObject(o, "proxy-providers");
    ProxyProviderOptions p;
    if (const Json* hc = jsonObjectField(o, "health-check"))
        p.healthCheck = ProviderHealthCheck::fromJson(*hc);
    p.filter = readOptString(o, "filter");
    p.excludeFilter = readOptString(o, "exclude-filter");
    if (const Json* ov = jsonObjectField(o, "override"))
        p.proxyOverride = ProviderOverride::fromJson(*ov);
    p.memberLayout = readOptStringList(o, "memberLayout");
    return p;
}

// The stored form keeps all keys and writes null for unset values. definition builds the leaner
// form, in which unset values do not appear.
Json ProxyProviderOptions::toJson() const {
    Json o = Json::object();
    o["health-check"] = healthCheck.toJson();
    o["filter"] = optToJson(filter);
    o["exclude-filter"] = optToJson(excludeFilter);
    o["override"] = proxyOverride.toJson();
    o["memberLayout"] = memberLayout ? Json(*memberLayout) : Json(nullptr);
    return o;
}

// Builds the provider fields that have been set, leaving the rest out so that they do not replace
// anything with null. With nothing set the result is {}. memberLayout is not part of it.
Json ProxyProviderOptions::definition() const {
    Json o = Json::object();
    // A copy, because blank texts are cleared below and the stored options must stay as they are
    // in this const method.
    ProviderHealthCheck hc = healthCheck;
    if (hc.url && hc.url->empty())
        hc.url.reset();
    if (hc.expectedStatus && hc.expectedStatus->empty())
        hc.expectedStatus.reset();
    // Tests whether values are present, not whether they are true, so lazy = false alone is enough
    // to write the block.
    if (hc.url || hc.interval || hc.timeout || hc.lazy || hc.expectedStatus) {
        Json h = Json::object();
        h["enable"] = true;
        // A block that exists for another reason still gets a URL. With only interval = 300 set,
        // the result is {"enable": true, "url": kDefaultTestUrl, "interval": 300}.
        h["url"] = hc.url.value_or(kDefaultTestUrl);
        if (hc.interval)
            h["interval"] = *hc.interval;
        if (hc.timeout)
            h["timeout"] = *hc.timeout;
        if (hc.lazy)
            h["lazy"] = *hc.lazy;
        if (hc.expectedStatus)
            h["expected-status"] = *hc.expectedStatus;
        o["health-check"] = std::move(h);
    }
    if (filter)
        o["filter"] = *filter;
    if (excludeFilter)
        o["exclude-filter"] = *excludeFilter;
    // Handled like the health check: blank prefix and suffix count as unset on a copy, and the
    // block is written only if something remains. udp = false is a set value and is written.
    ProviderOverride ov = proxyOverride;
    if (ov.additionalPrefix && ov.additionalPrefix->empty())
        ov.additionalPrefix.reset();
    if (ov.additionalSuffix && ov.additionalSuffix->empty())
        ov.additionalSuffix.reset();
    if (ov.additionalPrefix || ov.additionalSuffix || ov.udp || ov.skipCertVerify || ov.ipVersion) {
        Json v = Json::object();
        if (ov.additionalPrefix)
            v["additional-prefix"] = *ov.additionalPrefix;
        if (ov.additionalSuffix)
            v["additional-suffix"] = *ov.additionalSuffix;
        if (ov.udp)
            v["udp"] = *ov.udp;
        if (ov.skipCertVerify)
            v["skip-cert-verify"] = *ov.skipCertVerify;
        if (ov.ipVersion)
            v["ip-version"] = std::string(enumWord(*ov.ipVersion));
        o["override"] = std::move(v);
    }
    return o;
}

// ---------------------------------------------------------------- profile overrides

ProfileOverrides ProfileOverrides::fromJson(const Json& o) {
    // Each section comes with a list of override keys that is read separately, so a section can
    // hold values without any of them being marked as overriding.
    jsonToObject(o, "overrides");
    ProfileOverrides p;
    // The dns, ntp, sniffer and tun sections are salvaged one by one, so that trouble in one is
    // handled there before it can affect its neighbours. The proxy providers further down use the
    // strict reader.
    if (const Json* v = jsonObjectField(o, "dns"))
        p.dns = Dns::safeDnsFromJson(*v);
    if (const Json* v = jsonArrayField(o, "dns-override-keys"))
        p.dnsOverrideKeys = overrideKeysFromJson<DnsOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "ntp"))
        p.ntp = Ntp::safeNtpFromJson(*v);
    if (const Json* v = jsonArrayField(o, "ntp-override-keys"))
        p.ntpOverrideKeys = overrideKeysFromJson<NtpOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "sniffer"))
        p.sniffer = Sniffer::safeSnifferFromJson(*v);
    if (const Json* v = jsonArrayField(o, "sniffer-override-keys"))
        p.snifferOverrideKeys = overrideKeysFromJson<SnifferOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "tun"))
        p.tun = ProfileTun::safeFromJson(*v);
    if (const Json* v = jsonArrayField(o, "tun-override-keys"))
        p.tunOverrideKeys = overrideKeysFromJson<TunOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "proxy-providers"))
        for (auto it = v->begin(); it != v->end(); ++it)
            p.proxyProviders.set(it.key(), ProxyProviderOptions::fromJson(*it));
    return p;
}

// The outer layer of salvaging, which covers what the sections do not handle themselves, such as a
// malformed proxy provider.
ProfileOverrides ProfileOverrides::safeFromJson(const Json& o) {
    return decodeSalvaging("profile overrides", o, ProfileOverrides::fromJson);
}

Json ProfileOverrides::toJson() const {
    Json o = Json::object();
    o["dns"] = dns.toJson();
    o["dns-override-keys"] = overrideKeysToJson(dnsOverrideKeys);
    o["ntp"] = ntp.toJson();
    o["ntp-override-keys"] = overrideKeysToJson(ntpOverrideKeys);
    o["sniffer"] = sniffer.toJson();
    o["sniffer-override-keys"] = overrideKeysToJson(snifferOverrideKeys);
    o["tun"] = tun.toJson();
    o["tun-override-keys"] = overrideKeysToJson(tunOverrideKeys);
    Json pp = Json::object();
    for (const auto& [name, options] : proxyProviders)
        pp[name] = options.toJson();
    o["proxy-providers"] = std::move(pp);
    return o;
}

// For older data that has a "dns" section but no key list, marks a fixed set of DNS keys as
// overriding. If the list exists, even an empty one, the user's choice stands and the object is
// returned unchanged.
Json withLegacyDnsOverrideKeys(const Json& object) {
    if (!object.is_object() || jsonHas(object, "dns-override-keys") || !jsonHas(object, "dns"))
        return object;
    Json copy = object;
    // Names only part of the keys Dns can hold. Others, such as "ipv6-timeout" or "fake-ip-ttl",
    // are not marked as overriding for upgraded data.
    copy["dns-override-keys"] = {"enable",
                                 "listen",
                                 "use-hosts",
                                 "use-system-hosts",
                                 "ipv6",
                                 "respect-rules",
                                 "prefer-h3",
                                 "enhanced-mode",
                                 "fake-ip-range",
                                 "fake-ip-filter",
                                 "default-nameserver",
                                 "nameserver-policy",
                                 "nameserver",
                                 "fallback",
                                 "proxy-server-nameserver",
                                 "fallback-filter.geoip",
                                 "fallback-filter.geoip-code",
                                 "fallback-filter.geosite",
                                 "fallback-filter.ipcidr",
                                 "fallback-filter.domain"};
    return copy;
}

// Derives "tun-override" and its key list from an older "tun" section. For example mtu 1500,
// congestion-controller "cubic", strict-route true and no routes give the keys "mtu" and
// "strict-route". The "tun" section itself is kept, as it is still read into its own field.
Json withLegacyTunOverride(const Json& object) {
    if (!object.is_object() || jsonHas(object, "tun-override-keys"))
        return object;
    auto it = object.find("tun");
    if (it == object.end() || !it->is_object())
        return object;
    // Going through Tun means the MTU is already brought into range and a blank congestion
    // controller already replaced before the comparisons below.
    Tun legacy = Tun::safeFormJson(&*it);
    ProfileTun override;
    override.mtu = legacy.mtu;
    override.congestionController = legacy.congestionController;
    override.routeAddress = legacy.routeAddress;
    override.routeExcludeAddress = legacy.routeExcludeAddress;
    // Tun has no strict-route field, so it is read from the raw section. A missing value or one
    // that is not a boolean counts as false.
    auto strict = it->find("strict-route");
    override.strictRoute = strict != it->end() && strict->is_boolean() && strict->get<bool>();
    Json keys = Json::array();
    // Only values that differ from the defaults become overrides; otherwise an upgrade would make
    // untouched defaults override a profile.
    if (override.mtu != 9000)
        keys.push_back("mtu");
    if (override.congestionController != "cubic")
        keys.push_back("congestion-controller");
    if (override.strictRoute)
        keys.push_back("strict-route");
    if (!override.routeAddress.empty())
        keys.push_back("route-address");
    if (!override.routeExcludeAddress.empty())
        keys.push_back("route-exclude-address");
    Json copy = object;
    copy["tun-override"] = override.toJson();
    // Written even when the list is empty, so the upgraded object is recognised by the check at
    // the top and not converted again.
    copy["tun-override-keys"] = std::move(keys);
    return copy;
}

Json withLegacyGeneralOverrideKeys(const Json& object) {
    if (!object.is_object() || jsonHas(object, "general-override-keys"))
        return object;
    Json copy = object;
    // These four keys are marked whether or not the object contains them.
    Json keys = {"unified-delay", "tcp-concurrent", "ipv6", "geodata-loader"};
    const Json* testUrl = jsonField(object, "test-url");
    // The test URL is marked only if present and different from the default. A value that is not
    // text counts as different and leaves the type error to the later read.
    if (testUrl && !(testUrl->is_string() && testUrl->get<std::string>() == kDefaultTestUrl))
        keys.push_back("test-url");
    copy["general-override-keys"] = std::move(keys);
    return copy;
}

// ---------------------------------------------------------------- overlay

PatchClashConfig PatchClashConfig::fromJson(const Json& json) {
    // Checked before the upgrade steps, since they return anything but an object unchanged and
    // would not report it.
    jsonToObject(json, "patchClashConfig");
    // Each step looks for its own key list, so they do not depend on one another, and output of
    // toJson, which contains all three lists, passes through unchanged. The result needs a name
    // because the field pointers taken below point into it.
    const Json o =
        withLegacyGeneralOverrideKeys(withLegacyTunOverride(withLegacyDnsOverrideKeys(json)));
    PatchClashConfig c;
    c.mixedPort = readInt(o, "mixed-port", c.mixedPort);
    c.socksPort = readInt(o, "socks-port", c.socksPort);
    c.port = readInt(o, "port", c.port);
    c.redirPort = readInt(o, "redir-port", c.redirPort);
    c.tproxyPort = readInt(o, "tproxy-port", c.tproxyPort);
    c.mode = readEnum(o, "mode", c.mode);
    c.allowLan = readBool(o, "allow-lan", c.allowLan);
    c.logLevel = readEnum(o, "log-level", c.logLevel);
    c.ipv6 = readBool(o, "ipv6", c.ipv6);
    // These two are read leniently, so an unknown word becomes off or clear. The other enums here
    // go through readEnum.
    c.findProcessMode = readLenientEnum(o, "find-process-mode", FindProcessMode::off);
    c.interfaceNameMode = readLenientEnum(o, "interface-name-mode", InterfaceNameMode::clear);
    c.interfaceName = readString(o, "interface-name", c.interfaceName);
    c.keepAliveInterval = readInt(o, "keep-alive-interval", c.keepAliveInterval);
    c.keepAliveIdle = readInt(o, "keep-alive-idle", c.keepAliveIdle);
    c.disableKeepAlive = readBool(o, "disable-keep-alive", c.disableKeepAlive);
    c.routingMark = readInt(o, "routing-mark", c.routingMark);
    c.unifiedDelay = readBool(o, "unified-delay", c.unifiedDelay);
    c.tcpConcurrent = readBool(o, "tcp-concurrent", c.tcpConcurrent);
    if (const Json* v = jsonObjectField(o, "tun"))
        c.tun = Tun::safeFormJson(v);
    if (const Json* v = jsonObjectField(o, "dns"))
        c.dns = Dns::safeDnsFromJson(*v);
    if (const Json* v = jsonArrayField(o, "dns-override-keys"))
        c.dnsOverrideKeys = overrideKeysFromJson<DnsOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "tun-override"))
        c.tunOverride = ProfileTun::safeFromJson(*v);
    if (const Json* v = jsonArrayField(o, "tun-override-keys"))
        c.tunOverrideKeys = overrideKeysFromJson<TunOverrideKey>(*v);
    if (const Json* v = jsonObjectField(o, "geox-url")) {
        // The stored map replaces the default one as a whole. Without this reset, default
        // addresses for resources missing from the stored object would stay mixed in.
        c.geoXUrl = GeoXUrl{};
        for (auto it = v->begin(); it != v->end(); ++it)
            c.geoXUrl.set(geoResourceFromJson(it.key()), jsonToString(*it, "geox-url"));
    }
    c.geodataLoader = readEnum(o, "geodata-loader", c.geodataLoader);
    c.globalUa = readOptString(o, "global-ua");
    c.externalController = readEnum(o, "external-controller", c.externalController);
    c.secret = readString(o, "secret", c.secret);
    c.hosts = readStringMap(o, "hosts");
    c.geoAutoUpdate = readBool(o, "geo-auto-update", c.geoAutoUpdate);
    c.geoUpdateInterval = readInt(o, "geo-update-interval", c.geoUpdateInterval);
    c.testUrl = readString(o, "test-url", c.testUrl);
    if (const Json* v = jsonArrayField(o, "general-override-keys"))
        c.generalOverrideKeys = overrideKeysFromJson<GeneralOverrideKey>(*v);
    // Without a "mitm" object the default-built settings stay; a present one is read strictly, as
    // Mitm has no salvaging reader here.
    if (const Json* v = jsonObjectField(o, "mitm"))
        c.mitm = Mitm::fromJson(*v);
    return c;
}

// Writes all three override key lists, even if empty, which is what stops the upgrade steps from
// running on the next load and undoing a user's choice to override nothing.
Json PatchClashConfig::toJson() const {
    Json o = Json::object();
    o["mixed-port"] = mixedPort;
    o["socks-port"] = socksPort;
    o["port"] = port;
    o["redir-port"] = redirPort;
    o["tproxy-port"] = tproxyPort;
    o["mode"] = enumWord(mode);
    o["allow-lan"] = allowLan;
    o["log-level"] = enumWord(logLevel);
    o["ipv6"] = ipv6;
    o["find-process-mode"] = enumWord(findProcessMode);
    o["interface-name-mode"] = enumWord(interfaceNameMode);
    o["interface-name"] = interfaceName;
    o["keep-alive-interval"] = keepAliveInterval;
    o["keep-alive-idle"] = keepAliveIdle;
    o["disable-keep-alive"] = disableKeepAlive;
    o["routing-mark"] = routingMark;
    o["unified-delay"] = unifiedDelay;
    o["tcp-concurrent"] = tcpConcurrent;
    o["tun"] = tun.toJson();
    o["dns"] = dns.toJson();
    o["dns-override-keys"] = overrideKeysToJson(dnsOverrideKeys);
    o["tun-override"] = tunOverride.toJson();
    o["tun-override-keys"] = overrideKeysToJson(tunOverrideKeys);
    o["geox-url"] = geoXUrlRaw(geoXUrl);
    o["geodata-loader"] = enumWord(geodataLoader);
    o["global-ua"] = optToJson(globalUa);
    o["external-controller"] = enumWord(externalController);
    o["secret"] = secret;
    o["hosts"] = stringMapToJson(hosts);
    o["geo-auto-update"] = geoAutoUpdate;
    o["geo-update-interval"] = geoUpdateInterval;
    o["test-url"] = testUrl;
    o["general-override-keys"] = overrideKeysToJson(generalOverrideKeys);
    o["mitm"] = mitm.toJson();
    return o;
}

}  // namespace velquin
