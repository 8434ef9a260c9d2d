/*
 * Turns the app's stored settings into typed records and back, accepting older key names and value
 * forms when reading and writing the current ones. Config::realFromJson and Config::fromJson start
 * the read by handing strictFromJson to decodeSalvaging; strictFromJson rewrites legacy JSON
 * first, then lets each section read itself, and last applies the old DNS flag to the finished
 * object. Section readers begin with a default-constructed record and overwrite what the JSON
 * supplies. The WebDAV password is masked in JSON and plain in memory. Default lists are
 * function-local statics handed out by const reference, so callers copy them before editing.
 */
#include "app/models/config.h"

#include <array>
#include <set>

#include <openssl/rand.h>

#include "app/common/util/converter.h"
#include "app/common/util/json_read.h"
#include "base/strings.h"

namespace velquin {

// ---------------------------------------------------------------- hot keys

HotKeyAction HotKeyAction::fromJson(const Json& o) {
    jsonToObject(o, "hotKeyActions");
    HotKeyAction h;
    const Json* action = jsonField(o, "action");
    // A missing action is passed on as a JSON null, so the enum reader decides about both cases
    // and names the field "action" in either.
    h.action = enumFromJson<HotAction>(action ? *action : Json(nullptr), "action");
    h.key = readOptInt(o, "key");
    if (const Json* mods = jsonField(o, "modifiers")) {
        jsonToArray(*mods, "modifiers");
        for (const auto& m : *mods)
            h.modifiers.insert(enumFromJson<KeyboardModifier>(m, "modifiers"));
    }
    return h;
}

Json HotKeyAction::toJson() const {
    Json o = Json::object();
    o["action"] = enumWord(action);
    o["key"] = optToJson(key);
    Json mods = Json::array();
    for (auto m : modifiers)
        mods.push_back(std::string(enumWord(m)));
    o["modifiers"] = std::move(mods);
    return o;
}

const std::vector<HotKeyAction>& defaultHotKeyActions() {
    // Being static, the empty list outlives the call and the returned reference stays valid.
    static const std::vector<HotKeyAction> none;
    return none;
}

// ---------------------------------------------------------------- app settings

Filter Filter::fromJson(const Json& o) {
    jsonToObject(o, "filters");
    const Json* label = jsonField(o, "label");
    const Json* regex = jsonField(o, "regex");
    // Neither half is useful alone, so there is no default for either. One incomplete entry makes
    // the whole "filters" read in AppSettingProps::fromJson throw.
    if (!label || !regex)
        throw JsonReadError("A filter needs a label and a regex");
    return {jsonToString(*label, "label"), jsonToString(*regex, "regex")};
}

Json Filter::toJson() const {
    return Json{{"label", label}, {"regex", regex}};
}

const std::vector<DashboardWidget>& platformDefaultDashboardWidgets() {
    using enum DashboardWidget;
    // The list includes currentOutbound, the word dashboardWidgetsFromJson takes as the mark of a
    // current list. A saved default is therefore read back as it stands and not migrated again.
    static const std::vector<DashboardWidget> widgets = {
        currentOutbound, networkSpeed,  outboundMode, vpnButton,   networkTakeover,
        intranetIp,      serviceStatus, profiles,     proxyGroups, connectionStats};
    return widgets;
}

const std::vector<std::string>& defaultUserAgents() {
    // Also the base for migrating "customUserAgent": the old single value is compared with these
    // entries and appended to a copy of them.
    static const std::vector<std::string> agents = {"clash-verge/v2.2.3",
                                                    "ClashforWindows/0.20.39"};
    return agents;
}

const std::vector<Filter>& defaultFilters() {
    // Short country codes are fenced by (?<![a-z]) and (?![a-z]), and (?i) makes the fences cover
    // capitals too. "US-01" thus matches the United States, while "Australia" does not, because
    // its "us" has letters on both sides. Digits are no fence, so "HK01" matches Hong Kong. Inline
    // (?i) and lookbehind are not in std::regex's default grammar, so these patterns need an
    // engine that has them.
    static const std::vector<Filter> filters = {
        {"Hong Kong", "(?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\\s*kong"},
        {"Taiwan", "(?i)🇹🇼|台湾|台灣|台北|新北|彰化|(?<![a-z])tw(?![a-z])|taiwan"},
        {"Japan", "(?i)🇯🇵|日本|东京|東京|大阪|埼玉|(?<![a-z])jp(?![a-z])|japan|tokyo|osaka"},
        {"Singapore", "(?i)🇸🇬|新加坡|狮城|獅城|(?<![a-z])sg(?![a-z])|singapore"},
        {"United States",
         "(?i)🇺🇸|美国|美國|美西|美东|美東|洛杉矶|圣何塞|西雅图|硅谷|纽约|(?<![a-z])usa?(?![a-z])|"
         "united\\s*states"},
        {"South Korea", "(?i)🇰🇷|韩国|韓國|首尔|首爾|(?<![a-z])kr(?![a-z])|korea|seoul"},
        {"United Kingdom",
         "(?i)🇬🇧|英国|英國|伦敦|倫敦|(?<![a-z])(uk|gb)(?![a-z])|united\\s*kingdom|britain|london"},
        {"Remaining Traffic", "(?i)剩余|剩餘|已用|流量\\s*[:：]|traffic|remaining"},
        {"Expiry Date", "(?i)到期|过期|過期|有效期|expir"},
        {"Traffic Reset", "(?i)重置|reset"},
        {"Website & Notices",
         "(?i)官网|官網|网址|網址|域名|公告|套餐|客服|群组|群組|频道|頻道|website|telegram|(?<![a-"
         "z])"
         "tg(?![a-z])"},
    };
    return filters;
}

namespace {

std::optional<DashboardWidget> lookupWidget(const Json& item) {
    // Entries that are not texts count as unknown and not as errors, so the callers can skip them.
    if (!item.is_string())
        return std::nullopt;
    const auto& s = item.get_ref<const std::string&>();
    using enum DashboardWidget;
    // Several old words share one new widget, so callers need addOnce to avoid doubles. The size
    // is written out: raising it without adding a row would leave a value-initialised pair whose
    // empty word matches an empty entry.
    static const std::array<std::pair<std::string_view, DashboardWidget>, 8> legacy = {{
        {"networkDetection", intranetIp},
        {"outboundModeV2", outboundMode},
        {"systemProxyButton", networkTakeover},
        {"tunButton", networkTakeover},
        {"connections", connectionStats},
        {"requests", connectionStats},
        {"dnsQueries", connectionStats},
        {"trafficUsage", networkSpeed},
    }};
    // Old words are tried before the enum's own names, so a word in the table gets the table's
    // meaning even if a widget of that name exists.
    for (const auto& [word, member] : legacy)
        if (word == s)
            return member;
    return enumFromNameOpt<DashboardWidget>(s);
}

}  // namespace

// Reads a stored widget list in the current or an older form. A list with "currentOutbound" keeps
// its order and its omissions; any other list is treated as older and is either replaced by the
// platform default or given currentOutbound in front. The pointer may be null, but a value that is
// present should be an array, which AppSettingProps::fromJson checks beforehand.
std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json* list) {
    if (!list || list->is_null())
        return platformDefaultDashboardWidgets();
    std::vector<DashboardWidget> out;
    // Keeps the first occurrence and so the user's order. For example "tunButton" followed by
    // "systemProxyButton" gives a single networkTakeover in the place of the first.
    auto addOnce = [&](DashboardWidget w) {
        if (std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    };
    // The marker may stand anywhere, so the whole list is searched before a single entry is
    // converted.
    bool current = false;
    for (const auto& item : *list)
        if (item.is_string() && item.get<std::string>() == "currentOutbound")
            current = true;
    // In a current list unknown words are simply dropped. The platform default is not substituted
    // here, so widgets the user removed stay removed.
    if (current) {
        for (const auto& item : *list)
            if (auto w = lookupWidget(item))
                addOnce(*w);
        return out;
    }
    // A set makes the comparison ignore order and repeats. Entries that are not texts enter as
    // their JSON dump, for instance 5 as "5", which keeps such a list from passing for the old
    // default.
    std::set<std::string> words;
    for (const auto& item : *list) {
        std::string w = item.is_string() ? item.get<std::string>() : item.dump();
        words.insert(w == "outboundModeV2" ? "outboundMode" : w);
    }
    // Exactly these seven words mean the user never changed the old default, so the new default
    // replaces it. With one word more or fewer the list counts as the user's own choice and is
    // converted entry by entry.
    static const std::set<std::string> olderDefault = {
        "networkSpeed",     "systemProxyButton", "tunButton", "outboundMode",
        "networkDetection", "trafficUsage",      "intranetIp"};
    if (words == olderDefault)
        return platformDefaultDashboardWidgets();
    // Two facts are gathered for the next decision: whether some entry is still known, and whether
    // all entries are widgets that no longer exist. Both flags keep their initial values for an
    // empty list.
    bool anyFound = false;
    bool allRemoved = true;
    for (const auto& item : *list) {
        if (lookupWidget(item))
            anyFound = true;
        bool removed = item.is_string() && (item == "runTime" || item == "overrideDnsButton" ||
                                            item == "overrideNtpButton");
        if (!removed)
            allRemoved = false;
    }
    // ["foo"] has nothing known and is not a removed widget, so it gives the default. ["runTime"]
    // and [] pass this test and end up as currentOutbound alone, since there the dashboard was
    // deliberately small or empty.
    if (!anyFound && !allRemoved)
        return platformDefaultDashboardWidgets();
    // Puts the marker in front, so that once saved the list takes the current path above and is
    // not migrated a second time.
    addOnce(DashboardWidget::currentOutbound);
    for (const auto& item : *list)
        if (auto w = lookupWidget(item))
            addOnce(*w);
    return out;
}

AppSettingProps AppSettingProps::fromJson(const Json& o) {
    jsonToObject(o, "appSettingProps");
    // The defaults come from this object's initial values, which is why most reads below pass the
    // field itself as the fallback.
    AppSettingProps a;
    a.locale = readOptString(o, "locale");
    if (const Json* w = jsonField(o, "dashboardWidgets")) {
        jsonToArray(*w, "dashboardWidgets");
        a.dashboardWidgets = dashboardWidgetsFromJson(w);
    }
    a.onlyStatisticsProxy = readBool(o, "onlyStatisticsProxy", a.onlyStatisticsProxy);
    a.showNotificationStopAction =
        readBool(o, "showNotificationStopAction", a.showNotificationStopAction);
    a.showSystemNotifications = readBool(o, "showSystemNotifications", a.showSystemNotifications);
    a.autoLaunch = readBool(o, "autoLaunch", a.autoLaunch);
    a.silentLaunch = readBool(o, "silentLaunch", a.silentLaunch);
    a.autoRun = readBool(o, "autoRun", a.autoRun);
    a.openLogs = readBool(o, "openLogs", a.openLogs);
    a.closeConnections = readBool(o, "closeConnections", a.closeConnections);
    a.requestFeed = readEnum(o, "requestFeed", a.requestFeed);
    a.delayTestTimeout = readInt(o, "delayTestTimeout", a.delayTestTimeout);
    // The current key wins as soon as it is present. Only without it does the old boolean count:
    // true becomes slide, false becomes fade, and a value of another type leaves the default.
    if (jsonHas(o, "tabAnimation")) {
        a.tabAnimation = readEnum(o, "tabAnimation", a.tabAnimation);
    } else if (const Json* old = jsonField(o, "isAnimateToPage"); old && old->is_boolean()) {
        a.tabAnimation = old->get<bool>() ? TabAnimation::slide : TabAnimation::fade;
    }
    a.floatingNavigationBar = readBool(o, "floatingNavigationBar", a.floatingNavigationBar);
    a.autoCheckUpdate = readBool(o, "autoCheckUpdate", a.autoCheckUpdate);
    a.skippedUpdate = readOptString(o, "skippedUpdate");
    // "showLabel" is the earlier key of the same setting. It is read only if "sidebarExpanded" is
    // absent, so a leftover old key cannot override a newer choice.
    a.sidebarExpanded = readBool(o, jsonHas(o, "sidebarExpanded") ? "sidebarExpanded" : "showLabel",
                                 a.sidebarExpanded);
    a.acceptedDisclaimerVersion =
        readInt(o, "acceptedDisclaimerVersion", a.acceptedDisclaimerVersion);
    a.minimizeOnExit = readBool(o, "minimizeOnExit", a.minimizeOnExit);
    a.hidden = readBool(o, "hidden", a.hidden);
    a.developerMode = readBool(o, "developerMode", a.developerMode);
    a.restoreStrategy = readEnum(o, "restoreStrategy", a.restoreStrategy);
    a.showTrayTitle = readBool(o, "showTrayTitle", a.showTrayTitle);
    a.monochromeTrayIcon = readBool(o, "monochromeTrayIcon", a.monochromeTrayIcon);
    a.checkCertificate = readBool(o, "checkCertificate", a.checkCertificate);
    if (jsonHas(o, "userAgents")) {
        a.userAgents = readStringList(o, "userAgents", defaultUserAgents());
    } else if (const Json* custom = jsonField(o, "customUserAgent");
               custom && custom->is_string()) {
        // Trimmed before the comparisons, so a value of blanks counts as empty and a default with
        // stray spaces around it is still recognised.
        std::string t(base::trimAscii(custom->get<std::string>()));
        const auto& defaults = defaultUserAgents();
        // A custom agent of its own gives the two defaults plus that one, three entries with the
        // custom one last. If it is empty or already among the defaults, userAgents keeps its
        // initial value.
        if (!t.empty() && std::find(defaults.begin(), defaults.end(), t) == defaults.end()) {
            a.userAgents = defaults;
            a.userAgents.push_back(t);
        }
    }
    if (const Json* f = jsonField(o, "filters")) {
        jsonToArray(*f, "filters");
        // Stored filters replace the initial ones and are not added to them, so a stored empty
        // list stays empty. Without this line each load and save would grow the list.
        a.filters.clear();
        for (const auto& item : *f)
            a.filters.push_back(Filter::fromJson(item));
    }
    a.hideIp = readBool(o, "hideIp", a.hideIp);
    a.editorLineWrap = readBool(o, "editorLineWrap", a.editorLineWrap);
    a.editorFontSize = readEnum(o, "editorFontSize", a.editorFontSize);
    a.serviceOrder = readStringList(o, "serviceOrder", {});
    a.disabledServices = readStringList(o, "disabledServices", {});
    // Two levels deep: table name, then column name, then width. Each inner value must be an
    // object and each width must convert to a number; unlike unknown widgets, wrong shapes are not
    // skipped here.
    if (const Json* t = jsonObjectField(o, "tableColumnWidths")) {
        for (auto it = t->begin(); it != t->end(); ++it) {
            jsonToObject(*it, "tableColumnWidths");
            OrderedMap<std::string, double> inner;
            for (auto in = it->begin(); in != it->end(); ++in)
                inner.set(in.key(), jsonToDouble(*in, "tableColumnWidths"));
            a.tableColumnWidths.set(it.key(), std::move(inner));
        }
    }
    if (const Json* r = jsonObjectField(o, "recordGroupings"))
        for (auto it = r->begin(); it != r->end(); ++it)
            a.recordGroupings.set(it.key(), jsonToString(*it, "recordGroupings"));
    a.inviteBannerDismissed = readBool(o, "inviteBannerDismissed", a.inviteBannerDismissed);
    return a;
}

// An absent section is an ordinary case and gives plain defaults; anything else goes through the
// salvaging decoder, so this section is salvaged separately from the rest of Config.
AppSettingProps AppSettingProps::safeFromJson(const Json* json) {
    if (!json || json->is_null())
        return AppSettingProps{};
    return decodeSalvaging("app settings", *json, AppSettingProps::fromJson);
}

// Only current keys are written, so the values taken from "isAnimateToPage", "showLabel" and
// "customUserAgent" are stored under their new names after the first save.
Json AppSettingProps::toJson() const {
    Json o = Json::object();
    o["locale"] = optToJson(locale);
    Json widgets = Json::array();
    // Widgets are written with enumName, while the other enums here use enumWord. lookupWidget
    // reads them with enumFromNameOpt, so the two must change together.
    for (auto w : dashboardWidgets)
        widgets.push_back(std::string(enumName(w)));
    o["dashboardWidgets"] = std::move(widgets);
    o["onlyStatisticsProxy"] = onlyStatisticsProxy;
    o["showNotificationStopAction"] = showNotificationStopAction;
    o["showSystemNotifications"] = showSystemNotifications;
    o["autoLaunch"] = autoLaunch;
    o["silentLaunch"] = silentLaunch;
    o["autoRun"] = autoRun;
    o["openLogs"] = openLogs;
    o["closeConnections"] = closeConnections;
    o["requestFeed"] = enumWord(requestFeed);
    o["delayTestTimeout"] = delayTestTimeout;
    o["tabAnimation"] = enumWord(tabAnimation);
    o["floatingNavigationBar"] = floatingNavigationBar;
    o["autoCheckUpdate"] = autoCheckUpdate;
    o["skippedUpdate"] = optToJson(skippedUpdate);
    o["sidebarExpanded"] = sidebarExpanded;
    o["acceptedDisclaimerVersion"] = acceptedDisclaimerVersion;
    o["minimizeOnExit"] = minimizeOnExit;
    o["hidden"] = hidden;
    o["developerMode"] = developerMode;
    o["restoreStrategy"] = enumWord(restoreStrategy);
    o["showTrayTitle"] = showTrayTitle;
    o["monochromeTrayIcon"] = monochromeTrayIcon;
    o["checkCertificate"] = checkCertificate;
    o["userAgents"] = jsonList(userAgents);
    Json f = Json::array();
    for (const auto& filter : filters)
        f.push_back(filter.toJson());
    o["filters"] = std::move(f);
    o["hideIp"] = hideIp;
    o["editorLineWrap"] = editorLineWrap;
    o["editorFontSize"] = enumWord(editorFontSize);
    o["serviceOrder"] = jsonList(serviceOrder);
    o["disabledServices"] = jsonList(disabledServices);
    Json widths = Json::object();
    for (const auto& [table, columns] : tableColumnWidths) {
        Json inner = Json::object();
        for (const auto& [column, width] : columns)
            inner[column] = width;
        widths[table] = std::move(inner);
    }
    o["tableColumnWidths"] = std::move(widths);
    Json groupings = Json::object();
    for (const auto& [k, v] : recordGroupings)
        groupings[k] = v;
    o["recordGroupings"] = std::move(groupings);
    o["inviteBannerDismissed"] = inviteBannerDismissed;
    return o;
}

// ---------------------------------------------------------------- window, theme, line list

WindowProps WindowProps::fromJson(const Json* json) {
    WindowProps w;
    if (!json || json->is_null())
        return w;
    const Json& o = jsonToObject(*json, "windowGeometry");
    // A missing width or height becomes 0, which savedSize treats as no saved size. The position
    // is optional instead, because 0 is a valid coordinate.
    w.width = readDouble(o, "width", 0);
    w.height = readDouble(o, "height", 0);
    w.top = readOptDouble(o, "top");
    w.left = readOptDouble(o, "left");
    w.scale = readOptDouble(o, "scale");
    return w;
}

Json WindowProps::toJson() const {
    Json o = Json::object();
    o["width"] = width;
    o["height"] = height;
    o["top"] = optToJson(top);
    o["left"] = optToJson(left);
    o["scale"] = optToJson(scale);
    return o;
}

// Both dimensions must be positive, or neither is used. A width of 1000 with a height of 0 gives
// nullopt, and size() then answers 1280 by 880, not 1000 by 880.
std::optional<Size> WindowProps::savedSize() const {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return Size{width, height};
}

Size WindowProps::size() const {
    return savedSize().value_or(Size{1280, 880});
}

TextScale TextScale::fromJson(const Json& o) {
    jsonToObject(o, "textScale");
    return {readBool(o, "enable", false), readDouble(o, "scale", 1.0)};
}

Json TextScale::toJson() const {
    return Json{{"enable", enable}, {"scale", scale}};
}

const std::vector<int64_t>& defaultPrimaryColors() {
    // The values are int64_t because they exceed the signed 32-bit maximum: 0xFFF47735 is
    // 4294211381.
    static const std::vector<int64_t> colors = {0xFFF47735, 0xFF007AFF, 0xFFCB30E0,
                                                0xFFFF2D55, 0xFFFF383C, 0xFFFF8D28,
                                                0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
    return colors;
}

// Sets a primary color that a bare ThemeProps gets from nowhere else in this function's reach.
// fromJson does not call it, so a stored theme without "primaryColor" is not given the first
// default color there.
ThemeProps ThemeProps::defaultTheme() {
    ThemeProps t;
    t.primaryColor = defaultPrimaryColors().front();
    return t;
}

ThemeProps ThemeProps::fromJson(const Json& o) {
    jsonToObject(o, "themeProps");
    ThemeProps t;
    t.primaryColor = readOptInt(o, "primaryColor");
    t.primaryColors = readIntList(o, "primaryColors", defaultPrimaryColors());
    t.themeMode = readEnum(o, "themeMode", t.themeMode);
    // Themes stored before "colorStyle" existed carry "schemeVariant". "tonalSpot" and "neutral"
    // both become soft, "monochrome" keeps its name, and other variants leave the initial style in
    // place.
    if (jsonHas(o, "colorStyle")) {
        t.colorStyle = readEnum(o, "colorStyle", ColorStyle::vivid);
    } else if (const Json* v = jsonField(o, "schemeVariant"); v && v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        if (s == "monochrome")
            t.colorStyle = ColorStyle::monochrome;
        else if (s == "tonalSpot" || s == "neutral")
            t.colorStyle = ColorStyle::soft;
    }
    t.pureBlack = readBool(o, "pureBlack", false);
    t.sidebarBlur = readBool(o, "sidebarBlur", false);
    // Older settings hold a boolean here and newer ones a word. The boolean has to be caught
    // first, since the enum reader is meant for the words.
    if (const Json* g = jsonField(o, "liquidGlass")) {
        if (g->is_boolean())
            t.liquidGlass = g->get<bool>() ? LiquidGlassMode::standard : LiquidGlassMode::none;
        else
            t.liquidGlass = enumFromJson<LiquidGlassMode>(*g, "liquidGlass");
    }
    if (const Json* s = jsonObjectField(o, "textScale"))
        t.textScale = TextScale::fromJson(*s);
    // The JSON key differs from the field's name; toJson uses the same key, and both must be
    // changed together.
    t.fontFamily = readOptString(o, "systemFontFamily");
    return t;
}

ThemeProps ThemeProps::safeFromJson(const Json* json) {
    // Without a stored theme the result is defaultTheme() with its primary color set, not a bare
    // ThemeProps.
    if (!json || json->is_null())
        return defaultTheme();
    return decodeSalvaging("theme settings", *json, ThemeProps::fromJson);
}

Json ThemeProps::toJson() const {
    Json o = Json::object();
    o["primaryColor"] = optToJson(primaryColor);
    o["primaryColors"] = primaryColors;
    o["themeMode"] = enumWord(themeMode);
    o["colorStyle"] = enumWord(colorStyle);
    o["pureBlack"] = pureBlack;
    o["sidebarBlur"] = sidebarBlur;
    o["liquidGlass"] = enumWord(liquidGlass);
    o["textScale"] = textScale.toJson();
    o["systemFontFamily"] = optToJson(fontFamily);
    return o;
}

// Never fails: unknown words and values that are not texts give standard. Each of the other two
// types has a second accepted word, so "expand" reads as loose and "min" as compact; toJson writes
// the enum's own word.
ProxyCardType proxyCardTypeSafeFromJson(const Json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "loose" || s == "expand")
            return ProxyCardType::loose;
        if (s == "compact" || s == "min")
            return ProxyCardType::compact;
    }
    return ProxyCardType::standard;
}

// Works like proxyCardTypeSafeFromJson, with filled as the answer for everything unrecognised.
ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "plain" || s == "icon")
            return ProxiesIconStyle::plain;
        if (s == "hidden" || s == "none")
            return ProxiesIconStyle::hidden;
    }
    return ProxiesIconStyle::filled;
}

ProxiesStyleProps ProxiesStyleProps::fromJson(const Json* json) {
    ProxiesStyleProps p;
    if (!json || json->is_null())
        return p;
    const Json& o = jsonToObject(*json, "proxiesStyleProps");
    p.type = readEnum(o, "type", p.type);
    p.sortType = readEnum(o, "sortType", p.sortType);
    p.layout = readEnum(o, "layout", p.layout);
    // The presence test keeps the initial style when the key is absent; the helper's own fallback
    // applies to a value that is present but unknown.
    if (const Json* v = jsonField(o, "iconStyle"))
        p.iconStyle = proxiesIconStyleSafeFromJson(*v);
    if (const Json* v = jsonField(o, "cardType"))
        p.cardType = proxyCardTypeSafeFromJson(*v);
    p.hideTimeoutProxies = readBool(o, "hideTimeoutProxies", false);
    return p;
}

Json ProxiesStyleProps::toJson() const {
    Json o = Json::object();
    o["type"] = enumWord(type);
    o["sortType"] = enumWord(sortType);
    o["layout"] = enumWord(layout);
    o["iconStyle"] = enumWord(iconStyle);
    o["cardType"] = enumWord(cardType);
    o["hideTimeoutProxies"] = hideTimeoutProxies;
    return o;
}

// ---------------------------------------------------------------- WebDAV

namespace {

// Scrambles the stored password bytes with the nonce; the same for every installation.
constexpr std::array<unsigned char, 16> kDavMask = {0x5a, 0xc3, 0x17, 0x9e, 0x42, 0xb8, 0x0d, 0x71,
                                                    0xe6, 0x2f, 0x93, 0x58, 0xaa, 0x36, 0xcd, 0x04};

// A character's position is its 6-bit value. The array also holds the terminating zero as a 65th
// element, so the decoder limits its search to 64 characters.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs three bytes into four characters and pads the end with '='. The 16-byte nonce gives five
// full groups and one spare byte, which is 20 + 4 = 24 characters. Empty input gives empty text.
std::string base64UrlEncode(const std::vector<unsigned char>& bytes) {
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += kB64[(n >> s) & 63];
    }
    // One byte left: its 8 bits fill one character and part of a second. The byte 0x4D gives 19
    // and 16, hence "TQ==".
    if (i + 1 == bytes.size()) {
        uint32_t n = bytes[i] << 16;
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8;
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += kB64[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict URL-safe base64 with optional padding; nullopt on malformed input.
std::optional<std::vector<unsigned char>> base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A remainder of one character carries only 6 bits, too few for a byte, so no encoder produces
    // that length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<unsigned char> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* p = std::char_traits<char>::find(kB64, 64, c);
        if (!p)
            return std::nullopt;
        // Bits that were already output drift upward and fall off the 32-bit value. At most 12
        // pending bits matter at a time, so an input of any length is fine.
        acc = acc << 6 | static_cast<uint32_t>(p - kB64);
        bits += 6;
        // After each output 0, 2 or 4 bits wait for the next character. What is left at the end is
        // dropped: "TQ" carries 12 bits and gives the one byte 0x4D.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

// Checks the structure and the decoded code points, not just the lead bytes. decodeDavPassword
// uses it to turn away unmasked bytes that are not text. An empty input is valid.
bool validUtf8(const std::vector<unsigned char>& b) {
    std::size_t i = 0;
    while (i < b.size()) {
        unsigned char c = b[i];
        // n is the number of continuation bytes after the lead byte, and cp collects the payload
        // bits. For C3 A9, n is 1 and cp goes from 3 to 3 << 6 | 0x29, which is 0xE9.
        int n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 6) {
            n = 1, cp = c & 0x1f;
        } else if ((c >> 4) == 14) {
            n = 2, cp = c & 0x0f;
        } else if ((c >> 3) == 30) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + n, so it must lie below the size. This has to
        // come before the loop, which reads up to that index.
        if (i + n >= b.size())
            return false;
        for (int k = 1; k <= n; ++k) {
            if ((b[i + k] & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (b[i + k] & 0x3f);
        }
        // Rejects code points written with more bytes than needed, such as C0 80 for zero, as well
        // as surrogates and values above 0x10FFFF.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

// Gives "v1.", the nonce and the masked bytes, separated by dots; the base64 alphabet has no dot,
// so the parts can be split without doubt. An empty password stays empty text. The nonce is new on
// each call, so the same password gives different text each time, and comparing two JSON outputs
// does not show whether the password changed.
std::string encodeDavPassword(const std::string& password) {
    if (password.empty())
        return {};
    std::vector<unsigned char> nonce(16);
    // RAND_bytes reports success with exactly 1. On failure the exception passes through
    // DAVProps::toJson and Config::toJson, so no settings object is produced at all.
    if (RAND_bytes(nonce.data(), 16) != 1)
        throw std::runtime_error("secure random unavailable");
    std::vector<unsigned char> masked(password.begin(), password.end());
    // XOR undoes itself, so decodeDavPassword runs the same step. Nonce and mask repeat every 16
    // bytes. The mask must not change while stored "v1" values exist, or they would decode to
    // other bytes.
    for (std::size_t i = 0; i < masked.size(); ++i)
        masked[i] ^= nonce[i % 16] ^ kDavMask[i % 16];
    return "v1." + base64UrlEncode(nonce) + "." + base64UrlEncode(masked);
}

// Accepts both stored forms. Text that does not have the "v1" shape is returned unchanged as a
// plain password, and DAVProps::toJson writes it in masked form at the next save. Text with that
// shape that cannot be decoded gives an empty password and no exception, so the other WebDAV
// settings still load.
std::string decodeDavPassword(const std::optional<std::string>& stored) {
    if (!stored || stored->empty())
        return {};
    const std::string& s = *stored;
    auto d1 = s.find('.');
    // If there is no first dot, d2 takes over npos and the search is skipped; the test below then
    // needs to look at d2 only.
    auto d2 = d1 == std::string::npos ? d1 : s.find('.', d1 + 1);
    // Exactly two dots and the prefix "v1" are required. A plain password such as "my.pass" has
    // one dot and is returned as it is.
    if (d2 == std::string::npos || s.find('.', d2 + 1) != std::string::npos ||
        s.compare(0, d1, "v1") != 0 || d1 != 2)
        return s;
    auto nonce = base64UrlDecode(std::string_view(s).substr(d1 + 1, d2 - d1 - 1));
    auto masked = base64UrlDecode(std::string_view(s).substr(d2 + 1));
    // The size test protects the indexing below, which reads nonce positions 0 to 15.
    if (!nonce || !masked || nonce->size() != 16)
        return {};
    for (std::size_t i = 0; i < masked->size(); ++i)
        (*masked)[i] ^= (*nonce)[i % 16] ^ kDavMask[i % 16];
    if (!validUtf8(*masked))
        return {};
    return std::string(masked->begin(), masked->end());
}

DAVProps DAVProps::fromJson(const Json& o) {
    jsonToObject(o, "davProps");
    const Json* uri = jsonField(o, "uri");
    const Json* user = jsonField(o, "user");
    // A connection needs both, so a stored object lacking one fails as a whole, while a missing
    // password or file name is tolerated.
    if (!uri || !user)
        throw JsonReadError("WebDAV settings need a uri and a user");
    DAVProps d;
    d.uri = jsonToString(*uri, "uri");
    d.user = jsonToString(*user, "user");
    d.password = decodeDavPassword(readOptString(o, "password"));
    d.fileName = readString(o, "fileName", d.fileName);
    return d;
}

Json DAVProps::toJson() const {
    Json o = Json::object();
    o["uri"] = uri;
    o["user"] = user;
    // Draws a fresh nonce through encodeDavPassword, so this output differs between calls even for
    // an unchanged object with a password.
    o["password"] = encodeDavPassword(password);
    o["fileName"] = fileName;
    return o;
}

// Writes *** whether or not a password is set, so the text does not show which is the case. The
// uri and user appear in full.
std::string toString(const DAVProps& p) {
    return "DAVProps(uri: " + p.uri + ", user: " + p.user +
           ", password: ***, fileName: " + p.fileName + ")";
}

// ---------------------------------------------------------------- VPN and network

AccessControlProps AccessControlProps::fromJson(const Json* json) {
    AccessControlProps a;
    if (!json || json->is_null())
        return a;
    const Json& o = jsonToObject(*json, "accessControlProps");
    a.enable = readBool(o, "enable", a.enable);
    a.mode = readEnum(o, "mode", a.mode);
    // Both lists are read whatever the mode is, so switching the mode back and forth does not lose
    // the other selection.
    a.acceptList = readStringList(o, "acceptList", {});
    a.rejectList = readStringList(o, "rejectList", {});
    a.sort = readEnum(o, "sort", a.sort);
    a.isFilterSystemApp = readBool(o, "isFilterSystemApp", a.isFilterSystemApp);
    a.isFilterNonInternetApp = readBool(o, "isFilterNonInternetApp", a.isFilterNonInternetApp);
    return a;
}

Json AccessControlProps::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["mode"] = enumWord(mode);
    o["acceptList"] = jsonList(acceptList);
    o["rejectList"] = jsonList(rejectList);
    o["sort"] = enumWord(sort);
    o["isFilterSystemApp"] = isFilterSystemApp;
    o["isFilterNonInternetApp"] = isFilterNonInternetApp;
    return o;
}

// Every mode except rejectSelected uses the accept list. The reference points into this object, so
// it must not be kept beyond the object's life.
const std::vector<std::string>& AccessControlProps::currentList() const {
    return mode == AccessControlMode::rejectSelected ? rejectList : acceptList;
}

VpnProps VpnProps::fromJson(const Json* json) {
    VpnProps v;
    if (!json || json->is_null())
        return v;
    const Json& o = jsonToObject(*json, "vpnProps");
    v.enable = readBool(o, "enable", v.enable);
    v.systemProxy = readBool(o, "systemProxy", v.systemProxy);
    v.ipv6 = readBool(o, "ipv6", v.ipv6);
    v.allowBypass = readBool(o, "allowBypass", v.allowBypass);
    v.dnsHijacking = readBool(o, "dnsHijacking", v.dnsHijacking);
    // The field pointer is passed on untested, because the nested reader turns null into its
    // defaults.
    v.accessControlProps = AccessControlProps::fromJson(jsonField(o, "accessControlProps"));
    return v;
}

Json VpnProps::toJson() const {
    Json o = Json::object();
    o["enable"] = enable;
    o["systemProxy"] = systemProxy;
    o["ipv6"] = ipv6;
    o["allowBypass"] = allowBypass;
    o["dnsHijacking"] = dnsHijacking;
    o["accessControlProps"] = accessControlProps.toJson();
    return o;
}

AuthenticationProps AuthenticationProps::fromJson(const Json* json) {
    AuthenticationProps a;
    if (!json || json->is_null())
        return a;
    const Json& o = jsonToObject(*json, "authentication");
    a.enable = readBool(o, "enable", false);
    a.username = readString(o, "username", "");
    a.password = readString(o, "password", "");
    return a;
}

Json AuthenticationProps::toJson() const {
    return Json{{"enable", enable}, {"username", username}, {"password", password}};
}

// Gives no entry or exactly one. User "ann" with password "pw" gives "ann:pw", and with an empty
// password "ann:". An empty user name counts as no authentication even if the switch is on.
std::vector<std::string> AuthenticationProps::credentials() const {
    if (!enable || username.empty())
        return {};
    return {username + ":" + password};
}

const std::vector<std::string>& defaultBypassDomain() {
    static const std::vector<std::string> list = {"*msftconnecttest.com",
                                                  "*msftncsi.com",
                                                  "*windowsupdate.com",
                                                  "*update.microsoft.com",
                                                  "login.live.com",
                                                  "localhost",
                                                  "*.local",
                                                  "127.*",
                                                  "10.*",
                                                  "172.16.*",
                                                  "172.17.*",
                                                  "172.18.*",
                                                  "172.19.*",
                                                  "172.2*",
                                                  "172.30.*",
                                                  "172.31.*",
                                                  "192.168.*"};
    return list;
}

NetworkProps NetworkProps::fromJson(const Json* json) {
    NetworkProps n;
    if (!json || json->is_null())
        return n;
    const Json& o = jsonToObject(*json, "networkProps");
    n.systemProxy = readBool(o, "systemProxy", n.systemProxy);
    // The fallback is the field's initial list, so a missing key keeps it.
    n.bypassDomain = readStringList(o, "bypassDomain", n.bypassDomain);
    n.bypassPrivateRoute = readBool(o, "bypassPrivateRoute", n.bypassPrivateRoute);
    n.autoSetSystemDns = readBool(o, "autoSetSystemDns", n.autoSetSystemDns);
    n.appendSystemDns = readBool(o, "appendSystemDns", n.appendSystemDns);
    n.authentication = AuthenticationProps::fromJson(jsonField(o, "authentication"));
    return n;
}

Json NetworkProps::toJson() const {
    Json o = Json::object();
    o["systemProxy"] = systemProxy;
    o["bypassDomain"] = jsonList(bypassDomain);
    o["bypassPrivateRoute"] = bypassPrivateRoute;
    o["autoSetSystemDns"] = autoSetSystemDns;
    o["appendSystemDns"] = appendSystemDns;
    o["authentication"] = authentication.toJson();
    return o;
}

// ---------------------------------------------------------------- Config

namespace {

// The legacy rewrites give nothing when the object needs no change, so that probes of the
// settings salvage do not copy the whole object twice each.
std::optional<Json> withLegacyRouteMode(const Json& object) {
    const Json* network = jsonField(object, "networkProps");
    if (!network || !network->is_object() || !jsonHas(*network, "routeMode") ||
        jsonHas(*network, "bypassPrivateRoute"))
        return std::nullopt;
    // The const operator[] may only be used on a key that exists, which the jsonHas test above has
    // made sure of.
    const Json& mode = (*network)["routeMode"];
    bool bypass = mode.is_string() && mode.get<std::string>() == "bypassPrivate";
    Json copy = object;
    copy["networkProps"]["bypassPrivateRoute"] = bypass;
    // In this old mode the overlay's explicit TUN routes are emptied too, so that the new switch
    // takes over from them. An overlay or TUN section that is missing or not an object is left for
    // its own reader.
    if (bypass) {
        Json* patch = copy.contains("patchClashConfig") ? &copy["patchClashConfig"] : nullptr;
        if (patch && patch->is_object() && patch->contains("tun") && (*patch)["tun"].is_object())
            (*patch)["tun"]["route-address"] = Json::array();
    }
    return copy;
}

// Moves the test address from the app settings to the overlay's "test-url". An address already
// stored there wins, and an empty old one is ignored so that the overlay's default stays in
// effect.
std::optional<Json> withLegacyTestUrl(const Json& object) {
    const Json* app = jsonField(object, "appSettingProps");
    const Json* url = app && app->is_object() ? jsonField(*app, "testUrl") : nullptr;
    if (!url || !url->is_string() || url->get_ref<const std::string&>().empty())
        return std::nullopt;
    const Json* patch = jsonField(object, "patchClashConfig");
    // An overlay of the wrong type is not replaced by a new object here; it stays visible to the
    // reader that follows.
    if (patch && (!patch->is_object() || jsonHas(*patch, "test-url")))
        return std::nullopt;
    Json copy = object;
    // patch points into the untouched input and not into copy, so it stays valid during this
    // assignment. A missing overlay is created so that the address has a place to go.
    copy["patchClashConfig"] = patch ? *patch : Json::object();
    copy["patchClashConfig"]["test-url"] = *url;
    return copy;
}

// Works on the decoded config, not on the JSON, and therefore runs after
// PatchClashConfig::fromJson has filled the key set. A true flag keeps only the chosen keys that
// are among the eleven listed; false or a value of another type clears them all. Config::toJson
// does not write the flag, so the step does not repeat once the settings are saved.
Config withLegacyOverrideDns(const Json& original, Config config) {
    if (!jsonHas(original, "overrideDns"))
        return config;
    OrderedSet<DnsOverrideKey> keys;
    const Json& flag = original["overrideDns"];
    if (flag.is_boolean() && flag.get<bool>()) {
        using enum DnsOverrideKey;
        static const OrderedSet<DnsOverrideKey> allowed = {listen,
                                                           ipv6,
                                                           preferH3,
                                                           enhancedMode,
                                                           fakeIpFilter,
                                                           fakeIpFilterMode,
                                                           defaultNameserver,
                                                           nameserver,
                                                           fallback,
                                                           proxyServerNameserver,
                                                           directNameserver};
        // Takes the intersection: keys the overlay did not hold are not added by the flag.
        for (auto k : config.patchClashConfig.dnsOverrideKeys)
            if (allowed.contains(k))
                keys.insert(k);
    }
    config.patchClashConfig.dnsOverrideKeys = std::move(keys);
    return config;
}

}  // namespace

Config Config::strictFromJson(const Json& original) {
    jsonToObject(original, "config");
    // The second rewrite gets the first one's result, so both changes survive. The two optionals
    // own the rewritten JSON that step and o refer to, so they must stay in scope for the rest of
    // the function.
    std::optional<Json> routeFixed = withLegacyRouteMode(original);
    const Json& step = routeFixed ? *routeFixed : original;
    std::optional<Json> urlFixed = withLegacyTestUrl(step);
    const Json& o = urlFixed ? *urlFixed : step;
    Config c;
    c.currentProfileId = readOptInt(o, "currentProfileId");
    if (const Json* v = jsonField(o, "hotKeyActions")) {
        jsonToArray(*v, "hotKeyActions");
        for (const auto& item : *v)
            c.hotKeyActions.push_back(HotKeyAction::fromJson(item));
    }
    // App settings and theme use their salvaging readers, while the other sections are read
    // directly and let their errors out of this function.
    if (const Json* v = jsonObjectField(o, "appSettingProps"))
        c.appSettingProps = AppSettingProps::safeFromJson(v);
    // Without a stored object davProps stays unset, which toJson writes as null.
    if (const Json* v = jsonObjectField(o, "davProps"))
        c.davProps = DAVProps::fromJson(*v);
    c.networkProps = NetworkProps::fromJson(jsonField(o, "networkProps"));
    c.vpnProps = VpnProps::fromJson(jsonField(o, "vpnProps"));
    c.themeProps = ThemeProps::safeFromJson(jsonObjectField(o, "themeProps"));
    c.proxiesStyleProps = ProxiesStyleProps::fromJson(jsonField(o, "proxiesStyleProps"));
    c.windowProps = WindowProps::fromJson(jsonField(o, "windowGeometry"));
    if (const Json* v = jsonObjectField(o, "patchClashConfig"))
        c.patchClashConfig = PatchClashConfig::fromJson(*v);
    c.excludeSSIDs = readStringList(o, "excludeSSIDs", {});
    // Uses the original because that is the caller's own object; neither rewrite touches
    // "overrideDns".
    return withLegacyOverrideDns(original, std::move(c));
}

// decodeSalvaging may run strictFromJson more than once on trial objects, so that function has to
// stay free of side effects.
Config Config::fromJson(const Json& json) {
    return decodeSalvaging("config", json, Config::strictFromJson);
}

// The entry for callers that may have nothing stored: null gives a default Config without going
// through the legacy steps.
Config Config::realFromJson(const Json* json) {
    if (!json || json->is_null())
        return Config{};
    return fromJson(*json);
}

// Writes the current form that strictFromJson reads without rewrites. It can throw if a WebDAV
// password is set and no random bytes are available, so build the whole object before replacing
// stored settings.
Json Config::toJson() const {
    Json o = Json::object();
    o["currentProfileId"] = optToJson(currentProfileId);
    Json keys = Json::array();
    for (const auto& h : hotKeyActions)
        keys.push_back(h.toJson());
    o["hotKeyActions"] = std::move(keys);
    o["appSettingProps"] = appSettingProps.toJson();
    o["davProps"] = davProps ? davProps->toJson() : Json(nullptr);
    o["networkProps"] = networkProps.toJson();
    o["vpnProps"] = vpnProps.toJson();
    o["themeProps"] = themeProps.toJson();
    o["proxiesStyleProps"] = proxiesStyleProps.toJson();
    // The window record is stored as "windowGeometry", the same key that strictFromJson reads.
    o["windowGeometry"] = windowProps.toJson();
    o["patchClashConfig"] = patchClashConfig.toJson();
    o["excludeSSIDs"] = jsonList(excludeSSIDs);
    return o;
}

}  // namespace velquin
