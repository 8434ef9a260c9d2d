#pragma once
// Navigation, tray and theme state derived from the window facts and the settings.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/config.h"
#include "app/models/core_records.h"
#include "app/models/proxy_selection.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph.h"
#include "reactive/reactive.h"

namespace velquin {

// What the navigation state reads of an item of the app's navigation.
struct NavigationEntry {
    PageLabel label = PageLabel::simpleConnection;
    std::vector<NavigationItemMode> modes;
    // What the sidebar and the dock draw for it (compared by identity).
    orlith::GlyphPtr glyph{};
    bool operator==(const NavigationEntry&) const = default;
};

struct NavigationItemsState {
    std::vector<NavigationEntry> value;
    bool operator==(const NavigationItemsState&) const = default;
};

struct NavigationState {
    PageLabel pageLabel = PageLabel::simpleConnection;
    std::vector<NavigationEntry> navigationItems;
    ViewMode viewMode = ViewMode::mobile;
    std::optional<std::string> locale;
    int64_t currentIndex = 0;
    bool operator==(const NavigationState&) const = default;
};

struct TrayState {
    Mode mode = Mode::rule;
    int64_t port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    bool suspended = false;
    std::vector<Group> groups;
    SelectedMap selectedMap;
    bool showTrayTitle = false;
    bool monochromeTrayIcon = false;
    bool safeMode = false;
    std::map<HotAction, HotKeyAction> hotKeys;
    bool operator==(const TrayState&) const = default;
};

struct DynamicColors {
    uint32_t accentColor = 0xFFF47735u;
    std::optional<uint32_t> darkSeed;
    std::optional<uint32_t> lightSeed;
    bool operator==(const DynamicColors&) const = default;
};

struct WindowBlurRequest {
    orlith::Brightness brightness = orlith::Brightness::dark;
    bool enabled = false;
    orlith::Color tint;
    bool operator==(const WindowBlurRequest&) const = default;
};

// The app's navigation items; the shell installs its source (none: no items).
void setNavigationItemsSource(std::function<std::vector<NavigationEntry>()> source);

// The label to show: the label itself when the list is empty or holds it, else the first.
PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationEntry>& items);
// The hot keys the tray shows: with a key, a real modifier and no registration failure.
std::map<HotAction, HotKeyAction> trayHotKeys(const std::vector<HotKeyAction>& actions,
                                              const std::map<HotAction, std::string>& failures);

extern const reactive::Provider<NavigationItemsState> navigationItemsStateProvider;
extern const reactive::Provider<NavigationItemsState> currentNavigationItemsStateProvider;
extern const reactive::Provider<PageLabel> shownPageLabelProvider;
extern const reactive::Provider<NavigationState> navigationStateProvider;
extern const reactive::Provider<TrayState> trayStateProvider;
extern const reactive::StateProvider<DynamicColors> dynamicColorProvider;
struct ColorSchemeKey;
// The cache key of the scheme genColorSchemeProvider gives for these inputs.
ColorSchemeKey colorSchemeKeyOf(orlith::Brightness brightness, const DynamicColors& colors,
                                ColorStyle style, std::optional<int64_t> primaryColor,
                                bool pureBlack);
extern const reactive::Family<orlith::Brightness, reactive::Provider<orlith::ColorSchemePtr>>
    genColorSchemeProvider;
extern const reactive::Provider<orlith::Brightness> currentBrightnessProvider;
extern const reactive::Provider<WindowBlurRequest> windowBlurRequestProvider;

}  // namespace velquin

namespace velquin {

struct AppState;

// Builds the one container from the start-up record and settings (run-time seeds, then the
// setting seeds), stores it in globalState, sets the system accent colours and routes the app
// log into logsProvider once attached.
reactive::Container& initGlobalContainer(const AppState& state, const Config& config,
                                         DynamicColors colors);

}  // namespace velquin
