/*
 * Checks the conversion of payload records to and from JSON: which keys are written, which may be
 * left out when reading, and which failure raises which exception. The conversion is done by free
 * functions such as `toJson` and `profileBaseFromJson`, called here on small literal texts.
 * Writers are mostly checked through the dumped string, which pins key names, key order and nulls
 * along with the values. Equality and hashing are tested together because the two must agree.
 */
#include "app/models/core_payload.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Json = PayloadJson;

TEST(CorePayloadTest, SetupParamsWithoutBaseWritesOnlySelectionAndOptions) {
    SetupParams p;
    p.selectedMap = {{"G", "a"}};
    p.options = CoreOptions{"https://t", true, 5000, false};
    Json j = toJson(p);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys.push_back(it.key());
    }
    // Without a base the key is left out altogether instead of being written as null.
    EXPECT_EQ(keys, (std::vector<std::string>{"selected-map", "options"}));
    EXPECT_EQ(
        j["options"].dump(),
        R"({"test-url":"https://t","skip-cert-verify":true,"delay-test-timeout":5000,"mitm-capture":false})");

    // None of the three strings given here contains a rule, so the list under "default-rules" is
    // supplied by the writer.
    p.base = SetupBase{"/p.yaml", "x: 1", "PROXY"};
    EXPECT_EQ(
        toJson(p)["base"]["default-rules"].dump(),
        R"(["GEOSITE,private,DIRECT","GEOIP,LAN,DIRECT,no-resolve","GEOSITE,cn,DIRECT","GEOIP,CN,DIRECT"])");
}

TEST(CorePayloadTest, SelectedMapOrderDoesNotMatterButRuleOrderDoes) {
    SetupParams a, b;
    // The same pairs go in, in opposite order. If the hash depended on insertion order, equal
    // params could be treated as different by a hash container.
    a.selectedMap.emplace("x", "1");
    a.selectedMap.emplace("y", "2");
    b.selectedMap.emplace("y", "2");
    b.selectedMap.emplace("x", "1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));

    // Members are swapped both at the top level and inside `b`, so comparing and hashing have to
    // ignore member order at each depth. The match rules are a sequence, and swapping them below
    // makes the records differ.
    ProfileBase p1 = profileBaseFromJson(Json::parse(
        R"({"config":{"a":1,"b":{"c":2,"d":3}},"digest":"d","match-rules":["A","B"]})"));
    ProfileBase p2 = profileBaseFromJson(Json::parse(
        R"({"digest":"d","config":{"b":{"d":3,"c":2},"a":1},"match-rules":["A","B"]})"));
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(hashValue(p1), hashValue(p2));
    p2.matchRules = {"B", "A"};
    EXPECT_NE(p1, p2);
}

TEST(CorePayloadTest, ReadersApplyDefaultsAndTruncate) {
    auto base = profileBaseFromJson(Json::parse(R"({"config":{},"digest":"x","proxies":3.9})"));
    EXPECT_EQ(base.proxies, 3);
    EXPECT_TRUE(base.matchRules.empty());
    EXPECT_EQ(base.fallbackTarget, "");
    // Truncation goes toward zero: -2.7 becomes -2, where rounding down would give -3.
    EXPECT_EQ(profileBaseFromJson(Json::parse(R"({"config":{},"digest":"x","rules":-2.7})")).rules,
              -2);

    // These two readers require no key at all; an empty object gives the default record.
    EXPECT_EQ(changeProxyResultFromJson(Json::object()), ChangeProxyResult{});
    EXPECT_EQ(routeSnapshotFromJson(Json::object()), RouteSnapshot{});
    EXPECT_EQ(routeSnapshotFromJson(Json::parse(R"({"core-epoch":4,"route-version":9})")),
              (RouteSnapshot{4, 9}));

    // A missing value stays unset and is written back as null, while -1 is an ordinary value. Code
    // that uses a delay has to tell the two apart.
    Delay d = delayFromJson(Json::parse(R"({"name":"n","url":"u"})"));
    EXPECT_FALSE(d.value.has_value());
    EXPECT_EQ(delayFromJson(Json::parse(R"({"name":"n","url":"u","value":-1})")).value, -1);
    EXPECT_EQ(toJson(d).dump(), R"({"name":"n","url":"u","value":null})");
}

TEST(CorePayloadTest, ReadersRejectMissingOrMistypedRequiredKeys) {
    const char* bad[] = {
        R"({"all":["a"]})",                 // proxies missing
        R"({"proxies":{},"all":["a",1]})",  // a number in "all"
        R"({"proxies":[],"all":[]})",       // proxies not a map
    };
    for (const char* text : bad) {
        EXPECT_THROW(proxiesDataFromJson(Json::parse(text)), PayloadTypeError) << text;
    }
    // `config` is there but the required `digest` is not, and a missing key raises the same
    // exception as a key of the wrong type.
    EXPECT_THROW(profileBaseFromJson(Json::parse(R"({"config":{}})")), PayloadTypeError);
    EXPECT_THROW(delayFromJson(Json::parse(R"({"name":"n","url":5})")), PayloadTypeError);
    // `changed` may be left out, as shown earlier, but when it is present its type is still
    // checked.
    EXPECT_THROW(changeProxyResultFromJson(Json::parse(R"({"changed":"yes"})")), PayloadTypeError);
    EXPECT_NO_THROW(proxiesDataFromJson(Json::parse(R"({"proxies":{},"all":[]})")));
}

TEST(CorePayloadTest, ExternalProviderAndCoreSubscriptionInfo) {
    // The reader takes the nested counters from capitalised keys: "Upload" with 1.5 gives 1, and
    // the lower-case "download" is passed over, leaving 0. Since the writer uses lower-case keys,
    // its output would read back here with zero counters.
    auto p = externalProviderFromJson(Json::parse(
        R"({"name":"sub","type":"Proxy","count":3.7,"vehicle-type":"HTTP",)"
        R"("update-at":"2026-05-01T10:00:00.000Z","subscription-info":{"Upload":1.5,"download":9}})"));
    EXPECT_EQ(p.count, 3);
    ASSERT_TRUE(p.subscriptionInfo);
    EXPECT_EQ(*p.subscriptionInfo, (SubscriptionInfo{1, 0, 0, 0}));  // lower-case keys unread
    EXPECT_FALSE(p.path);
    // The writer uses the record's own form, lower-case keys.
    EXPECT_EQ(toJson(p)["subscription-info"].dump(),
              R"({"upload":1,"download":0,"total":0,"expire":0})");
    EXPECT_EQ(toJson(p)["update-at"], "2026-05-01T10:00:00.000Z");

    auto noInfo = Json::parse(
        R"({"name":"s","type":"Rule","count":0,"vehicle-type":"File","update-at":"2026-05-01T10:00:00Z","subscription-info":null})");
    EXPECT_FALSE(externalProviderFromJson(noInfo).subscriptionInfo);
    // The value is still a string, so its type is right and only its content fails. That is a
    // format error, not a type error.
    noInfo["update-at"] = "yesterday";
    EXPECT_THROW(externalProviderFromJson(noInfo), PayloadFormatError);
    // The date is still unreadable at this point, so both problems are present, and the missing
    // `count` decides which exception is thrown.
    noInfo.erase("count");
    EXPECT_THROW(externalProviderFromJson(noInfo), PayloadTypeError);
}

TEST(CorePayloadTest, TextForms) {
    EXPECT_EQ(toString(ChangeProxyParams{"G", "n"}),
              "ChangeProxyParams(groupName: G, proxyName: n)");
    EXPECT_EQ(toString(Delay{"a", "u", std::nullopt}), "Delay(name: a, url: u, value: null)");
    EXPECT_EQ(toJson(TestDelayParams{"p", "u", 30}).dump(),
              R"({"proxy-name":"p","test-url":"u","timeout":30})");
    EXPECT_EQ(toJson(InitParams{"/h", 10}).dump(), R"({"home-dir":"/h","version":10})");
}

}  // namespace
}  // namespace velquin
