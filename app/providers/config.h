#pragma once
// The persisted settings, one notifier per part of Config, and configProvider, which puts
// them back together so that a change of one part recomputes only what depends on it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/config.h"
#include "reactive/reactive.h"

namespace velquin {

// A setting notifier: starts from the record default (or its seed) and is changed through
// setState and update, which notify only when the value changes.
template <class T>
class SettingNotifier : public reactive::Notifier<T> {
public:
    T build(reactive::Ref&) override { return T{}; }
};

class AppSetting : public SettingNotifier<AppSettingProps> {};
class WindowSetting : public SettingNotifier<WindowProps> {};
class VpnSetting : public SettingNotifier<VpnProps> {};
class NetworkSetting : public SettingNotifier<NetworkProps> {};
class ThemeSetting : public SettingNotifier<ThemeProps> {};
class CurrentProfileId : public SettingNotifier<std::optional<int64_t>> {};
class DavSetting : public SettingNotifier<std::optional<DAVProps>> {};
class HotKeyActions : public SettingNotifier<std::vector<HotKeyAction>> {};
class ProxiesStyleSetting : public SettingNotifier<ProxiesStyleProps> {};
class ExcludeSSIDs : public SettingNotifier<std::vector<std::string>> {};

namespace detail {
// The core-settings notifier; only its provider is public.
class PatchClashConfigNotifier : public SettingNotifier<PatchClashConfig> {};
}  // namespace detail

extern const reactive::NotifierProvider<AppSetting> appSettingProvider;
extern const reactive::NotifierProvider<WindowSetting> windowSettingProvider;
extern const reactive::NotifierProvider<VpnSetting> vpnSettingProvider;
extern const reactive::NotifierProvider<NetworkSetting> networkSettingProvider;
extern const reactive::NotifierProvider<ThemeSetting> themeSettingProvider;
extern const reactive::NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const reactive::NotifierProvider<DavSetting> davSettingProvider;
extern const reactive::NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const reactive::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const reactive::NotifierProvider<detail::PatchClashConfigNotifier> patchClashConfigProvider;
extern const reactive::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider;

// The eleven settings recombined.
extern const reactive::Provider<Config> configProvider;

// Seeds for the eleven setting notifiers from the start-up settings.
std::vector<reactive::Override> buildConfigOverrides(const Config& config);

// Listens to configProvider for the life of the subscription and saves the whole Config
// 600 ms after the last change that made it differ (debouncer key savePreferences).
reactive::Subscription saveConfigOnChange(reactive::Container& container,
                                          std::function<void(const Config&)> save);

}  // namespace velquin
