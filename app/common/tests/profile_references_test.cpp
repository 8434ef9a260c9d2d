#include "app/common/profile_references.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Names = std::vector<std::string>;

TEST(ProfileReferences, RuleSetListsAndRules) {
    struct ListCase {
        const char* text;
        bool policyKey;
        Names names;
    };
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
        EXPECT_EQ(ruleSetsIn(c.text, c.policyKey), c.names) << c.text;

    struct RuleCase {
        const char* line;
        Names names;
    };
    const RuleCase rules[] = {
        {"RULE-SET,ads,REJECT", {"ads"}},
        {"AND,((RULE-SET,ads),(NETWORK,UDP),( rule-set , cn )),REJECT", {"ads", "cn"}},
        {"SUB-RULE,(OR,((RULE-SET,a),(RULE-SET,a))),inner", {"a", "a"}},
        {"DOMAIN,rule-set,PROXY", {}},
        {"MATCH,PROXY", {}},
    };
    for (const auto& c : rules)
        EXPECT_EQ(ruleSets(Rule::parse(c.line, 1)), c.names) << c.line;
}

TEST(ProfileReferences, OnlySelectedOverridePartsCount) {
    ProfileOverrides o;
    o.dns.nameserverPolicy.set("rule-set:cn,private", "114.114.114.114");
    o.dns.proxyServerNameserverPolicy.set("rule-set:geo:x", "1.1.1.1");
    o.dns.fakeIpFilter = {"rule-set:fake", "+.lan"};
    o.sniffer.skipDomain = {"rule-set:skip,cn"};
    EXPECT_EQ(ruleSets(o), Names{});
    o.dnsOverrideKeys.insert(DnsOverrideKey::nameserverPolicy);
    o.dnsOverrideKeys.insert(DnsOverrideKey::proxyServerNameserverPolicy);
    o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilter);
    o.snifferOverrideKeys.insert(SnifferOverrideKey::skipDomain);
    EXPECT_EQ(ruleSets(o), (Names{"cn", "private", "geo:x", "fake", "skip"}));
    // In rule mode the filter's entries are rules.
    o.dns.fakeIpFilter = {"RULE-SET,ruled,fake-ip", "rule-set:plain"};
    o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
    o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilterMode);
    EXPECT_EQ(ruleSets(o), (Names{"cn", "private", "geo:x", "ruled", "skip"}));
}

}  // namespace
}  // namespace velquin
