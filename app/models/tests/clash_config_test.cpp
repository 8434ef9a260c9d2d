#include "app/models/clash_config.h"

#include <gtest/gtest.h>

#include "app/common/util/tests/log_capture.h"

namespace velquin {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

TEST(Dns, ReadsDefaultsAndSalvages) {
    ScopedLogCapture capture;
    EXPECT_EQ(Dns::safeDnsFromJson(Json::object()), Dns{});
    EXPECT_EQ(Dns{}.toJson().size(), 27u);
    EXPECT_EQ(Dns::fromJson(parse(R"({"enhanced-mode": "fake-ip"})")).enhancedMode,
              DnsMode::fakeIp);
    EXPECT_EQ(Dns::fromJson(parse(R"({"cache-max-size": 4096.5})")).cacheMaxSize, 4096);
    EXPECT_EQ(Dns::fromJson(parse(R"({"fake-ip-range": ""})")).fakeIpRange, "");
    auto ff = Dns::fromJson(parse(R"({"fallback-filter": {"geoip": false}})")).fallbackFilter;
    EXPECT_EQ(ff, (FallbackFilter{.geoip = false}));
    EXPECT_TRUE(capture.warnings().empty());

    EXPECT_THROW(Dns::fromJson(parse(R"({"nameserver": ["a", 1]})")), JsonReadError);
    auto salvaged = Dns::safeDnsFromJson(parse(R"({"nameserver": ["a", 1]})"));
    EXPECT_EQ(salvaged.nameserver, std::vector<std::string>{"a"});
    EXPECT_EQ(Dns::safeDnsFromJson(parse(R"({"enhanced-mode": "FAKE-IP"})")).enhancedMode,
              DnsMode::redirHost);
    auto warnings = capture.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Discarded damaged dns config values nameserver[1]: ", 0), 0u);

    Dns d;
    d.nameserverPolicy.set("+.lan", "1.1.1.1, 8.8.8.8");
    d.fallbackFilter.ipcidr = {"240.0.0.0/4"};
    EXPECT_EQ(Dns::fromJson(parse(d.toJson().dump().c_str())), d);
}

TEST(NtpAndSniffer, Readers) {
    EXPECT_EQ(Ntp::fromJson(Json::object()), Ntp{});
    EXPECT_EQ(Ntp{}.port, 123);
    EXPECT_EQ(Sniffer::fromJson(Json::object()), Sniffer{});
    auto s = Sniffer::fromJson(parse(R"({"sniff": {"TLS": {"ports": [80, "8080"]}}})"));
    EXPECT_EQ(s.sniff.find("TLS")->ports, (std::vector<std::string>{"80", "8080"}));
    SnifferConfig onlyPorts{.ports = {"443"}};
    EXPECT_EQ(onlyPorts.toJson(), parse(R"({"ports": ["443"]})"));
    EXPECT_FALSE(SnifferConfig::fromJson(onlyPorts.toJson()).overrideDest);

    EXPECT_EQ(rawSniff(parse(R"({"sniff": {}, "sniffing": ["tls", "http"],
                                 "port-whitelist": [443]})")),
              parse(R"({"TLS": {"ports": [443]}, "HTTP": {"ports": [443]}})"));
    EXPECT_EQ(rawSniff(parse(R"({"sniffing": ["tls"]})")), parse(R"({"TLS": {}})"));
    EXPECT_EQ(rawSniff(parse(R"({"enable": true})")), Json::object());

    ScopedLogCapture capture;
    auto salvaged = Sniffer::safeSnifferFromJson(
        parse(R"({"sniff": {"TLS": {"ports": "443", "override-destination": true}}})"));
    EXPECT_EQ(salvaged.sniff.find("TLS")->overrideDest, true);
    EXPECT_TRUE(salvaged.sniff.find("TLS")->ports.empty());
}

TEST(Tun, ReaderRulesAndProjections) {
    struct MtuCase {
        Json mtu;
        int64_t expected;
    };
    for (const auto& [mtu, expected] : std::vector<MtuCase>{
             {0, 9000}, {-5, 9000}, {1, 1280}, {1500, 1500}, {70000, 65535}, {1500.9, 1500}}) {
        EXPECT_EQ(Tun::fromJson(Json{{"mtu", mtu}}).mtu, expected) << mtu;
    }
    EXPECT_EQ(Tun::fromJson(Json::object()), Tun{});
    EXPECT_EQ(Tun::fromJson(parse(R"({"congestion-controller": ""})")).congestionController,
              "cubic");
    ScopedLogCapture capture;
    Json badStack = parse(R"({"stack": "lwip", "enable": true})");
    auto tun = Tun::safeFormJson(&badStack);
    EXPECT_EQ(tun.stack, TunStack::mips);
    EXPECT_TRUE(tun.enable);
    EXPECT_EQ(capture.warnings().size(), 1u);
    EXPECT_EQ(
        Tun{}.coreJson(),
        parse(R"({"enable": false, "device": "Velquin", "stack": "mips", "auto-route": true})"));
    EXPECT_TRUE(Tun{}.excludedRoutes(false).empty());
    EXPECT_EQ(Tun{}.excludedRoutes(true), privateRouteBlocks());
}

TEST(Mitm, CoreSection) {
    Json rules = parse(R"({"hostname": [], "url-rewrite": [], "header-rewrite": [],
                           "body-rewrite": [], "map-local": [], "script": []})");
    Json core = Mitm{}.coreJson(rules);
    EXPECT_EQ(core["decrypt-tls"], false);
    EXPECT_EQ(core["ca-fingerprint"], "");
    EXPECT_EQ(core["limits"]["capture-entries"], 2000);
    EXPECT_FALSE(core.contains("capture"));
    std::vector<std::string> keys;
    for (auto it = core.begin(); it != core.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys[0], "enable");
    EXPECT_EQ(keys[4], "hostname");
    Mitm m;
    m.trustedFingerprint = "ab";
    EXPECT_EQ(m.coreJson(rules)["ca-fingerprint"], "ab");
    EXPECT_EQ(m.coreJson(rules)["decrypt-tls"], true);
    m.decryptUntrusted = true;
    EXPECT_EQ(m.coreJson(rules)["ca-fingerprint"], "");
    m.captureEntries = 0;
    EXPECT_EQ(m.coreJson(rules)["limits"]["capture-entries"], 0);
}

TEST(GeoResource, Words) {
    EXPECT_EQ(geoResourceFromJson("geo-ip"), GeoResource::GEOIP);
    EXPECT_EQ(geoResourceFromJson("geoip"), GeoResource::GEOIP);
    for (const char* bad : {"GEOIP", "GeoIP", "geo_ip"})
        EXPECT_THROW(geoResourceFromJson(bad), JsonReadError) << bad;
    Json raw = geoXUrlRaw(defaultGeoXUrl());
    std::vector<std::string> keys;
    for (auto it = raw.begin(); it != raw.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    EXPECT_EQ(geoResourceUpdatingKey(GeoResource::GEOSITE), "geo_resource_GEOSITE");
}

TEST(ProxyProviders, Definition) {
    auto def = [](const char* text) {
        return ProxyProviderOptions::fromJson(parse(text)).definition();
    };
    EXPECT_EQ(def(R"({"health-check": {"interval": 300}})"),
              Json::parse(std::string(R"({"health-check": {"enable": true, "url": ")") +
                          kDefaultTestUrl + R"(", "interval": 300}})"));
    EXPECT_EQ(def(R"({"health-check": {"url": "", "expected-status": ""}})"), Json::object());
    EXPECT_EQ(def(R"({"health-check": {"lazy": false}})")["health-check"]["lazy"], false);
    EXPECT_EQ(def(R"({"override": {"additional-prefix": ""}})"), Json::object());
    EXPECT_EQ(def(R"({"override": {"udp": false}})"), parse(R"({"override": {"udp": false}})"));
    EXPECT_EQ(def(R"({"filter": ""})"), parse(R"({"filter": ""})"));
    EXPECT_EQ(def(R"({"override": {"ip-version": "ipv4-prefer"}})")["override"]["ip-version"],
              "ipv4-prefer");
    EXPECT_THROW(def(R"({"override": {"ip-version": "v4"}})"), JsonReadError);
    ProxyProviderOptions p;
    p.memberLayout = std::vector<std::string>{"a"};
    p.healthCheck.timeout = 5;
    EXPECT_EQ(ProxyProviderOptions::fromJson(p.toJson()), p);
}

TEST(ProfileOverrides, ReadersAndDefaults) {
    ScopedLogCapture capture;
    auto o = ProfileOverrides::safeFromJson(parse(R"({"tun-override-keys": ["MTU", "gso"],
                  "dns-override-keys": ["fallback-filter.geoip", "fallback-filter.geoip"],
                  "tun": {"include-uid": [1000.0]}})"));
    EXPECT_EQ(o.tunOverrideKeys, OrderedSet<TunOverrideKey>{TunOverrideKey::gso});
    EXPECT_EQ(o.dnsOverrideKeys.size(), 1u);
    EXPECT_EQ(o.tun.includeUid, std::vector<int64_t>{1000});
    EXPECT_TRUE(capture.warnings().empty());

    auto damaged = ProfileOverrides::safeFromJson(parse(R"({"tun": "x", "ntp": {"port": 5}})"));
    EXPECT_EQ(damaged.tun, ProfileTun{});
    EXPECT_EQ(damaged.ntp.port, 5);
    ASSERT_EQ(capture.warnings().size(), 1u);
    EXPECT_EQ(capture.warnings()[0].rfind("Discarded damaged profile overrides values tun: ", 0),
              0u);

    Json written = ProfileOverrides{}.toJson();
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(written["proxy-providers"], Json::object());
    EXPECT_EQ(ProfileOverrides::fromJson(written), ProfileOverrides{});

    ProfileOverrides full;
    full.sniffer.sniff.set("TLS", SnifferConfig{.ports = {"443"}, .overrideDest = false});
    full.snifferOverrideKeys = {SnifferOverrideKey::sniffTls};
    full.proxyProviders.set("sub", ProxyProviderOptions{.filter = "HK"});
    full.tun.excludeDstPort = {53};
    EXPECT_EQ(ProfileOverrides::fromJson(parse(full.toJson().dump().c_str())), full);
}

TEST(PatchClashConfig, LegacyRewritesAndReader) {
    ScopedLogCapture capture;
    auto empty = PatchClashConfig::fromJson(Json::object());
    EXPECT_EQ(overrideKeysToJson(empty.generalOverrideKeys),
              parse(R"(["unified-delay","tcp-concurrent","ipv6","geodata-loader"])"));
    EXPECT_TRUE(empty.dnsOverrideKeys.empty());
    EXPECT_EQ(copyWith(empty,
                       [](auto& c) { c.generalOverrideKeys = {GeneralOverrideKey::unifiedDelay}; }),
              PatchClashConfig{});

    EXPECT_EQ(PatchClashConfig::fromJson(parse(R"({"general-override-keys": null})")),
              PatchClashConfig{});
    EXPECT_TRUE(PatchClashConfig::fromJson(parse(R"({"general-override-keys": []})"))
                    .generalOverrideKeys.empty());
    EXPECT_EQ(PatchClashConfig::fromJson(parse(R"({"general-override-keys": ["ipv6", "x", 3]})"))
                  .generalOverrideKeys,
              OrderedSet<GeneralOverrideKey>{GeneralOverrideKey::ipv6});
    EXPECT_TRUE(PatchClashConfig::fromJson(parse(R"({"test-url": "https://x/"})"))
                    .generalOverrideKeys.contains(GeneralOverrideKey::testUrl));
    EXPECT_FALSE(PatchClashConfig::fromJson(Json{{"test-url", kDefaultTestUrl}})
                     .generalOverrideKeys.contains(GeneralOverrideKey::testUrl));

    auto nullDns = PatchClashConfig::fromJson(parse(R"({"dns": null})"));
    EXPECT_EQ(nullDns.dnsOverrideKeys.size(), 20u);
    EXPECT_EQ(nullDns.dns, Dns{});

    auto legacyTun =
        PatchClashConfig::fromJson(parse(R"({"tun": {"mtu": 1500, "strict-route": true}})"));
    EXPECT_EQ(legacyTun.tunOverride.mtu, 1500);
    EXPECT_TRUE(legacyTun.tunOverride.strictRoute);
    EXPECT_EQ(overrideKeysToJson(legacyTun.tunOverrideKeys), parse(R"(["mtu","strict-route"])"));
    auto zeroMtu = PatchClashConfig::fromJson(parse(R"({"tun": {"mtu": 0}})"));
    EXPECT_EQ(zeroMtu.tunOverride.mtu, 9000);
    EXPECT_TRUE(zeroMtu.tunOverrideKeys.empty());
    EXPECT_EQ(withLegacyTunOverride(parse(R"({"tun": {"mtu": 1}, "tun-override-keys": []})")),
              parse(R"({"tun": {"mtu": 1}, "tun-override-keys": []})"));
    EXPECT_EQ(withLegacyDnsOverrideKeys(parse(R"({"a": 1})")), parse(R"({"a": 1})"));

    EXPECT_EQ(PatchClashConfig::fromJson(parse(R"({"mixed-port": 7890.9})")).mixedPort, 7890);
    EXPECT_THROW(PatchClashConfig::fromJson(parse(R"({"mixed-port": "7890"})")), JsonReadError);
    EXPECT_EQ(PatchClashConfig::fromJson(parse(R"({"external-controller": "127.0.0.1:9090"})"))
                  .externalController,
              ExternalControllerStatus::open);
    EXPECT_THROW(PatchClashConfig::fromJson(parse(R"({"external-controller": "0.0.0.0:9090"})")),
                 JsonReadError);
    EXPECT_EQ(
        PatchClashConfig::fromJson(parse(R"({"find-process-mode": "strict"})")).findProcessMode,
        FindProcessMode::off);
    EXPECT_THROW(PatchClashConfig::fromJson(parse(R"({"geox-url": {"GEOIP": "x"}})")),
                 JsonReadError);
    EXPECT_TRUE(capture.warnings().empty());

    PatchClashConfig c;
    c.mode = Mode::direct;
    c.logLevel = LogLevel::debug;
    c.globalUa = "ua";
    c.hosts.set("h", "1.1.1.1");
    c.geoXUrl = GeoXUrl{{GeoResource::ASN, "https://asn"}};
    c.secret = "s";
    EXPECT_EQ(PatchClashConfig::fromJson(parse(c.toJson().dump().c_str())), c);
    EXPECT_NE(toString(c).find("secret: ***"), std::string::npos);
    EXPECT_NE(toString(PatchClashConfig{}).find("secret: ,"), std::string::npos);
}

}  // namespace
}  // namespace velquin
