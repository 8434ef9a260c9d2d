// Stored JSON -> record -> JSON, for the records with readers, and the legacy forms that
// read into the current ones.

#include <gtest/gtest.h>

#include <functional>

#include "app/common/util/tests/log_capture.h"
#include "app/models/config.h"
#include "app/models/core_records.h"
#include "app/models/navigation.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"

namespace velquin {
namespace {

// One case: a label shown on failure, the stored text, and the function that reads it into a
// record and writes it again. The record type is hidden in that function, so unrelated types fit
// one table.
struct Row {
    const char* name;
    const char* stored;
    std::function<Json(const Json&)> readWrite;
};

// Makes the read and write step for a type whose fromJson() takes the JSON by reference.
template <class T>
std::function<Json(const Json&)> via() {
    return [](const Json& j) { return T::fromJson(j).toJson(); };
}
// The same step for readers that take a pointer. The address is that of the caller's value, which
// lives until the call returns.
template <class T>
std::function<Json(const Json&)> viaPointer() {
    return [](const Json& j) { return T::fromJson(&j).toJson(); };
}

TEST(RoundTrip, StoredJsonReadsAndWritesBackUnchanged) {
    // Unless it is a legacy row, a row must hold exactly what the writer produces. A key the
    // writer adds has to be in the text, nulls included, as with now in Proxy or left in
    // WindowProps, and a key the reader doesn't know would vanish and fail the comparison. Most
    // values are chosen to be unusual, so that a field that is lost and refilled is more likely to
    // show.
    std::vector<Row> rows = {
        {"Tun", R"({"enable":true,"device":"Tun0","stack":"gvisor","route-address":["1.0.0.0/8"],
                    "mtu":1500,"congestion-controller":"bbr","route-exclude-address":["1.1.1.1/32"]})",
         via<Tun>()},
        {"Ntp", R"({"enable":true,"server":"ntp.example","port":124,"interval":60,
                    "dialer-proxy":"P","write-to-system":true})",
         via<Ntp>()},
        {"Mitm", R"({"enable":true,"hostname":["*.a"],"skip-server-cert-verify":true,
                     "auto-quic-block":false,"h2":true,"decrypt-untrusted":true,
                     "trusted-fingerprint":"ab","capture":true,"capture-entries":10})",
         via<Mitm>()},
        {"SnifferConfig", R"({"ports":["443","8443"],"override-destination":false})",
         via<SnifferConfig>()},
        {"FallbackFilter", R"({"geoip":false,"geoip-code":"CN","geosite":["gfw"],
                               "ipcidr":["240.0.0.0/4"],"domain":["+.google.com"]})",
         via<FallbackFilter>()},
        {"ProfileTun", R"({"mtu":1400,"congestion-controller":"bbr","strict-route":true,
             "route-address":["0.0.0.0/1"],"route-exclude-address":["10.0.0.0/8"],
             "dns-hijack":["any:53","tcp://any:53"],"udp-timeout":60,"disable-icmp-forwarding":true,
             "gso":true,"include-interface":["eth0"],"exclude-interface":["wlan0"],
             "include-uid":[1000],"exclude-uid":[0],"exclude-src-port":[22],"exclude-dst-port":[53]})",
         via<ProfileTun>()},
        {"ProxyProviderOptions", R"({"health-check":{"url":"https://h/","interval":300,
             "timeout":5000,"lazy":true,"expected-status":"204"},"filter":"HK","exclude-filter":"x",
             "override":{"additional-prefix":"[p]","additional-suffix":"[s]","udp":true,
             "skip-cert-verify":false,"ip-version":"ipv6-prefer"},"memberLayout":["a","b"]})",
         via<ProxyProviderOptions>()},
        {"HotKeyAction", R"({"action":"delayTest","key":458756,"modifiers":["shift","control"]})",
         via<HotKeyAction>()},
        {"Filter", R"({"label":"Mine","regex":"(?i)mine"})", via<Filter>()},
        {"TextScale", R"({"enable":true,"scale":1.25})", via<TextScale>()},
        {"AccessControlProps", R"({"enable":true,"mode":"acceptSelected","acceptList":["a"],
             "rejectList":["b"],"sort":"time","isFilterSystemApp":false,
             "isFilterNonInternetApp":false})",
         viaPointer<AccessControlProps>()},
        {"AuthenticationProps", R"({"enable":true,"username":"u","password":"p"})",
         viaPointer<AuthenticationProps>()},
        {"ProxiesStyleProps", R"({"type":"tab","sortType":"name","layout":"tight",
             "iconStyle":"hidden","cardType":"loose","hideTimeoutProxies":true})",
         viaPointer<ProxiesStyleProps>()},
        {"WindowProps", R"({"width":900.5,"height":700.0,"top":10.0,"left":null,"scale":1.5})",
         viaPointer<WindowProps>()},
        {"Proxy", R"({"name":"p","type":"Shadowsocks","now":null,"provider-name":"sub"})",
         via<Proxy>()},
        {"Group", R"({"type":"url-test","all":[{"name":"p","type":"Vmess","now":null,
             "provider-name":null}],"now":"p","hidden":false,"testUrl":"https://t/","icon":"i",
             "name":"G"})",
         via<Group>()},
        {"Traffic", R"({"up":1.5,"down":2048.0})", via<Traffic>()},
        {"IpQuality", R"({"ip":"1.1.1.1","source":"scamalytics","type":"business",
             "organization":"Org","asn":13335,"isProxy":true,"isVpn":false,"isTor":false,
             "isAbuser":true})",
         via<IpQuality>()},
        {"IconSetIcon", R"({"name":"n","url":"https://h/n.png"})", via<IconSetIcon>()},
        {"ProxyGroup", R"({"profileId":3,"id":99,"name":"G","type":"load-balance",
             "proxies":["a"],"use":["sub"],"use-position":{"sub":0},"interval":300,"lazy":true,
             "disable-udp":false,"url":"https://t/","timeout":5000,"max-failed-times":5,
             "filter":"HK","exclude-filter":"x","exclude-type":"direct","expected-status":"204",
             "tolerance":50,"strategy":"sticky-sessions","hash-key":"k","default-selected":"a",
             "empty-fallback":"DIRECT","include-all-proxies":false,"include-all-providers":true,
             "hidden":false,"icon":"i","order":"a0","memberLayout":["a"]})",
         via<ProxyGroup>()},
        {"AppSettingProps (legacy keys)",
         R"({"isAnimateToPage":true,"showLabel":false,"customUserAgent":" agent/1 ",
             "dashboardWidgets":["networkDetection","requests"],"testUrl":"https://old/"})",
         via<AppSettingProps>()},
        {"ThemeProps (legacy keys)", R"({"schemeVariant":"neutral","liquidGlass":true})",
         via<ThemeProps>()},
    };
    // The capture has to exist before the first read, because it is checked once for all rows at
    // the end.
    ScopedLogCapture capture;
    for (const auto& row : rows) {
        // Adds the row's name to every failure inside the loop, since the checks share the same
        // source lines.
        SCOPED_TRACE(row.name);
        Json stored = Json::parse(row.stored);
        Json written = row.readWrite(stored);
        // The label decides which check runs: a row with "legacy" in its name isn't compared with
        // its stored text, so that word must stay out of the names of ordinary rows.
        if (std::string_view(row.name).find("legacy") != std::string_view::npos) {
            // Legacy forms read into the current form, which then reads back unchanged.
            EXPECT_EQ(row.readWrite(written), written);
            continue;
        }
        // The written JSON is printed on failure, which shows which key was lost, added or
        // changed.
        EXPECT_EQ(written, stored) << written.dump();
    }
    // A reader that repaired a value and logged it could still pass the comparison, so no row may
    // cause a warning, the legacy ones included.
    EXPECT_TRUE(capture.warnings().empty());
}

TEST(RoundTrip, LegacyFormsReadIntoTheCurrentOnes) {
    // The table only shows that legacy forms settle after one pass; the values they turn into are
    // checked here.
    auto app = AppSettingProps::fromJson(Json::parse(
        R"({"isAnimateToPage":true,"showLabel":false,"customUserAgent":" agent/1 ",
            "dashboardWidgets":["networkDetection","requests"]})"));
    Json a = app.toJson();
    // Old switches become named settings: isAnimateToPage true turns into "slide", and showLabel
    // false becomes a collapsed sidebar.
    EXPECT_EQ(a["tabAnimation"], "slide");
    EXPECT_EQ(a["sidebarExpanded"], false);
    // The single custom agent is trimmed and placed last in the list of agents, so " agent/1 " is
    // found at the back as "agent/1".
    EXPECT_EQ(a["userAgents"].back(), "agent/1");
    // Widget names are replaced and may multiply: two old ones become three, in a fixed order.
    EXPECT_EQ(a["dashboardWidgets"],
              Json::parse(R"(["currentOutbound","intranetIp","connectionStats"])"));
    // An old key must not be written again, or the next read would have both forms to choose from.
    EXPECT_FALSE(a.contains("isAnimateToPage"));
    Json t = ThemeProps::fromJson(Json::parse(R"({"schemeVariant":"neutral","liquidGlass":true})"))
                 .toJson();
    EXPECT_EQ(t["colorStyle"], "soft");
    // This key kept its name but changed its type, from a boolean to a word, so the reader has to
    // accept both.
    EXPECT_EQ(t["liquidGlass"], "standard");
    EXPECT_FALSE(t.contains("schemeVariant"));
    Json patch =
        PatchClashConfig::fromJson(
            Json::parse(R"({"dns":{"enable":true},"tun":{"mtu":1500,"strict-route":true}})"))
            .toJson();
    // The old form has no list of selected keys. A dns object selects 20 keys although it sets
    // only enable.
    EXPECT_EQ(patch["dns-override-keys"].size(), 20u);
    // For tun only the keys that were present are selected, so the two sections don't follow the
    // same rule.
    EXPECT_EQ(patch["tun-override-keys"], Json::parse(R"(["mtu","strict-route"])"));
    // The old tun values also move into the override object, where the selected keys refer to
    // them.
    EXPECT_EQ(patch["tun-override"]["mtu"], 1500);
    // Reading the converted form again must change nothing, otherwise settings would shift with
    // every load and save.
    EXPECT_EQ(PatchClashConfig::fromJson(patch).toJson(), patch);
}

}  // namespace
}  // namespace velquin
