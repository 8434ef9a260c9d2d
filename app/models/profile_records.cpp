/*
 * Maps proxy groups, rules and custom proxies between their records and the forms used outside
 * them. A group has two outputs: toJson writes the full record with nulls for unset fields, while
 * definition writes a trimmed section whose provider positions first pass through
 * effectiveUsePosition. Rule::parse takes a rule line apart and rawValue joins it again; a line
 * with an unknown type, or one whose fields would shift, is carried verbatim. For custom proxies,
 * proxyFieldKind and proxyFieldKeyPath tell maskedProxyDefinition which JSON places to hide before
 * toString prints them.
 */
#include "app/models/profile_records.h"

#include <cctype>
#include <map>

#include "app/common/util/snowflake.h"
#include "base/strings.h"

namespace velquin {

namespace {

// Looks the key up without checking the type of its value, so the caller still has to run
// jsonToObject on the result.
const Json* objectOf(const Json& o, std::string_view key) {
    return jsonField(o, key);
}

Json optList(const std::optional<std::vector<std::string>>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// An empty string counts as unset, so definition and rawValue leave it out instead of writing a
// blank.
bool isSet(const std::optional<std::string>& v) {
    return v && !v->empty();
}

}  // namespace

// ---------------------------------------------------------------- proxy groups

ProxyGroup ProxyGroup::fromJson(const Json& o) {
    jsonToObject(o, "proxy group");
    ProxyGroup g;
    g.profileId = readOptInt(o, "profileId");
    g.id = Snowflake::buildId(readOptInt(o, "id"));
    const Json* name = jsonField(o, "name");
    if (!name)
        throw JsonReadError("A proxy group needs a name");
    g.name = jsonToString(*name, "name");
    const Json* type = jsonField(o, "type");
    // A missing type gets no default here; it reaches enumFromJson as null.
    g.type = enumFromJson<GroupType>(type ? *type : Json(nullptr), "type");
    g.proxies = readOptStringList(o, "proxies");
    g.use = readOptStringList(o, "use");
    if (const Json* pos = objectOf(o, "use-position")) {
        jsonToObject(*pos, "use-position");
        OrderedMap<std::string, int64_t> map;
        for (auto it = pos->begin(); it != pos->end(); ++it)
            map.set(it.key(), jsonToInt(*it, "use-position"));
        g.usePosition = std::move(map);
    }
    g.interval = readOptInt(o, "interval");
    g.lazy = readOptBool(o, "lazy");
    g.disableUDP = readOptBool(o, "disable-udp");
    g.url = readOptString(o, "url");
    g.timeout = readOptInt(o, "timeout");
    g.maxFailedTimes = readOptInt(o, "max-failed-times");
    g.filter = readOptString(o, "filter");
    g.excludeFilter = readOptString(o, "exclude-filter");
    g.excludeType = readOptString(o, "exclude-type");
    g.expectedStatus = readOptString(o, "expected-status");
    g.tolerance = readOptInt(o, "tolerance");
    g.strategy = readOptEnum<LoadBalanceStrategy>(o, "strategy");
    g.hashKey = readOptString(o, "hash-key");
    g.defaultSelected = readOptString(o, "default-selected");
    g.emptyFallback = readOptString(o, "empty-fallback");
    // "include-all" is a shorthand that is read but not written back by toJson. True turns on both
    // flags and overrides their own keys; anything else, a non-boolean included, leaves each flag
    // to its own key.
    const Json* all = jsonField(o, "include-all");
    bool includeAll = all && all->is_boolean() && all->get<bool>();
    g.includeAllProxies = includeAll ? std::optional(true) : readOptBool(o, "include-all-proxies");
    g.includeAllProviders =
        includeAll ? std::optional(true) : readOptBool(o, "include-all-providers");
    g.hidden = readOptBool(o, "hidden");
    g.icon = readOptString(o, "icon");
    g.order = readOptString(o, "order");
    g.memberLayout = readOptStringList(o, "memberLayout");
    return g;
}

// Positions go out as stored, without the filtering of effectiveUsePosition, so an entry that does
// not apply at present is not lost.
Json ProxyGroup::toJson() const {
    Json o = Json::object();
    o["profileId"] = optToJson(profileId);
    o["id"] = id;
    o["name"] = name;
    o["type"] = enumWord(type);
    o["proxies"] = optList(proxies);
    o["use"] = optList(use);
    if (usePosition) {
        Json pos = Json::object();
        for (const auto& [k, v] : *usePosition)
            pos[k] = v;
        o["use-position"] = std::move(pos);
    } else {
        o["use-position"] = nullptr;
    }
    o["interval"] = optToJson(interval);
    o["lazy"] = optToJson(lazy);
    o["disable-udp"] = optToJson(disableUDP);
    o["url"] = optToJson(url);
    o["timeout"] = optToJson(timeout);
    o["max-failed-times"] = optToJson(maxFailedTimes);
    o["filter"] = optToJson(filter);
    o["exclude-filter"] = optToJson(excludeFilter);
    o["exclude-type"] = optToJson(excludeType);
    o["expected-status"] = optToJson(expectedStatus);
    o["tolerance"] = optToJson(tolerance);
    o["strategy"] = strategy ? Json(std::string(enumWord(*strategy))) : Json(nullptr);
    o["hash-key"] = optToJson(hashKey);
    o["default-selected"] = optToJson(defaultSelected);
    o["empty-fallback"] = optToJson(emptyFallback);
    o["include-all-proxies"] = optToJson(includeAllProxies);
    o["include-all-providers"] = optToJson(includeAllProviders);
    o["hidden"] = optToJson(hidden);
    o["icon"] = optToJson(icon);
    o["order"] = optToJson(order);
    o["memberLayout"] = optList(memberLayout);
    return o;
}

// Keeps the positions that fall before the end of the group's own proxies. With 3 proxies and
// stored positions 1, 3 and -2, the first is kept, 3 is dropped because it is not below 3, and -2
// is raised to 0. When nothing remains the result is nullopt, not an empty map, so definition
// writes no key.
std::optional<OrderedMap<std::string, int64_t>> ProxyGroup::effectiveUsePosition() const {
    int64_t n = proxies ? static_cast<int64_t>(proxies->size()) : 0;
    if (!use || !usePosition)
        return std::nullopt;
    OrderedMap<std::string, int64_t> out;
    // Looping over use drops positions stored for providers that the group does not use, and gives
    // the result the order of use.
    for (const auto& provider : *use) {
        const int64_t* pos = usePosition->find(provider);
        if (!pos || *pos >= n)
            continue;
        out.set(provider, std::max<int64_t>(*pos, 0));
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Writes just the fields that are set and apply to the group's type. The record's own bookkeeping,
// namely id, profileId, order and memberLayout, stays out.
Json ProxyGroup::definition() const {
    Json o = Json::object();
    o["name"] = name;
    o["type"] = enumWord(type);
    if (proxies && !proxies->empty())
        o["proxies"] = *proxies;
    if (use && !use->empty())
        o["use"] = *use;
    if (auto pos = effectiveUsePosition()) {
        Json p = Json::object();
        for (const auto& [k, v] : *pos)
            p[k] = v;
        o["use-position"] = std::move(p);
    }
    if (isSet(url))
        o["url"] = *url;
    if (interval)
        o["interval"] = *interval;
    if (timeout)
        o["timeout"] = *timeout;
    if (maxFailedTimes)
        o["max-failed-times"] = *maxFailedTimes;
    if (isSet(emptyFallback))
        o["empty-fallback"] = *emptyFallback;
    // Tests presence, not value, so an explicit false is written. The two include-all flags below
    // differ: false and unset are both left out.
    if (lazy)
        o["lazy"] = *lazy;
    if (disableUDP)
        o["disable-udp"] = *disableUDP;
    if (isSet(filter))
        o["filter"] = *filter;
    if (isSet(excludeFilter))
        o["exclude-filter"] = *excludeFilter;
    if (isSet(excludeType))
        o["exclude-type"] = *excludeType;
    if (isSet(expectedStatus))
        o["expected-status"] = *expectedStatus;
    if (includeAllProxies == true)
        o["include-all-proxies"] = true;
    if (includeAllProviders == true)
        o["include-all-providers"] = true;
    if (hidden)
        o["hidden"] = *hidden;
    if (isSet(icon))
        o["icon"] = *icon;
    // From here on the options depend on the group type. A value left over from another type stays
    // out of the section, though toJson still stores it.
    if (type == GroupType::URLTest && tolerance)
        o["tolerance"] = *tolerance;
    if (type == GroupType::Selector && isSet(defaultSelected))
        o["default-selected"] = *defaultSelected;
    if (type == GroupType::LoadBalance) {
        if (strategy)
            o["strategy"] = enumWord(*strategy);
        // An unset strategy passes this test too, since an empty optional differs from any value,
        // so the hash key is then still written.
        if (strategy != LoadBalanceStrategy::roundRobin && isSet(hashKey))
            o["hash-key"] = *hashKey;
    }
    return o;
}

// ---------------------------------------------------------------- rules

Rule Rule::parse(std::string_view line, std::optional<int64_t> id) {
    // Splits the line at commas, takes the first piece as the action and assigns the others
    // according to that action. Bad text does not raise an error here: an unknown type becomes
    // DOMAIN and the line is kept in unparsedLine.
    Rule r;
    r.id = id ? *id : snowflake().id();
    std::vector<std::string> raw;
    {
        std::size_t start = 0;
        while (true) {
            auto comma = line.find(',', start);
            // The piece is added before the end test, so even an empty line yields one piece and
            // tokens[0] exists. A trailing comma yields an empty last piece.
            raw.emplace_back(line.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    // The trimmed pieces serve matching; raw stays untouched because a payload with commas is
    // rebuilt from it.
    std::vector<std::string> tokens;
    for (const auto& t : raw)
        tokens.emplace_back(base::trimAscii(t));
    // Upper-casing lets a type written as "match" be found as MATCH.
    std::string typeWord = base::toUpperAscii(tokens[0]);
    // Without a type the rule gets DOMAIN and DIRECT as fillers. A line such as ",x" is kept, so
    // rawValue returns it unchanged; a blank line is not kept, and rawValue then builds its text
    // from the fillers.
    if (typeWord.empty()) {
        r.ruleAction = RuleAction::DOMAIN;
        r.ruleTarget = "DIRECT";
        if (!base::trimAscii(line).empty())
            r.unparsedLine = std::string(line);
        return r;
    }
    auto action = enumFromWordOpt<RuleAction>(typeWord);
    r.ruleAction = action.value_or(RuleAction::DOMAIN);
    bool changesMeaning = !action;
    std::vector<std::string> rest(tokens.begin() + 1, tokens.end());
    std::optional<std::string> payload;
    std::optional<std::string> target;
    if (r.ruleAction == RuleAction::MATCH) {
        if (!rest.empty())
            target = rest[0];
    } else if (hasCommaPayload(r.ruleAction)) {
        // The target is the last piece, since the payload may hold commas itself. "X,(a, b),T"
        // splits into four raw pieces; joining the second and third gives the payload "(a, b)",
        // and T is the target. A single piece after the type is a target without a payload.
        if (!rest.empty())
            target = rest.back();
        if (rest.size() >= 2) {
            // The payload keeps its own commas and spacing.
            std::string joined;
            for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
                if (i > 1)
                    joined += ",";
                joined += raw[i];
            }
            payload = std::string(base::trimAscii(joined));
        }
    } else {
        if (!rest.empty())
            payload = rest[0];
        if (rest.size() >= 2)
            target = rest[1];
        // Options start at the third piece after the type's own, may come in either order and must
        // match in lower case.
        for (std::size_t i = 2; i < rest.size(); ++i) {
            if (rest[i] == "src")
                r.src = true;
            if (rest[i] == "no-resolve")
                r.noResolve = true;
        }
        // An empty payload before a target would shift the target into the payload.
        if (payload && payload->empty() && target && !target->empty())
            changesMeaning = true;
    }
    // Empty values become unset only after the check above, which has to see the empty payload.
    // "DOMAIN,,DIRECT" would otherwise be written back as "DOMAIN,DIRECT", where DIRECT reads as
    // the payload.
    if (payload && payload->empty())
        payload.reset();
    if (target && target->empty())
        target.reset();
    // RULE_SET keeps its payload, and SUB_RULE its target, in a field of its own. rawValue selects
    // by the same rule, so the two places have to change together.
    if (r.ruleAction == RuleAction::RULE_SET)
        r.ruleProvider = payload;
    else
        r.content = payload;
    if (r.ruleAction == RuleAction::SUB_RULE)
        r.subRule = target;
    else
        r.ruleTarget = target;
    if (changesMeaning)
        r.unparsedLine = std::string(line);
    return r;
}

std::string Rule::rawValue() const {
    // The kept line wins over the fields, so editing a field of such a rule does not change the
    // output while unparsedLine is set.
    if (unparsedLine)
        return *unparsedLine;
    std::vector<std::string> parts = {std::string(enumWord(ruleAction))};
    std::optional<std::string> payload = ruleAction == RuleAction::MATCH      ? std::nullopt
                                         : ruleAction == RuleAction::RULE_SET ? ruleProvider
                                                                              : content;
    if (isSet(payload))
        parts.push_back(*payload);
    std::optional<std::string> target = ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget;
    if (isSet(target))
        parts.push_back(*target);
    // The flags are written in a fixed order, src first, whatever order parse met them in. For an
    // action without parameters they are left out even when set.
    if (hasParams(ruleAction)) {
        if (src)
            parts.push_back("src");
        if (noResolve)
            parts.push_back("no-resolve");
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "," : "") + parts[i];
    return out;
}

Json Rule::toJson() const {
    Json o = Json::object();
    o["id"] = id;
    // The action is stored by its enum name, whereas rawValue writes its word.
    o["ruleAction"] = enumName(ruleAction);
    o["content"] = optToJson(content);
    o["ruleTarget"] = optToJson(ruleTarget);
    o["ruleProvider"] = optToJson(ruleProvider);
    o["subRule"] = optToJson(subRule);
    o["noResolve"] = noResolve;
    o["src"] = src;
    o["order"] = optToJson(order);
    return o;
}

// ---------------------------------------------------------------- custom proxies

std::vector<std::string> proxyFieldKeyPath(ProxyField field) {
    using enum ProxyField;
    // Lists the fields whose key is not the kebab form of their name. Apart from alterId and
    // obfsSecret, they sit inside nested option objects. obfsSecret points at the same key that
    // obfs gets from the kebab rule. The table is built on the first call and then reused.
    static const std::map<ProxyField, std::vector<std::string>> special = {
        {alterId, {"alterId"}},
        {obfsSecret, {"obfs"}},
        {wsPath, {"ws-opts", "path"}},
        {wsHost, {"ws-opts", "headers", "Host"}},
        {wsHeaders, {"ws-opts", "headers"}},
        {wsMaxEarlyData, {"ws-opts", "max-early-data"}},
        {wsEarlyDataHeaderName, {"ws-opts", "early-data-header-name"}},
        {wsHttpUpgrade, {"ws-opts", "v2ray-http-upgrade"}},
        {wsHttpUpgradeFastOpen, {"ws-opts", "v2ray-http-upgrade-fast-open"}},
        {httpMethod, {"http-opts", "method"}},
        {httpPath, {"http-opts", "path"}},
        {httpHost, {"http-opts", "headers", "Host"}},
        {httpHeaders, {"http-opts", "headers"}},
        {h2Host, {"h2-opts", "host"}},
        {h2Path, {"h2-opts", "path"}},
        {grpcServiceName, {"grpc-opts", "grpc-service-name"}},
        {xhttpPath, {"xhttp-opts", "path"}},
        {xhttpHost, {"xhttp-opts", "host"}},
        {mkcpSeed, {"mkcp-opts", "seed"}},
        {mkcpHeader, {"mkcp-opts", "header"}},
        {mekyaUrl, {"mekya-opts", "url"}},
        {realityPublicKey, {"reality-opts", "public-key"}},
        {realityShortId, {"reality-opts", "short-id"}},
        {pluginMode, {"plugin-opts", "mode"}},
        {pluginHost, {"plugin-opts", "host"}},
        {pluginPath, {"plugin-opts", "path"}},
        {pluginUsername, {"plugin-opts", "username"}},
        {pluginPassword, {"plugin-opts", "password"}},
        {pluginVersion, {"plugin-opts", "version"}},
        {pluginVersionHint, {"plugin-opts", "version-hint"}},
        {pluginRestlsScript, {"plugin-opts", "restls-script"}},
        {pluginKey, {"plugin-opts", "key"}},
        {pluginCrypt, {"plugin-opts", "crypt"}},
        {pluginTls, {"plugin-opts", "tls"}},
        {pluginMux, {"plugin-opts", "mux"}},
        {pluginSkipCertVerify, {"plugin-opts", "skip-cert-verify"}},
        {obfsMode, {"obfs-opts", "mode"}},
        {obfsHost, {"obfs-opts", "host"}},
    };
    if (auto it = special.find(field); it != special.end())
        return it->second;
    std::string kebab;
    // Each capital starts a new part: skipCertVerify becomes "skip-cert-verify". Two capitals in a
    // row would each get a hyphen, so a name of that kind needs an entry in the table.
    for (char c : enumName(field)) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            kebab += '-';
            kebab += base::toLowerAscii(c);
        } else {
            kebab += c;
        }
    }
    return {kebab};
}

ProxyFieldKind proxyFieldKind(ProxyField field) {
    using enum ProxyField;
    // The secret group decides what maskedProxyDefinition hides. A new credential field has to be
    // added there: without a case it falls to default, counts as text and is printed in full, with
    // no error to point it out.
    switch (field) {
        case password:
        case psk:
        case key:
        case privateKey:
        case privateKeyPassphrase:
        case preSharedKey:
        case authStr:
        case mkcpSeed:
        case pluginPassword:
        case pluginKey:
        case obfsPassword:
        case obfsSecret:
            return ProxyFieldKind::secret;
        case cipher:
        case protocol:
        case obfs:
        case transport:
        case network:
        case flow:
        case mkcpHeader:
        case clientFingerprint:
        case plugin:
        case pluginVersionHint:
        case pluginCrypt:
        case obfsMode:
        case congestionController:
        case udpRelayMode:
        case ipVersion:
            return ProxyFieldKind::choice;
        case alterId:
        case wsMaxEarlyData:
        case pluginVersion:
        case version:
        case mtu:
        case routingMark:
            return ProxyFieldKind::number;
        case wsHttpUpgrade:
        case wsHttpUpgradeFastOpen:
        case tls:
        case skipCertVerify:
        case pluginTls:
        case pluginMux:
        case pluginSkipCertVerify:
        case udpOverTcp:
        case reduceRtt:
        case remoteDnsResolve:
        case tfo:
        case mptcp:
            return ProxyFieldKind::toggle;
        case httpPath:
        case httpHost:
        case h2Host:
        case alpn:
        case allowedIps:
        case dns:
            return ProxyFieldKind::list;
        case wsHeaders:
        case httpHeaders:
        case headers:
            return ProxyFieldKind::map;
        default:
            return ProxyFieldKind::text;
    }
}

Json maskedProxyDefinition(const Json& definition) {
    // Masking works on a copy, so the caller's definition keeps its values.
    Json masked = definition;
    std::vector<std::vector<std::string>> paths;
    for (const auto& e : EnumTraits<ProxyField>::entries)
        if (proxyFieldKind(e.value) == ProxyFieldKind::secret)
            paths.push_back(proxyFieldKeyPath(e.value));
    // The uuid of VMess and VLESS is their credential too.
    paths.push_back({"uuid"});
    // Follows each path down from the root. Since obfsSecret leads to "obfs", the value under that
    // key is masked whichever of the two fields it stands for.
    for (const auto& path : paths) {
        Json* node = &masked;
        for (const auto& key : path) {
            // The key is checked first because operator[] on a mutable object inserts a missing
            // key as null, which would make the text show keys the definition does not have. A
            // parent that is not an object ends the walk as well.
            if (!node->is_object() || !node->contains(key)) {
                node = nullptr;
                break;
            }
            node = &(*node)[key];
        }
        // Null and the empty string stay as they are, so the text still shows that no secret was
        // set. Any other value, even a number or a whole object, is replaced.
        if (node && !node->is_null() && !(node->is_string() && node->get<std::string>().empty()))
            *node = "***";
    }
    return masked;
}

// Writes the definition unmasked, as the values would be lost from the stored record otherwise.
// The empty options go out as enum names, not as key paths.
Json CustomProxy::toJson() const {
    Json o = Json::object();
    o["id"] = id;
    o["definition"] = definition;
    o["order"] = optToJson(order);
    Json empty = Json::array();
    for (auto f : emptyOptions)
        empty.push_back(std::string(enumName(f)));
    o["emptyOptions"] = std::move(empty);
    return o;
}

std::string toString(const CustomProxy& p) {
    detail::RecordPrinter printer("CustomProxy");
    printer.field("id", p.id);
    // The masked copy has to be passed here, because the definition itself still holds the
    // credentials.
    printer.field("definition", maskedProxyDefinition(p.definition));
    printer.field("order", p.order);
    printer.field("emptyOptions", p.emptyOptions);
    return printer.finish();
}

std::string toString(const DialerLoopIssue& issue) {
    return "CustomIssue.dialerLoop(proxy: " + issue.proxy + ", target: " + issue.target + ")";
}

}  // namespace velquin
