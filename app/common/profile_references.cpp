/*
 * Collects rule set names from rules, from "rule-set:" strings and from a profile's overrides. The
 * overload for overrides walks the selected DNS and sniffer parts, passes each entry to ruleSetsIn
 * or, for a fake-IP filter in rule mode, to the overload for rules, and merges the names through
 * addOnce. The functions keep no state of their own.
 */
#include "app/common/profile_references.h"

#include <algorithm>

#include "app/database/daos.h"

namespace velquin {
namespace {

// A name keeps the place where it was first seen: adding b, c to a, b gives a, b, c.
void addOnce(std::vector<std::string>& set, std::vector<std::string> names) {
    for (auto& name : names)
        if (std::find(set.begin(), set.end(), name) == set.end())
            set.push_back(std::move(name));
}

// Yields at least one part: "a,,b" gives "a", "" and "b", and an empty text gives one empty
// string.
std::vector<std::string> splitAtCommas(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

}  // namespace

// "rule-set:a:b" gives "a:b" as a policy key but "a" otherwise, while "rule-set:a,b:c" gives a and
// b either way. A bare "rule-set:" gives one empty name, not an empty list.
std::vector<std::string> ruleSetsIn(std::string_view text, bool policyKey) {
    constexpr std::string_view kPrefix = "rule-set:";
    if (text.size() < kPrefix.size())
        return {};
    // Only the text is lowered, as the prefix already is. The cast matters: std::tolower is
    // undefined for a negative char, which a UTF-8 byte can be.
    for (size_t i = 0; i < kPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i])
            return {};
    size_t start = kPrefix.size();
    size_t end = text.size();
    bool oneName = policyKey && text.find(',', start) == std::string_view::npos;
    if (!oneName) {
        size_t colon = text.find(':', start);
        if (colon != std::string_view::npos)
            end = colon;
    }
    return splitAtCommas(text.substr(start, end - start));
}

std::vector<std::string> ruleSets(const Rule& rule) {
    // A RULE-SET rule without a provider gives no name rather than an empty one.
    if (rule.ruleAction == RuleAction::RULE_SET)
        return rule.ruleProvider ? std::vector<std::string>{*rule.ruleProvider}
                                 : std::vector<std::string>{};
    if (!nestsRules(rule.ruleAction))
        return {};
    // "(RULE-SET,name)" conditions, matched as the provider rename matches them.
    return db::rules_dao::nestedRuleSets(rule.content.value_or(""));
}

std::vector<std::string> ruleSets(const ProfileOverrides& overrides) {
    const auto& dnsKeys = overrides.dnsOverrideKeys;
    const Dns& dns = overrides.dns;
    // The mode counts only when it is itself among the selected keys. A stored but unselected rule
    // mode leaves the filter's entries to be read as "rule-set:" strings.
    const bool ruleMode = dnsKeys.contains(DnsOverrideKey::fakeIpFilterMode) &&
                          dns.fakeIpFilterMode == FakeIpFilterMode::rule;
    std::vector<std::string> names;
    const std::pair<DnsOverrideKey, const StringMap*> policies[] = {
        {DnsOverrideKey::nameserverPolicy, &dns.nameserverPolicy},
        {DnsOverrideKey::proxyServerNameserverPolicy, &dns.proxyServerNameserverPolicy},
    };
    for (const auto& [key, map] : policies)
        if (dnsKeys.contains(key))
            for (const auto& [policyKey, value] : *map)
                addOnce(names, ruleSetsIn(policyKey, true));
    if (dnsKeys.contains(DnsOverrideKey::fakeIpFilter))
        for (const auto& entry : dns.fakeIpFilter)
            addOnce(names, ruleMode ? ruleSets(Rule::parse(entry, 0)) : ruleSetsIn(entry));
    const Sniffer& sniffer = overrides.sniffer;
    const std::pair<SnifferOverrideKey, const std::vector<std::string>*> matchers[] = {
        {SnifferOverrideKey::forceDomain, &sniffer.forceDomain},
        {SnifferOverrideKey::skipDomain, &sniffer.skipDomain},
        {SnifferOverrideKey::skipSrcAddress, &sniffer.skipSrcAddress},
        {SnifferOverrideKey::skipDstAddress, &sniffer.skipDstAddress},
    };
    // A list whose key is not selected is passed over, even when it holds entries.
    for (const auto& [key, list] : matchers)
        if (overrides.snifferOverrideKeys.contains(key))
            for (const auto& entry : *list)
                addOnce(names, ruleSetsIn(entry));
    return names;
}

}  // namespace velquin
