/*
 * Checks how overrides are projected, merged and turned into core parameters and routes. A set of
 * override keys selects which fields of a record are written as JSON, and a merge function lays
 * that JSON over an existing section. Further tests cover laying a profile's tun settings over
 * those of the app, telling setup changes from hot ones, handling the controller secret, and
 * subtracting address ranges. The selected keys travel with the values throughout: a field whose
 * key is not selected does not reach the output.
 */
#include "app/models/overrides.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/common/util/cidr.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

TEST(OverrideProjection, DnsKeysAndKeepEmpty) {
    using enum DnsOverrideKey;
    Dns dns;
    dns.nameserver = {};
    dns.fallback = {};
    EXPECT_EQ(dnsOverrideJson(dns, {}), Json::object());
    // Both lists are selected and empty. With the third argument true, only `fallback` is written
    // as an empty list and `nameserver` is still left out; with false, neither appears.
    EXPECT_EQ(dnsOverrideJson(dns, {fallback, nameserver}, true), parse(R"({"fallback": []})"));
    EXPECT_EQ(dnsOverrideJson(dns, {fallback, nameserver}, false), Json::object());
    // One flat key ends up as a member of a nested object, so the merge has to go into
    // `fallback-filter`. Replacing that object whole would lose the `ipcidr` list below.
    Json geoip = dnsOverrideJson(Dns{}, {fallbackFilterGeoip});
    EXPECT_EQ(geoip, parse(R"({"fallback-filter": {"geoip": true}})"));
    Json merged = mergeDnsOverride(
        parse(R"({"fallback-filter": {"geoip": false, "ipcidr": ["1.0.0.0/8"]}, "ipv6": true})"),
        geoip);
    EXPECT_EQ(
        merged,
        parse(R"({"fallback-filter": {"geoip": true, "ipcidr": ["1.0.0.0/8"]}, "ipv6": true})"));
    // Member order of the projection follows the enum, not the selection.
    Json ordered = dnsOverrideJson(Dns{}, {nameserver, listen, ipv6}, true);
    EXPECT_EQ(ordered.begin().key(), "listen");
}

TEST(OverrideProjection, PolicySplit) {
    StringMap policy;
    // A value with a comma becomes a list of trimmed servers. One without is passed on as it
    // stands, trailing blanks included.
    policy.set("+.a", "1.1.1.1, 8.8.8.8");
    policy.set("+.b", "9.9.9.9  ");
    EXPECT_EQ(splitPolicyServers(policy),
              parse(R"({"+.a": ["1.1.1.1", "8.8.8.8"], "+.b": "9.9.9.9  "})"));
}

TEST(OverrideProjection, SnifferAndMerge) {
    Json tls = snifferOverrideJson(Sniffer{}, {SnifferOverrideKey::sniffTls});
    EXPECT_EQ(tls, parse(R"({"sniff": {"TLS": {"ports": []}}})"));
    Json over = parse(R"({"sniff": {"HTTP": {"ports": ["80"]}}})");
    // Protocol names match regardless of case: "http" is replaced as a whole by "HTTP", so port 1
    // is gone, while QUIC is untouched.
    Json merged = mergeSnifferOverride(
        parse(R"({"sniff": {"http": {"ports": ["1"]}, "QUIC": {"ports": ["443"]}}})"), over);
    EXPECT_EQ(merged,
              parse(R"({"sniff": {"QUIC": {"ports": ["443"]}, "HTTP": {"ports": ["80"]}}})"));
    // The older form is first turned into a `sniff` object, giving each listed protocol the
    // whitelisted ports. The override then replaces HTTP, and TLS keeps 443. The old keys stay in
    // the section.
    Json legacy = mergeSnifferOverride(
        parse(R"({"sniffing": ["tls", "http"], "port-whitelist": [443]})"), over);
    EXPECT_EQ(legacy["sniff"], parse(R"({"TLS": {"ports": [443]}, "HTTP": {"ports": ["80"]}})"));
    EXPECT_TRUE(legacy.contains("sniffing"));
}

TEST(OverrideProjection, OverAppTun) {
    ProfileTun app;
    app.mtu = 1400;
    ProfileOverrides profile;
    profile.tun.strictRoute = true;
    profile.tunOverrideKeys = {TunOverrideKey::strictRoute};
    // The result selects the keys of both sides: the mtu of 1400 comes from the app and the strict
    // route from the profile.
    auto effective = overAppTun(profile, app, {TunOverrideKey::mtu});
    EXPECT_EQ(effective.tun.mtu, 1400);
    EXPECT_TRUE(effective.tun.strictRoute);
    EXPECT_EQ(overrideKeysToJson(effective.tunOverrideKeys), parse(R"(["mtu", "strict-route"])"));

    profile.tun.mtu = 1500;
    profile.tunOverrideKeys = {TunOverrideKey::mtu};
    // Where both sides select the same key the profile wins, 1500 over 1400, and the key appears
    // once.
    auto both = overAppTun(profile, app, {TunOverrideKey::mtu});
    EXPECT_EQ(both.tun.mtu, 1500);
    EXPECT_EQ(both.tunOverrideKeys.size(), 1u);
    EXPECT_EQ(tunOverrideJson(both.tun, both.tunOverrideKeys), parse(R"({"mtu": 1500})"));
}

TEST(OverlayProjections, SetupOnlyAndUpdateParams) {
    const PatchClashConfig base;
    // Changes that must not show in the setup projection. Put a new field into this list or the
    // one below according to whether `setupOnly` ignores it.
    std::vector<std::function<void(PatchClashConfig&)>> hot = {
        [](auto& c) { c.mode = Mode::global; },    [](auto& c) { c.logLevel = LogLevel::debug; },
        [](auto& c) { c.mixedPort = 1; },          [](auto& c) { c.ipv6 = true; },
        [](auto& c) { c.tun.enable = true; },      [](auto& c) { c.secret = "x"; },
        [](auto& c) { c.testUrl = "https://x/"; }, [](auto& c) { c.mitm.capture = true; },
        [](auto& c) { c.geoXUrl = GeoXUrl{}; },
    };
    for (std::size_t i = 0; i < hot.size(); ++i)
        EXPECT_EQ(setupOnly(copyWith(base, hot[i])), setupOnly(base)) << i;
    // Changes that must alter the projection. The split can run through a section: `mitm.capture`
    // is in the list above, but `mitm.h2` is here.
    std::vector<std::function<void(PatchClashConfig&)>> setup = {
        [](auto& c) { c.dns.ipv6 = true; },
        [](auto& c) { c.hosts.set("a", "b"); },
        [](auto& c) { c.keepAliveInterval = 1; },
        [](auto& c) { c.geodataLoader = GeodataLoader::standard; },
        [](auto& c) { c.generalOverrideKeys = {}; },
        [](auto& c) { c.mitm.h2 = true; },
    };
    for (std::size_t i = 0; i < setup.size(); ++i)
        EXPECT_NE(setupOnly(copyWith(base, setup[i])), setupOnly(base)) << i;

    auto params = toUpdateParams(base, {"u:p"}, CoreOptions{});
    // These are optionals, so the checks ask whether a value is present. An `ipv6` that is not
    // overridden is written as null, which keeps it apart from a deliberate false.
    EXPECT_FALSE(params.ipv6);
    EXPECT_FALSE(params.tcpConcurrent);
    EXPECT_EQ(params.unifiedDelay, true);
    Json j = params.toJson();
    EXPECT_TRUE(j["ipv6"].is_null());
    EXPECT_EQ(j["tun"]["auto-route"], true);
    EXPECT_EQ(toString(params).find("u:p"), std::string::npos);
}

TEST(OverlayProjections, GeneralOverrideJsonAndControllerSecret) {
    using enum GeneralOverrideKey;
    PatchClashConfig c;
    // The test URL can be selected but has no member in this projection, so alone it gives an
    // empty object, and the five keys below give four members.
    c.generalOverrideKeys = {testUrl};
    EXPECT_EQ(generalOverrideJson(c), Json::object());
    c.generalOverrideKeys = {geodataLoader, ipv6, testUrl, tcpConcurrent, unifiedDelay};
    EXPECT_EQ(generalOverrideJson(c),
              parse(R"({"unified-delay": true, "tcp-concurrent": true, "ipv6": false,
                        "geodata-loader": "memconservative"})"));

    EXPECT_EQ(ensureControllerSecret(PatchClashConfig{}), PatchClashConfig{});
    // With the controller closed, a leftover secret is cleared.
    PatchClashConfig closed;
    closed.secret = "left";
    EXPECT_EQ(ensureControllerSecret(closed).secret, "");
    // An open controller without a secret gets a generated one of 16 letters and digits.
    PatchClashConfig open;
    open.externalController = ExternalControllerStatus::open;
    auto secured = ensureControllerSecret(open);
    ASSERT_EQ(secured.secret.size(), 16u);
    // The cast is needed because passing a negative char to `isalnum` is undefined.
    for (char ch : secured.secret)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)));
    // A secret that exists is kept. Otherwise repeated calls would keep changing it.
    EXPECT_EQ(ensureControllerSecret(secured), secured);
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

TEST(VpnRoutes, SubtractionAndPrivateBypass) {
    // Cutting a /16 out of a /8 leaves one block for each halving step, eight in all from /9 to
    // /16, listed by address. No IPv6 range was given, so that space is added whole as `::/0`.
    EXPECT_EQ(subtractCidrs({"10.0.0.0/8"}, {"10.1.0.0/16"}),
              (std::vector<std::string>{"10.0.0.0/16", "10.2.0.0/15", "10.4.0.0/14", "10.8.0.0/13",
                                        "10.16.0.0/12", "10.32.0.0/11", "10.64.0.0/10",
                                        "10.128.0.0/9", "::/0"}));
    EXPECT_EQ(subtractCidrs({"10.0.0.5/8", "bogus", "1.2.3.4"}, {}),
              (std::vector<std::string>{"10.0.0.0/8", "::/0"}));
    // The routes are computed asynchronously, so a loop has to drive the call to its result.
    // Without the bypass the list is empty.
    base::VirtualLoop loop;
    EXPECT_TRUE(loop.run(vpnRouteAddress(Tun{}, false)).empty());
    auto routes = loop.run(vpnRouteAddress(Tun{}, true));
    EXPECT_EQ(routes.front(), "1.0.0.0/8");
    EXPECT_EQ(std::find(routes.begin(), routes.end(), "10.0.0.0/8"), routes.end());
    // The IPv6 routes follow the IPv4 ones, so everything from `::/1` on is compared. The gaps are
    // the bypassed ranges: fc00::/7, fe80::/10 and ff00::/8. If `::/1` were missing, the slice
    // would be empty and the check would simply fail.
    auto v6 = std::find(routes.begin(), routes.end(), "::/1");
    EXPECT_EQ(std::vector<std::string>(v6, routes.end()),
              (std::vector<std::string>{"::/1", "8000::/2", "c000::/3", "e000::/4", "f000::/5",
                                        "f800::/6", "fe00::/9", "fec0::/10"}));
}

}  // namespace
}  // namespace velquin
