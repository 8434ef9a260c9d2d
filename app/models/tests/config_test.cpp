/*
 * Exercises how the stored settings record is read, repaired, written and printed. Most tests
 * parse a JSON text, hand a pointer to it to a reader such as `Config::realFromJson`, and compare
 * the record with the expected fields. Some nested sections have tolerant readers that log under
 * their own name, so the wording of a warning shows which reader dealt with the damage. The log is
 * therefore part of the checked result, and a `ScopedLogCapture` has to exist before the read
 * whose warnings are counted.
 */
#include "app/models/config.h"

#include <gtest/gtest.h>

#include "app/common/util/tests/log_capture.h"

namespace velquin {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// The reader takes a pointer so that null can stand for a missing record. `j` dies when this
// function returns, so the Config must own everything it keeps.
Config readConfig(const char* text) {
    Json j = parse(text);
    return Config::realFromJson(&j);
}

TEST(ConfigRecord, DefaultsAgreeAndWriteNulls) {
    Json empty = Json::object();
    EXPECT_EQ(Config::realFromJson(nullptr), Config{});
    EXPECT_EQ(Config::fromJson(empty), Config{});
    Json written = Config{}.toJson();
    // Unset optionals are written as explicit nulls and empty lists as `[]`, so these keys are
    // present even in a default record.
    EXPECT_TRUE(written["currentProfileId"].is_null());
    EXPECT_TRUE(written["davProps"].is_null());
    EXPECT_EQ(written["hotKeyActions"], Json::array());
    EXPECT_EQ(written["excludeSSIDs"], Json::array());
    // The number is above 2147483647, so a signed 32-bit field could not hold it. Hence the LL
    // suffix.
    EXPECT_EQ(written["themeProps"]["primaryColor"], 4294211381LL);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.push_back(it.key());
    // The order of the keys is compared too, not just their presence. Note that the `windowProps`
    // member is stored under "windowGeometry", so renaming either one has to keep that pairing.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "currentProfileId", "hotKeyActions", "appSettingProps", "davProps",
                        "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                        "windowGeometry", "patchClashConfig", "excludeSSIDs"}));
}

// Sets something in each top-level section, so that a section forgotten by the writer or the
// reader breaks the final comparison.
TEST(ConfigRecord, FullRecordRoundTrips) {
    Config c;
    // This is 2^53 + 1. A reader that went through double would return 9007199254740992, and the
    // comparison at the end would fail.
    c.currentProfileId = 9007199254740993LL;  // not representable as a double
    c.hotKeyActions = {HotKeyAction{HotAction::exit, 0x70004, {KeyboardModifier::control}}};
    c.appSettingProps.locale = "zh_CN";
    c.appSettingProps.tableColumnWidths.set("t", {{"a", 1.5}});
    c.appSettingProps.recordGroupings.set("x", "y");
    c.davProps = DAVProps{"https://dav", "me", "pässwörd", "b.zip"};
    c.networkProps.authentication = {true, "u", "p"};
    c.vpnProps.accessControlProps.acceptList = {"a.exe"};
    c.themeProps.fontFamily = "Noto";
    c.themeProps.liquidGlass = LiquidGlassMode::ultra;
    c.proxiesStyleProps.cardType = ProxyCardType::compact;
    // One field is left unset between set ones: the null has to survive the trip without turning
    // into 0.
    c.windowProps = {900, 700, 10.5, std::nullopt, 1.25};
    c.patchClashConfig.mode = Mode::global;
    c.patchClashConfig.secret = "s3cret";
    c.patchClashConfig.externalController = ExternalControllerStatus::open;
    c.patchClashConfig.hosts.set("a.lan", "10.0.0.1");
    c.excludeSSIDs = {"home"};
    // Goes through text instead of reusing the Json value, so that escaping, the non-ASCII
    // password and number formatting are exercised as well.
    Json text = Json::parse(c.toJson().dump());
    ScopedLogCapture capture;
    EXPECT_EQ(Config::realFromJson(&text), c);
    // Equality alone would not show a value that the writer stores in a form the reader has to
    // complain about, so silence is required too.
    EXPECT_TRUE(capture.lines().empty());
}

TEST(ConfigRecord, TextFormMasksSecrets) {
    Config c;
    c.davProps = DAVProps{"u", "me", "davpass", "f"};
    c.networkProps.authentication = {true, "user", "proxypass"};
    c.patchClashConfig.secret = "ctrlsecret";
    std::string text = toString(c);
    // `rfind(prefix, 0)` can match only at position 0, which makes it a starts-with test. The same
    // idiom is used for the warnings further down.
    EXPECT_EQ(text.rfind("Config(currentProfileId: null, hotKeyActions: [], ", 0), 0u);
    for (const char* secret : {"davpass", "proxypass", "ctrlsecret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("windowProps: WindowProps("), std::string::npos);
    // An empty password prints the same `***` as a set one, so the text does not tell whether a
    // password exists.
    EXPECT_EQ(toString(DAVProps{"u", "me", "", "f"}),
              "DAVProps(uri: u, user: me, password: ***, fileName: f)");
}

// One row of the table below: the stored text, the beginning of the warning it causes, and checks
// on what was salvaged.
struct SalvageCase {
    const char* stored;
    std::string expectedWarning;  // "" means no warning
    std::function<void(const Config&)> check;
};

// A damaged value falls back to its default while its neighbours are kept, and the path in the
// warning tells how much was dropped: an element, a field or a whole section. The row with damage
// both at the top level and inside `appSettingProps` expects a single warning, which begins with
// the top-level field.
TEST(ConfigRecord, DamagedValuesAreDroppedWithOneWarning) {
    // The reported path depends on what is left of a section. `{"type": "grid"}` alone is reported
    // as `proxiesStyleProps`, but with a valid `sortType` beside it the path is
    // `proxiesStyleProps.type` and the sort type is kept. `davProps` without its `uri` is dropped
    // as a whole.
    std::vector<SalvageCase> cases = {
        {R"({"currentProfileId": "12", "excludeSSIDs": ["home"]})",
         "Discarded damaged config values currentProfileId: ",
         [](const Config& c) {
             // A numeric string is not converted: "12" leaves the id unset instead of giving 12.
             EXPECT_FALSE(c.currentProfileId);
             EXPECT_EQ(c.excludeSSIDs, std::vector<std::string>{"home"});
         }},
        {R"({"excludeSSIDs": ["home", 5, "office"]})",
         "Discarded damaged config values excludeSSIDs[1]: ",
         [](const Config& c) {
             // Only the element at index 1 goes. The other two close up and keep their order.
             EXPECT_EQ(c.excludeSSIDs, (std::vector<std::string>{"home", "office"}));
         }},
        {R"({"themeProps": "dark"})", "Discarded damaged config values themeProps: ",
         [](const Config& c) { EXPECT_EQ(c.themeProps, ThemeProps::defaultTheme()); }},
        {R"({"davProps": {"user": "u"}})", "Discarded damaged config values davProps: ",
         [](const Config& c) { EXPECT_FALSE(c.davProps); }},
        {R"({"appSettingProps": {"autoLaunch": "yes", "autoRun": true}})",
         "Discarded damaged app settings values autoLaunch: ",
         [](const Config& c) {
             // The app settings reader reports under its own name, with a path relative to itself,
             // and keeps the good field next to the bad one.
             EXPECT_TRUE(c.appSettingProps.autoRun);
             EXPECT_FALSE(c.appSettingProps.autoLaunch);
         }},
        {R"({"currentProfileId": "x", "appSettingProps": {"autoLaunch": "yes", "autoRun": true}})",
         "Discarded damaged config values currentProfileId: ",
         [](const Config& c) { EXPECT_TRUE(c.appSettingProps.autoRun); }},
        {R"({"patchClashConfig": {"mode": "sideways", "mixed-port": 7000}})",
         "Discarded damaged config values patchClashConfig.mode: ",
         [](const Config& c) {
             // Damage directly in `patchClashConfig` is reported by the Config reader with a
             // dotted path from the root. The mode becomes `rule` and the port beside it is still
             // read.
             EXPECT_EQ(c.patchClashConfig.mode, Mode::rule);
             EXPECT_EQ(c.patchClashConfig.mixedPort, 7000);
         }},
        {R"({"proxiesStyleProps": {"type": "grid", "sortType": "delay"}})",
         "Discarded damaged config values proxiesStyleProps.type: ",
         [](const Config& c) { EXPECT_EQ(c.proxiesStyleProps.sortType, ProxiesSortType::delay); }},
        {R"({"proxiesStyleProps": {"type": "grid"}})",
         "Discarded damaged config values proxiesStyleProps: ",
         [](const Config& c) { EXPECT_EQ(c.proxiesStyleProps, ProxiesStyleProps{}); }},
        {R"({"hotKeyActions": [{"action": "Exit"}, {"action": "exit"}]})",
         "Discarded damaged config values hotKeyActions[0]: ",
         [](const Config& c) {
             // Action names are case-sensitive, so "Exit" is damage and "exit" is not. The size
             // check is fatal because the next line indexes element 0.
             ASSERT_EQ(c.hotKeyActions.size(), 1u);
             EXPECT_EQ(c.hotKeyActions[0].action, HotAction::exit);
         }},
        {R"({"themeProps": {"liquidGlass": "max", "pureBlack": true}})",
         "Discarded damaged theme settings values liquidGlass: ",
         [](const Config& c) {
             EXPECT_EQ(c.themeProps.liquidGlass, LiquidGlassMode::none);
             EXPECT_TRUE(c.themeProps.pureBlack);
         }},
        {R"({"patchClashConfig": {"dns": {"ipv6-timeout": "x", "ipv6": true}}})",
         "Discarded damaged dns config values ipv6-timeout: ",
         [](const Config& c) {
             // The DNS section has a tolerant reader of its own, so the path starts at
             // `ipv6-timeout` and not at `patchClashConfig`. The fallback for the timeout is 100.
             EXPECT_EQ(c.patchClashConfig.dns.ipv6Timeout, 100);
             EXPECT_TRUE(c.patchClashConfig.dns.ipv6);
         }},
    };
    for (const auto& tc : cases) {
        // Every row fails at the same source lines, so the stored text is added to tell which row
        // it was.
        SCOPED_TRACE(tc.stored);
        // A fresh capture for each row, otherwise the count would include warnings from earlier
        // rows.
        ScopedLogCapture capture;
        Config c = readConfig(tc.stored);
        auto warnings = capture.warnings();
        // Fatal, because the next line reads `warnings[0]`.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind(tc.expectedWarning, 0), 0u) << warnings[0];
        tc.check(c);
    }
}

// Legacy keys are translated into current fields while reading. They count as normal input, not as
// damage: one capture spans the whole test and has to end without warnings.
TEST(ConfigRecord, LegacyRewrites) {
    ScopedLogCapture capture;
    // The single old switch expands into a fixed set of nine DNS override keys. When it is false
    // the set is empty, even though a `dns` section is stored.
    auto dnsOn = readConfig(R"({"overrideDns": true, "patchClashConfig": {"dns": {}}})");
    EXPECT_EQ(overrideKeysToJson(dnsOn.patchClashConfig.dnsOverrideKeys),
              Json::parse(R"(["listen","ipv6","prefer-h3","enhanced-mode","fake-ip-filter",
                 "default-nameserver","nameserver","fallback","proxy-server-nameserver"])"));
    auto dnsOff = readConfig(R"({"overrideDns": false, "patchClashConfig": {"dns": {}}})");
    EXPECT_TRUE(dnsOff.patchClashConfig.dnsOverrideKeys.empty());

    auto bypass = readConfig(
        R"({"networkProps": {"routeMode": "bypassPrivate"},
            "patchClashConfig": {"tun": {"route-address": ["1.0.0.0/8"]}}})");
    EXPECT_TRUE(bypass.networkProps.bypassPrivateRoute);
    EXPECT_TRUE(bypass.patchClashConfig.tun.routeAddress.empty());
    auto global = readConfig(
        R"({"networkProps": {"routeMode": "global"},
            "patchClashConfig": {"tun": {"route-address": ["1.0.0.0/8"]}}})");
    EXPECT_FALSE(global.networkProps.bypassPrivateRoute);
    EXPECT_EQ(global.patchClashConfig.tun.routeAddress, std::vector<std::string>{"1.0.0.0/8"});

    // The test URL moves from the app settings to `patchClashConfig`, and its override key is
    // added along with it, so it arrives marked as an override and not just as a value.
    auto moved = readConfig(R"({"appSettingProps": {"testUrl": "https://t.example/204"}})");
    EXPECT_EQ(moved.patchClashConfig.testUrl, "https://t.example/204");
    EXPECT_TRUE(moved.patchClashConfig.generalOverrideKeys.contains(GeneralOverrideKey::testUrl));
    // When both places hold a URL, the one in `patchClashConfig` wins.
    auto kept = readConfig(
        R"({"appSettingProps": {"testUrl": "https://a/"}, "patchClashConfig": {"test-url": "https://b/"}})");
    EXPECT_EQ(kept.patchClashConfig.testUrl, "https://b/");

    // Reading and saving again prunes the record: neither the legacy switch nor an unknown key is
    // carried over.
    Json saved = readConfig(R"({"overrideDns": true, "unknown": 1})").toJson();
    EXPECT_FALSE(saved.contains("overrideDns"));
    EXPECT_FALSE(saved.contains("unknown"));
    EXPECT_TRUE(capture.warnings().empty());
}

TEST(ConfigRecord, StrictReaderFailsOnDamage) {
    // The same kind of damage that the tolerant reader drops with a warning is an exception here.
    EXPECT_THROW(Config::strictFromJson(parse(R"({"currentProfileId": "1"})")), JsonReadError);
    // Damage that a nested tolerant reader absorbs does not count.
    ScopedLogCapture capture;
    EXPECT_NO_THROW(Config::strictFromJson(parse(R"({"appSettingProps": {"hidden": 1}})")));
}

TEST(AppSettings, LegacyKeysAndTolerance) {
    ScopedLogCapture capture;
    auto read = [](const char* text) {
        Json j = Json::parse(text);
        return AppSettingProps::safeFromJson(&j);
    };
    EXPECT_EQ(read("{}"), AppSettingProps{});
    // The legacy key counts only when the current one is absent. A null `tabAnimation` is present,
    // so the next check gives `fade` although the legacy key asks for `slide`.
    EXPECT_EQ(read(R"({"isAnimateToPage": true})").tabAnimation, TabAnimation::slide);
    EXPECT_EQ(read(R"({"tabAnimation": null, "isAnimateToPage": true})").tabAnimation,
              TabAnimation::fade);
    // `showLabel` stands in for `sidebarExpanded` under the same rule: once the current key is
    // there, the old one is ignored.
    EXPECT_FALSE(read(R"({"showLabel": false})").sidebarExpanded);
    EXPECT_TRUE(read(R"({"sidebarExpanded": true, "showLabel": false})").sidebarExpanded);
    // The custom agent is trimmed and appended to the list, landing at index 2. One made of blanks
    // is empty after trimming and adds nothing.
    auto custom = read(R"({"customUserAgent": "  my-agent/1 "})").userAgents;
    ASSERT_EQ(custom.size(), 3u);
    EXPECT_EQ(custom[2], "my-agent/1");
    EXPECT_EQ(read(R"({"customUserAgent": "  "})").userAgents, defaultUserAgents());
    // An explicitly empty list is a stored choice: it is neither refilled with defaults nor
    // extended by the legacy key.
    EXPECT_TRUE(read(R"({"userAgents": [], "customUserAgent": "x"})").userAgents.empty());
    // A fraction is cut off silently, 5000.9 to 5000, while the string "5000" below is damage and
    // gives the default of 8000.
    EXPECT_EQ(read(R"({"delayTestTimeout": 5000.9})").delayTestTimeout, 5000);
    EXPECT_TRUE(capture.warnings().empty());

    EXPECT_EQ(read(R"({"delayTestTimeout": "5000", "hidden": true})").delayTestTimeout, 8000);
    auto filters = read(R"({"filters": [{"label":"a","regex":"1"},{"label":"b"},
                                        {"label":"c","regex":"3"}]})")
                       .filters;
    EXPECT_EQ(filters, (std::vector<Filter>{{"a", "1"}, {"c", "3"}}));
    // Dropping the only element leaves nothing usable, so the default filters come back. Above,
    // two good elements were left and the defaults stayed out.
    EXPECT_EQ(read(R"({"filters": [{"label":"b"}]})").filters, defaultFilters());
    auto warnings = capture.warnings();
    // The three reads since the empty check above log once each: the timeout, then `filters[1]`,
    // then the lone bad filter. Index 1 is therefore the second read.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[1].rfind("Discarded damaged app settings values filters[1]: ", 0), 0u);
}

// Covers the translation of stored widget names. `tunButton` and `systemProxyButton` both become
// `networkTakeover`, kept once at the place of the first; `connections` and `requests` likewise
// merge into `connectionStats`. `currentOutbound` is put in front when those lists lack it.
TEST(AppSettings, DashboardWidgets) {
    using enum DashboardWidget;
    struct Case {
        const char* list;
        std::vector<DashboardWidget> expected;
    };
    // Watch which lists fall back to the platform layout. `runTime` alone and an empty list give
    // just `currentOutbound`, whereas the name `nothing`, like a null pointer, gives the platform
    // defaults.
    std::vector<Case> cases = {
        {R"(["currentOutbound", "tunButton", "profiles", "systemProxyButton"])",
         {currentOutbound, networkTakeover, profiles}},
        {R"(["trafficUsage", "networkDetection", "outboundModeV2", "systemProxyButton",
             "tunButton", "networkSpeed", "intranetIp"])",
         platformDefaultDashboardWidgets()},
        {R"(["runTime"])", {currentOutbound}},
        {R"(["nothing"])", platformDefaultDashboardWidgets()},
        {R"(["connections", "requests"])", {currentOutbound, connectionStats}},
        {R"([])", {currentOutbound}},
    };
    for (const auto& tc : cases) {
        Json j = Json::parse(tc.list);
        EXPECT_EQ(dashboardWidgetsFromJson(&j), tc.expected) << tc.list;
    }
    EXPECT_EQ(dashboardWidgetsFromJson(nullptr), platformDefaultDashboardWidgets());
}

TEST(ThemeAndWindow, Readers) {
    ScopedLogCapture capture;
    auto theme = [](const char* text) {
        Json j = Json::parse(text);
        return ThemeProps::safeFromJson(&j);
    };
    // A missing theme and an empty one differ: null gives the default theme with its colour, while
    // `{}` is a theme in which no colour was chosen.
    EXPECT_EQ(ThemeProps::safeFromJson(nullptr).primaryColor, 4294211381LL);
    EXPECT_FALSE(theme("{}").primaryColor);
    // `schemeVariant` is the legacy source of the colour style. With `colorStyle` present but
    // null, the result is `vivid`.
    EXPECT_EQ(theme(R"({"schemeVariant": "tonalSpot"})").colorStyle, ColorStyle::soft);
    EXPECT_EQ(theme(R"({"colorStyle": null, "schemeVariant": "monochrome"})").colorStyle,
              ColorStyle::vivid);
    // The field accepts booleans as well as names: true means `standard` and false means `none`.
    EXPECT_EQ(theme(R"({"liquidGlass": true})").liquidGlass, LiquidGlassMode::standard);
    EXPECT_EQ(theme(R"({"liquidGlass": false})").liquidGlass, LiquidGlassMode::none);
    EXPECT_EQ(theme(R"({"liquidGlass": "ultra"})").liquidGlass, LiquidGlassMode::ultra);
    EXPECT_EQ(theme(R"({"systemFontFamily": "F"})").toJson()["systemFontFamily"], "F");

    // Two older spellings, "icon" and "min", are mapped to `plain` and `compact` without a
    // warning.
    Json style = Json::parse(R"({"iconStyle": "icon", "cardType": "min"})");
    EXPECT_EQ(ProxiesStyleProps::fromJson(&style).iconStyle, ProxiesIconStyle::plain);
    EXPECT_EQ(ProxiesStyleProps::fromJson(&style).cardType, ProxyCardType::compact);
    // A number is not even a string, yet this reader returns `filled` instead of throwing.
    EXPECT_EQ(proxiesIconStyleSafeFromJson(Json(3)), ProxiesIconStyle::filled);

    auto window = [](const char* text) {
        Json j = Json::parse(text);
        return WindowProps::fromJson(&j);
    };
    EXPECT_FALSE(window(R"({"width": 0, "height": 0})").savedSize());
    // The size is taken as a pair. A height of -1 discards the valid width of 900 too, and the
    // default of 1280 by 880 is used.
    EXPECT_EQ(window(R"({"width": 900, "height": -1})").size(), (Size{1280, 880}));
    EXPECT_EQ(window(R"({"width": 900, "height": 700})").size(), (Size{900, 700}));
    Json written = WindowProps{.width = 1, .height = 2}.toJson();
    EXPECT_EQ(WindowProps::fromJson(&written), (WindowProps{.width = 1, .height = 2}));
    EXPECT_TRUE(capture.warnings().empty());
}

// A password is stored as three parts joined by dots: the tag `v1`, a nonce and the encoded text.
TEST(WebDav, PasswordForm) {
    DAVProps p{.uri = "https://d", .user = "me", .password = "pässwörd"};
    Json a = p.toJson();
    Json b = p.toJson();
    std::string stored = a["password"];
    EXPECT_EQ(stored.rfind("v1.", 0), 0u);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '.'), 2);
    // Position 3 is just past "v1.", so the distance to the next dot is the length of the second
    // part.
    EXPECT_EQ(stored.find('.', 3) - 3, 24u);  // the nonce part
    // Two writes of the same password differ, yet both decode to it below. Stored passwords
    // therefore cannot be compared as text to find out whether they changed.
    EXPECT_NE(a["password"], b["password"]);
    EXPECT_EQ(DAVProps::fromJson(a), p);
    EXPECT_EQ(DAVProps::fromJson(b), p);
    EXPECT_EQ(DAVProps{}.toJson()["password"], "");

    // Text without the `v1.` tag is returned unchanged, so a password stored in plain form keeps
    // working even if it contains dots. An unknown tag such as `v2` is treated the same way.
    EXPECT_EQ(decodeDavPassword("plain.text"), "plain.text");
    EXPECT_EQ(decodeDavPassword("v2.a.b"), "v2.a.b");
    // Once the `v1.` tag is there, anything that cannot be decoded gives an empty password, not
    // the raw text and not an exception.
    EXPECT_EQ(decodeDavPassword("v1.AAAAAAAAAAAAAAAAAAAA.AAAA"), "");  // 15-byte nonce
    EXPECT_EQ(decodeDavPassword("v1.!!!.???"), "");
    EXPECT_EQ(DAVProps::fromJson(Json::parse(R"({"uri":"u","user":"v"})")).fileName, "backup.zip");
}

TEST(NetworkAndVpn, Fields) {
    // Credentials need both the switch and a user name. An empty password is allowed and gives
    // "a:" with the colon kept.
    EXPECT_TRUE((AuthenticationProps{false, "u", "p"}).credentials().empty());
    EXPECT_TRUE((AuthenticationProps{true, "", "p"}).credentials().empty());
    EXPECT_EQ((AuthenticationProps{true, "a", ""}).credentials(), std::vector<std::string>{"a:"});
    // An empty list in the input is respected; only a missing record gets the 17 default domains.
    Json empty = Json::parse(R"({"bypassDomain": []})");
    EXPECT_TRUE(NetworkProps::fromJson(&empty).bypassDomain.empty());
    EXPECT_EQ(NetworkProps::fromJson(nullptr).bypassDomain.size(), 17u);
    AccessControlProps a;
    a.acceptList = {"x"};
    a.rejectList = {"y"};
    // Both lists are kept side by side and the mode picks the active one. By default that is the
    // reject list.
    EXPECT_EQ(a.currentList(), std::vector<std::string>{"y"});
    a.mode = AccessControlMode::acceptSelected;
    EXPECT_EQ(a.currentList(), std::vector<std::string>{"x"});
    // This reader is strict: a mode with the wrong case throws instead of falling back.
    Json badMode = Json::parse(R"({"accessControlProps": {"mode": "RejectSelected"}})");
    EXPECT_THROW(VpnProps::fromJson(&badMode), JsonReadError);
    EXPECT_EQ(toString(AuthenticationProps{true, "u", "pw"}),
              "AuthenticationProps(enable: true, username: u, password: ***)");
}

TEST(HotKeys, Record) {
    // Only the action is required. The missing key is written as null and the missing modifiers as
    // an empty list.
    auto h = HotKeyAction::fromJson(Json::parse(R"({"action": "exit"})"));
    EXPECT_EQ(h.toJson(), Json::parse(R"({"action":"exit","key":null,"modifiers":[]})"));
    auto twice = HotKeyAction::fromJson(
        Json::parse(R"({"action": "view", "modifiers": ["control", "control"]})"));
    EXPECT_EQ(twice.modifiers.size(), 1u);
    // Modifiers behave as a set: duplicates collapse, as above, and order does not matter. The
    // hashes have to agree as well, or equal hot keys would be told apart in a hash container.
    HotKeyAction x{HotAction::tun, 4, {KeyboardModifier::alt, KeyboardModifier::shift}};
    HotKeyAction y{HotAction::tun, 4, {KeyboardModifier::shift, KeyboardModifier::alt}};
    EXPECT_EQ(x, y);
    EXPECT_EQ(hashValue(x), hashValue(y));
    EXPECT_THROW(HotKeyAction::fromJson(Json::parse(R"({"action": "Exit"})")), JsonReadError);
    EXPECT_EQ(toString(x),
              "HotKeyAction(action: HotAction.tun, key: 4, modifiers: {KeyboardModifier.alt, "
              "KeyboardModifier.shift})");
}

}  // namespace
}  // namespace velquin
