#pragma once
// Bootstrap: the start-up sequencer. `init` runs before the first frame: it claims the data
// folder, migrates and loads the settings, builds the state container, loads the locale and
// prepares the window. `attach` runs once after the first frame: it starts the background
// work of start-up, handles a preferences file that failed to open, and runs the timed launch
// steps core, account, setup and line test.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/system_facade.h"
#include "app/enum/launch_step.h"
#include "app/models/config.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "base/clock.h"
#include "base/task.h"
#include "orlith_ui/color_scheme.h"
#include "reactive/reactive.h"

namespace velquin {

// "LaunchStep.core"
std::string toString(LaunchStep step);
// "core", "account", "setup", "lineTest"
std::string nameOf(LaunchStep step);

// The outside world of start-up, one function per thing it uses. The defaults reach the
// real services and the container's command objects; tests replace some.
struct BootstrapServices {
    // init
    // Makes the window controller and the tray, so that both exist before the first frame.
    std::function<void()> createShellObjects;
    std::function<base::Task<bool>()> acquireDataDirectory;
    std::function<void(int code)> exitProcess;
    // The accent-colour plug-in: the system's core palette and accent colour (ARGB).
    std::function<base::Task<std::vector<uint32_t>>()> corePalette;
    std::function<base::Task<std::optional<uint32_t>>()> accentColor;
    std::function<PackageInfo()> packageInfo;
    std::function<base::Task<Config>()> migrate;
    std::function<base::Task<bool>(Config)> saveConfig;
    std::function<orlith::Brightness()> platformBrightness;
    // The joins of the running app: overrides put in the container after the seeds.
    std::function<std::vector<reactive::Override>()> joinOverrides;
    // Called once the container exists (joins that need it).
    std::function<void(reactive::Container&)> containerReady;
    // Works out what the first frame needs beside the rest of init (none: the frame does).
    std::function<base::Task<void>(reactive::Container&)> prepareFirstFrame;
    std::function<base::Task<void>(reactive::Container&)> reorderProfiles;
    std::function<std::optional<QString>()> platformLocale;
    std::function<base::Task<void>(WindowProps)> initWindow;

    // attach
    std::function<void(reactive::Container&)> preloadPlatformData;
    std::function<void(reactive::Container&)> updateTray;
    std::function<void(reactive::Container&)> autoUpdateProfiles;
    std::function<void()> clearUpdateDownloads;
    std::function<void(reactive::Container&)> autoCheckUpdate;
    // None without a start-at-login wrapper.
    std::function<void(bool enabled)> autoLaunchUpdate;
    std::function<void(bool show)> showOrHideWindow;
    std::function<base::Task<bool>()> preferencesOpened;
    // The cache-corrupt question: true confirmed, false cancelled, none dismissed.
    std::function<base::Task<std::optional<bool>>(QString text, QString title)> askMessage;
    std::function<base::Task<void>()> deletePreferencesFile;
    std::function<base::Task<void>(reactive::Container&, bool saveSettings)> handleExit;
    std::function<base::Task<void>(reactive::Container&)> startCore;
    std::function<base::Task<void>(reactive::Container&)> restoreAccount;
    std::function<base::Task<void>(reactive::Container&)> initStatus;
    // The pending delay test of the current line group, if one runs.
    std::function<std::optional<base::Task<void>>(reactive::Container&)> pendingLineTest;
    std::function<void(reactive::Container&)> resourcesAutoUpdate;
    std::function<void(reactive::Container&)> mitmModulesAutoUpdate;
    std::function<void(reactive::Container&)> refreshLocationPermissions;
    // A non-dismissible alert (crash recovery).
    std::function<base::Task<void>(QString text, QString title)> showAlert;

    static BootstrapServices defaults();
};

class Bootstrap {
public:
    static constexpr uint32_t kDefaultAccent = 0xFFF47735u;
    static constexpr base::Millis kLineTestWait{3000};

    explicit Bootstrap(BootstrapServices services = BootstrapServices::defaults());

    // Before the first frame; yields the state container (kept in the global state).
    base::Task<reactive::Container*> init(int64_t windowsVersion);
    // After the first frame; its work runs at most once per process.
    base::Task<void> attach();

    BootstrapServices& services() { return services_; }
    const BootDecision& decision() const { return decision_; }

    // Parts of init and attach, for tests.
    base::Task<DynamicColors> initDynamicColor();
    base::Task<reactive::Container*> initData(int64_t windowsVersion, DynamicColors colors);
    base::Task<void> initApp();
    void launchStep(std::optional<LaunchStep> step);

private:
    base::Task<void> claimDataDirectory();
    base::Task<void> handleFailedPreference();
    base::Task<void> showCrashRecoveryTip();
    base::Task<void> awaitLineTest(reactive::Container& container);
    reactive::Container& container();

    BootstrapServices services_;
    BootDecision decision_;
    std::optional<base::TimePoint> stepStart_;
};

// The process-wide sequencer, made on first use.
Bootstrap& bootstrap();
// Tests install their own (nullptr: back to the process's).
Bootstrap* setBootstrapForTesting(Bootstrap* bootstrap);

}  // namespace velquin
