/*
 * Finds and renames rule set names inside free text, in three spellings: a "rule-set:" list, a
 * nested "(RULE-SET, name)" and a leading "RULE-SET,name". matchAt and ruleSetRange only compute
 * offsets; the readers cut names out at those offsets, and the renamers replace just the names and
 * copy the surrounding text unchanged. The public functions apply these helpers to whole rules and
 * profile overrides, and return new values without touching their input. Reading looks only at the
 * selected override parts, while renaming covers all that can hold a name.
 */
#include "app/models/references.h"

#include <optional>
#include <utility>

#include "base/strings.h"

namespace velquin {
namespace {

constexpr std::size_t kPrefixLength = 9;  // "rule-set:"

// One RULE-SET reference: "(RULE-SET, name)" nested in a payload, or "RULE-SET,name" leading
// a rule text. The prefix runs to nameBegin, the name to nameEnd, the separator to end.
struct RuleSetMatch {
    // For "(RULE-SET, ads)" the offsets are 0, 11, 14 and 15: the blank belongs to the prefix and
    // the closing bracket to the separator.
    std::size_t begin = 0;
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    std::size_t end = 0;
};

// The references are matched as the patterns
//   nested:  (\(\s*RULE-SET\s*,\s*)([^,()]+?)(\s*[,)])
//   leading: ^(\s*RULE-SET\s*,\s*)([^,]+?)(\s*(?:,|$))
// would match them (case ignored), backtracking included.
std::optional<RuleSetMatch> matchAt(const std::string& t, std::size_t pos, bool nested) {
    // Tries one match that starts exactly at pos; searching further along the text is left to
    // nestedMatches.
    const std::size_t n = t.size();
    std::size_t i = pos;
    if (nested) {
        if (i >= n || t[i] != '(') {
            return std::nullopt;
        }
        ++i;
    }
    while (i < n && base::isAsciiSpace(t[i])) {
        ++i;
    }
    static const char kWord[] = "rule-set";
    for (std::size_t k = 0; k < 8; ++k, ++i) {
        if (i >= n) {
            return std::nullopt;
        }
        char c = t[i];
        // Only A to Z are folded, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kWord[k]) {
            return std::nullopt;
        }
    }
    while (i < n && base::isAsciiSpace(t[i])) {
        ++i;
    }
    if (i >= n || t[i] != ',') {
        return std::nullopt;
    }
    ++i;
    // Remembered so that the search below can hand blanks back to the name, down to the character
    // right after the comma.
    const std::size_t wsStart = i;
    while (i < n && base::isAsciiSpace(t[i])) {
        ++i;
    }
    // A nested name stops at brackets as well as commas; a leading one may contain brackets.
    auto excluded = [nested](char c) { return c == ',' || (nested && (c == '(' || c == ')')); };
    // The blanks after the comma are taken greedily, giving back one at a time.
    for (std::size_t start = i + 1; start-- > wsStart;) {
        // The name grows one character at a time, so the shortest that reaches a separator wins
        // and trailing blanks go to the separator. Starting on an earlier blank matters only if
        // the later starts fail: "(RULE-SET,  )" yields a name of one blank.
        for (std::size_t e = start; e < n && !excluded(t[e]); ++e) {
            std::size_t j = e + 1;
            while (j < n && base::isAsciiSpace(t[j])) {
                ++j;
            }
            if (j < n && (t[j] == ',' || (nested && t[j] == ')'))) {
                return RuleSetMatch{pos, start, e + 1, j + 1};
            }
            // The end of the text closes a leading reference but not a nested one, which needs a
            // comma or a bracket.
            if (!nested && j == n) {
                return RuleSetMatch{pos, start, e + 1, j};
            }
        }
    }
    return std::nullopt;
}

// Looks up once and does not follow chains: with a to b and b to c, a becomes b, so two names can
// be swapped. The result may refer to the argument itself, so it must not outlive a temporary
// passed in.
const std::string& renamed(const std::string& name, const RenameMap& renames) {
    auto it = renames.find(name);
    return it == renames.end() ? name : it->second;
}

// Prefix and separator are copied as they stand, which keeps the original case and spacing around
// the new name.
std::string renamedMatch(const std::string& t, const RuleSetMatch& m, const RenameMap& renames) {
    return t.substr(m.begin, m.nameBegin - m.begin) +
           renamed(t.substr(m.nameBegin, m.nameEnd - m.nameBegin), renames) +
           t.substr(m.nameEnd, m.end - m.nameEnd);
}

std::vector<RuleSetMatch> nestedMatches(const std::string& t) {
    std::vector<RuleSetMatch> out;
    std::size_t pos = 0;
    while (pos < t.size()) {
        auto m = matchAt(t, pos, true);
        if (m) {
            out.push_back(*m);
            // Resuming after the separator keeps matches from overlapping. A match always ends
            // beyond pos, so the loop advances either way.
            pos = m->end;
        } else {
            ++pos;
        }
    }
    return out;
}

std::string replaceNested(const std::string& t, const RenameMap& renames) {
    std::string out;
    std::size_t last = 0;
    // Offsets refer to the unchanged t, so the result is built separately; replacing in place
    // would shift later matches whenever a new name has another length.
    for (const auto& m : nestedMatches(t)) {
        out += t.substr(last, m.begin - last);
        out += renamedMatch(t, m, renames);
        last = m.end;
    }
    return out + t.substr(last);
}

std::string replaceLeading(const std::string& t, const RenameMap& renames) {
    auto m = matchAt(t, 0, false);
    if (!m) {
        return t;
    }
    return renamedMatch(t, *m, renames) + t.substr(m->end);
}

// Gives the start and end of the name list after the prefix, or nothing if the prefix is absent.
// "rule-set:a,b" gives 9 and 12.
std::optional<std::pair<std::size_t, std::size_t>> ruleSetRange(const std::string& text,
                                                                bool policyKey) {
    // Also guards the loop below, which reads nine characters without checking the length.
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
    // "rule-set:a:b" as a policy key is the single name "a:b"; otherwise, or once a comma appears,
    // the list ends at the first colon, which here would leave "a".
    if (policyKey && text.find(',', kPrefixLength) == std::string::npos) {
        return std::make_pair(kPrefixLength, text.size());
    }
    const std::size_t colon = text.find(':', kPrefixLength);
    return std::make_pair(kPrefixLength, colon == std::string::npos ? text.size() : colon);
}

// Empty parts are kept, so n commas give n + 1 parts and an empty text gives one. Joining them
// with commas restores the text exactly, which renamedRuleSetsIn depends on.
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
        // If two keys become the same after renaming, the map keeps the first one's place and the
        // last one's value.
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
    for (const auto& part :
         splitAtCommas(text.substr(range->first, range->second - range->first))) {
        // A flag is used because joined can still be empty after the first part: for ",b" a test
        // for emptiness would lose the comma.
        if (!first) {
            joined += ',';
        }
        first = false;
        joined += renamed(part, renames);
    }
    // What follows the list is kept too: with a renamed to c, "RULE-SET:a,b:x" becomes
    // "RULE-SET:c,b:x".
    return text.substr(0, range->first) + joined + text.substr(range->second);
}

}  // namespace detail

namespace RuleReferences {

std::vector<std::string> ruleSets(const Rule& rule) {
    // A rule of this kind names its set in ruleProvider, so its content is not searched.
    if (rule.ruleAction == RuleAction::RULE_SET) {
        if (rule.ruleProvider) {
            return {*rule.ruleProvider};
        }
        return {};
    }
    if (!nestsRules(rule.ruleAction)) {
        return {};
    }
    // Missing content is read as empty text, which has no matches.
    const std::string content = rule.content.value_or("");
    std::vector<std::string> names;
    for (const auto& m : nestedMatches(content)) {
        names.push_back(content.substr(m.nameBegin, m.nameEnd - m.nameBegin));
    }
    return names;
}

// Follows the same split by action as ruleSets, so the names it can change are the ones that
// function reports.
Rule renamedRuleSets(const Rule& rule, const RenameMap& renames) {
    Rule out = rule;
    if (rule.ruleAction == RuleAction::RULE_SET) {
        if (rule.ruleProvider) {
            out.ruleProvider = renamed(*rule.ruleProvider, renames);
        }
    } else if (nestsRules(rule.ruleAction) && rule.content) {
        out.content = replaceNested(*rule.content, renames);
    }
    return out;
}

}  // namespace RuleReferences

namespace ProfileOverridesReferences {

// Each name is listed once, at its first appearance: DNS policies first, then the fake-IP filter,
// then the sniffer lists.
OrderedSet<std::string> ruleSets(const ProfileOverrides& o) {
    OrderedSet<std::string> names;
    auto addAll = [&names](const std::vector<std::string>& list) {
        for (const auto& n : list) {
            names.insert(n);
        }
    };
    const auto& dnsKeys = o.dnsOverrideKeys;
    // The mode counts only if its own key is selected; otherwise the filter entries are read as
    // plain lists.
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
            // Only the policy's key is read for names, never its value, and the flag turns on the
            // policy reading of colons.
            addAll(detail::ruleSetsIn(entry.first, true));
        }
    }
    if (dnsKeys.contains(DnsOverrideKey::fakeIpFilter)) {
        for (const auto& entry : o.dns.fakeIpFilter) {
            // In rule mode an entry is a whole rule and has to be parsed; outside it, only the
            // "rule-set:" form names a set.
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
    // out began as a full copy, so the list is emptied before it is refilled; otherwise each entry
    // would appear twice.
    out.dns.fakeIpFilter.clear();
    for (const auto& entry : o.dns.fakeIpFilter) {
        // The mode is not consulted, so all three spellings are tried in turn. The first two
        // cannot both apply, since one needs a colon after the word and the other a comma.
        std::string text = detail::renamedRuleSetsIn(entry, renames);
        text = replaceLeading(text, renames);
        out.dns.fakeIpFilter.push_back(replaceNested(text, renames));
    }
    out.sniffer.forceDomain = renamedList(o.sniffer.forceDomain, renames);
    out.sniffer.skipDomain = renamedList(o.sniffer.skipDomain, renames);
    out.sniffer.skipSrcAddress = renamedList(o.sniffer.skipSrcAddress, renames);
    out.sniffer.skipDstAddress = renamedList(o.sniffer.skipDstAddress, renames);
    return out;
}

ProfileOverrides renamedProxyProviders(const ProfileOverrides& o, const RenameMap& renames) {
    ProfileOverrides out = o;
    // Rebuilt from scratch because the map offers no way to change a key in place. Order is kept,
    // and if two names become one, the later options win.
    OrderedMap<std::string, ProxyProviderOptions> providers;
    for (const auto& [name, options] : o.proxyProviders) {
        providers.set(renamed(name, renames), options);
    }
    out.proxyProviders = std::move(providers);
    return out;
}

}  // namespace ProfileOverridesReferences

}  // namespace velquin
