/*
 * Checks how rule-set names are found and renamed in list entries, in rules with nested
 * conditions, and in the profile overrides that hold both. Finding and renaming must split text
 * the same way, or a rename would miss a name that the search reports. The override search looks
 * only at the parts whose keys are selected and returns each name once, in order of appearance.
 * The override rename changes every part, selected or not. The samples use P, PX, p and geo:P so
 * that a match by prefix, by case or after a colon would show up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/models/references.h"

namespace velquin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(References, RuleSetListsInFiltersAndPolicyKeys) {
    struct Case {
        std::string text;
        // Policy keys treat colons differently from filter entries, so the caller has to say which
        // kind of text it passes.
        bool policyKey;
        std::vector<std::string> names;
    };
    // In a filter entry a name ends at its first colon, so "cn:extra" gives cn. A policy key
    // without a comma is one whole name, geo:cn, but once it has a comma each part is cut at its
    // colon. Empty names and blanks are kept as they stand.
    for (const auto& c : std::vector<Case>{
             {"rule-set:cn", false, {"cn"}},
             {"RULE-SET:cn,private", false, {"cn", "private"}},
             {"rule-set:cn:extra", false, {"cn"}},
             {"geosite:cn", false, {}},
             {"rule-set:", false, {""}},
             {"rule-set:a,,b", false, {"a", "", "b"}},
             {"rule-set: a ", false, {" a "}},
             {"rule-set:geo:cn", true, {"geo:cn"}},
             {"rule-set:a,b:c", true, {"a", "b"}},
             {"rule-se", true, {}},
         }) {
        EXPECT_THAT(detail::ruleSetsIn(c.text, c.policyKey), ElementsAreArray(c.names)) << c.text;
    }
}

TEST(References, RenamesOnlyExactNames) {
    const RenameMap renames{{"P", "Q"}};
    struct Case {
        std::string text;
        bool policyKey;
        std::string want;
    };
    // Only the name itself is replaced: the prefix keeps its letter case and a tail after a colon
    // survives, so "P:tail" becomes "Q:tail". As a lone policy key "P:x" is a single name and
    // doesn't match P.
    for (const auto& c : std::vector<Case>{
             {"rule-set:P", false, "rule-set:Q"},
             {"rule-set:PX", false, "rule-set:PX"},
             {"rule-set:p", false, "rule-set:p"},
             {"rule-set: P", false, "rule-set: P"},
             {"Rule-Set:PX,P,p,P:tail", false, "Rule-Set:PX,Q,p,Q:tail"},
             {"rule-set:P:x", true, "rule-set:P:x"},
             {"rule-set:P,P:x", true, "rule-set:Q,Q:x"},
             {"geosite:P", false, "geosite:P"},
         }) {
        EXPECT_EQ(detail::renamedRuleSetsIn(c.text, renames, c.policyKey), c.want) << c.text;
    }
}

TEST(References, RulesNameTheirRuleSets) {
    struct Case {
        std::string line;
        std::vector<std::string> names;
        std::string renamedLine;  // with {ads: block, P: Q}
    };
    // In nested conditions the blanks around a name are ignored for matching but put back on
    // writing, so "( RULE-SET, ads )" style spacing survives the rename.
    for (const auto& c : std::vector<Case>{
             {"RULE-SET,P,DIRECT", {"P"}, "RULE-SET,Q,DIRECT"},
             {"RULE-SET,PX,DIRECT", {"PX"}, "RULE-SET,PX,DIRECT"},
             {"AND,((RULE-SET, ads ),(DOMAIN,x.y)),REJECT",
              {"ads"},
              "AND,((RULE-SET, block ),(DOMAIN,x.y)),REJECT"},
             {"OR,((rule-set,P),(RULE-SET,p),(RULE-SET,PX)),DIRECT",
              {"P", "p", "PX"},
              "OR,((rule-set,Q),(RULE-SET,p),(RULE-SET,PX)),DIRECT"},
             {"DOMAIN,P,DIRECT", {}, "DOMAIN,P,DIRECT"},
             // Blanks inside a name belong to it; a name of blanks keeps one of them.
             {"AND,((RULE-SET, a b ),(RULE-SET,  )),DIRECT",
              {"a b", " "},
              "AND,((RULE-SET, a b ),(RULE-SET,  )),DIRECT"},
         }) {
        const Rule rule = Rule::parse(c.line, 1);
        EXPECT_THAT(RuleReferences::ruleSets(rule), ElementsAreArray(c.names)) << c.line;
        const Rule renamed = RuleReferences::renamedRuleSets(rule, {{"ads", "block"}, {"P", "Q"}});
        EXPECT_EQ(renamed.rawValue(), c.renamedLine) << c.line;
        // An empty rename map must give back an equal rule.
        EXPECT_EQ(RuleReferences::renamedRuleSets(rule, {}), rule);
    }
}

// No override key is selected here, so each test chooses the parts it needs.
ProfileOverrides sampleOverrides() {
    ProfileOverrides o;
    o.dns.nameserverPolicy = {{"rule-set:P", "1.1.1.1"}, {"rule-set:PX,p", "8.8.8.8"}};
    o.dns.proxyServerNameserverPolicy = {{"rule-set:geo:P", "9.9.9.9"}};
    // The filter mixes list entries with whole rules, which lets the same data be read in either
    // filter mode.
    o.dns.fakeIpFilter = {"rule-set:P", "RULE-SET,P,fake-ip", "AND,((RULE-SET,P)),real-ip",
                          "geosite:P"};
    o.sniffer.forceDomain = {"rule-set:P"};
    o.sniffer.skipDomain = {"rule-set:PX"};
    o.sniffer.skipSrcAddress = {"rule-set:p"};
    o.sniffer.skipDstAddress = {"rule-set:P,x"};
    return o;
}

TEST(References, OverridesUseOnlyTheirSelectedParts) {
    ProfileOverrides o = sampleOverrides();
    EXPECT_TRUE(ProfileOverridesReferences::ruleSets(o).empty());

    o.dnsOverrideKeys = {DnsOverrideKey::nameserverPolicy, DnsOverrideKey::fakeIpFilter};
    // Only skipDstAddress is chosen, so it adds x and its P is a repeat. The other names come from
    // the policy, in order P, PX, p.
    o.snifferOverrideKeys = {SnifferOverrideKey::skipDstAddress};
    // Not rule mode: "RULE-SET,P,fake-ip" is no rule-set list.
    EXPECT_THAT(ProfileOverridesReferences::ruleSets(o).items(), ElementsAre("P", "PX", "p", "x"));

    // nameserverPolicy is no longer selected, so PX and p disappear. The mode's own key is
    // selected together with its value.
    o.dnsOverrideKeys = {DnsOverrideKey::fakeIpFilter, DnsOverrideKey::fakeIpFilterMode,
                         DnsOverrideKey::proxyServerNameserverPolicy};
    o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
    o.snifferOverrideKeys = {};
    // In rule mode the entries "rule-set:P" and "geosite:P" add nothing; P comes from the plain
    // rule and from the nested one, and is listed once.
    EXPECT_THAT(ProfileOverridesReferences::ruleSets(o).items(), ElementsAre("geo:P", "P"));
}

TEST(References, OverridesRenameEveryPartWhateverIsSelected) {
    const ProfileOverrides o = sampleOverrides();
    const ProfileOverrides r = ProfileOverridesReferences::renamedRuleSets(o, {{"P", "Q"}});
    EXPECT_EQ(r.dns.nameserverPolicy,
              (StringMap{{"rule-set:Q", "1.1.1.1"}, {"rule-set:PX,p", "8.8.8.8"}}));
    // The policy key is the single name geo:P, so renaming P leaves it alone.
    EXPECT_EQ(r.dns.proxyServerNameserverPolicy, (StringMap{{"rule-set:geo:P", "9.9.9.9"}}));
    // List entries and rules are both renamed, although the sample doesn't set rule mode. That way
    // a later change of mode doesn't bring back an old name.
    EXPECT_THAT(r.dns.fakeIpFilter, ElementsAre("rule-set:Q", "RULE-SET,Q,fake-ip",
                                                "AND,((RULE-SET,Q)),real-ip", "geosite:P"));
    EXPECT_THAT(r.sniffer.forceDomain, ElementsAre("rule-set:Q"));
    EXPECT_THAT(r.sniffer.skipDomain, ElementsAre("rule-set:PX"));
    EXPECT_THAT(r.sniffer.skipSrcAddress, ElementsAre("rule-set:p"));
    EXPECT_THAT(r.sniffer.skipDstAddress, ElementsAre("rule-set:Q,x"));
    EXPECT_EQ(ProfileOverridesReferences::renamedRuleSets(o, {}), o);

    // Two keys that become equal: the later value, at the earlier place.
    ProfileOverrides merge;
    // Renaming A to B makes the first and last keys equal. The entry for x lies between them, so
    // the result shows both that b's value won and that it moved to the front.
    merge.dns.nameserverPolicy = {{"rule-set:A", "a"}, {"rule-set:x", "x"}, {"rule-set:B", "b"}};
    const auto merged = ProfileOverridesReferences::renamedRuleSets(merge, {{"A", "B"}});
    EXPECT_EQ(merged.dns.nameserverPolicy.begin()->first, "rule-set:B");
    EXPECT_EQ(merged.dns.nameserverPolicy.begin()->second, "b");
    EXPECT_EQ(merged.dns.nameserverPolicy.size(), 2u);
}

TEST(References, ProxyProvidersRenamedInPlace) {
    ProfileOverrides o;
    ProxyProviderOptions a;
    // The filter makes the two option sets differ, so the test can tell whose options survive
    // under the shared name.
    a.filter = "only";
    ProxyProviderOptions b;
    o.proxyProviders.set("A", a);
    o.proxyProviders.set("AX", a);
    o.proxyProviders.set("B", b);
    // A becomes B while B exists: the entry stays in A's first place but holds the old B's
    // options. AX only starts with A and is untouched.
    const auto r = ProfileOverridesReferences::renamedProxyProviders(o, {{"A", "B"}});
    ASSERT_EQ(r.proxyProviders.size(), 2u);
    EXPECT_EQ(r.proxyProviders.begin()->first, "B");
    EXPECT_EQ(r.proxyProviders.begin()->second, b);
    EXPECT_TRUE(r.proxyProviders.contains("AX"));
    EXPECT_EQ(ProfileOverridesReferences::renamedProxyProviders(o, {}), o);
}

using Names = std::vector<std::string>;

TEST(References, RuleSetNamesOfListsAndNestedRules) {
    struct ListCase {
        const char* text;
        bool policyKey;
        Names names;
    };
    // The address after "cn:" is dropped as a tail, since this is a filter entry and not a policy
    // key.
    const ListCase lists[] = {
        {"rule-set:ads,trackers", false, {"ads", "trackers"}},
        {"RULE-SET:ads", false, {"ads"}},
        {"rule-set:a,,b", false, {"a", "", "b"}},
        {"rule-set:cn:114.114.114.114", false, {"cn"}},
        // A policy key without a comma is one name, colons included.
        {"rule-set:geo:cn", true, {"geo:cn"}},
        {"rule-set:a,b:x", true, {"a", "b"}},
        {"geosite:cn", false, {}},
        {"rule-se", false, {}},
    };
    for (const auto& c : lists)
        EXPECT_EQ(detail::ruleSetsIn(c.text, c.policyKey), c.names) << c.text;

    struct RuleCase {
        const char* line;
        Names names;
    };
    // Names inside SUB-RULE conditions count too, and a single rule reports repeats, here a twice.
    // Removing repeats is left to the override search. The word rule-set as the content of a
    // DOMAIN rule is not a reference.
    const RuleCase rules[] = {
        {"RULE-SET,ads,REJECT", {"ads"}},
        {"AND,((RULE-SET,ads),(NETWORK,UDP),( rule-set , cn )),REJECT", {"ads", "cn"}},
        {"SUB-RULE,(OR,((RULE-SET,a),(RULE-SET,a))),inner", {"a", "a"}},
        {"DOMAIN,rule-set,PROXY", {}},
        {"MATCH,PROXY", {}},
    };
    for (const auto& c : rules)
        EXPECT_EQ(RuleReferences::ruleSets(Rule::parse(c.line, 1)), c.names) << c.line;
}

TEST(References, SelectedOverridePartsInOrderOfAppearance) {
    ProfileOverrides o;
    o.dns.nameserverPolicy.set("rule-set:cn,private", "114.114.114.114");
    o.dns.proxyServerNameserverPolicy.set("rule-set:geo:x", "1.1.1.1");
    o.dns.fakeIpFilter = {"rule-set:fake", "+.lan"};
    o.sniffer.skipDomain = {"rule-set:skip,cn"};
    // The parts are filled in but none is selected, so nothing is found yet.
    EXPECT_EQ(ProfileOverridesReferences::ruleSets(o).items(), Names{});
    o.dnsOverrideKeys.insert(DnsOverrideKey::nameserverPolicy);
    o.dnsOverrideKeys.insert(DnsOverrideKey::proxyServerNameserverPolicy);
    o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilter);
    o.snifferOverrideKeys.insert(SnifferOverrideKey::skipDomain);
    // The order is policy, proxy server policy, filter, then sniffer. The cn in skipDomain was
    // already seen in the policy and isn't listed again.
    EXPECT_EQ(ProfileOverridesReferences::ruleSets(o).items(),
              (Names{"cn", "private", "geo:x", "fake", "skip"}));
    // In rule mode the filter's entries are rules.
    o.dns.fakeIpFilter = {"RULE-SET,ruled,fake-ip", "rule-set:plain"};
    o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
    o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilterMode);
    // ruled takes the place fake had, and "rule-set:plain" is ignored because it is not a rule.
    EXPECT_EQ(ProfileOverridesReferences::ruleSets(o).items(),
              (Names{"cn", "private", "geo:x", "ruled", "skip"}));
}

}  // namespace
}  // namespace velquin
