/*
 * Connects the process-wide pieces to the running app in a fixed order. install() sets the globals
 * and keeps the home folder and update source, overrides() passes these to a new container, and
 * attach() then gives the hooks a way back into that container. Storage is made or replaced
 * separately, and the container receives the same object that secureStorage() returns. Everything
 * kept between the steps sits in Impl.
 */
#include "app/startup_joins.h"

#include "app/common/platform_config.h"
#include "app/common/platform_invite_store.h"
#include "app/common/preferences.h"
#include "app/common/request/request.h"
#include "app/common/request/update_source.h"
#include "app/common/shell/app_shell.h"
#include "app/common/util/cidr.h"
#include "app/common/util/path.h"
#include "app/core/core_service.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/manager/app_state_manager.h"
#include "app/providers/actions/action_hooks.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/platform_account_store.h"
#include "app/providers/actions/setup.h"
#include "app/providers/location_permissions.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/database_queries.h"
#include "app/providers/state/route_tracker.h"
#include "app/providers/state/setup.h"
#include "app/state.h"
#include "app/view_pieces/forced_update_dialog.h"
#include "app/view_pieces/icon.h"
#include "platform/bounded_secure_storage.h"

namespace velquin {

// install() hands out the addresses of `shell` and `stateUi`, so this object has to stay in place
// for as long as they are installed. `account` is null until attach(), and `invites` until the
// first link is captured.
struct StartupJoins::Impl {
    std::shared_ptr<platform::SecureStorage> storage;
    std::filesystem::path home;
    AppShell shell;
    AppStateUi stateUi;
    std::shared_ptr<RequestUpdateSource> updates;
    std::unique_ptr<PlatformAccountJoins> account;
    std::unique_ptr<PlatformInviteStore> invites;
    reactive::Subscription profiles;
    bool installed = false;
};

StartupJoins::StartupJoins() : impl_(std::make_unique<Impl>()) {}
StartupJoins::~StartupJoins() = default;

StartupJoins& startupJoins() {
    static StartupJoins* joins = new StartupJoins();  // lives until the process ends
    return *joins;
}

// The default store goes through useSecureStorage() so that it gets the same time limit as one put
// in by a tool.
std::shared_ptr<platform::SecureStorage> StartupJoins::sharedSecureStorage() {
    if (!impl_->storage) {
        useSecureStorage(platform::makeKeychainSecureStorage("Velquin VPN"));
    }
    return impl_->storage;
}

// Whoever already holds the earlier shared_ptr keeps the earlier store, so a replacement has to
// come before overrides() hands the storage to the container.
void StartupJoins::useSecureStorage(std::shared_ptr<platform::SecureStorage> storage) {
    impl_->storage =
        std::make_shared<platform::BoundedSecureStorage>(std::move(storage), kSecureStorageWait);
}

platform::SecureStorage& StartupJoins::secureStorage() {
    return *sharedSecureStorage();
}

std::filesystem::path StartupJoins::assetsDir() const {
    return std::filesystem::path(appPath().assetsDirPath());
}

void StartupJoins::install(const std::filesystem::path& home) {
    // A second call changes nothing, even with another folder: the first home stays in force.
    if (impl_->installed) {
        return;
    }
    impl_->installed = true;
    impl_->home = home;
    setIconPrecacher([](const std::vector<std::string>& urls) {
        std::vector<QString> list;
        for (const std::string& url : urls)
            list.push_back(QString::fromStdString(url));
        // The icons load in a detached task that owns its list, so the caller neither waits nor
        // has to keep `urls` alive.
        precacheIcons(std::move(list)).detach();
    });
    setForcedUpdateView([](QString notes, QString button, std::function<base::Task<void>()> run) {
        // The dialog takes the action before the button's label, the reverse of the callback's own
        // order.
        return engine::make<ForcedUpdateDialog>(std::move(notes), std::move(run),
                                                std::move(button));
    });
    setCoreServiceHome(home);
    // The resolver is set before Database::instance() is taken below, and it holds its own copy of
    // the path under `home`.
    db::Database::setDefaultPathResolver([file = home / db::kDatabaseFileName] { return file; });
    db::setAppDatabase(&db::Database::instance());
    setCidrSubtractor(subtractCidrs);
    setSetupStateQueries(databaseSetupQueries(db::Database::instance()));
    impl_->updates = std::make_shared<RequestUpdateSource>(request());
    setCommandShell(&impl_->shell);
    setStateUi(&impl_->stateUi);
}

// Call after install(), since the home folder is empty and the update source null before it. The
// core's shared_ptr uses the aliasing constructor with an empty owner: it points at the service,
// but letting go of the last copy destroys nothing.
std::vector<reactive::Override> StartupJoins::overrides() {
    // The process's core service, held without owning it (it lives until exit).
    std::shared_ptr<CoreService> core(std::shared_ptr<CoreService>(), &coreService());
    // Only the hook that works without a container is set here. attach() adds those that need one.
    ActionHooks hooks;
    hooks.core = []() -> CoreHandlerInterface* { return &coreService(); };
    return {
        commandCoreProvider.overrideWithValue(core),
        coreLifecycleProvider.overrideWithValue(std::make_shared<CoreServiceLifecycle>(core)),
        platformHomeDirProvider.overrideWithValue(impl_->home),
        platformStorageProvider.overrideWithValue(sharedSecureStorage()),
        actionHooksProvider.overrideWithValue(std::make_shared<const ActionHooks>(hooks)),
        updateSourceProvider.overrideWithValue(impl_->updates),
    };
}

void StartupJoins::attach(reactive::Container& container) {
    // The hooks below keep this raw pointer, so the container must outlive them. They look the
    // notifier up at each call and so do not hold on to one the container has since replaced.
    reactive::Container* c = &container;
    updateActionHooks(container, [c](ActionHooks& hooks) {
        hooks.applyProfileDebounce = [c](bool force) {
            c->notifier(setupActionProvider).applyProfileDebounce(force);
        };
        hooks.setRunning = [c](bool running) {
            // Detached: the hook returns before the change of running state has finished.
            c->notifier(setupActionProvider).setRunning(running).detach();
        };
    });
    impl_->account = std::make_unique<PlatformAccountJoins>(container, request());
    setResumeHooks({[c] { c->notifier(locationPermissionsProvider).refresh().detach(); },
                    [c] { c->notifier(routeTrackerProvider).markResumed(); }});
    // The store's writes of the profile list need the list alive.
    impl_->profiles =
        container.listen<db::ProfileList>(db::profilesProvider, [](const auto&, const auto&) {});
}

void StartupJoins::captureInvite(QUrl link) {
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine's frame, while captures would go with the lambda object when this function
    // returns, before the detached task is done.
    auto capture = [](Impl* impl, QUrl link) -> base::Task<void> {
        if (!impl->invites) {
            SharedPreferences* prefs = co_await Preferences::instance().shared();
            PlatformConfigPtr config = globalPlatformConfig();
            // Both checks come before front(), which must not be called on an empty list. Without
            // a configuration or an origin the store gets an empty string.
            std::string origin =
                config && !config->apiOrigins.empty() ? config->apiOrigins.front() : "";
            impl->invites = std::make_unique<PlatformInviteStore>(prefs, origin);
        }
        co_await impl->invites->capture(link);
    };
    capture(impl_.get(), std::move(link)).detach();
}

}  // namespace velquin
