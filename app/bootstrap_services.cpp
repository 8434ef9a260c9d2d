// The real outside world of start-up: the services and command objects Bootstrap uses.
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include "app/bootstrap.h"
#include "app/common/migration/migration.h"
#include "app/common/platform_update.h"
#include "app/common/preferences.h"
#include "app/common/shell/app_tray.h"
#include "app/common/shell/auto_launch.h"
#include "app/common/shell/dialog.h"
#include "app/common/shell/window.h"
#include "app/common/util/path.h"
#include "app/core/single_instance_lock.h"
#include "app/database/database.h"
#include "app/database/profile_traits.h"
#include "app/database/providers.h"
#include "app/package_info.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/resources.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/system.h"
#include "app/providers/config.h"
#include "app/providers/location_permissions.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_public.h"
#include "app/providers/state/color_scheme_cache.h"
#include "app/providers/state/view.h"
#include "app/startup_joins.h"
#include "base/worker.h"

namespace velquin {

namespace {

// For work that start-up does not wait for: the caller goes on at once and gets no result back.
void start(base::Task<void> task) {
    task.detach();
}

// Drops the bool so that such a task fits start, which takes only void tasks.
base::Task<void> startBool(base::Task<bool> task) {
    co_await std::move(task);
}

}  // namespace

// Each lambda looks its service up when it is called, not when it is built, so making a Bootstrap
// does not yet touch the database, preferences or window. containerReady stays empty here and init
// skips it; a function that Bootstrap calls without a check must be set.
BootstrapServices BootstrapServices::defaults() {
    BootstrapServices s;
    // Called only for their side effect of creating the objects; the results are not needed here.
    s.createShellObjects = [] {
        window();
        appTray();
    };
    s.acquireDataDirectory = [] { return SingleInstanceLock::instance().acquire(); };
    s.exitProcess = [](int code) { commandShell().exitProcess(code); };
    // No system accent colour on this desktop: the app's own colours apply.
    s.corePalette = []() -> base::Task<std::vector<uint32_t>> { co_return {}; };
    // Together with the empty palette above, this leaves the seeds unset and makes
    // initDynamicColor fall back to kDefaultAccent.
    s.accentColor = []() -> base::Task<std::optional<uint32_t>> { co_return std::nullopt; };
    s.packageInfo = [] { return appPackageInfo(); };
    // Written as a coroutine so that store and migration live in its frame until run has finished;
    // returning the task of run directly would destroy both too early.
    s.migrate = []() -> base::Task<Config> {
        AppMigrationStore store(Preferences::instance(), db::Database::instance());
        Migration migration(store, [] { return appPath().homeDirPath(); });
        co_return co_await migration.run();
    };
    s.saveConfig = [](Config config) { return Preferences::instance().saveConfig(config); };
    s.platformBrightness = [] {
        // As the window host reads it: a dark window colour in the palette means dark.
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so 127 still counts as dark and 128 as light. A window
        // colour of #202020 has lightness 32 and gives dark.
        return window.lightness() < 128 ? orlith::Brightness::dark : orlith::Brightness::light;
    };
    s.joinOverrides = [] { return startupJoins().overrides(); };
    s.prepareFirstFrame = [](reactive::Container& c) -> base::Task<void> {
        // The colour scheme takes milliseconds to generate: made on a worker, the first
        // frame's build finds it in the cache.
        const ThemeProps theme = c.read(themeSettingProvider);
        // The key must be built from the same inputs as the one the first frame uses; otherwise
        // the frame misses the cache and generates the scheme itself.
        const ColorSchemeKey key =
            colorSchemeKeyOf(c.read(currentBrightnessProvider), c.read(dynamicColorProvider),
                             theme.colorStyle, theme.primaryColor, theme.pureBlack);
        if (colorSchemeCache().contains(key)) {
            co_return;
        }
        // The key is captured by copy because the lambda is handed to a worker.
        auto make = [key] { return makeColorScheme(key); };
        orlith::ColorSchemePtr scheme = co_await base::onWorker(std::move(make));
        // The maker passed here only hands over the finished scheme, so filling the cache does not
        // generate it a second time.
        colorSchemeCache().get(key, [&](const ColorSchemeKey&) { return scheme; });
    };
    // Reads the profiles in the order the query gives and passes that order to the provider.
    s.reorderProfiles = [](reactive::Container& c) -> base::Task<void> {
        auto rows = co_await db::appDatabase().profilesQuery().get();
        db::ProfileList list;
        for (const auto& row : rows) {
            list.push_back(db::toProfile(row));
        }
        c.notifier(db::profilesProvider).reorder(list);
    };
    // Gives language and territory, such as "de_DE"; initData uses it when the settings yield no
    // locale.
    s.platformLocale = []() -> std::optional<QString> { return QLocale::system().name(); };
    s.initWindow = [](WindowProps props) -> base::Task<void> {
        // Without a window there is nothing to prepare, and init simply goes on.
        if (Window* w = window()) {
            co_await w->init(std::move(props));
        }
    };

    // The namespace must be spelled out: inside this member function the bare name would find the
    // struct's field of the same name. The same holds for clearUpdateDownloads below.
    s.preloadPlatformData = [](reactive::Container& c) { start(velquin::preloadPlatformData(c)); };
    s.updateTray = [](reactive::Container& c) {
        start(c.notifier(systemActionProvider).updateTray());
    };
    s.autoUpdateProfiles = [](reactive::Container& c) {
        start(c.notifier(profilesActionProvider).autoUpdateProfiles());
    };
    s.clearUpdateDownloads = [] {
        // The lambda captures nothing on purpose: its temporary object is gone after this
        // statement, while the detached coroutine may still be running.
        start([]() -> base::Task<void> {
            std::string dir = co_await appPath().updateDirPath();
            co_await velquin::clearUpdateDownloads(std::filesystem::path(dir));
        }());
    };
    s.autoCheckUpdate = [](reactive::Container& c) {
        start(startBool(c.notifier(commonActionProvider).autoCheckUpdate()));
    };
    s.autoLaunchUpdate = [](bool enabled) { start(autoLaunch().updateStatus(enabled)); };
    s.showOrHideWindow = [](bool show) {
        if (Window* w = window()) {
            // Only the chosen branch is called, so just one of the two tasks is ever made.
            start(show ? w->show() : w->hide());
        }
    };
    s.preferencesOpened = [] { return Preferences::instance().isInit(); };
    s.askMessage = [](QString text, QString title) {
        MessageOptions o;
        o.title = std::move(title);
        return dialogs().showMessage(plainMessage(std::move(text)), std::move(o));
    };
    s.deletePreferencesFile = []() -> base::Task<void> {
        std::string path = co_await appPath().sharedPreferencesPath();
        // The return value is ignored, so a file that is already gone is no error.
        QFile::remove(QString::fromStdString(path));
    };
    s.handleExit = [](reactive::Container& c, bool save) {
        return c.notifier(systemActionProvider).handleExit(save);
    };
    // This task and the two below are returned rather than started, because Bootstrap awaits them
    // one after another and times them as launch steps.
    s.startCore = [](reactive::Container& c) { return c.notifier(coreActionProvider).startCore(); };
    s.restoreAccount = [](reactive::Container& c) {
        return c.notifier(platformAccountProvider).restore();
    };
    s.initStatus = [](reactive::Container& c) {
        return c.notifier(setupActionProvider).initStatus();
    };
    s.pendingLineTest = [](reactive::Container& c) -> std::optional<base::Task<void>> {
        const auto& test = c.notifier(proxiesActionProvider).simpleLineTest;
        // A test that was never started or has already finished yields none, so awaitLineTest
        // returns without waiting.
        if (test && test->valid() && !test->done()) {
            return test->get();
        }
        return std::nullopt;
    };
    s.resourcesAutoUpdate = [](reactive::Container& c) {
        start(c.notifier(resourcesActionProvider).autoUpdate());
    };
    s.mitmModulesAutoUpdate = [](reactive::Container& c) {
        start(c.notifier(mitmModulesActionProvider).autoUpdate());
    };
    s.refreshLocationPermissions = [](reactive::Container& c) {
        start(c.notifier(locationPermissionsProvider).refresh());
    };
    s.showAlert = [](QString text, QString title) -> base::Task<void> {
        // The false makes the alert non-dismissible.
        co_await dialogs().showAlert(plainMessage(std::move(text)), std::move(title), false);
    };
    return s;
}

}  // namespace velquin
