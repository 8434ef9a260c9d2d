#pragma once
// The persisted settings record Config and its sub-records (app, theme, window, line-list
// style, WebDAV, VPN, network and hot-key settings). JSON uses the app's camelCase keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/clash_config.h"
#include "app/models/record_support.h"

namespace velquin {

// --- hot keys ---
struct HotKeyAction {
    HotAction action = HotAction::start;
    std::optional<int64_t> key{};  // USB HID usage: page << 16 | usage id
    OrderedSet<KeyboardModifier> modifiers{};

    static HotKeyAction fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const HotKeyAction&) const = default;
};
VELQUIN_RECORD(HotKeyAction, action, key, modifiers)

const std::vector<HotKeyAction>& defaultHotKeyActions();

// --- app settings ---
struct Filter {
    std::string label{};
    std::string regex{};

    static Filter fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const Filter&) const = default;
};
VELQUIN_RECORD(Filter, label, regex)

const std::vector<DashboardWidget>& platformDefaultDashboardWidgets();
const std::vector<std::string>& defaultUserAgents();
const std::vector<Filter>& defaultFilters();
// The dashboard views of a stored list, older words and older default lists included.
std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json* list);

struct AppSettingProps {
    std::optional<std::string> locale{};
    std::vector<DashboardWidget> dashboardWidgets = platformDefaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool showNotificationStopAction = true;
    bool showSystemNotifications = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    RequestFeed requestFeed = RequestFeed::live;
    int64_t delayTestTimeout = 8000;
    TabAnimation tabAnimation = TabAnimation::fade;
    bool floatingNavigationBar = true;
    bool autoCheckUpdate = true;
    std::optional<std::string> skippedUpdate{};
    bool sidebarExpanded = true;
    int64_t acceptedDisclaimerVersion = 0;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;
    bool monochromeTrayIcon = true;
    bool checkCertificate = true;
    std::vector<std::string> userAgents = defaultUserAgents();
    std::vector<Filter> filters = defaultFilters();
    bool hideIp = false;
    bool editorLineWrap = false;
    EditorFontSize editorFontSize = EditorFontSize::standard;
    std::vector<std::string> serviceOrder{};
    std::vector<std::string> disabledServices{};
    OrderedMap<std::string, OrderedMap<std::string, double>> tableColumnWidths{};
    StringMap recordGroupings{};
    bool inviteBannerDismissed = false;

    static AppSettingProps fromJson(const Json& json);
    static AppSettingProps safeFromJson(const Json* json);  // label "app settings"
    Json toJson() const;
    bool operator==(const AppSettingProps&) const = default;
};
VELQUIN_RECORD(AppSettingProps, locale, dashboardWidgets, onlyStatisticsProxy,
               showNotificationStopAction, showSystemNotifications, autoLaunch, silentLaunch,
               autoRun, openLogs, closeConnections, requestFeed, delayTestTimeout, tabAnimation,
               floatingNavigationBar, autoCheckUpdate, skippedUpdate, sidebarExpanded,
               acceptedDisclaimerVersion, minimizeOnExit, hidden, developerMode, restoreStrategy,
               showTrayTitle, monochromeTrayIcon, checkCertificate, userAgents, filters, hideIp,
               editorLineWrap, editorFontSize, serviceOrder, disabledServices, tableColumnWidths,
               recordGroupings, inviteBannerDismissed)

// --- window, theme and line-list style ---
struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};
VELQUIN_RECORD(Size, width, height)

struct WindowProps {
    double width = 0;
    double height = 0;
    std::optional<double> top{};
    std::optional<double> left{};
    std::optional<double> scale{};

    static WindowProps fromJson(const Json* json);
    Json toJson() const;
    std::optional<Size> savedSize() const;
    Size size() const;  // the saved size, or 1280 by 880
    bool operator==(const WindowProps&) const = default;
};
VELQUIN_RECORD(WindowProps, width, height, top, left, scale)

struct TextScale {
    bool enable = false;
    double scale = 1.0;

    static TextScale fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const TextScale&) const = default;
};
VELQUIN_RECORD(TextScale, enable, scale)

const std::vector<int64_t>& defaultPrimaryColors();

struct ThemeProps {
    std::optional<int64_t> primaryColor{};  // 32-bit ARGB
    std::vector<int64_t> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::system;
    ColorStyle colorStyle = ColorStyle::vivid;
    bool pureBlack = false;
    bool sidebarBlur = false;
    LiquidGlassMode liquidGlass = LiquidGlassMode::none;
    TextScale textScale{};
    std::optional<std::string> fontFamily{};

    // The theme of settings that hold none: the first offered colour as seed.
    static ThemeProps defaultTheme();
    static ThemeProps fromJson(const Json& json);
    static ThemeProps safeFromJson(const Json* json);  // label "theme settings"
    Json toJson() const;
    bool operator==(const ThemeProps&) const = default;
};
VELQUIN_RECORD(ThemeProps, primaryColor, primaryColors, themeMode, colorStyle, pureBlack,
               sidebarBlur, liquidGlass, textScale, fontFamily)

ProxyCardType proxyCardTypeSafeFromJson(const Json& value);
ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& value);

struct ProxiesStyleProps {
    ProxiesType type = ProxiesType::list;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
    ProxyCardType cardType = ProxyCardType::standard;
    bool hideTimeoutProxies = false;

    static ProxiesStyleProps fromJson(const Json* json);
    Json toJson() const;
    bool operator==(const ProxiesStyleProps&) const = default;
};
VELQUIN_RECORD(ProxiesStyleProps, type, sortType, layout, iconStyle, cardType, hideTimeoutProxies)

// --- WebDAV ---
struct DAVProps {
    std::string uri{};
    std::string user{};
    std::string password{};  // always plain in memory
    std::string fileName = "backup.zip";

    static DAVProps fromJson(const Json& json);
    Json toJson() const;  // the password in its masked "v1" form
    bool operator==(const DAVProps&) const = default;
};
std::string toString(const DAVProps& props);
VELQUIN_RECORD_HASH(DAVProps, uri, user, password, fileName)

std::string encodeDavPassword(const std::string& password);
std::string decodeDavPassword(const std::optional<std::string>& stored);

// --- VPN and network ---
struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    std::vector<std::string> acceptList{};
    std::vector<std::string> rejectList{};
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    static AccessControlProps fromJson(const Json* json);
    Json toJson() const;
    const std::vector<std::string>& currentList() const;
    bool operator==(const AccessControlProps&) const = default;
};
VELQUIN_RECORD(AccessControlProps, enable, mode, acceptList, rejectList, sort, isFilterSystemApp,
               isFilterNonInternetApp)

struct VpnProps {
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps{};

    static VpnProps fromJson(const Json* json);
    Json toJson() const;
    bool operator==(const VpnProps&) const = default;
};
VELQUIN_RECORD(VpnProps, enable, systemProxy, ipv6, allowBypass, dnsHijacking, accessControlProps)

struct AuthenticationProps {
    bool enable = false;
    std::string username{};
    std::string password{};

    static AuthenticationProps fromJson(const Json* json);
    Json toJson() const;
    // "user:password" when enabled with a user name.
    std::vector<std::string> credentials() const;
    bool operator==(const AuthenticationProps&) const = default;
};
VELQUIN_RECORD(AuthenticationProps, enable, username, password)

const std::vector<std::string>& defaultBypassDomain();

struct NetworkProps {
    bool systemProxy = true;
    std::vector<std::string> bypassDomain = defaultBypassDomain();
    bool bypassPrivateRoute = true;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;
    AuthenticationProps authentication{};

    static NetworkProps fromJson(const Json* json);
    Json toJson() const;
    bool operator==(const NetworkProps&) const = default;
};
VELQUIN_RECORD(NetworkProps, systemProxy, bypassDomain, bypassPrivateRoute, autoSetSystemDns,
               appendSystemDns, authentication)

// --- the settings record ---
struct Config {
    std::optional<int64_t> currentProfileId{};
    std::vector<HotKeyAction> hotKeyActions = defaultHotKeyActions();
    AppSettingProps appSettingProps{};
    std::optional<DAVProps> davProps{};
    NetworkProps networkProps{};
    VpnProps vpnProps{};
    ThemeProps themeProps = ThemeProps::defaultTheme();
    ProxiesStyleProps proxiesStyleProps{};
    WindowProps windowProps{};  // JSON key "windowGeometry"
    PatchClashConfig patchClashConfig{};
    std::vector<std::string> excludeSSIDs{};

    // The reader of stored settings: none gives the defaults; never fails on an object.
    static Config realFromJson(const Json* json);
    // The tolerant reader (label "config").
    static Config fromJson(const Json& json);
    // Fails on the first value that it cannot read; runs the legacy rewrites.
    static Config strictFromJson(const Json& json);
    Json toJson() const;
    bool operator==(const Config&) const = default;
};
VELQUIN_RECORD(Config, currentProfileId, hotKeyActions, appSettingProps, davProps, networkProps,
               vpnProps, themeProps, proxiesStyleProps, windowProps, patchClashConfig, excludeSSIDs)

}  // namespace velquin
