#pragma once
// Stored definitions of a profile built from the database: proxy groups, rules, custom
// proxies and their dialers, with their JSON forms and core fragments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/record_support.h"

namespace velquin {

struct ProxyGroup {
    std::optional<int64_t> profileId{};
    int64_t id = 0;
    std::string name{};
    GroupType type = GroupType::Selector;
    std::optional<std::vector<std::string>> proxies{};
    std::optional<std::vector<std::string>> use{};
    std::optional<OrderedMap<std::string, int64_t>> usePosition{};
    std::optional<int64_t> interval{};
    std::optional<bool> lazy{};
    std::optional<bool> disableUDP{};
    std::optional<std::string> url{};
    std::optional<int64_t> timeout{};
    std::optional<int64_t> maxFailedTimes{};
    std::optional<std::string> filter{};
    std::optional<std::string> excludeFilter{};
    std::optional<std::string> excludeType{};
    std::optional<std::string> expectedStatus{};
    std::optional<int64_t> tolerance{};
    std::optional<LoadBalanceStrategy> strategy{};
    std::optional<std::string> hashKey{};
    std::optional<std::string> defaultSelected{};
    std::optional<std::string> emptyFallback{};
    std::optional<bool> includeAllProxies{};
    std::optional<bool> includeAllProviders{};
    std::optional<bool> hidden{};
    std::optional<std::string> icon{};
    std::optional<std::string> order{};
    std::optional<std::vector<std::string>> memberLayout{};

    // A group read without an id gets a fresh Snowflake id.
    static ProxyGroup fromJson(const Json& json);
    Json toJson() const;
    // The group's entry under the core's "proxy-groups".
    Json definition() const;
    std::optional<OrderedMap<std::string, int64_t>> effectiveUsePosition() const;
    bool operator==(const ProxyGroup&) const = default;
};
VELQUIN_RECORD(ProxyGroup, profileId, id, name, type, proxies, use, usePosition, interval, lazy,
               disableUDP, url, timeout, maxFailedTimes, filter, excludeFilter, excludeType,
               expectedStatus, tolerance, strategy, hashKey, defaultSelected, emptyFallback,
               includeAllProxies, includeAllProviders, hidden, icon, order, memberLayout)

struct Rule {
    int64_t id = 0;
    std::optional<int64_t> profileId{};
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<std::string> content{};
    std::optional<std::string> ruleTarget{};
    std::optional<std::string> ruleProvider{};
    std::optional<std::string> subRule{};
    bool noResolve = false;
    bool src = false;
    std::optional<std::string> order{};
    // Set when the line could not be split into a rule of the core without changing what it
    // says (an unknown type word, an empty type or payload): the line as given, which
    // rawValue writes back unchanged.
    std::optional<std::string> unparsedLine{};

    // Every text yields a rule.
    static Rule parse(std::string_view line, std::optional<int64_t> id = std::nullopt);
    // The core rule line of the rule.
    std::string rawValue() const;
    Json toJson() const;
    bool operator==(const Rule&) const = default;
};
VELQUIN_RECORD(Rule, id, profileId, ruleAction, content, ruleTarget, ruleProvider, subRule,
               noResolve, src, order, unparsedLine)

enum class ProxyField {
    username,
    password,
    uuid,
    psk,
    key,
    privateKey,
    publicKey,
    privateKeyPassphrase,
    preSharedKey,
    authStr,
    cipher,
    alterId,
    protocol,
    obfs,
    transport,
    up,
    down,
    network,
    flow,
    wsPath,
    wsHost,
    wsHeaders,
    wsMaxEarlyData,
    wsEarlyDataHeaderName,
    wsHttpUpgrade,
    wsHttpUpgradeFastOpen,
    httpMethod,
    httpPath,
    httpHost,
    httpHeaders,
    h2Host,
    h2Path,
    grpcServiceName,
    xhttpPath,
    xhttpHost,
    mkcpSeed,
    mkcpHeader,
    mekyaUrl,
    headers,
    tls,
    sni,
    servername,
    alpn,
    skipCertVerify,
    clientFingerprint,
    realityPublicKey,
    realityShortId,
    plugin,
    pluginMode,
    pluginHost,
    pluginPath,
    pluginUsername,
    pluginPassword,
    pluginVersion,
    pluginVersionHint,
    pluginRestlsScript,
    pluginKey,
    pluginCrypt,
    pluginTls,
    pluginMux,
    pluginSkipCertVerify,
    udpOverTcp,
    protocolParam,
    obfsParam,
    obfsPassword,
    obfsSecret,
    obfsMode,
    obfsHost,
    version,
    ports,
    hopInterval,
    congestionController,
    udpRelayMode,
    reduceRtt,
    ip,
    ipv6,
    allowedIps,
    dns,
    remoteDnsResolve,
    mtu,
    tfo,
    mptcp,
    interfaceName,
    routingMark,
    ipVersion
};
#define VQ_PF(m) VELQUIN_ENUM_N(m)
VELQUIN_ENUM_TRAITS(ProxyField, VQ_PF(username), VQ_PF(password), VQ_PF(uuid), VQ_PF(psk),
                    VQ_PF(key), VQ_PF(privateKey), VQ_PF(publicKey), VQ_PF(privateKeyPassphrase),
                    VQ_PF(preSharedKey), VQ_PF(authStr), VQ_PF(cipher), VQ_PF(alterId),
                    VQ_PF(protocol), VQ_PF(obfs), VQ_PF(transport), VQ_PF(up), VQ_PF(down),
                    VQ_PF(network), VQ_PF(flow), VQ_PF(wsPath), VQ_PF(wsHost), VQ_PF(wsHeaders),
                    VQ_PF(wsMaxEarlyData), VQ_PF(wsEarlyDataHeaderName), VQ_PF(wsHttpUpgrade),
                    VQ_PF(wsHttpUpgradeFastOpen), VQ_PF(httpMethod), VQ_PF(httpPath),
                    VQ_PF(httpHost), VQ_PF(httpHeaders), VQ_PF(h2Host), VQ_PF(h2Path),
                    VQ_PF(grpcServiceName), VQ_PF(xhttpPath), VQ_PF(xhttpHost), VQ_PF(mkcpSeed),
                    VQ_PF(mkcpHeader), VQ_PF(mekyaUrl), VQ_PF(headers), VQ_PF(tls), VQ_PF(sni),
                    VQ_PF(servername), VQ_PF(alpn), VQ_PF(skipCertVerify), VQ_PF(clientFingerprint),
                    VQ_PF(realityPublicKey), VQ_PF(realityShortId), VQ_PF(plugin),
                    VQ_PF(pluginMode), VQ_PF(pluginHost), VQ_PF(pluginPath), VQ_PF(pluginUsername),
                    VQ_PF(pluginPassword), VQ_PF(pluginVersion), VQ_PF(pluginVersionHint),
                    VQ_PF(pluginRestlsScript), VQ_PF(pluginKey), VQ_PF(pluginCrypt),
                    VQ_PF(pluginTls), VQ_PF(pluginMux), VQ_PF(pluginSkipCertVerify),
                    VQ_PF(udpOverTcp), VQ_PF(protocolParam), VQ_PF(obfsParam), VQ_PF(obfsPassword),
                    VQ_PF(obfsSecret), VQ_PF(obfsMode), VQ_PF(obfsHost), VQ_PF(version),
                    VQ_PF(ports), VQ_PF(hopInterval), VQ_PF(congestionController),
                    VQ_PF(udpRelayMode), VQ_PF(reduceRtt), VQ_PF(ip), VQ_PF(ipv6),
                    VQ_PF(allowedIps), VQ_PF(dns), VQ_PF(remoteDnsResolve), VQ_PF(mtu), VQ_PF(tfo),
                    VQ_PF(mptcp), VQ_PF(interfaceName), VQ_PF(routingMark), VQ_PF(ipVersion));
#undef VQ_PF

// The key path of an option in a proxy's core map, outermost key first.
std::vector<std::string> proxyFieldKeyPath(ProxyField field);
ProxyFieldKind proxyFieldKind(ProxyField field);

struct CustomProxy {
    int64_t id = 0;
    Json definition = Json::object();  // the proxy in the core's format; "name" is its name
    std::optional<std::string> order{};
    OrderedSet<ProxyField> emptyOptions{};

    Json toJson() const;
    friend bool operator==(const CustomProxy& a, const CustomProxy& b) {
        return a.id == b.id && a.order == b.order && a.emptyOptions == b.emptyOptions &&
               jsonEqualUnordered(a.definition, b.definition);
    }
};
// The definition's secret options are shown as "***".
std::string toString(const CustomProxy& proxy);
VELQUIN_RECORD_HASH(CustomProxy, id, definition, order, emptyOptions)
// The definition with every secret option masked.
Json maskedProxyDefinition(const Json& definition);

struct ProxyDialer {
    int64_t profileId = 0;
    int64_t proxyId = 0;
    std::string target{};
    bool operator==(const ProxyDialer&) const = default;
};
VELQUIN_RECORD(ProxyDialer, profileId, proxyId, target)

// A custom proxy whose dialer chain leads back to it.
struct DialerLoopIssue {
    std::string proxy{};
    std::string target{};
    bool operator==(const DialerLoopIssue&) const = default;
};
std::string toString(const DialerLoopIssue& issue);
VELQUIN_RECORD_HASH(DialerLoopIssue, proxy, target)

}  // namespace velquin
