/*
 * Derives the navigation, tray and theme state from source providers, and sets up the global
 * container that holds them. Each provider watches its inputs, often through a selector that
 * narrows a settings record to the fields it needs, and hands the values to small pure functions
 * where there is a rule to apply. Navigation runs as a chain: the full item list is filtered by
 * width, the shown label is chosen from the filtered list, and the index is then found in that
 * same list. Theme state flows from brightness and seed colours into a cached colour scheme, which
 * also gives the window blur its tint.
 */
#include "app/providers/state/view.h"

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/color_scheme_cache.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"

namespace velquin {

namespace {

// Held in a function-local static, so it is constructed on first use whatever the initialisation
// order of other globals. Returning a reference lets the setter replace the very object the
// provider reads.
std::function<std::vector<NavigationEntry>()>& navigationSource() {
    static std::function<std::vector<NavigationEntry>()> source;
    return source;
}

bool hasMode(const NavigationEntry& e, NavigationItemMode mode) {
    return std::find(e.modes.begin(), e.modes.end(), mode) != e.modes.end();
}

}  // namespace

void setNavigationItemsSource(std::function<std::vector<NavigationEntry>()> source) {
    navigationSource() = std::move(source);
}

PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationEntry>& items) {
    // front() on an empty vector is undefined, so this case has to be settled before the fallback
    // below.
    if (items.empty()) {
        return label;
    }
    for (const auto& e : items) {
        if (e.label == label) {
            return label;
        }
    }
    return items.front().label;
}

// Filters entry by entry, and a skipped entry does not remove an earlier one for the same action:
// proxy with alt and key 6, followed by proxy without a key, still yields key 6.
std::map<HotAction, HotKeyAction> trayHotKeys(const std::vector<HotKeyAction>& actions,
                                              const std::map<HotAction, std::string>& failures) {
    std::map<HotAction, HotKeyAction> out;
    for (const auto& a : actions) {
        if (!a.key) {
            continue;
        }
        bool real = false;
        // One of these four is enough, so fn together with shift passes, while fn or capsLock
        // alone does not.
        for (auto m : a.modifiers) {
            real = real || m == KeyboardModifier::control || m == KeyboardModifier::alt ||
                   m == KeyboardModifier::shift || m == KeyboardModifier::meta;
        }
        if (!real || failures.count(a.action)) {
            continue;
        }
        out[a.action] = a;  // a later entry for the same action wins
    }
    return out;
}

const reactive::Provider<NavigationItemsState> navigationItemsStateProvider(
    "navigationItemsStateProvider", [](reactive::Ref&) {
        auto& source = navigationSource();
        // Calling an empty std::function throws, so no source gives an empty list instead.
        return NavigationItemsState{source ? source() : std::vector<NavigationEntry>{}};
    });

const reactive::Provider<NavigationItemsState> currentNavigationItemsStateProvider(
    "currentNavigationItemsStateProvider", [](reactive::Ref& ref) {
        double width = ref.watch(viewWidthProvider);
        // A width that is not a number counts as desktop.
        auto mode = width <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
        NavigationItemsState out;
        // Order and duplicates are kept, because navigationStateProvider computes its index
        // against this filtered list and not the full one.
        for (const auto& e : ref.watch(navigationItemsStateProvider).value) {
            if (hasMode(e, mode)) {
                out.value.push_back(e);
            }
        }
        return out;
    });

// The fallback is only derived and never written to currentPageLabelProvider. A page hidden at a
// narrow width is therefore shown again once the window is wide enough to list it.
const reactive::Provider<PageLabel> shownPageLabelProvider(
    "shownPageLabelProvider", [](reactive::Ref& ref) {
        return shownPageLabelOf(ref.watch(currentPageLabelProvider),
                                ref.watch(currentNavigationItemsStateProvider).value);
    });

const reactive::Provider<NavigationState> navigationStateProvider(
    "navigationStateProvider", [](reactive::Ref& ref) {
        NavigationState s;
        s.pageLabel = ref.watch(shownPageLabelProvider);
        s.navigationItems = ref.watch(currentNavigationItemsStateProvider).value;
        s.viewMode = ref.watch(viewModeProvider);
        s.locale = ref.watch(appSettingProvider).locale;
        // There is no break, so later matches overwrite earlier ones: with the shown label at 0
        // and 2 the index is 2. With an empty list it stays 0, which is then not a valid position.
        for (std::size_t i = 0; i < s.navigationItems.size(); ++i) {
            if (s.navigationItems[i].label == s.pageLabel) {
                s.currentIndex = static_cast<int64_t>(i);  // the last occurrence
            }
        }
        return s;
    });

const reactive::Provider<TrayState> trayStateProvider("trayStateProvider", [](reactive::Ref& ref) {
    TrayState t;
    // Only the presence of a run time is selected, so going from one running value to another
    // leaves this input unchanged.
    t.isStart =
        ref.watch(runTimeProvider, [](const std::optional<int64_t>& r) { return r.has_value(); });
    t.systemProxy =
        ref.watch(networkSettingProvider, [](const NetworkProps& n) { return n.systemProxy; });
    auto core = ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) {
        return std::make_tuple(c.mixedPort, c.mode, c.tun.enable);
    });
    std::tie(t.port, t.mode, t.tunEnable) = core;
    auto app = ref.watch(appSettingProvider, [](const AppSettingProps& a) {
        return std::make_tuple(a.autoLaunch, a.monochromeTrayIcon, a.showTrayTitle);
    });
    // The order must match the tuple above. All three targets are bool, so a swapped pair would
    // still compile and silently exchange settings.
    std::tie(t.autoLaunch, t.monochromeTrayIcon, t.showTrayTitle) = app;
    t.groups = ref.watch(currentGroupsStateProvider).value;
    t.selectedMap = ref.watch(selectedMapProvider);
    t.safeMode = ref.watch(safeModeProvider);
    // Watched outside the && so that the dependency is registered on every run, whether or not
    // there is a run time.
    bool suspended = ref.watch(suspendProvider);
    t.suspended = t.isStart && suspended;
    t.hotKeys = trayHotKeys(ref.watch(hotKeyActionsProvider), ref.watch(hotKeyFailuresProvider));
    return t;
});

const reactive::StateProvider<DynamicColors> dynamicColorProvider("dynamicColorProvider",
                                                                  DynamicColors{});

ColorSchemeKey colorSchemeKeyOf(orlith::Brightness brightness, const DynamicColors& colors,
                                ColorStyle style, std::optional<int64_t> primaryColor,
                                bool pureBlack) {
    uint32_t seed = colors.accentColor;
    if (primaryColor) {
        // Keeps the low 32 bits, so 0xFF990000 passes unchanged. Once a primary colour is set,
        // neither the accent nor the seeds have any effect.
        seed = static_cast<uint32_t>(*primaryColor);
    } else {
        // A missing seed falls back to the accent, not to the seed of the other brightness: with
        // only a dark seed, the light scheme is made from the accent.
        const auto& s =
            brightness == orlith::Brightness::light ? colors.lightSeed : colors.darkSeed;
        seed = s.value_or(colors.accentColor);
    }
    return ColorSchemeKey{seed, brightness, style, pureBlack};
}

const reactive::Family<orlith::Brightness, reactive::Provider<orlith::ColorSchemePtr>>
    genColorSchemeProvider("genColorSchemeProvider", [](const orlith::Brightness& brightness,
                                                        std::string name) {
        // brightness is captured by value because the builder outlives this call and the reference
        // parameter.
        return std::make_unique<reactive::Provider<orlith::ColorSchemePtr>>(
            std::move(name), [brightness](reactive::Ref& ref) {
                // themeMode is left out of the selection, since it decides which brightness is
                // asked for and not how a given scheme looks.
                auto theme = ref.watch(themeSettingProvider, [](const ThemeProps& t) {
                    return std::make_tuple(t.colorStyle, t.primaryColor, t.pureBlack);
                });
                const auto& colors = ref.watch(dynamicColorProvider);
                ColorSchemeKey key = colorSchemeKeyOf(brightness, colors, std::get<0>(theme),
                                                      std::get<1>(theme), std::get<2>(theme));
                return colorSchemeCache().get(key, makeColorScheme);
            });
    });

const reactive::Provider<orlith::Brightness> currentBrightnessProvider(
    "currentBrightnessProvider", [](reactive::Ref& ref) {
        ThemeMode mode =
            ref.watch(themeSettingProvider, [](const ThemeProps& t) { return t.themeMode; });
        if (mode == ThemeMode::light) {
            return orlith::Brightness::light;
        }
        if (mode == ThemeMode::dark) {
            return orlith::Brightness::dark;
        }
        // Reached only when the theme is neither light nor dark, so a system change is no
        // dependency while the mode is fixed.
        return ref.watch(systemBrightnessProvider);
    });

const reactive::Provider<WindowBlurRequest> windowBlurRequestProvider(
    "windowBlurRequestProvider", [](reactive::Ref& ref) {
        WindowBlurRequest r;
        r.brightness = ref.watch(currentBrightnessProvider);
        r.enabled =
            ref.watch(themeSettingProvider, [](const ThemeProps& t) { return t.sidebarBlur; });
        // The scheme is picked by the brightness found above, so the tint follows a light or dark
        // switch. It is filled in even when enabled is false.
        r.tint = ref.watch(genColorSchemeProvider(r.brightness))->surfaceContainer;
        return r;
    });

}  // namespace velquin

#include "app/common/util/print.h"

namespace velquin {

namespace {

class LogsTarget final : public AppLogTarget {
public:
    // Both conditions matter: the container may exist before the app is attached, and addLog uses
    // the container without a check of its own.
    bool attached() const override {
        return globalState().attached && globalState().hasContainer();
    }
    void addLog(base::LogLevel level, const std::string& payload,
                const std::string& dateTime) override {
        Log log;
        log.logLevel = level;
        log.payload = payload;
        log.dateTime = dateTime;
        globalState().container().notifier(logsProvider).add(std::move(log));
    }
};

}  // namespace

reactive::Container& initGlobalContainer(const AppState& state, const Config& config,
                                         DynamicColors colors) {
    auto overrides = buildAppStateOverrides(state);
    for (auto& o : buildConfigOverrides(config)) {
        overrides.push_back(std::move(o));
    }
    // Stored before the log target is installed, because LogsTarget finds its container through
    // globalState.
    globalState().setContainer(makeContainer(std::move(overrides)));
    auto& container = globalState().container();
    container.notifier(dynamicColorProvider).setState(colors);
    // Static because CommonPrint is given a bare pointer that must stay valid after this function
    // returns. The target holds no container itself but looks it up for each entry, so a replaced
    // container is picked up.
    static LogsTarget target;
    CommonPrint::setTarget(&target);
    return container;
}

}  // namespace velquin
