#pragma once
// The enums of the app's records, with their member names and stored or wire words.

#include <cstdint>
#include <span>
#include <string_view>

#include "app/enum/enum_traits.h"
#include "app/enum/mode.h"
#include "app/enum/page_label.h"
#include "app/enum/platform_sync_step.h"
#include "app/enum/query_tag.h"
#include "app/enum/view_mode.h"
#include "base/log.h"
#include "orlith_ui/theme_enums.h"

namespace velquin {

// --- core settings ---
VELQUIN_ENUM_TRAITS(Mode, VELQUIN_ENUM_N(rule), VELQUIN_ENUM_N(global), VELQUIN_ENUM_N(direct));

// The app log's: a line's level, and the core's log setting.
using LogLevel = base::LogLevel;
VELQUIN_ENUM_TRAITS(LogLevel, VELQUIN_ENUM_N(debug), VELQUIN_ENUM_N(info), VELQUIN_ENUM_N(warning),
                    VELQUIN_ENUM_N(error), VELQUIN_ENUM_N(silent));

enum class FindProcessMode { always, off };
VELQUIN_ENUM_TRAITS(FindProcessMode, VELQUIN_ENUM_N(always), VELQUIN_ENUM_N(off));

enum class InterfaceNameMode { clear, follow, custom };
VELQUIN_ENUM_TRAITS(InterfaceNameMode, VELQUIN_ENUM_N(clear), VELQUIN_ENUM_N(follow),
                    VELQUIN_ENUM_N(custom));

enum class ExternalControllerStatus { close, open };
VELQUIN_ENUM_TRAITS(ExternalControllerStatus, VELQUIN_ENUM_W(close, ""),
                    VELQUIN_ENUM_W(open, "127.0.0.1:9090"));

enum class GeodataLoader { standard, memconservative };
VELQUIN_ENUM_TRAITS(GeodataLoader, VELQUIN_ENUM_N(standard), VELQUIN_ENUM_N(memconservative));

enum class IpVersion { dual, ipv4, ipv6, ipv4Prefer, ipv6Prefer };
VELQUIN_ENUM_TRAITS(IpVersion, VELQUIN_ENUM_N(dual), VELQUIN_ENUM_N(ipv4), VELQUIN_ENUM_N(ipv6),
                    VELQUIN_ENUM_W(ipv4Prefer, "ipv4-prefer"),
                    VELQUIN_ENUM_W(ipv6Prefer, "ipv6-prefer"));

enum class TunStack { gvisor, system, mixed, mips };
VELQUIN_ENUM_TRAITS(TunStack, VELQUIN_ENUM_N(gvisor), VELQUIN_ENUM_N(system), VELQUIN_ENUM_N(mixed),
                    VELQUIN_ENUM_N(mips));

enum class TunAuthorizationState { none, unauthorized, authorized };
VELQUIN_ENUM_TRAITS(TunAuthorizationState, VELQUIN_ENUM_N(none), VELQUIN_ENUM_N(unauthorized),
                    VELQUIN_ENUM_N(authorized));

enum class GeoResource { MMDB, ASN, GEOIP, GEOSITE };
VELQUIN_ENUM_TRAITS(GeoResource, VELQUIN_ENUM_W(MMDB, "mmdb"), VELQUIN_ENUM_W(ASN, "asn"),
                    VELQUIN_ENUM_W(GEOIP, "geoip"), VELQUIN_ENUM_W(GEOSITE, "geosite"));

enum class DnsMode { normal, fakeIp, redirHost, hosts };
VELQUIN_ENUM_TRAITS(DnsMode, VELQUIN_ENUM_N(normal), VELQUIN_ENUM_W(fakeIp, "fake-ip"),
                    VELQUIN_ENUM_W(redirHost, "redir-host"), VELQUIN_ENUM_N(hosts));

enum class DnsCacheAlgorithm { lru, arc };
VELQUIN_ENUM_TRAITS(DnsCacheAlgorithm, VELQUIN_ENUM_N(lru), VELQUIN_ENUM_N(arc));

enum class FakeIpFilterMode { blacklist, whitelist, rule };
VELQUIN_ENUM_TRAITS(FakeIpFilterMode, VELQUIN_ENUM_N(blacklist), VELQUIN_ENUM_N(whitelist),
                    VELQUIN_ENUM_N(rule));

// --- override keys: the word of each member is the YAML key that it selects ---
enum class GeneralOverrideKey { testUrl, unifiedDelay, tcpConcurrent, ipv6, geodataLoader };
VELQUIN_ENUM_TRAITS(GeneralOverrideKey, VELQUIN_ENUM_W(testUrl, "test-url"),
                    VELQUIN_ENUM_W(unifiedDelay, "unified-delay"),
                    VELQUIN_ENUM_W(tcpConcurrent, "tcp-concurrent"), VELQUIN_ENUM_N(ipv6),
                    VELQUIN_ENUM_W(geodataLoader, "geodata-loader"));

enum class DnsOverrideKey {
    enable,
    listen,
    listenRoutingMark,
    useHosts,
    useSystemHosts,
    ipv6,
    ipv6Timeout,
    respectRules,
    preferH3,
    cacheAlgorithm,
    cacheMaxSize,
    enhancedMode,
    fakeIpRange,
    fakeIpRange6,
    fakeIpFilter,
    fakeIpFilterMode,
    fakeIpTtl,
    defaultNameserver,
    nameserverPolicy,
    nameserver,
    fallback,
    fallbackLazyQuery,
    proxyServerNameserver,
    proxyServerNameserverPolicy,
    directNameserver,
    directNameserverFollowPolicy,
    fallbackFilterGeoip,
    fallbackFilterGeoipCode,
    fallbackFilterGeosite,
    fallbackFilterIpcidr,
    fallbackFilterDomain
};
VELQUIN_ENUM_TRAITS(
    DnsOverrideKey, VELQUIN_ENUM_N(enable), VELQUIN_ENUM_N(listen),
    VELQUIN_ENUM_W(listenRoutingMark, "listen-routing-mark"), VELQUIN_ENUM_W(useHosts, "use-hosts"),
    VELQUIN_ENUM_W(useSystemHosts, "use-system-hosts"), VELQUIN_ENUM_N(ipv6),
    VELQUIN_ENUM_W(ipv6Timeout, "ipv6-timeout"), VELQUIN_ENUM_W(respectRules, "respect-rules"),
    VELQUIN_ENUM_W(preferH3, "prefer-h3"), VELQUIN_ENUM_W(cacheAlgorithm, "cache-algorithm"),
    VELQUIN_ENUM_W(cacheMaxSize, "cache-max-size"), VELQUIN_ENUM_W(enhancedMode, "enhanced-mode"),
    VELQUIN_ENUM_W(fakeIpRange, "fake-ip-range"), VELQUIN_ENUM_W(fakeIpRange6, "fake-ip-range6"),
    VELQUIN_ENUM_W(fakeIpFilter, "fake-ip-filter"),
    VELQUIN_ENUM_W(fakeIpFilterMode, "fake-ip-filter-mode"),
    VELQUIN_ENUM_W(fakeIpTtl, "fake-ip-ttl"),
    VELQUIN_ENUM_W(defaultNameserver, "default-nameserver"),
    VELQUIN_ENUM_W(nameserverPolicy, "nameserver-policy"), VELQUIN_ENUM_N(nameserver),
    VELQUIN_ENUM_N(fallback), VELQUIN_ENUM_W(fallbackLazyQuery, "fallback-lazy-query"),
    VELQUIN_ENUM_W(proxyServerNameserver, "proxy-server-nameserver"),
    VELQUIN_ENUM_W(proxyServerNameserverPolicy, "proxy-server-nameserver-policy"),
    VELQUIN_ENUM_W(directNameserver, "direct-nameserver"),
    VELQUIN_ENUM_W(directNameserverFollowPolicy, "direct-nameserver-follow-policy"),
    VELQUIN_ENUM_W(fallbackFilterGeoip, "fallback-filter.geoip"),
    VELQUIN_ENUM_W(fallbackFilterGeoipCode, "fallback-filter.geoip-code"),
    VELQUIN_ENUM_W(fallbackFilterGeosite, "fallback-filter.geosite"),
    VELQUIN_ENUM_W(fallbackFilterIpcidr, "fallback-filter.ipcidr"),
    VELQUIN_ENUM_W(fallbackFilterDomain, "fallback-filter.domain"));

enum class NtpOverrideKey { enable, server, port, interval, dialerProxy, writeToSystem };
VELQUIN_ENUM_TRAITS(NtpOverrideKey, VELQUIN_ENUM_N(enable), VELQUIN_ENUM_N(server),
                    VELQUIN_ENUM_N(port), VELQUIN_ENUM_N(interval),
                    VELQUIN_ENUM_W(dialerProxy, "dialer-proxy"),
                    VELQUIN_ENUM_W(writeToSystem, "write-to-system"));

enum class SnifferOverrideKey {
    enable,
    overrideDest,
    forceDnsMapping,
    parsePureIp,
    forceDomain,
    skipDomain,
    skipSrcAddress,
    skipDstAddress,
    sniffHttp,
    sniffTls,
    sniffQuic
};
VELQUIN_ENUM_TRAITS(SnifferOverrideKey, VELQUIN_ENUM_N(enable),
                    VELQUIN_ENUM_W(overrideDest, "override-destination"),
                    VELQUIN_ENUM_W(forceDnsMapping, "force-dns-mapping"),
                    VELQUIN_ENUM_W(parsePureIp, "parse-pure-ip"),
                    VELQUIN_ENUM_W(forceDomain, "force-domain"),
                    VELQUIN_ENUM_W(skipDomain, "skip-domain"),
                    VELQUIN_ENUM_W(skipSrcAddress, "skip-src-address"),
                    VELQUIN_ENUM_W(skipDstAddress, "skip-dst-address"),
                    VELQUIN_ENUM_W(sniffHttp, "sniff.HTTP"), VELQUIN_ENUM_W(sniffTls, "sniff.TLS"),
                    VELQUIN_ENUM_W(sniffQuic, "sniff.QUIC"));

enum class TunOverrideKey {
    mtu,
    congestionController,
    strictRoute,
    routeAddress,
    routeExcludeAddress,
    dnsHijack,
    udpTimeout,
    disableIcmpForwarding,
    gso,
    includeInterface,
    excludeInterface,
    includeUid,
    excludeUid,
    excludeSrcPort,
    excludeDstPort
};
VELQUIN_ENUM_TRAITS(TunOverrideKey, VELQUIN_ENUM_N(mtu),
                    VELQUIN_ENUM_W(congestionController, "congestion-controller"),
                    VELQUIN_ENUM_W(strictRoute, "strict-route"),
                    VELQUIN_ENUM_W(routeAddress, "route-address"),
                    VELQUIN_ENUM_W(routeExcludeAddress, "route-exclude-address"),
                    VELQUIN_ENUM_W(dnsHijack, "dns-hijack"),
                    VELQUIN_ENUM_W(udpTimeout, "udp-timeout"),
                    VELQUIN_ENUM_W(disableIcmpForwarding, "disable-icmp-forwarding"),
                    VELQUIN_ENUM_N(gso), VELQUIN_ENUM_W(includeInterface, "include-interface"),
                    VELQUIN_ENUM_W(excludeInterface, "exclude-interface"),
                    VELQUIN_ENUM_W(includeUid, "include-uid"),
                    VELQUIN_ENUM_W(excludeUid, "exclude-uid"),
                    VELQUIN_ENUM_W(excludeSrcPort, "exclude-src-port"),
                    VELQUIN_ENUM_W(excludeDstPort, "exclude-dst-port"));

template <class E>
concept OverrideKeyEnum = std::same_as<E, GeneralOverrideKey> || std::same_as<E, DnsOverrideKey> ||
    std::same_as<E, NtpOverrideKey> || std::same_as<E, SnifferOverrideKey> ||
    std::same_as<E, TunOverrideKey>;

// The YAML key that a member selects, and the part of it after its first dot.
template <OverrideKeyEnum E>
constexpr std::string_view overrideKey(E key) {
    return enumWord(key);
}
template <OverrideKeyEnum E>
constexpr std::string_view overrideField(E key) {
    auto k = enumWord(key);
    auto dot = k.find('.');
    return dot == std::string_view::npos ? k : k.substr(dot + 1);
}

// --- VPN and network ---
enum class AccessControlMode { acceptSelected, rejectSelected };
VELQUIN_ENUM_TRAITS(AccessControlMode, VELQUIN_ENUM_N(acceptSelected),
                    VELQUIN_ENUM_N(rejectSelected));

enum class AccessSortType { none, name, time };
VELQUIN_ENUM_TRAITS(AccessSortType, VELQUIN_ENUM_N(none), VELQUIN_ENUM_N(name),
                    VELQUIN_ENUM_N(time));

// --- app settings ---
enum class SupportPlatform { Windows, MacOS, Linux, Android, IOS };
VELQUIN_ENUM_TRAITS(SupportPlatform, VELQUIN_ENUM_W(Windows, "windows"),
                    VELQUIN_ENUM_W(MacOS, "macos"), VELQUIN_ENUM_W(Linux, "linux"),
                    VELQUIN_ENUM_W(Android, "android"), VELQUIN_ENUM_W(IOS, "ios"));
// The platform the app is built for; the client always presents itself as the Windows app.
constexpr SupportPlatform currentSupportPlatform() {
    return SupportPlatform::Windows;
}

enum class TabAnimation { slide, fade };
VELQUIN_ENUM_TRAITS(TabAnimation, VELQUIN_ENUM_N(slide), VELQUIN_ENUM_N(fade));

enum class RequestFeed { recent, live };
VELQUIN_ENUM_TRAITS(RequestFeed, VELQUIN_ENUM_N(recent), VELQUIN_ENUM_N(live));

enum class RestoreStrategy { compatible, override };
VELQUIN_ENUM_TRAITS(RestoreStrategy, VELQUIN_ENUM_N(compatible), VELQUIN_ENUM_N(override));

enum class EditorFontSize { standard, large, extraLarge };
VELQUIN_ENUM_TRAITS(EditorFontSize, VELQUIN_ENUM_N(standard), VELQUIN_ENUM_N(large),
                    VELQUIN_ENUM_N(extraLarge));
constexpr int editorFontSizeValue(EditorFontSize s) {
    return s == EditorFontSize::standard ? 16 : s == EditorFontSize::large ? 18 : 20;
}

enum class DashboardWidget {
    currentOutbound,
    networkSpeed,
    outboundMode,
    vpnButton,
    networkTakeover,
    serviceStatus,
    profiles,
    proxyGroups,
    connectionStats,
    intranetIp,
    memoryInfo
};
VELQUIN_ENUM_TRAITS(DashboardWidget, VELQUIN_ENUM_N(currentOutbound), VELQUIN_ENUM_N(networkSpeed),
                    VELQUIN_ENUM_N(outboundMode), VELQUIN_ENUM_N(vpnButton),
                    VELQUIN_ENUM_N(networkTakeover), VELQUIN_ENUM_N(serviceStatus),
                    VELQUIN_ENUM_N(profiles), VELQUIN_ENUM_N(proxyGroups),
                    VELQUIN_ENUM_N(connectionStats), VELQUIN_ENUM_N(intranetIp),
                    VELQUIN_ENUM_N(memoryInfo));
// The platforms on which a dashboard view is offered.
std::span<const SupportPlatform> dashboardWidgetPlatforms(DashboardWidget w);

// --- theme and line list ---
// The kit's: the settings store what the kit's root view and scheme take.
using ThemeMode = orlith::ThemeMode;
VELQUIN_ENUM_TRAITS(ThemeMode, VELQUIN_ENUM_N(system), VELQUIN_ENUM_N(light), VELQUIN_ENUM_N(dark));

using ColorStyle = orlith::ColorStyle;
VELQUIN_ENUM_TRAITS(ColorStyle, VELQUIN_ENUM_N(vivid), VELQUIN_ENUM_N(tinted), VELQUIN_ENUM_N(soft),
                    VELQUIN_ENUM_N(monochrome));

enum class LiquidGlassMode { none, standard, ultra };
VELQUIN_ENUM_TRAITS(LiquidGlassMode, VELQUIN_ENUM_N(none), VELQUIN_ENUM_N(standard),
                    VELQUIN_ENUM_N(ultra));

enum class ProxiesType { tab, list };
VELQUIN_ENUM_TRAITS(ProxiesType, VELQUIN_ENUM_N(tab), VELQUIN_ENUM_N(list));

enum class ProxiesSortType { none, delay, name };
VELQUIN_ENUM_TRAITS(ProxiesSortType, VELQUIN_ENUM_N(none), VELQUIN_ENUM_N(delay),
                    VELQUIN_ENUM_N(name));

enum class ProxiesLayout { loose, standard, tight };
VELQUIN_ENUM_TRAITS(ProxiesLayout, VELQUIN_ENUM_N(loose), VELQUIN_ENUM_N(standard),
                    VELQUIN_ENUM_N(tight));

enum class ProxiesIconStyle { filled, plain, hidden };
VELQUIN_ENUM_TRAITS(ProxiesIconStyle, VELQUIN_ENUM_N(filled), VELQUIN_ENUM_N(plain),
                    VELQUIN_ENUM_N(hidden));

enum class ProxyCardType { loose, standard, compact };
VELQUIN_ENUM_TRAITS(ProxyCardType, VELQUIN_ENUM_N(loose), VELQUIN_ENUM_N(standard),
                    VELQUIN_ENUM_N(compact));

VELQUIN_ENUM_TRAITS(ViewMode, VELQUIN_ENUM_N(mobile), VELQUIN_ENUM_N(laptop),
                    VELQUIN_ENUM_N(desktop));

enum class TrafficUnit { B, KB, MB, GB, TB };
VELQUIN_ENUM_TRAITS(TrafficUnit, VELQUIN_ENUM_N(B), VELQUIN_ENUM_N(KB), VELQUIN_ENUM_N(MB),
                    VELQUIN_ENUM_N(GB), VELQUIN_ENUM_N(TB));

VELQUIN_ENUM_TRAITS(PageLabel, VELQUIN_ENUM_N(simpleConnection), VELQUIN_ENUM_N(simpleLines),
                    VELQUIN_ENUM_N(simpleStore), VELQUIN_ENUM_N(simpleMe),
                    VELQUIN_ENUM_N(dashboard), VELQUIN_ENUM_N(proxies), VELQUIN_ENUM_N(profiles),
                    VELQUIN_ENUM_N(tools), VELQUIN_ENUM_N(logs), VELQUIN_ENUM_N(requests),
                    VELQUIN_ENUM_N(resources), VELQUIN_ENUM_N(dnsQueries));

// --- stored definitions ---
enum class LoadBalanceStrategy { consistentHashing, roundRobin, stickySessions };
VELQUIN_ENUM_TRAITS(LoadBalanceStrategy, VELQUIN_ENUM_W(consistentHashing, "consistent-hashing"),
                    VELQUIN_ENUM_W(roundRobin, "round-robin"),
                    VELQUIN_ENUM_W(stickySessions, "sticky-sessions"));

enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };
VELQUIN_ENUM_TRAITS(GroupType, VELQUIN_ENUM_W(Selector, "select"),
                    VELQUIN_ENUM_W(URLTest, "url-test"), VELQUIN_ENUM_W(Fallback, "fallback"),
                    VELQUIN_ENUM_W(LoadBalance, "load-balance"), VELQUIN_ENUM_W(Relay, "relay"));

enum class DelayTestPhase { queued, running };
VELQUIN_ENUM_TRAITS(DelayTestPhase, VELQUIN_ENUM_N(queued), VELQUIN_ENUM_N(running));

enum class RuleAction {
    DOMAIN,
    DOMAIN_SUFFIX,
    DOMAIN_KEYWORD,
    DOMAIN_REGEX,
    DOMAIN_WILDCARD,
    GEOSITE,
    IP_CIDR,
    IP_CIDR6,
    IP_SUFFIX,
    IP_ASN,
    GEOIP,
    SRC_GEOIP,
    SRC_IP_ASN,
    SRC_IP_CIDR,
    SRC_IP_SUFFIX,
    DST_PORT,
    SRC_PORT,
    IN_PORT,
    IN_TYPE,
    IN_USER,
    IN_NAME,
    REMATCH_NAME,
    PROCESS_PATH,
    PROCESS_PATH_REGEX,
    PROCESS_PATH_WILDCARD,
    PROCESS_NAME,
    PROCESS_NAME_REGEX,
    PROCESS_NAME_WILDCARD,
    UID,
    NETWORK,
    DSCP,
    RULE_SET,
    AND,
    OR,
    NOT,
    SUB_RULE,
    MATCH
};
VELQUIN_ENUM_TRAITS(
    RuleAction, VELQUIN_ENUM_N(DOMAIN), VELQUIN_ENUM_W(DOMAIN_SUFFIX, "DOMAIN-SUFFIX"),
    VELQUIN_ENUM_W(DOMAIN_KEYWORD, "DOMAIN-KEYWORD"), VELQUIN_ENUM_W(DOMAIN_REGEX, "DOMAIN-REGEX"),
    VELQUIN_ENUM_W(DOMAIN_WILDCARD, "DOMAIN-WILDCARD"), VELQUIN_ENUM_N(GEOSITE),
    VELQUIN_ENUM_W(IP_CIDR, "IP-CIDR"), VELQUIN_ENUM_W(IP_CIDR6, "IP-CIDR6"),
    VELQUIN_ENUM_W(IP_SUFFIX, "IP-SUFFIX"), VELQUIN_ENUM_W(IP_ASN, "IP-ASN"), VELQUIN_ENUM_N(GEOIP),
    VELQUIN_ENUM_W(SRC_GEOIP, "SRC-GEOIP"), VELQUIN_ENUM_W(SRC_IP_ASN, "SRC-IP-ASN"),
    VELQUIN_ENUM_W(SRC_IP_CIDR, "SRC-IP-CIDR"), VELQUIN_ENUM_W(SRC_IP_SUFFIX, "SRC-IP-SUFFIX"),
    VELQUIN_ENUM_W(DST_PORT, "DST-PORT"), VELQUIN_ENUM_W(SRC_PORT, "SRC-PORT"),
    VELQUIN_ENUM_W(IN_PORT, "IN-PORT"), VELQUIN_ENUM_W(IN_TYPE, "IN-TYPE"),
    VELQUIN_ENUM_W(IN_USER, "IN-USER"), VELQUIN_ENUM_W(IN_NAME, "IN-NAME"),
    VELQUIN_ENUM_W(REMATCH_NAME, "REMATCH-NAME"), VELQUIN_ENUM_W(PROCESS_PATH, "PROCESS-PATH"),
    VELQUIN_ENUM_W(PROCESS_PATH_REGEX, "PROCESS-PATH-REGEX"),
    VELQUIN_ENUM_W(PROCESS_PATH_WILDCARD, "PROCESS-PATH-WILDCARD"),
    VELQUIN_ENUM_W(PROCESS_NAME, "PROCESS-NAME"),
    VELQUIN_ENUM_W(PROCESS_NAME_REGEX, "PROCESS-NAME-REGEX"),
    VELQUIN_ENUM_W(PROCESS_NAME_WILDCARD, "PROCESS-NAME-WILDCARD"), VELQUIN_ENUM_N(UID),
    VELQUIN_ENUM_N(NETWORK), VELQUIN_ENUM_N(DSCP), VELQUIN_ENUM_W(RULE_SET, "RULE-SET"),
    VELQUIN_ENUM_N(AND), VELQUIN_ENUM_N(OR), VELQUIN_ENUM_N(NOT),
    VELQUIN_ENUM_W(SUB_RULE, "SUB-RULE"), VELQUIN_ENUM_N(MATCH));

constexpr bool hasCommaPayload(RuleAction a) {
    using enum RuleAction;
    return a == AND || a == OR || a == NOT || a == SUB_RULE || a == DOMAIN_REGEX ||
           a == PROCESS_NAME_REGEX || a == PROCESS_PATH_REGEX;
}
constexpr bool nestsRules(RuleAction a) {
    using enum RuleAction;
    return a == AND || a == OR || a == NOT || a == SUB_RULE;
}
constexpr bool hasParams(RuleAction a) {
    using enum RuleAction;
    return a == GEOIP || a == IP_ASN || a == IP_CIDR || a == IP_CIDR6 || a == IP_SUFFIX ||
           a == RULE_SET;
}

enum class ProviderKind { proxy, rule };
VELQUIN_ENUM_TRAITS(ProviderKind, VELQUIN_ENUM_N(proxy), VELQUIN_ENUM_N(rule));

enum class RuleProviderBehavior { domain, ipcidr, classical };
VELQUIN_ENUM_TRAITS(RuleProviderBehavior, VELQUIN_ENUM_N(domain), VELQUIN_ENUM_N(ipcidr),
                    VELQUIN_ENUM_N(classical));

enum class RuleProviderFormat { yaml, text, mrs };
VELQUIN_ENUM_TRAITS(RuleProviderFormat, VELQUIN_ENUM_N(yaml), VELQUIN_ENUM_N(text),
                    VELQUIN_ENUM_N(mrs));

enum class MitmList { hostname, urlRewrite, headerRewrite, bodyRewrite, mapLocal, script };
VELQUIN_ENUM_TRAITS(MitmList, VELQUIN_ENUM_N(hostname), VELQUIN_ENUM_W(urlRewrite, "url-rewrite"),
                    VELQUIN_ENUM_W(headerRewrite, "header-rewrite"),
                    VELQUIN_ENUM_W(bodyRewrite, "body-rewrite"),
                    VELQUIN_ENUM_W(mapLocal, "map-local"), VELQUIN_ENUM_N(script));

enum class ExtendType { standard, script };
VELQUIN_ENUM_TRAITS(ExtendType, VELQUIN_ENUM_N(standard), VELQUIN_ENUM_N(script));

enum class ProxyFieldKind { text, secret, number, choice, toggle, list, map };
VELQUIN_ENUM_TRAITS(ProxyFieldKind, VELQUIN_ENUM_N(text), VELQUIN_ENUM_N(secret),
                    VELQUIN_ENUM_N(number), VELQUIN_ENUM_N(choice), VELQUIN_ENUM_N(toggle),
                    VELQUIN_ENUM_N(list), VELQUIN_ENUM_N(map));

// --- core data ---
enum class DnsQueryInitiator { app, rule, direct, proxy, other };
VELQUIN_ENUM_TRAITS(DnsQueryInitiator, VELQUIN_ENUM_N(app), VELQUIN_ENUM_N(rule),
                    VELQUIN_ENUM_N(direct), VELQUIN_ENUM_N(proxy), VELQUIN_ENUM_N(other));

// --- hot keys ---
// The position of a member is the action id exchanged with the native hot-key service.
enum class HotAction {
    start,
    view,
    mode,
    proxy,
    tun,
    ruleMode,
    globalMode,
    directMode,
    delayTest,
    updateProfiles,
    copyEnv,
    exit
};
VELQUIN_ENUM_TRAITS(HotAction, VELQUIN_ENUM_N(start), VELQUIN_ENUM_N(view), VELQUIN_ENUM_N(mode),
                    VELQUIN_ENUM_N(proxy), VELQUIN_ENUM_N(tun), VELQUIN_ENUM_N(ruleMode),
                    VELQUIN_ENUM_N(globalMode), VELQUIN_ENUM_N(directMode),
                    VELQUIN_ENUM_N(delayTest), VELQUIN_ENUM_N(updateProfiles),
                    VELQUIN_ENUM_N(copyEnv), VELQUIN_ENUM_N(exit));

enum class KeyboardModifier { alt, capsLock, control, fn, meta, shift };
VELQUIN_ENUM_TRAITS(KeyboardModifier, VELQUIN_ENUM_N(alt), VELQUIN_ENUM_N(capsLock),
                    VELQUIN_ENUM_N(control), VELQUIN_ENUM_N(fn), VELQUIN_ENUM_N(meta),
                    VELQUIN_ENUM_N(shift));

// --- navigation, IP quality and run-time enums ---
enum class NavigationItemMode { mobile, desktop };
VELQUIN_ENUM_TRAITS(NavigationItemMode, VELQUIN_ENUM_N(mobile), VELQUIN_ENUM_N(desktop));

enum class IpType { residential, mobile, business, hosting };
VELQUIN_ENUM_TRAITS(IpType, VELQUIN_ENUM_N(residential), VELQUIN_ENUM_N(mobile),
                    VELQUIN_ENUM_N(business), VELQUIN_ENUM_N(hosting));

enum class IpQualitySource { ipapi, ipinfo, ipregistry, abuseipdb, ipqualityscore, scamalytics };
VELQUIN_ENUM_TRAITS(IpQualitySource, VELQUIN_ENUM_N(ipapi), VELQUIN_ENUM_N(ipinfo),
                    VELQUIN_ENUM_N(ipregistry), VELQUIN_ENUM_N(abuseipdb),
                    VELQUIN_ENUM_N(ipqualityscore), VELQUIN_ENUM_N(scamalytics));
std::string_view ipQualitySourceHost(IpQualitySource source);

VELQUIN_ENUM_TRAITS(QueryTag, VELQUIN_ENUM_N(access));

VELQUIN_ENUM_TRAITS(PlatformSyncStep, VELQUIN_ENUM_N(session), VELQUIN_ENUM_N(signIn),
                    VELQUIN_ENUM_N(account), VELQUIN_ENUM_N(profile), VELQUIN_ENUM_N(lines));

}  // namespace velquin
