/*
 * Feeds literal JSON and rule lines to the proxy group, rule and custom proxy records and compares
 * what they write back. A record has up to two outputs here: the stored form from toJson(), which
 * reads back as an equal record, and the definition or rule text, which leaves out fields that
 * don't apply. Text the rule parser can't split is kept as written, so parsing doesn't lose a
 * line. Ids matter throughout: a record made without one gets a fresh id, so two reads of the same
 * text differ.
 */
#include "app/models/profile_records.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

TEST(ProxyGroupRecord, ReaderWriterAndFragment) {
    // include-all wins over the narrower flag: include-all-proxies is false here, yet both the
    // proxies and the providers flags come out true.
    auto g = ProxyGroup::fromJson(parse(R"({"id": 1, "name": "G", "type": "select",
        "include-all": true, "include-all-proxies": false, "lazy": false, "hidden": false,
        "url": "", "filter": "", "icon": ""})"));
    EXPECT_EQ(g.includeAllProxies, true);
    EXPECT_EQ(g.includeAllProviders, true);
    // The empty url, filter and icon are dropped along with the id, while false flags such as lazy
    // and hidden are still written.
    EXPECT_EQ(g.definition(), parse(R"({"name": "G", "type": "select", "lazy": false,
        "include-all-proxies": true, "include-all-providers": true, "hidden": false})"));
    // Nine keys were read but 28 are written, so unset fields are stored too. A new stored field
    // changes this count.
    EXPECT_EQ(g.toJson().size(), 28u);
    EXPECT_FALSE(g.toJson().contains("include-all"));
    EXPECT_EQ(ProxyGroup::fromJson(g.toJson()), g);

    ProxyGroup u{.name = "U",
                 .proxies = std::vector<std::string>{"p1", "p2", "p3"},
                 .use = std::vector<std::string>{"a", "b"},
                 .usePosition = OrderedMap<std::string, int64_t>{{"a", 3}, {"b", -2}, {"c", 1}}};
    // With three proxies, a's position 3 equals their count and is left out, b's -2 is raised to
    // 0, and c is dropped because use doesn't list it.
    EXPECT_EQ(u.definition()["use-position"], parse(R"({"b": 0})"));
    // An empty use list removes its own key and the positions that depend on it.
    u.use = std::vector<std::string>{};
    EXPECT_FALSE(u.definition().contains("use"));
    EXPECT_FALSE(u.definition().contains("use-position"));

    ProxyGroup sel{.name = "S", .tolerance = 5};
    EXPECT_FALSE(sel.definition().contains("tolerance"));
    ProxyGroup lb{.name = "L",
                  .type = GroupType::LoadBalance,
                  .strategy = LoadBalanceStrategy::roundRobin,
                  .hashKey = "h"};
    EXPECT_EQ(lb.definition()["strategy"], "round-robin");
    // Round-robin has no use for a hash key, so it is left out. With no strategy set the key is
    // written again.
    EXPECT_FALSE(lb.definition().contains("hash-key"));
    lb.strategy.reset();
    EXPECT_TRUE(lb.definition().contains("hash-key"));

    auto a = ProxyGroup::fromJson(parse(R"({"name": "N", "type": "relay"})"));
    auto b = ProxyGroup::fromJson(parse(R"({"name": "N", "type": "relay"})"));
    EXPECT_NE(a.id, b.id);
    // Fractions are cut off, not rounded: 300.9 gives 300. A number inside a string is refused
    // instead of converted.
    EXPECT_EQ(ProxyGroup::fromJson(parse(R"({"name": "N", "type": "relay", "interval": 300.9})"))
                  .interval,
              300);
    EXPECT_THROW(
        ProxyGroup::fromJson(parse(R"({"name": "N", "type": "relay", "interval": "300"})")),
        JsonReadError);
    // The stored word is "select", so the near miss "selector" throws and doesn't fall back to a
    // default type.
    EXPECT_THROW(ProxyGroup::fromJson(parse(R"({"name": "N", "type": "selector"})")),
                 JsonReadError);
}

TEST(RuleRecord, ParseAndWriteBack) {
    struct Case {
        const char* line;
        std::string raw;
    };
    // Types are upper-cased and fields trimmed. Options come back in a fixed order, src before
    // no-resolve, and DOMAIN loses a no-resolve that means nothing to it.
    std::vector<Case> cases = {
        {"domain-suffix, example.org , Proxy", "DOMAIN-SUFFIX,example.org,Proxy"},
        {"AND,((DOMAIN,a.org),(NETWORK,UDP)),REJECT", "AND,((DOMAIN,a.org),(NETWORK,UDP)),REJECT"},
        {"SUB-RULE,(NETWORK,TCP),tcp-rules", "SUB-RULE,(NETWORK,TCP),tcp-rules"},
        {"RULE-SET,ads,REJECT,no-resolve", "RULE-SET,ads,REJECT,no-resolve"},
        {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"},
        {"DOMAIN,a.org,DIRECT,no-resolve", "DOMAIN,a.org,DIRECT"},
        {"MATCH,Proxy", "MATCH,Proxy"},
        {"AND", "AND"},
        {"AND,DIRECT", "AND,DIRECT"},
        {"", "DOMAIN,DIRECT"},
        // Lines that the split form cannot hold keep their own text.
        {"FOO,a.org,DIRECT", "FOO,a.org,DIRECT"},
        {",Proxy", ",Proxy"},
        {"DOMAIN,,DIRECT", "DOMAIN,,DIRECT"},
        {"DOMAIN-REGEX,^a, b$,DIRECT", "DOMAIN-REGEX,^a, b$,DIRECT"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(Rule::parse(tc.line, 1).rawValue(), tc.raw) << tc.line;

    // The last field of a SUB-RULE names a rule list, so it goes to subRule and ruleTarget stays
    // empty.
    auto sub = Rule::parse("SUB-RULE,(NETWORK,TCP),tcp-rules", 1);
    EXPECT_EQ(sub.subRule, "tcp-rules");
    EXPECT_FALSE(sub.ruleTarget);
    auto set = Rule::parse("RULE-SET,ads,REJECT,no-resolve", 1);
    EXPECT_EQ(set.ruleProvider, "ads");
    EXPECT_FALSE(set.content);
    // An unknown type reads as DOMAIN, so ruleAction alone can't tell such a rule from a real
    // DOMAIN one.
    auto unknown = Rule::parse("FOO,a.org,DIRECT", 1);
    EXPECT_EQ(unknown.ruleAction, RuleAction::DOMAIN);
    EXPECT_EQ(unknown.content, "a.org");
    auto match = Rule::parse("MATCH,Proxy", 1);
    // MATCH takes no content, so a leftover value must not reach the rule text.
    match.content = "x";
    EXPECT_EQ(match.rawValue(), "MATCH,Proxy");
    // JSON stores the enumerator's name with an underscore, unlike the hyphen in rule text.
    EXPECT_EQ(set.toJson()["ruleAction"], "RULE_SET");
    EXPECT_FALSE(set.toJson().contains("profileId"));
    EXPECT_NE(Rule::parse("MATCH,x").id, Rule::parse("MATCH,x").id);
}

TEST(CustomProxyRecord, EqualityJsonAndMasking) {
    CustomProxy a{
        .id = 1,
        .definition = parse(
            R"({"name": "n", "password": "pw1", "plugin-opts": {"password": "pw2"}, "list": [1, 2]})"),
        .emptyOptions = {ProxyField::wsHeaders, ProxyField::privateKey}};
    CustomProxy b = a;
    // The same members in another key order must compare equal and hash alike, while a changed
    // list element breaks equality.
    b.definition = parse(
        R"({"list": [1, 2], "plugin-opts": {"password": "pw2"}, "password": "pw1", "name": "n"})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.definition["list"][1] = 3;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toJson()["emptyOptions"], parse(R"(["wsHeaders", "privateKey"])"));
    std::string text = toString(a);
    // Masking has to reach nested objects too: pw2 sits inside plugin-opts.
    EXPECT_EQ(text.find("pw1"), std::string::npos);
    EXPECT_EQ(text.find("pw2"), std::string::npos);
    EXPECT_EQ(toString(DialerLoopIssue{"A", "B"}), "CustomIssue.dialerLoop(proxy: A, target: B)");
    EXPECT_EQ(proxyFieldKeyPath(ProxyField::privateKeyPassphrase),
              std::vector<std::string>{"private-key-passphrase"});
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments;
    // the one-element list before it has no comma and needs none.
    EXPECT_EQ(proxyFieldKeyPath(ProxyField::wsHost),
              (std::vector<std::string>{"ws-opts", "headers", "Host"}));
    int text_kind = 0;
    for (const auto& e : EnumTraits<ProxyField>::entries)
        if (proxyFieldKind(e.value) == ProxyFieldKind::text)
            ++text_kind;
    // Both counts are fixed by hand, so adding a field or changing its kind means updating them
    // here.
    EXPECT_EQ(EnumTraits<ProxyField>::entries.size(), 85u);
    EXPECT_EQ(text_kind, 31);
}

}  // namespace
}  // namespace velquin
