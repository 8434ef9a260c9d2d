/*
 * Drives start-up as a chain of coroutines that reach the outside world mostly through the
 * functions in services_, which tests can swap. The stages share the container held in the global
 * state: initData puts it there, and attach and the methods under it read it, so init must finish
 * first. Two paths stop the chain by throwing after an exit call: a data folder that is already
 * taken and a preferences file that did not open. decision_ carries the boot guard's result from
 * init to attach, and stepStart_ carries the start time from one launch step to the next.
 */
#include "app/bootstrap.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/core/single_instance_lock.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/locale.h"
#include "app/models/overrides.h"
#include "app/providers/app.h"
#include "app/providers/app_state.h"
#include "app/providers/config.h"
#include "app/view_pieces/navigation_items.h"
#include "base/delay.h"
#include "base/executor.h"

namespace velquin {

std::string nameOf(LaunchStep step) {
    switch (step) {
        case LaunchStep::core:
            return "core";
        case LaunchStep::account:
            return "account";
        case LaunchStep::setup:
            return "setup";
        case LaunchStep::lineTest:
            return "lineTest";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new step lacks its case.
    return "unknown";
}

std::string toString(LaunchStep step) {
    return "LaunchStep." + nameOf(step);
}

namespace {

// Not owned: whoever installs it must keep it alive until it is replaced.
Bootstrap* testBootstrap = nullptr;

// Asks the current executor at each call, so step times follow the clock of whatever executor runs
// the launch.
base::Clock& clock() {
    return base::Executor::current().clock();
}

}  // namespace

Bootstrap::Bootstrap(BootstrapServices services) : services_(std::move(services)) {}

Bootstrap& bootstrap() {
    if (testBootstrap) {
        return *testBootstrap;
    }
    // Constructed at the first call that finds no test instance; a test that installs its own
    // beforehand never builds this one.
    static Bootstrap instance;
    return instance;
}

// The old pointer is returned so that a test can put it back when it ends.
Bootstrap* setBootstrapForTesting(Bootstrap* b) {
    Bootstrap* previous = testBootstrap;
    testBootstrap = b;
    return previous;
}

reactive::Container& Bootstrap::container() {
    return globalState().container();
}

// Navigation items and shell objects come first, then the colours, because initData writes the
// colours into the container it builds.
base::Task<reactive::Container*> Bootstrap::init(int64_t windowsVersion) {
    globalState().setAppEnv(QStringLiteral("stable"));
    installNavigationItems();
    if (services_.createShellObjects) {
        services_.createShellObjects();
    }
    DynamicColors colors = co_await initDynamicColor();
    co_return co_await initData(windowsVersion, colors);
}

// The two sources are asked in separate try blocks, so a failing palette does not cost the accent
// colour. A failure is logged and start-up goes on with what is there.
base::Task<DynamicColors> Bootstrap::initDynamicColor() {
    DynamicColors colors;
    std::optional<uint32_t> accent;
    try {
        std::vector<uint32_t> palette = co_await services_.corePalette();
        // A shorter palette leaves both seeds as DynamicColors sets them; the size check also
        // keeps indexes 8 and 4 in range.
        if (palette.size() >= 13) {
            colors.darkSeed = palette[8];
            colors.lightSeed = palette[4];
        }
    } catch (const std::exception& e) {
        commonPrint.log(std::string("Failed to get core palette: ") + e.what(),
                        base::LogLevel::warning);
    }
    try {
        accent = co_await services_.accentColor();
    } catch (const std::exception& e) {
        commonPrint.log(std::string("Failed to get accent color: ") + e.what(),
                        base::LogLevel::warning);
    }
    // No accent, whether from a failure or an empty answer, gives kDefaultAccent, so accentColor
    // is set in each case.
    colors.accentColor = accent.value_or(kDefaultAccent);
    co_return colors;
}

base::Task<void> Bootstrap::claimDataDirectory() {
    const bool acquired = co_await services_.acquireDataDirectory();
    if (!acquired) {
        commonPrint.log("another instance owns the data directory, exiting");
        services_.exitProcess(0);
        // Only a test's exit returns: nothing else of start-up runs.
        throw std::runtime_error("another instance owns the data directory");
    }
}

base::Task<reactive::Container*> Bootstrap::initData(int64_t windowsVersion, DynamicColors colors) {
    // Must stay first: the migration and the save below touch stored data that another running
    // instance may own.
    co_await claimDataDirectory();
    globalState().setPackageInfo(services_.packageInfo());
    Config config = co_await services_.migrate();
    // Kept in the object because showCrashRecoveryTip reads it later, during attach.
    decision_ = co_await bootGuard().evaluate(config.currentProfileId);

    PatchClashConfig secured = ensureControllerSecret(config.patchClashConfig);
    // Saved only when a secret was really added, so an ordinary start does not rewrite the
    // settings. The check runs before the overrides are built, so the container starts with the
    // secured settings.
    if (!(secured == config.patchClashConfig)) {
        config.patchClashConfig = secured;
        co_await services_.saveConfig(config);
    }

    const orlith::Brightness brightness = services_.platformBrightness();
    AppState state = startupAppState(brightness, windowsVersion);
    // The order of this list is state, settings, then joins; the joins must stay last, as they are
    // meant to follow the seeds.
    std::vector<reactive::Override> overrides = buildAppStateOverrides(state);
    for (auto& o : buildConfigOverrides(config)) {
        overrides.push_back(std::move(o));
    }
    if (services_.joinOverrides) {
        for (auto& o : services_.joinOverrides()) {
            overrides.push_back(std::move(o));
        }
    }
    // From here on container() can be used; containerReady and all later steps depend on it.
    globalState().setContainer(makeContainer(std::move(overrides)));
    reactive::Container& c = container();
    if (services_.containerReady) {
        services_.containerReady(c);
    }
    // Set before prepareFirstFrame is called, because the default one reads this provider to
    // choose the colour scheme.
    c.notifier(dynamicColorProvider).setState(colors);
    // Held while the rest of init goes on and awaited at the end, so init does not return before
    // this work is done.
    std::optional<base::Task<void>> firstFrame;
    if (services_.prepareFirstFrame) {
        firstFrame = services_.prepareFirstFrame(c);
    }

    co_await services_.reorderProfiles(c);

    // The locale is chosen in three tries: the user's setting, the system's locale, then English.
    // A setting that matches no locale falls through just like a missing one.
    std::optional<QString> setting;
    if (config.appSettingProps.locale) {
        setting = QString::fromStdString(*config.appSettingProps.locale);
    }
    std::optional<Locale> locale = getLocaleForString(setting);
    if (!locale) {
        locale = getLocaleForString(services_.platformLocale());
    }
    // Must happen before attach: currentAppLocalizations, used for its dialogs, throws if nothing
    // has been loaded.
    AppLocalizations::load(locale.value_or(Locale{QStringLiteral("en"), {}, {}}));

    co_await services_.initWindow(config.windowProps);
    if (firstFrame) {
        co_await std::move(*firstFrame);
    }
    co_return &c;
}

base::Task<void> Bootstrap::attach() {
    GlobalState& g = globalState();
    if (g.attached) {
        co_return;
    }
    // attaching is true only while initApp runs. The exception is held in a variable so that the
    // flag is cleared before the error goes on to the caller.
    g.attaching = true;
    std::exception_ptr error;
    try {
        co_await initApp();
    } catch (...) {
        error = std::current_exception();
    }
    g.attaching = false;
    if (error) {
        std::rethrow_exception(error);
    }
    // Reached only after initApp completed; a failed run leaves attached false.
    g.attached = true;
}

base::Task<void> Bootstrap::initApp() {
    reactive::Container& c = container();
    services_.preloadPlatformData(c);
    services_.updateTray(c);
    services_.autoUpdateProfiles(c);
    services_.clearUpdateDownloads();
    services_.autoCheckUpdate(c);
    if (services_.autoLaunchUpdate) {
        services_.autoLaunchUpdate(c.read(appSettingProvider).autoLaunch);
    }
    // A silent launch passes false, which hides the window.
    services_.showOrHideWindow(!c.read(appSettingProvider).silentLaunch);
    // Both questions are settled before the core starts. With damaged preferences this call
    // throws, and none of the launch steps below run.
    co_await handleFailedPreference();
    co_await showCrashRecoveryTip();

    launchStep(LaunchStep::core);
    co_await services_.startCore(c);
    launchStep(LaunchStep::account);
    co_await services_.restoreAccount(c);

    const PatchClashConfig& core = c.read(patchClashConfigProvider);
    // A stored direct mode is not carried into a new session: it becomes rule before initStatus
    // runs. The change is made on a copy, since core refers to the provider's own state.
    if (core.mode == Mode::direct) {
        PatchClashConfig next = core;
        next.mode = Mode::rule;
        c.notifier(patchClashConfigProvider).setState(std::move(next));
    }
    launchStep(LaunchStep::setup);
    co_await services_.initStatus(c);
    launchStep(LaunchStep::lineTest);
    co_await awaitLineTest(c);
    launchStep(std::nullopt);

    // Set only once every launch step has ended, so a reader of this provider sees true after the
    // whole sequence.
    c.notifier(initProvider).setState(true);
    services_.resourcesAutoUpdate(c);
    services_.mitmModulesAutoUpdate(c);
    // The boot guard's completion hook would go here; the guard is off.
    services_.refreshLocationPermissions(c);
}

// Waits for a running line test, but at most kLineTestWait (3000 ms), so a slow line cannot hold
// up the launch.
base::Task<void> Bootstrap::awaitLineTest(reactive::Container& c) {
    std::optional<base::Task<void>> pending = services_.pendingLineTest(c);
    if (!pending) {
        co_return;
    }
    // The test goes on in the background past the wait.
    auto shared = std::make_shared<base::Shared<void>>(std::move(*pending));
    auto waitForTest = [shared]() -> base::Task<bool> {
        co_await shared->get();
        co_return true;
    };
    std::function<base::Task<bool>()> timeout = []() -> base::Task<bool> { co_return false; };
    try {
        // The bool tells a finished test from a timeout, but it is dropped: start-up goes on the
        // same way in both cases, and also after a failed test.
        co_await base::withTimeout(waitForTest(), kLineTestWait, timeout);
    } catch (const std::exception& e) {
        commonPrint.log(std::string("line test failed: ") + e.what(), base::LogLevel::warning);
    }
}

// Closes the running step and opens the next. If core starts at 1000 ms and account at 1850 ms,
// the second call logs "launch core took 850ms". An empty step closes the last one without opening
// another.
void Bootstrap::launchStep(std::optional<LaunchStep> step) {
    reactive::Container& c = container();
    const std::optional<LaunchStep> running = c.read(currentLaunchStepProvider);
    const base::TimePoint now = clock().now();
    // The first call finds no running step and logs nothing; it only records the start time.
    if (running && stepStart_) {
        const auto took = std::chrono::duration_cast<base::Millis>(now - *stepStart_).count();
        commonPrint.log("launch " + nameOf(*running) + " took " + std::to_string(took) + "ms");
    }
    stepStart_ = now;
    c.notifier(currentLaunchStepProvider).setState(step);
}

base::Task<void> Bootstrap::handleFailedPreference() {
    const bool opened = co_await services_.preferencesOpened();
    if (opened) {
        co_return;
    }
    const AppLocalizations& l10n = currentAppLocalizations();
    std::optional<bool> answer = co_await services_.askMessage(l10n.cacheCorrupt(), l10n.tip());
    // Only an explicit yes deletes the file; a cancelled or dismissed question keeps it. The exit
    // below follows whatever the answer.
    if (answer == true) {
        co_await services_.deletePreferencesFile();
    }
    co_await services_.handleExit(container(), false);
    // The exit ends the process; a test's does not: the launch steps must not run.
    throw std::runtime_error("start-up ended after the damaged preferences question");
}

base::Task<void> Bootstrap::showCrashRecoveryTip() {
    // The boot guard always decides `none`, so there is nothing to tell.
    if (decision_.recovery == BootRecovery::none) {
        co_return;
    }
    const AppLocalizations& l10n = currentAppLocalizations();
    co_await services_.showAlert(l10n.crashDetectedTip(QString::number(decision_.failures)),
                                 l10n.crashDetected());
}

}  // namespace velquin
