/*
 * Holds the settings that the app lays over the proxy core's configuration, as plain value structs
 * that read themselves from JSON, write themselves back and compare member by member.
 * PatchClashConfig gathers the app-wide sections, while ProfileOverrides carries one profile's own
 * DNS, NTP, sniffer and TUN values; both keep sets of override keys beside such records. The
 * fromJson readers are the direct ones, and the safe variants decode the same record under a
 * label. In Config::strictFromJson the stored "patchClashConfig" object arrives here after two
 * rewrites of older settings, so renaming the keys "test-url" or "route-address" also concerns
 * those rewrites.
 */
#pragma once
// The core-settings records: the app-wide overlay PatchClashConfig with its TUN, DNS and MITM
// sections, a profile's own overrides and the proxy-provider options. JSON uses the core's
// kebab-case keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/record_support.h"

namespace velquin {

// An HTTPS endpoint that answers with an empty 204.
inline constexpr const char* kDefaultTestUrl = "https://www.gstatic.com/generate_204";

// --- DNS ---
struct FallbackFilter {
    bool geoip = true;
    std::string geoipCode{};
    std::vector<std::string> geosite{};
    std::vector<std::string> ipcidr{};
    std::vector<std::string> domain{};

    static FallbackFilter fromJson(const Json& json);
    Json toJson() const;
    // Memberwise comparison: two filters with the same entries in a different list order count as
    // different.
    bool operator==(const FallbackFilter&) const = default;
};
VELQUIN_RECORD(FallbackFilter, geoip, geoipCode, geosite, ipcidr, domain)

std::vector<std::string> defaultDnsDefaultNameserver();
std::vector<std::string> defaultDnsFakeIpFilter();
std::vector<std::string> defaultDnsNameserver();

// The same record serves the app-wide overlay and a single profile's overrides, so a default
// changed here shows up in both. A default-constructed Dns already has name servers and a fake-IP
// filter: the three default functions run for each new object and return by value, so its owner
// may edit the lists freely.
struct Dns {
    bool enable = false;
    std::string listen{};
    int64_t listenRoutingMark = 0;
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = false;
    int64_t ipv6Timeout = 100;
    DnsCacheAlgorithm cacheAlgorithm = DnsCacheAlgorithm::lru;
    int64_t cacheMaxSize = 4096;
    std::vector<std::string> defaultNameserver = defaultDnsDefaultNameserver();
    DnsMode enhancedMode = DnsMode::redirHost;
    std::string fakeIpRange = "198.18.0.1/16";
    std::string fakeIpRange6{};
    std::vector<std::string> fakeIpFilter = defaultDnsFakeIpFilter();
    FakeIpFilterMode fakeIpFilterMode = FakeIpFilterMode::blacklist;
    int64_t fakeIpTtl = 1;
    StringMap nameserverPolicy{};
    std::vector<std::string> nameserver = defaultDnsNameserver();
    std::vector<std::string> fallback{};
    bool fallbackLazyQuery = false;
    std::vector<std::string> proxyServerNameserver{};
    StringMap proxyServerNameserverPolicy{};
    std::vector<std::string> directNameserver{};
    bool directNameserverFollowPolicy = false;
    FallbackFilter fallbackFilter{};

    static Dns fromJson(const Json& json);
    static Dns safeDnsFromJson(const Json& json);  // label "dns config"
    Json toJson() const;
    bool operator==(const Dns&) const = default;
};
// The macro is given the members in declaration order, each of them once. Keep the list in step
// with the struct when a field is added or removed.
VELQUIN_RECORD(Dns, enable, listen, listenRoutingMark, preferH3, useHosts, useSystemHosts,
               respectRules, ipv6, ipv6Timeout, cacheAlgorithm, cacheMaxSize, defaultNameserver,
               enhancedMode, fakeIpRange, fakeIpRange6, fakeIpFilter, fakeIpFilterMode, fakeIpTtl,
               nameserverPolicy, nameserver, fallback, fallbackLazyQuery, proxyServerNameserver,
               proxyServerNameserverPolicy, directNameserver, directNameserverFollowPolicy,
               fallbackFilter)

// --- NTP and sniffer ---
struct Ntp {
    bool enable = false;
    std::string server = "time.windows.com";
    int64_t port = 123;
    int64_t interval = 30;
    std::string dialerProxy{};
    bool writeToSystem = false;

    static Ntp fromJson(const Json& json);
    static Ntp safeNtpFromJson(const Json& json);  // label "ntp config"
    Json toJson() const;
    bool operator==(const Ntp&) const = default;
};
VELQUIN_RECORD(Ntp, enable, server, port, interval, dialerProxy, writeToSystem)

struct SnifferConfig {
    // Kept as texts although the JSON may hold numbers: portsFromJson turns 443 into "443".
    std::vector<std::string> ports{};
    // Has three states: true, false and unset. An unset value stays distinct from an explicit
    // false, unlike Sniffer::overrideDest, which is a plain bool that starts as true.
    std::optional<bool> overrideDest{};

    static SnifferConfig fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const SnifferConfig&) const = default;
};
VELQUIN_RECORD(SnifferConfig, ports, overrideDest)

struct Sniffer {
    bool enable = false;
    bool overrideDest = true;
    bool forceDnsMapping = true;
    bool parsePureIp = true;
    std::vector<std::string> forceDomain{};
    std::vector<std::string> skipDomain{};
    std::vector<std::string> skipSrcAddress{};
    std::vector<std::string> skipDstAddress{};
    OrderedMap<std::string, SnifferConfig> sniff{};

    static Sniffer fromJson(const Json& json);
    static Sniffer safeSnifferFromJson(const Json& json);  // label "sniffer config"
    Json toJson() const;
    bool operator==(const Sniffer&) const = default;
};
VELQUIN_RECORD(Sniffer, enable, overrideDest, forceDnsMapping, parsePureIp, forceDomain, skipDomain,
               skipSrcAddress, skipDstAddress, sniff)

// A JSON ports list as texts (numbers become their digits).
std::vector<std::string> portsFromJson(const Json* list);
// The per-protocol sniff map of a profile's raw sniffer section, legacy "sniffing" included.
Json rawSniff(const Json& section);

// --- TUN ---
struct Tun {
    bool enable = false;
    std::string device = "Velquin";
    TunStack stack = TunStack::mips;
    std::vector<std::string> routeAddress{};
    int64_t mtu = 9000;
    std::string congestionController = "cubic";
    std::vector<std::string> routeExcludeAddress{};

    static Tun fromJson(const Json& json);
    // Takes a pointer, unlike the other safe readers here, so a caller can pass the result of a
    // field lookup without testing it first.
    static Tun safeFormJson(const Json* json);  // label "tun config"; none gives defaults
    Json toJson() const;
    // What the core's "tun" section takes from the app.
    Json coreJson() const;
    // The switch is an argument because the setting of that name lives in NetworkProps and not in
    // this struct, so the caller has to bring the two together.
    std::vector<std::string> excludedRoutes(bool bypassPrivateRoute) const;
    bool operator==(const Tun&) const = default;
};
VELQUIN_RECORD(Tun, enable, device, stack, routeAddress, mtu, congestionController,
               routeExcludeAddress)

const std::vector<std::string>& privateRouteBlocks();

// Used twice: as PatchClashConfig::tunOverride and as ProfileOverrides::tun. It repeats the MTU,
// the congestion controller and the two route lists of Tun with equal defaults (9000, "cubic",
// empty lists), so a default changed in one struct has to be weighed in the other. There is no
// enable, device or stack here; those belong to Tun alone.
struct ProfileTun {
    int64_t mtu = 9000;
    std::string congestionController = "cubic";
    bool strictRoute = false;
    std::vector<std::string> routeAddress{};
    std::vector<std::string> routeExcludeAddress{};
    // Starts with one entry, so a default-constructed record is not equal to one whose list was
    // deliberately emptied.
    std::vector<std::string> dnsHijack = {"any:53"};
    int64_t udpTimeout = 300;
    bool disableIcmpForwarding = false;
    bool gso = false;
    std::vector<std::string> includeInterface{};
    std::vector<std::string> excludeInterface{};
    // int64_t holds the whole unsigned 32-bit range, up to 4294967295, without a change of sign.
    std::vector<int64_t> includeUid{};
    std::vector<int64_t> excludeUid{};
    std::vector<int64_t> excludeSrcPort{};
    std::vector<int64_t> excludeDstPort{};

    static ProfileTun fromJson(const Json& json);
    static ProfileTun safeFromJson(const Json& json);  // label "tun override"
    Json toJson() const;
    bool operator==(const ProfileTun&) const = default;
};
VELQUIN_RECORD(ProfileTun, mtu, congestionController, strictRoute, routeAddress,
               routeExcludeAddress, dnsHijack, udpTimeout, disableIcmpForwarding, gso,
               includeInterface, excludeInterface, includeUid, excludeUid, excludeSrcPort,
               excludeDstPort)

// --- MITM and geo data ---
struct Mitm {
    bool enable = false;
    std::vector<std::string> hostname{};
    bool skipServerCertVerify = false;
    bool autoQuicBlock = true;
    bool h2 = false;
    bool decryptUntrusted = false;
    // Unset and empty text are two different values, and operator== tells them apart.
    std::optional<std::string> trustedFingerprint{};
    bool capture = false;
    std::optional<int64_t> captureEntries{};

    static Mitm fromJson(const Json& json);
    Json toJson() const;
    // The core's "mitm" section, given the merged rule lists (an object of the six lists).
    Json coreJson(const Json& mergedRules) const;
    bool operator==(const Mitm&) const = default;
};
VELQUIN_RECORD(Mitm, enable, hostname, skipServerCertVerify, autoQuicBlock, h2, decryptUntrusted,
               trustedFingerprint, capture, captureEntries)

// Accepts "mmdb", "asn", "geo-ip", "geoip", "geo-site", "geosite"; fails otherwise.
GeoResource geoResourceFromJson(std::string_view word);
std::string geoResourceUpdatingKey(GeoResource resource);
using GeoXUrl = OrderedMap<GeoResource, std::string>;
// Returns a reference, but a member initialised from it, such as PatchClashConfig::geoXUrl, is a
// copy. Editing one overlay's addresses therefore leaves the defaults alone.
const GeoXUrl& defaultGeoXUrl();
Json geoXUrlRaw(const GeoXUrl& urls);

// --- proxy providers ---
struct ProviderHealthCheck {
    // Every field is optional, so a default-constructed check states nothing, and a given 0 or
    // false can still be told from a value that was not given.
    std::optional<std::string> url{};
    std::optional<int64_t> interval{};
    std::optional<int64_t> timeout{};
    std::optional<bool> lazy{};
    std::optional<std::string> expectedStatus{};

    static ProviderHealthCheck fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const ProviderHealthCheck&) const = default;
};
VELQUIN_RECORD(ProviderHealthCheck, url, interval, timeout, lazy, expectedStatus)

struct ProviderOverride {
    // As in ProviderHealthCheck, an empty optional means that no choice was made; udp set to false
    // is a choice.
    std::optional<std::string> additionalPrefix{};
    std::optional<std::string> additionalSuffix{};
    std::optional<bool> udp{};
    std::optional<bool> skipCertVerify{};
    std::optional<IpVersion> ipVersion{};

    static ProviderOverride fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const ProviderOverride&) const = default;
};
VELQUIN_RECORD(ProviderOverride, additionalPrefix, additionalSuffix, udp, skipCertVerify, ipVersion)

struct ProxyProviderOptions {
    ProviderHealthCheck healthCheck{};
    std::optional<std::string> filter{};
    std::optional<std::string> excludeFilter{};
    ProviderOverride proxyOverride{};
    // An unset layout differs from one that is set but lists no members.
    std::optional<std::vector<std::string>> memberLayout{};

    static ProxyProviderOptions fromJson(const Json& json);
    Json toJson() const;
    // The options as core YAML keys, merged into the injected provider entry.
    Json definition() const;
    bool operator==(const ProxyProviderOptions&) const = default;
};
VELQUIN_RECORD(ProxyProviderOptions, healthCheck, filter, excludeFilter, proxyOverride,
               memberLayout)

// --- per-profile overrides ---
template <OverrideKeyEnum E>
OrderedSet<E> overrideKeysFromJson(const Json& list) {
    // This reader is lenient: entries that are not strings and words the enum does not know are
    // dropped without an error, and repeats collapse in the set. A list with one known word, the
    // number 5 and one unknown word gives a set of one key. A word taken out of the enum therefore
    // vanishes from stored settings at the next read and save, with nothing reporting it.
    OrderedSet<E> out{};
    for (const auto& item : list)
        if (item.is_string())
            if (auto key = enumFromWordOpt<E>(item.get_ref<const std::string&>()))
                out.insert(*key);
    return out;
}
// The inverse of overrideKeysFromJson, writing the words in the set's iteration order. Because the
// result starts as an array, an empty set gives [] and not null.
template <OverrideKeyEnum E>
Json overrideKeysToJson(const OrderedSet<E>& keys) {
    Json out = Json::array();
    for (E k : keys)
        out.push_back(std::string(enumWord(k)));
    return out;
}

// Values and choices are stored apart: dns, ntp, sniffer and tun each have a key set beside them.
// Removing a key leaves the value in its record, and changing a value does not add its key, so
// code that edits one has to decide about the other as well.
struct ProfileOverrides {
    Dns dns{};
    OrderedSet<DnsOverrideKey> dnsOverrideKeys{};
    Ntp ntp{};
    OrderedSet<NtpOverrideKey> ntpOverrideKeys{};
    Sniffer sniffer{};
    OrderedSet<SnifferOverrideKey> snifferOverrideKeys{};
    ProfileTun tun{};
    OrderedSet<TunOverrideKey> tunOverrideKeys{};
    OrderedMap<std::string, ProxyProviderOptions> proxyProviders{};

    static ProfileOverrides fromJson(const Json& json);
    static ProfileOverrides safeFromJson(const Json& json);  // label "profile overrides"
    Json toJson() const;
    bool operator==(const ProfileOverrides&) const = default;
};
VELQUIN_RECORD(ProfileOverrides, dns, dnsOverrideKeys, ntp, ntpOverrideKeys, sniffer,
               snifferOverrideKeys, tun, tunOverrideKeys, proxyProviders)

// Legacy rewrites of a stored overlay object.
Json withLegacyDnsOverrideKeys(const Json& object);
// Like its neighbours it takes the object by const reference and returns the result, so the
// caller's JSON stays as it was and the rewrites can be chained.
Json withLegacyTunOverride(const Json& object);
Json withLegacyGeneralOverrideKeys(const Json& object);

// --- the app-wide overlay ---
struct PatchClashConfig {
    // Of the five ports only this one starts with a nonzero value.
    int64_t mixedPort = 7890;
    int64_t socksPort = 0;
    int64_t port = 0;
    int64_t redirPort = 0;
    int64_t tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    FindProcessMode findProcessMode = FindProcessMode::off;
    InterfaceNameMode interfaceNameMode = InterfaceNameMode::clear;
    std::string interfaceName{};
    int64_t keepAliveInterval = 30;
    int64_t keepAliveIdle = 15;
    bool disableKeepAlive = false;
    int64_t routingMark = 0;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    // This is the app's own TUN section. The separate tunOverride below is a ProfileTun with its
    // own key set, so fields such as mtu exist twice within one overlay.
    Tun tun{};
    Dns dns{};
    // When the stored settings still carry an "overrideDns" flag, withLegacyOverrideDns trims or
    // clears this set after the read. The dns record itself is left alone.
    OrderedSet<DnsOverrideKey> dnsOverrideKeys{};
    ProfileTun tunOverride{};
    OrderedSet<TunOverrideKey> tunOverrideKeys{};
    GeoXUrl geoXUrl = defaultGeoXUrl();
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    std::optional<std::string> globalUa{};
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    std::string secret{};
    StringMap hosts{};
    bool geoAutoUpdate = true;
    int64_t geoUpdateInterval = 24;
    // Older settings kept this value under appSettingProps; withLegacyTestUrl copies it to
    // "test-url" only if the overlay has no such key yet.
    std::string testUrl = kDefaultTestUrl;
    // Not empty by default: unifiedDelay is already chosen, alongside the true default of the
    // field of that name above.
    OrderedSet<GeneralOverrideKey> generalOverrideKeys = {GeneralOverrideKey::unifiedDelay};
    Mitm mitm{};

    // Runs the three legacy rewrites, then reads; fails on a damaged plain field.
    static PatchClashConfig fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const PatchClashConfig&) const = default;
};
VELQUIN_RECORD(PatchClashConfig, mixedPort, socksPort, port, redirPort, tproxyPort, mode, allowLan,
               logLevel, ipv6, findProcessMode, interfaceNameMode, interfaceName, keepAliveInterval,
               keepAliveIdle, disableKeepAlive, routingMark, unifiedDelay, tcpConcurrent, tun, dns,
               dnsOverrideKeys, tunOverride, tunOverrideKeys, geoXUrl, geodataLoader, globalUa,
               externalController, secret, hosts, geoAutoUpdate, geoUpdateInterval, testUrl,
               generalOverrideKeys, mitm)

}  // namespace velquin
