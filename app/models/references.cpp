#include "app/models/references.h"

#include <optional>
#include <regex>
#include <utility>

namespace velquin {
namespace {

constexpr std::size_t kPrefixLength = 9;  // "rule-set:"

const std::regex& nestedRuleSet() {
    static const std::regex re(R"((\(\s*RULE-SET\s*,\s*)([^,()]+?)(\s*[,)]))",
                               std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::regex& leadingRuleSet() {
    static const std::regex re(R"(^(\s*RULE-SET\s*,\s*)([^,]+?)(\s*(?:,|$)))",
                               std::regex::ECMAScript | std::regex::icase);
    return re;
}

const std::string& renamed(const std::string& name, const RenameMap& renames) {
    auto it = renames.find(name);
    return it == renames.end() ? name : it->second;
}

std::string renamedRuleText(const std::smatch& m, const RenameMap& renames) {
    return m.str(1) + renamed(m.str(2), renames) + m.str(3);
}

std::string replaceAll(const std::string& text, const std::regex& re, const RenameMap& renames) {
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += renamedRuleText(*it, renames);
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

std::string replaceFirst(const std::string& text, const std::regex& re,
                         const RenameMap& renames) {
    std::smatch m;
    if (!std::regex_search(text, m, re)) {
        return text;
    }
    return m.prefix().str() + renamedRuleText(m, renames) + m.suffix().str();
}

std::optional<std::pair<std::size_t, std::size_t>> ruleSetRange(const std::string& text,
                                                                bool policyKey) {
    if (text.size() < kPrefixLength) {
        return std::nullopt;
    }
    static const std::string prefix = "rule-set:";
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return std::nullopt;
        }
    }
    if (policyKey && text.find(',', kPrefixLength) == std::string::npos) {
        return std::make_pair(kPrefixLength, text.size());
    }
    const std::size_t colon = text.find(':', kPrefixLength);
    return std::make_pair(kPrefixLength, colon == std::string::npos ? text.size() : colon);
}

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

StringMap renamedPolicy(const StringMap& policy, const RenameMap& renames) {
    StringMap out;
    for (const auto& [key, value] : policy) {
        out.set(detail::renamedRuleSetsIn(key, renames, true), value);
    }
    return out;
}

std::vector<std::string> renamedList(const std::vector<std::string>& list,
                                     const RenameMap& renames) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& entry : list) {
        out.push_back(detail::renamedRuleSetsIn(entry, renames));
    }
    return out;
}

}  // namespace

namespace detail {

std::vector<std::string> ruleSetsIn(const std::string& text, bool policyKey) {
    auto range = ruleSetRange(text, policyKey);
    if (!range) {
        return {};
    }
    return splitAtCommas(text.substr(range->first, range->second - range->first));
}

std::string renamedRuleSetsIn(const std::string& text, const RenameMap& renames, bool policyKey) {
    auto range = ruleSetRange(text, policyKey);
    if (!range) {
        return text;
    }
    std::string joined;
    bool first = true;
    for (const auto& part : splitAtCommas(text.substr(range->first, range->second - range->first))) {
        if (!first) {
            joined += ',';
        }
        first = false;
        joined += renamed(part, renames);
    }
    return text.substr(0, range->first) + joined + text.substr(range->second);
}

}  // namespace detail

namespace RuleReferences {

std::vector<std::string> ruleSets(const Rule& rule) {
    if (rule.ruleAction == RuleAction::RULE_SET) {
        if (rule.ruleProvider) {
            return {*rule.ruleProvider};
        }
        return {};
    }
    if (!nestsRules(rule.ruleAction)) {
        return {};
    }
    const std::string content = rule.content.value_or("");
    std::vector<std::string> names;
    for (std::sregex_iterator it(content.begin(), content.end(), nestedRuleSet()), end; it != end;
         ++it) {
        names.push_back(it->str(2));
    }
    return names;
}

Rule renamedRuleSets(const Rule& rule, const RenameMap& renames) {
    Rule out = rule;
    if (rule.ruleAction == RuleAction::RULE_SET) {
        if (rule.ruleProvider) {
            out.ruleProvider = renamed(*rule.ruleProvider, renames);
        }
    } else if (nestsRules(rule.ruleAction) && rule.content) {
        out.content = replaceAll(*rule.content, nestedRuleSet(), renames);
    }
    return out;
}

}  // namespace RuleReferences

namespace ProfileOverridesReferences {

OrderedSet<std::string> ruleSets(const ProfileOverrides& o) {
    OrderedSet<std::string> names;
    auto addAll = [&names](const std::vector<std::string>& list) {
        for (const auto& n : list) {
            names.insert(n);
        }
    };
    const auto& dnsKeys = o.dnsOverrideKeys;
    const bool ruleMode = dnsKeys.contains(DnsOverrideKey::fakeIpFilterMode) &&
                          o.dns.fakeIpFilterMode == FakeIpFilterMode::rule;
    const std::pair<DnsOverrideKey, const StringMap*> policies[] = {
        {DnsOverrideKey::nameserverPolicy, &o.dns.nameserverPolicy},
        {DnsOverrideKey::proxyServerNameserverPolicy, &o.dns.proxyServerNameserverPolicy},
    };
    for (const auto& [key, map] : policies) {
        if (!dnsKeys.contains(key)) {
            continue;
        }
        for (const auto& entry : *map) {
            addAll(detail::ruleSetsIn(entry.first, true));
        }
    }
    if (dnsKeys.contains(DnsOverrideKey::fakeIpFilter)) {
        for (const auto& entry : o.dns.fakeIpFilter) {
            addAll(ruleMode ? RuleReferences::ruleSets(Rule::parse(entry, 0))
                            : detail::ruleSetsIn(entry));
        }
    }
    const std::pair<SnifferOverrideKey, const std::vector<std::string>*> matchers[] = {
        {SnifferOverrideKey::forceDomain, &o.sniffer.forceDomain},
        {SnifferOverrideKey::skipDomain, &o.sniffer.skipDomain},
        {SnifferOverrideKey::skipSrcAddress, &o.sniffer.skipSrcAddress},
        {SnifferOverrideKey::skipDstAddress, &o.sniffer.skipDstAddress},
    };
    for (const auto& [key, list] : matchers) {
        if (!o.snifferOverrideKeys.contains(key)) {
            continue;
        }
        for (const auto& entry : *list) {
            addAll(detail::ruleSetsIn(entry));
        }
    }
    return names;
}

ProfileOverrides renamedRuleSets(const ProfileOverrides& o, const RenameMap& renames) {
    ProfileOverrides out = o;
    out.dns.nameserverPolicy = renamedPolicy(o.dns.nameserverPolicy, renames);
    out.dns.proxyServerNameserverPolicy = renamedPolicy(o.dns.proxyServerNameserverPolicy, renames);
    out.dns.fakeIpFilter.clear();
    for (const auto& entry : o.dns.fakeIpFilter) {
        std::string text = detail::renamedRuleSetsIn(entry, renames);
        text = replaceFirst(text, leadingRuleSet(), renames);
        out.dns.fakeIpFilter.push_back(replaceAll(text, nestedRuleSet(), renames));
    }
    out.sniffer.forceDomain = renamedList(o.sniffer.forceDomain, renames);
    out.sniffer.skipDomain = renamedList(o.sniffer.skipDomain, renames);
    out.sniffer.skipSrcAddress = renamedList(o.sniffer.skipSrcAddress, renames);
    out.sniffer.skipDstAddress = renamedList(o.sniffer.skipDstAddress, renames);
    return out;
}

ProfileOverrides renamedProxyProviders(const ProfileOverrides& o, const RenameMap& renames) {
    ProfileOverrides out = o;
    OrderedMap<std::string, ProxyProviderOptions> providers;
    for (const auto& [name, options] : o.proxyProviders) {
        providers.set(renamed(name, renames), options);
    }
    out.proxyProviders = std::move(providers);
    return out;
}

}  // namespace ProfileOverridesReferences

}  // namespace velquin
