/*
 * Splits the settings over separate providers and joins them again. At start-up
 * buildConfigOverrides seeds the parts from a given Config. Later a change to one part flows
 * through configProvider, which rebuilds the whole record, to the listener of saveConfigOnChange,
 * which hands it to the caller's save function after a pause.
 */
#include "app/providers/config.h"

#include "app/common/util/function.h"
#include "app/state.h"

namespace velquin {

namespace {
// Shared by ten of the eleven settings; the window setting asks for keepAlive instead.
constexpr auto kSetting = reactive::Lifetime::autoDispose;
}  // namespace

const reactive::NotifierProvider<AppSetting> appSettingProvider("appSettingProvider", kSetting);
const reactive::NotifierProvider<WindowSetting> windowSettingProvider(
    "windowSettingProvider", reactive::Lifetime::keepAlive);
const reactive::NotifierProvider<VpnSetting> vpnSettingProvider("vpnSettingProvider", kSetting);
const reactive::NotifierProvider<NetworkSetting> networkSettingProvider("networkSettingProvider",
                                                                        kSetting);
const reactive::NotifierProvider<ThemeSetting> themeSettingProvider("themeSettingProvider",
                                                                    kSetting);
const reactive::NotifierProvider<CurrentProfileId> currentProfileIdProvider(
    "currentProfileIdProvider", kSetting);
const reactive::NotifierProvider<DavSetting> davSettingProvider("davSettingProvider", kSetting);
const reactive::NotifierProvider<HotKeyActions> hotKeyActionsProvider("hotKeyActionsProvider",
                                                                      kSetting);
const reactive::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider(
    "proxiesStyleSettingProvider", kSetting);
const reactive::NotifierProvider<detail::PatchClashConfigNotifier> patchClashConfigProvider(
    "patchClashConfigProvider", kSetting);
const reactive::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider("excludeSSIDsProvider",
                                                                    kSetting);

// Watching, not just reading, is what makes a change to a part rebuild the record. A part left out
// here would reach the save function as its default value.
const reactive::Provider<Config> configProvider("configProvider", [](reactive::Ref& ref) {
    Config c;
    c.appSettingProps = ref.watch(appSettingProvider);
    c.windowProps = ref.watch(windowSettingProvider);
    c.vpnProps = ref.watch(vpnSettingProvider);
    c.networkProps = ref.watch(networkSettingProvider);
    c.themeProps = ref.watch(themeSettingProvider);
    c.currentProfileId = ref.watch(currentProfileIdProvider);
    c.davProps = ref.watch(davSettingProvider);
    c.hotKeyActions = ref.watch(hotKeyActionsProvider);
    c.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
    c.patchClashConfig = ref.watch(patchClashConfigProvider);
    c.excludeSSIDs = ref.watch(excludeSSIDsProvider);
    return c;
});

// Mirror of configProvider: a new setting needs a line in both, or it would start from its default
// instead of the given value.
std::vector<reactive::Override> buildConfigOverrides(const Config& config) {
    return {
        appSettingProvider.overrideWithValue(config.appSettingProps),
        windowSettingProvider.overrideWithValue(config.windowProps),
        vpnSettingProvider.overrideWithValue(config.vpnProps),
        networkSettingProvider.overrideWithValue(config.networkProps),
        themeSettingProvider.overrideWithValue(config.themeProps),
        currentProfileIdProvider.overrideWithValue(config.currentProfileId),
        davSettingProvider.overrideWithValue(config.davProps),
        hotKeyActionsProvider.overrideWithValue(config.hotKeyActions),
        proxiesStyleSettingProvider.overrideWithValue(config.proxiesStyleProps),
        patchClashConfigProvider.overrideWithValue(config.patchClashConfig),
        excludeSSIDsProvider.overrideWithValue(config.excludeSSIDs),
    };
}

reactive::Subscription saveConfigOnChange(reactive::Container& container,
                                          std::function<void(const Config&)> save) {
    // The debounced call can run after the container is gone, and the lambda holds the container
    // by reference, so this token is tested before the reference is used.
    auto life = container.life();
    return container.listen<Config>(
        configProvider, [&container, life, save = std::move(save)](
                            const std::optional<Config>& previous, const Config& next) {
            // An absent previous value does not count as equal, so that notification schedules a
            // save too.
            if (previous && *previous == next) {
                return;
            }
            // Reads the Config again when the delay ends instead of keeping next, so a burst ends
            // in one save of the latest values: changes at 0, 200 and 500 ms give one save at
            // about 1100 ms.
            debouncer().call(FunctionTag::savePreferences, [&container, life, save] {
                if (!life.expired()) {
                    save(container.read(configProvider));
                }
            });
        });
}

// Defined here rather than with the global state: the settings it reads sit above it.
QString GlobalState::ua() const {
    const auto& globalUa = container().read(patchClashConfigProvider).globalUa;
    // A configured value counts only if text is left after trimming: " abc " gives "abc", while
    // three spaces fall through to the package's user agent.
    if (globalUa) {
        QString trimmed = QString::fromStdString(*globalUa).trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return packageUserAgent(packageInfo());
}

}  // namespace velquin
