/*
 * Turns a profile's raw configuration, the app's settings and the profile's overrides into the
 * final YAML for the core, with its digest and entry counts, and writes such text to disk. Both
 * makeRealProfile overloads end in build, which passes one Json tree through a chain of steps that
 * change it in place. Later steps overwrite or read what earlier ones left, so their order is part
 * of the result: the sections first, safe mode over them, then groups and rules.
 */
#include "app/common/profile_build.h"

#include <QCryptographicHash>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "app/common/util/json_members.h"
#include "app/common/util/yaml_writer.h"
#include "app/models/overrides.h"
#include "base/strings.h"
#include "base/worker.h"
#include "platform/process.h"

namespace velquin {

namespace fs = std::filesystem;

// Returned by reference to one static list, since withGeoRouting takes begin and end from two
// separate calls and both must point into the same vector.
const std::vector<std::string>& defaultGeoRules() {
    static const std::vector<std::string> rules = {"GEOSITE,private,DIRECT",
                                                   "GEOIP,LAN,DIRECT,no-resolve",
                                                   "GEOSITE,cn,DIRECT", "GEOIP,CN,DIRECT"};
    return rules;
}

const std::vector<std::string>& fallbackDohResolvers() {
    static const std::vector<std::string> urls = {"https://1.1.1.1/dns-query",
                                                  "https://dns.google/dns-query"};
    return urls;
}

std::string md5Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

namespace {

// The action word of a rule line, upper-cased, and its second part.
struct RuleHead {
    std::string action;
    std::string second;
};

// Looks no further than the second comma: " match , Proxy,x" gives the action "MATCH" and the
// second part "Proxy". A line without a comma is all action and leaves the second part empty.
RuleHead ruleHead(std::string_view line) {
    RuleHead head;
    size_t comma = line.find(',');
    head.action = base::toUpperAscii(base::trimAscii(line.substr(0, comma)));
    if (comma != std::string_view::npos) {
        std::string_view rest = line.substr(comma + 1);
        head.second = std::string(base::trimAscii(rest.substr(0, rest.find(','))));
    }
    return head;
}

bool isMatchRule(std::string_view line) {
    // Without allocating: most rules are not MATCH rules.
    return base::equalsIgnoringAsciiCase(base::trimAscii(line.substr(0, line.find(','))), "MATCH");
}

// An absent or null value counts as an empty list, but any other wrong type throws with `what` in
// the message, so a malformed list stops the build instead of silently losing entries.
std::vector<std::string> textList(const Json* value, const char* what) {
    std::vector<std::string> out;
    if (!value || value->is_null())
        return out;
    if (!value->is_array())
        throw std::invalid_argument(std::string(what) + " is not a list");
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string())
            throw std::invalid_argument(std::string(what) + " holds a value that is not a text");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The merge is shallow: a key of the fragment replaces the target's whole value, nested maps
// included. Callers rely on this for precedence, since the fragment laid over last wins.
void layOver(Json& target, const Json& fragment) {
    if (!fragment.is_object())
        return;
    for (auto it = fragment.begin(); it != fragment.end(); ++it)
        target[it.key()] = it.value();
}

// Returns a copy, so a caller has to store the changed section back into the configuration.
Json mapOrEmpty(const Json& config, const char* key) {
    const Json* v = base::findMember(config, key);
    return v && v->is_object() ? *v : Json::object();
}

// Moves a file from its older name to the new one; a file already under the new name wins.
// Failures end in ec and are ignored, so the build goes on with the new path.
void migrateLegacyProviderFile(const fs::path& oldPath, const fs::path& newPath) {
    std::error_code ec;
    if (oldPath == newPath || fs::exists(newPath, ec))
        return;
    if (!fs::is_regular_file(oldPath, ec))
        return;
    fs::create_directories(newPath.parent_path(), ec);
    fs::rename(oldPath, newPath, ec);
}

// Sets a path below the profile's own folder and overwrites the one the configuration named, so
// the raw text does not decide where these files go. Inline providers and entries that are no
// objects are left alone.
void confineProviders(Json& config, const char* section, const std::string& folder,
                      const MakeRealProfileState& state) {
    auto it = config.find(section);
    if (it == config.end() || !it->is_object())
        return;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        Json& provider = entry.value();
        if (!provider.is_object())
            continue;
        if (const Json* type = base::findMember(provider, "type"); type && *type == "inline")
            continue;
        std::string url;
        if (const Json* u = base::findMember(provider, "url"); u && u->is_string())
            url = u->get<std::string>();
        // The name is part of the key so that two providers with the same URL get separate files.
        // "hk" with the URL u is keyed "hk@u"; without a URL, in "rule-providers", it is keyed
        // "rule-providers/hk".
        std::string key =
            url.empty() ? std::string(section) + "/" + entry.key() : entry.key() + "@" + url;
        fs::path path = getProvidersFilePathInner(state.profilesPath, state.profileId, folder, key);
        if (!url.empty()) {
            // The older key was the URL alone, so providers with the same URL share one legacy
            // file. The first of them that has no file under its new name takes it over.
            fs::path legacy =
                getProvidersFilePathInner(state.profilesPath, state.profileId, folder, url);
            migrateLegacyProviderFile(legacy, path);
        }
        provider["path"] = path.string();
    }
}

// The configuration's own entries are laid over the injected ones, so its own provider wins when
// both use the same name. With nothing to inject the section stays untouched.
void injectUnconfinedProviders(Json& config, const char* section, const Json& providers) {
    if (!providers.is_object() || providers.empty())
        return;
    Json merged = providers;
    if (const Json* own = base::findMember(config, section); own && own->is_object())
        for (auto it = own->begin(); it != own->end(); ++it)
            merged[it.key()] = it.value();
    config[section] = std::move(merged);
}

std::string portText(const Json& port) {
    if (port.is_string())
        return port.get<std::string>();
    if (port.is_number_integer())
        return std::to_string(port.get<int64_t>());
    if (port.is_number_unsigned())
        return std::to_string(port.get<uint64_t>());
    return port.dump();
}

std::vector<std::string> splitHosts(const std::string& value) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : value) {
        if (c == ',' || c == ' ' || c == ';') {
            if (!current.empty())
                parts.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before it is filled
            // again. In "a, b" the blank after the comma finds it empty and adds no part, which
            // leaves "a" and "b".
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// The default geo rules and the final MATCH rule (full mode); a catch-all group when the
// configuration has none.
std::vector<std::string> withGeoRouting(Json& config, std::vector<std::string> rules,
                                        const MakeRealProfileState& state) {
    static const Json kNone = Json::array();
    const Json* found = base::findMember(config, "proxy-groups");
    const Json& groups = found && found->is_array() ? *found : kNone;
    std::optional<std::string> target = state.fallbackTarget;
    if (!state.hasProfileGroups && groups.empty()) {
        std::set<std::string> taken;
        if (const Json* proxies = base::findMember(config, "proxies");
            proxies && proxies->is_array())
            for (const auto& p : *proxies)
                if (auto name = base::getString(p, "name"))
                    taken.insert(*name);
        std::string base = target.value_or("PROXY");
        std::string name = base;
        // Rules refer to groups and proxies alike by name, so the new group must not share a
        // proxy's name. With proxies called "PROXY" and "PROXY 2" and no fallback target, the
        // group becomes "PROXY 3".
        for (int n = 2; taken.contains(name); ++n)
            name = "PROXY " + std::to_string(n);
        config["proxy-groups"] =
            Json::array({Json{{"name", name}, {"type", "select"}, {"include-all", true}}});
        target = name;
    }
    if (!target && !groups.empty() && groups[0].is_object())
        target = base::getString(groups[0], "name");
    // With a fallback target the rules go back as they came, without geo rules or a final MATCH,
    // though the catch-all group may have been added above.
    if (state.fallbackTarget)
        return rules;
    std::optional<std::string> existing = lastMatchTarget(rules);
    // The geo rules go before the first MATCH rule, as the core gets to nothing after it; without
    // one they go to the end. "A", "MATCH,X" becomes "A", the geo rules, "MATCH,X".
    auto firstMatch = std::find_if(rules.begin(), rules.end(),
                                   [](const std::string& r) { return isMatchRule(r); });
    rules.insert(firstMatch, defaultGeoRules().begin(), defaultGeoRules().end());
    // Without a group name there is nothing to point a final rule at; "MATCH," alone would
    // be a rule the core refuses.
    if (!existing && target && !target->empty())
        rules.push_back("MATCH," + *target);
    return rules;
}

// The controller: reachable only with a secret and outside safe mode.
void applyControllerKeys(Json& config, const MakeRealProfileState& state) {
    const PatchClashConfig& pc = state.realPatchConfig;
    config["external-controller"] = !state.safeMode && !pc.secret.empty()
                                        ? std::string(enumWord(pc.externalController))
                                        : std::string();
    config["secret"] = pc.secret;
    // Blanked so that a TLS, Unix socket or pipe endpoint in the raw configuration does not open
    // the controller past the condition above.
    config["external-controller-tls"] = "";
    config["external-controller-unix"] = "";
    config["external-controller-pipe"] = "";
}

// An inbound interface name with a blank is one the core cannot bind.
void disableUnbindableInbound(Json& config) {
    if (auto it = config.find("iptables"); it != config.end() && it->is_object()) {
        const Json* inbound = base::findMember(*it, "inbound-interface");
        if (inbound && inbound->is_string() &&
            inbound->get_ref<const std::string&>().find(' ') != std::string::npos)
            *it = Json{{"enable", false}};
    }
}

void applyUiAndInterface(Json& config, const PatchClashConfig& pc) {
    config["external-ui"] = "";
    if (pc.interfaceNameMode == InterfaceNameMode::custom)
        config["interface-name"] = pc.interfaceName;
    else if (pc.interfaceNameMode == InterfaceNameMode::clear)
        config["interface-name"] = "";
    config["external-ui-url"] = "";
}

void applyGeneralSettings(Json& config, const MakeRealProfileState& state) {
    const PatchClashConfig& pc = state.realPatchConfig;
    // The override fragment goes in first, so the settings written below win where both name the
    // same key.
    layOver(config, generalOverrideJson(pc));
    config["log-level"] = std::string(enumWord(pc.logLevel));
    config["port"] = pc.port;
    config["socks-port"] = pc.socksPort;
    config["keep-alive-interval"] = pc.keepAliveInterval;
    config["keep-alive-idle"] = pc.keepAliveIdle;
    config["disable-keep-alive"] = pc.disableKeepAlive;
    config["routing-mark"] = pc.routingMark;
    config["mixed-port"] = pc.mixedPort;
    config["redir-port"] = pc.redirPort;
    config["tproxy-port"] = pc.tproxyPort;
    config["find-process-mode"] = std::string(enumWord(pc.findProcessMode));
    config["allow-lan"] = pc.allowLan;
    config["authentication"] = state.authentication;
    config["skip-auth-prefixes"] = Json::array();
    config["mode"] = std::string(enumWord(pc.mode));
}

void applyTun(Json& config, const MakeRealProfileState& state) {
    const ProfileOverrides& ov = state.overrides;
    // Built in layers, the later one winning key by key: the raw section, the DNS hijack, the
    // profile's overrides, then the settings' tun. The interface detection is set after them all,
    // so no layer can turn it off.
    Json tun = mapOrEmpty(config, "tun");
    tun["dns-hijack"] = Json::array({"any:53"});
    layOver(tun, tunOverrideJson(ov.tun, ov.tunOverrideKeys));
    layOver(tun, state.realPatchConfig.tun.coreJson());
    tun["auto-detect-interface"] = true;
    // Read only after the layers are down, since each may have set the list; the private blocks
    // are added to it rather than replacing it.
    if (state.bypassPrivateRoute) {
        Json excluded = Json::array();
        if (const Json* e = base::findMember(tun, "route-exclude-address"); e && e->is_array())
            excluded = *e;
        for (const auto& block : privateRouteBlocks())
            excluded.push_back(block);
        tun["route-exclude-address"] = std::move(excluded);
    }
    config["tun"] = std::move(tun);
}

void applyGeoUpdate(Json& config, const PatchClashConfig& pc) {
    config["geo-auto-update"] = pc.geoAutoUpdate;
    config["geo-update-interval"] = pc.geoUpdateInterval;
}

// The profile's sniffer override, then every sniffed protocol's ports as texts.
void applySniffer(Json& config, const ProfileOverrides& ov) {
    // An empty fragment is skipped, so a configuration without a sniffer does not gain the section
    // here. Further down a port 443 becomes "443", while a port already given as text stays as it
    // is.
    if (Json fragment = snifferOverrideJson(ov.sniffer, ov.snifferOverrideKeys); !fragment.empty())
        config["sniffer"] = mergeSnifferOverride(mapOrEmpty(config, "sniffer"), fragment);
    auto sn = config.find("sniffer");
    if (sn == config.end() || !sn->is_object())
        return;
    auto sniff = sn->find("sniff");
    if (sniff == sn->end() || !sniff->is_object())
        return;
    for (auto& protocol : *sniff) {
        if (!protocol.is_object())
            continue;
        auto ports = protocol.find("ports");
        if (ports == protocol.end() || !ports->is_array())
            continue;
        Json texts = Json::array();
        for (const auto& p : *ports)
            texts.push_back(portText(p));
        *ports = std::move(texts);
    }
}

// The settings' MITM with the modules' rules; the modules' extra rules go with the rules.
MergedMitm applyMitm(Json& config, const MakeRealProfileState& state) {
    const PatchClashConfig& pc = state.realPatchConfig;
    MergedMitm mitm = mergeMitmModules(pc.mitm.hostname, state.mitmModules);
    config["mitm"] = pc.mitm.coreJson(mitm.rules.toJson());
    return mitm;
}

// Providers' files are kept in the profile's own folder; the injected ones come in as given.
void applyProviders(Json& config, const MakeRealProfileState& state) {
    if (!config.contains("profile") || config["profile"].is_null())
        config["profile"] = Json::object();
    confineProviders(config, "proxy-providers", "proxies", state);
    confineProviders(config, "rule-providers", "rules", state);
    // Injection has to follow the confining; the other way round, confineProviders would overwrite
    // the paths of the injected providers too.
    injectUnconfinedProviders(config, "proxy-providers", state.injectedProxyProviders);
    injectUnconfinedProviders(config, "rule-providers", state.injectedRuleProviders);
    config["profile"]["store-selected"] = false;
}

void applyGeoXUrlAndUserAgent(Json& config, const MakeRealProfileState& state) {
    const PatchClashConfig& pc = state.realPatchConfig;
    config["geox-url"] = geoXUrlRaw(pc.geoXUrl);
    config["global-ua"] = pc.globalUa.value_or(state.defaultUA);
}

// A host mapped to several addresses becomes a list.
void applyHosts(Json& config, const PatchClashConfig& pc) {
    if (!config.contains("hosts") || config["hosts"].is_null())
        config["hosts"] = Json::object();
    for (const auto& [host, value] : pc.hosts) {
        auto parts = splitHosts(value);
        if (parts.size() >= 2)
            config["hosts"][host] = parts;
        else
            config["hosts"][host] = value;
    }
}

// DNS is always on: a configuration without it gets fake-ip over the fallback resolvers.
void applyDns(Json& config, const MakeRealProfileState& state) {
    const ProfileOverrides& ov = state.overrides;
    Json dns = mapOrEmpty(config, "dns");
    const Json* enable = base::findMember(dns, "enable");
    // Anything but the boolean true counts as off, the text "true" included. The profile's
    // overrides are merged after this, so they apply on top of the fallback as well.
    if (!enable || *enable != true)
        dns = mergeDnsOverride(dns, Json{{"enable", true},
                                         {"enhanced-mode", "fake-ip"},
                                         {"nameserver", fallbackDohResolvers()}});
    dns = mergeDnsOverride(
        dns, dnsOverrideJson(ov.dns, ov.dnsOverrideKeys, state.keepEmptyDnsOverrides));
    config["dns"] = std::move(dns);
}

void applyNtp(Json& config, const ProfileOverrides& ov) {
    if (Json fragment = ntpOverrideJson(ov.ntp, ov.ntpOverrideKeys); !fragment.empty()) {
        Json ntp = mapOrEmpty(config, "ntp");
        layOver(ntp, fragment);
        config["ntp"] = std::move(ntp);
    }
}

// Needs the section that applyDns stores, so it runs after it. The entry is added last and only if
// not yet present; a missing nameserver list becomes a list of this one entry.
void appendSystemDns(Json& config) {
    Json& dns = config["dns"];
    auto servers = textList(base::findMember(dns, "nameserver"), "dns nameserver");
    if (std::find(servers.begin(), servers.end(), "system://") == servers.end()) {
        servers.push_back("system://");
        dns["nameserver"] = servers;
    }
}

// Safe mode: no listeners, tunnels, inbound servers or system changes.
void applySafeMode(Json& config) {
    // Overwrites what the raw configuration and the earlier steps put in place, so it has to run
    // after applyDns and applyNtp, whose overrides could otherwise bring the values back.
    config["listeners"] = Json::array();
    config["tunnels"] = Json::array();
    config["ss-config"] = "";
    config["vmess-config"] = "";
    config["tuic-server"] = Json{{"enable", false}};
    config["iptables"] = Json{{"enable", false}};
    config["dns"]["listen"] = "";
    if (auto ntp = config.find("ntp"); ntp != config.end() && ntp->is_object())
        (*ntp)["write-to-system"] = false;
}

// The profile's own rules (or the configuration's with the added ones first, their MATCH
// rules pointed at the match target), the stored groups, then the geo routing.
std::vector<std::string> buildRules(Json& config, const MakeRealProfileState& state) {
    std::vector<std::string> rules;
    // Rules held in the state replace the configuration's list entirely, and the added rules are
    // then not used; they are mixed in only on this path.
    if (state.rules.empty()) {
        rules = textList(base::findMember(config, "rules"), "rules");
        if (!state.addedRules.empty()) {
            std::optional<std::string> target;
            if (state.matchTarget && !base::trimAscii(*state.matchTarget).empty())
                target = std::string(base::trimAscii(*state.matchTarget));
            auto targetsMatch = [](const Rule& r) {
                return r.ruleTarget && base::equalsIgnoringAsciiCase(*r.ruleTarget, "MATCH");
            };
            bool anyMatch =
                std::any_of(state.addedRules.begin(), state.addedRules.end(), targetsMatch);
            // Without a match target in the state, the configuration's last MATCH rule that names
            // one decides: given "MATCH,Proxy", an added rule with the target "match" gets
            // "Proxy". If that finds none either, the rule keeps its target.
            if (anyMatch && !target)
                target = lastMatchTarget(rules);
            std::vector<std::string> added;
            added.reserve(state.addedRules.size() + rules.size());
            // Taken by value, since the target may be changed here and the state is const.
            for (Rule rule : state.addedRules) {
                if (target && !target->empty() && targetsMatch(rule))
                    rule.ruleTarget = *target;
                added.push_back(rule.rawValue());
            }
            added.insert(added.end(), std::make_move_iterator(rules.begin()),
                         std::make_move_iterator(rules.end()));
            rules = std::move(added);
        }
    } else {
        rules.reserve(state.rules.size());
        for (const auto& rule : state.rules)
            rules.push_back(rule.rawValue());
    }
    // The stored groups replace the configuration's, and this must come before withGeoRouting,
    // which reads the groups to pick a target or to add the catch-all.
    if (!state.proxyGroups.empty()) {
        Json groups = Json::array();
        for (const auto& group : state.proxyGroups)
            groups.push_back(group.definition());
        config["proxy-groups"] = std::move(groups);
    }
    return withGeoRouting(config, std::move(rules), state);
}

// Domain routing first, then the MITM modules' rules, then the rest.
void writeRules(Json& config, const std::vector<std::string>& routing,
                std::vector<std::string> mitmRules, std::vector<std::string> rules) {
    // The core stops at the first rule that fits, so this order is the priority. The old "rules"
    // value can be replaced because buildRules has already taken in what it needs from it.
    Json list = Json::array();
    auto& out = list.get_ref<Json::array_t&>();
    out.reserve(routing.size() + mitmRules.size() + rules.size());
    for (const auto& r : routing)
        out.emplace_back(r);
    for (auto& r : mitmRules)
        out.emplace_back(std::move(r));
    for (auto& r : rules)
        out.emplace_back(std::move(r));
    config["rules"] = std::move(list);
}

// The text (headed by the domain-routing line when it has routing rules), its digest and counts.
ProfileBuildResult buildResult(const Json& config, std::size_t routingRules,
                               const MakeRealProfileState& state) {
    std::string text = writeYaml(config);
    // The heading goes in before the digest is taken, so that md5 covers the text exactly as it is
    // returned.
    if (routingRules > 0 && state.domainRoutesExpireAt)
        text.insert(0, domainRoutingHeader(routingRules, *state.domainRoutesExpireAt));
    ProfileBuildResult result;
    result.md5 = md5Hex(text);
    result.counts = configCountsOf(config);
    result.yaml = std::move(text);
    return result;
}

}  // namespace

// Searches from the end and passes over MATCH rules that name no target: "MATCH,A" followed by
// "MATCH," gives "A". None when no MATCH rule names one.
std::optional<std::string> lastMatchTarget(const std::vector<std::string>& rules) {
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        if (!isMatchRule(*it))
            continue;
        RuleHead head = ruleHead(*it);
        if (!head.second.empty())
            return head.second;
    }
    return std::nullopt;
}

// A list that is missing or of another type counts as 0. buildResult calls this on the finished
// tree, so the routing, module and geo rules are counted too.
ConfigCounts configCountsOf(const Json& config) {
    auto length = [&](const char* key) -> int64_t {
        const Json* v = base::findMember(config, key);
        return v && v->is_array() ? static_cast<int64_t>(v->size()) : 0;
    };
    return {length("proxy-groups"), length("proxies"), length("rules")};
}

// Hashing the key turns any provider name or URL into a plain file name, whatever slashes or dots
// it holds, and the profile id keeps the profiles' files apart.
fs::path getProvidersFilePathInner(const std::string& profilesPath, int64_t profileId,
                                   const std::string& folder, const std::string& key) {
    return fs::path(profilesPath) / "providers" / std::to_string(profileId) / folder / md5Hex(key);
}

namespace {

ProfileBuildResult build(Json config, const MakeRealProfileState& state) {
    if (!config.is_object())
        config = Json::object();
    // The steps add about forty keys; room for them up front spares copies of the whole tree.
    reserveMembers(config, config.size() + 64);
    // Each step appends the keys it adds, so their order is the order of the text.
    applyControllerKeys(config, state);
    disableUnbindableInbound(config);
    applyUiAndInterface(config, state.realPatchConfig);
    applyGeneralSettings(config, state);
    applyTun(config, state);
    applyGeoUpdate(config, state.realPatchConfig);
    applySniffer(config, state.overrides);
    MergedMitm mitm = applyMitm(config, state);
    applyProviders(config, state);
    applyGeoXUrlAndUserAgent(config, state);
    applyHosts(config, state.realPatchConfig);
    applyDns(config, state);
    applyNtp(config, state.overrides);
    if (state.appendSystemDns)
        appendSystemDns(config);
    if (state.safeMode)
        applySafeMode(config);
    // buildRules settles the proxy groups inside the configuration, so it comes before
    // domainRoutingRules, which is handed that configuration, and before writeRules, which
    // replaces the list it reads. The SOCKS5 chain is applied last, to the finished groups and
    // rules.
    std::vector<std::string> rules = buildRules(config, state);
    std::vector<std::string> routing = domainRoutingRules(state.domainRoutes, config);
    writeRules(config, routing, std::move(mitm.extraRules), std::move(rules));
    applySocks5Chain(config, state.socks5Chain, state.socks5ChainAllowed);
    return buildResult(config, routing.size(), state);
}

}  // namespace

ProfileBuildResult makeRealProfile(const MakeRealProfileState& state) {
    return build(state.rawConfig, state);
}

// Spares the copy of the raw tree that the const overload makes. The steps must take the tree from
// their parameter and not from state.rawConfig, which is moved-from by then.
ProfileBuildResult makeRealProfile(MakeRealProfileState&& state) {
    Json config = std::move(state.rawConfig);
    return build(std::move(config), state);
}

base::Task<ProfileBuildResult> makeRealProfileTask(MakeRealProfileState state) {
    // The lambda owns the state, so nothing of the caller's has to outlive the call. It is mutable
    // because a const capture would select the copying overload.
    return base::onWorker([state = std::move(state)]() mutable -> ProfileBuildResult {
        return makeRealProfile(std::move(state));
    });
}

// Writes the whole text to a temporary file and renames it over the target, so a failed write
// throws and leaves the previous target in place.
void writeCoreConfigFile(const fs::path& target, const std::string& yaml) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The temporary lies beside the target, so the rename stays on one file system, and the
    // process id keeps two processes apart: "config.yaml" with id 42 gives "config.yaml.42.tmp".
    fs::path tmp = target;
    tmp += "." + std::to_string(platform::currentProcessId()) + ".tmp";
    fs::remove(tmp, ec);
    {
        // Created empty and restricted before the secret-bearing text goes in.
        std::ofstream create(tmp, std::ios::binary | std::ios::trunc);
        if (!create)
            throw std::runtime_error("cannot create " + tmp.string());
    }
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    try {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(yaml.data(), static_cast<std::streamsize>(yaml.size()));
        // Flushed and checked before the rename, so that a full disk raises an error instead of
        // putting a cut-off file in place.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + tmp.string());
        // Closed first, since Windows can refuse to rename a file that is still open.
        out.close();
        fs::rename(tmp, target);
    } catch (...) {
        // The error-code form does not throw, so a failed clean-up cannot take the place of the
        // error rethrown next.
        fs::remove(tmp, ec);
        throw;
    }
}

}  // namespace velquin
