/*
 * CoreContainerState sits between the core and the provider container. Core events arrive through
 * the CoreEventListener methods and become provider writes, banners or calls on the
 * CoreManagerCommands object. In the other direction, watch subscribes to settings and turns their
 * changes into set-up, re-apply or log-stream work. Much of that work is detached or delayed, so
 * its closures hold a weak reference to the state and check it when they run. initState has to
 * fill container_ and defaults_ before events or watches can use them.
 */
#include "app/manager/core_manager.h"

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "app/common/util/function.h"
#include "app/common/util/print.h"
#include "app/core/core_controller.h"
#include "app/core/core_event.h"
#include "app/database/providers.h"
#include "app/l10n/current_localizations.h"
#include "app/manager/app_lifecycle.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/resources.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/updating_action.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/route_tracker.h"
#include "app/state.h"
#include "base/executor.h"
#include "engine/scheduler/scheduler.h"

namespace velquin {

// Null by default, in which case the state uses the command object it built for itself.
const reactive::StateProvider<std::shared_ptr<CoreManagerCommands>> coreManagerCommandsProvider(
    "coreManagerCommandsProvider", nullptr);
const reactive::NotifierProvider<RouteSnapshotSinkNotifier> routeSnapshotSinkProvider(
    "routeSnapshotSinkProvider");

namespace {

// Keeps a plain reference, so the container must outlive the sink. The tracker is looked up for
// each snapshot instead of being stored.
class RouteTrackerSink final : public RouteSnapshotSink {
public:
    explicit RouteTrackerSink(reactive::Container& container) : c_(container) {}
    void applySnapshot(const RouteSnapshot& snapshot) override {
        c_.notifier(routeTrackerProvider).applySnapshot(snapshot);
    }

private:
    reactive::Container& c_;
};

// Each call looks up its notifier in the container again, so no notifier pointer is held between
// calls. The container must outlive this object.
class ContainerCommands final : public CoreManagerCommands {
public:
    explicit ContainerCommands(reactive::Container& container) : c_(container) {}

    void setDelay(const Delay& delay) override {
        c_.notifier(proxiesActionProvider).setDelay(delay);
    }
    void updateGroupsDebounce() override {
        c_.notifier(proxiesActionProvider).updateGroupsDebounce();
    }
    base::Task<bool> fullSetup() override {
        co_return co_await c_.notifier(setupActionProvider).fullSetup();
    }
    void updateConfigDebounce() override {
        c_.notifier(setupActionProvider).updateConfigDebounce();
    }
    void applyProfileDebounce() override {
        c_.notifier(setupActionProvider).applyProfileDebounce(false);
    }
    base::Task<bool> applyProfileSilently() override {
        // An empty callback passes no preload step. As a local of the coroutine it stays alive
        // until the awaited apply has ended.
        std::function<base::Task<void>()> noPreload;
        co_return co_await c_.notifier(setupActionProvider).applyProfile(false, noPreload, true);
    }
    void applyIfGlobalRulesUsed() override {
        c_.notifier(setupActionProvider).applyIfGlobalRulesUsed();
    }
    base::Task<void> autoUpdateMitmModules() override {
        co_await c_.notifier(mitmModulesActionProvider).autoUpdate();
    }
    void handleGeoUpdate(const std::string& type, bool updating, bool skipped,
                         const std::optional<std::string>& error) override {
        c_.notifier(geoResourceActionProvider).handleCoreUpdate(type, updating, skipped, error);
    }

private:
    reactive::Container& c_;
};

// A missing patch, a patch without a chain and a disabled chain all count as off, so callers can
// pass a previous value that does not exist.
bool chainEnabled(const std::optional<Socks5ChainPatch>& patch) {
    return patch && patch->chain && patch->chain->enabled;
}

using RulesValue = reactive::AsyncValue<std::vector<db::RawRule>>;

// Data, or the data a loading or failed value still carries.
bool holdsRules(const RulesValue& rules) {
    return rules.valueOrNull().has_value();
}

// The core of the container, kept alive for as long as the caller holds it.
std::shared_ptr<CoreHandlerInterface> coreHandle(reactive::Container& container) {
    coreOf(container);  // fails "core_unavailable" when none is attached
    return container.read(commandCoreProvider);
}

void showErrorBanner(const QString& text) {
    commandShell().showBanner(text, BannerLevel::error);
}

// The core is taken by value: the coroutine's own shared pointer keeps it alive until the call has
// finished, even if the container lets go of it meanwhile.
base::Task<void> switchLogStream(std::shared_ptr<CoreHandlerInterface> core, bool open) {
    if (open) {
        co_await core->startLog();
    } else {
        co_await core->stopLog();
    }
}

// Re-applies the profile whatever the outcome, then closes every connection so that no open
// connection keeps the old route.
base::Task<void> reapplyAndCloseConnections(std::shared_ptr<CoreManagerCommands> commands,
                                            reactive::Container* container,
                                            std::string failurePrefix) {
    std::exception_ptr failure;
    try {
        // The bool result is not looked at, so an apply that returns false still goes on to close
        // the connections, while an exception goes straight to the log entry. Closing comes second
        // because connections opened again before the apply would take the old route.
        co_await commands->applyProfileSilently();
        // Inside the try, since it throws when no core is attached; that too ends up as a log
        // entry.
        auto core = coreHandle(*container);
        co_await core->closeConnections();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint.log(failurePrefix + compactError(failure), base::LogLevel::info);
    }
}

class CoreContainerState final : public engine::State<CoreManager>, public CoreEventListener {
public:
    // Covers a state destroyed without dispose. After a normal dispose this removes the listener a
    // second time, so removal has to accept one that is already gone.
    ~CoreContainerState() override { coreEventManager().removeListener(this); }

    void initState() override {
        container_ = &globalState().container();
        // Both members are set before addListener, because an event handler goes through c() and
        // commands(), which depend on them.
        defaults_ = containerCommands(*container_);
        coreEventManager().addListener(this);
        // The returned notifier is not used here; the line is there for the look-up alone.
        container_->notifier(updatingActionProvider);
        // Comes last because the core status watch fires at once and may start switching the log
        // stream during this call.
        watch();
    }

    void dispose() override {
        coreEventManager().removeListener(this);
        watchers_.clear();
    }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

    void onLog(const Log& log) override {
        c().notifier(logsProvider).add(log);
        if (log.logLevel == LogLevel::error) {
            // The text is copied out of the log entry, which is only borrowed for this call, while
            // the throttled closure may run later.
            QString text = QString::fromStdString(log.payload);
            throttler().call(FunctionTag::coreErrorNotifier, [text] { showErrorBanner(text); });
        }
    }

    void onDelay(const Delay& delay) override {
        commands()->setDelay(delay);
        // The delay itself is stored at once; only the group reload waits, so a run of test
        // results does not reload the groups for each one.
        reloadGroupsLater(FunctionTag::updateDelay);
    }

    void onRequest(const TrackerInfo& info) override {
        c().notifier(requestsProvider).addRequest(info);
        // The count is raised once per event and not derived from the stored list, so it does not
        // depend on how many entries the list keeps.
        c().notifier(requestCountProvider).update([](int64_t n) { return n + 1; });
    }

    void onRequestTraffic(const std::map<std::string, TrafficCounters>& traffic) override {
        c().notifier(requestsProvider).updateTraffic(traffic);
    }

    void onDns(const DnsQuery& query) override {
        c().notifier(dnsQueriesProvider).addQuery(query);
        c().notifier(dnsQueryCountProvider).update([](int64_t n) { return n + 1; });
    }

    void onLoaded(const std::string& providerName) override {
        // Not awaited; a failed look-up ends up with the other unobserved failures.
        loadProvider(weak(this), coreHandle(c()), providerName).detach();
    }

    void onCrash(const std::string& message) override {
        // Only a connected core can be reported as lost. A second crash report finds the status
        // already disconnected and shows no further banner.
        if (c().read(coreStatusProvider) != CoreStatus::connected) {
            return;
        }
        c().notifier(coreStatusProvider).setState(CoreStatus::disconnected);
        // The status changes in any case; the banner is left out while the app is not resumed.
        if (isAppResumed(c())) {
            showErrorBanner(QString::fromStdString(message));
        }
    }

    void onGeoUpdate(const std::string& type, bool updating, bool skipped,
                     const std::optional<std::string>& error) override {
        commands()->handleGeoUpdate(type, updating, skipped, error);
    }

    void onRouteChanged(const RouteSnapshot& snapshot) override {
        // Read for each snapshot, so a sink installed or removed while running takes effect with
        // the next one.
        const auto& sink = c().read(routeSnapshotSinkProvider);
        if (sink) {
            sink->applySnapshot(snapshot);
            return;
        }
        commonPrint.log("route snapshot not tracked: core epoch " +
                            std::to_string(snapshot.coreEpoch) + ", route version " +
                            std::to_string(snapshot.routeVersion),
                        base::LogLevel::debug);
    }

    void onDialerLoop(const std::string& proxyName) override {
        QString text =
            currentAppLocalizations().dialerProxyLoopStopped(QString::fromStdString(proxyName));
        // Has its own tag, so a dialer loop and an ordinary core error do not hold back each
        // other's banner.
        throttler().call(FunctionTag::dialerLoopNotifier, [text] { showErrorBanner(text); });
    }

private:
    reactive::Container& c() { return *container_; }

    // The installed object is read on each call, so it can be swapped at run time. The caller gets
    // a shared pointer and can hand it to a detached task that outlives this state.
    std::shared_ptr<CoreManagerCommands> commands() {
        const auto& installed = c().read(coreManagerCommandsProvider);
        return installed ? installed : defaults_;
    }

    void reloadGroupsLater(FunctionTag tag) {
        auto self = weak(this);
        // With the 5000 ms delay, events at 0, 1 and 2 seconds lead to one reload request at about
        // 7 seconds. The tag keeps the delay results and the loaded providers on separate timers.
        debouncer().call(
            tag,
            [self] {
                if (self) {
                    self->commands()->updateGroupsDebounce();
                }
            },
            CoreManager::kGroupReloadDelay);
    }

    // Static, so the coroutine holds no raw pointer to the state: the weak reference tells whether
    // the state is still there, and the strong one keeps the core alive during the look-up.
    static base::Task<void> loadProvider(engine::WeakRef<CoreContainerState> self,
                                         std::shared_ptr<CoreHandlerInterface> core,
                                         std::string name) {
        auto lookup = core->getExternalProvider(name);
        std::optional<ExternalProvider> provider = co_await std::move(lookup);
        // The view may have gone while the core was answering; the container is reached through
        // the state, so this check has to come first.
        if (!self) {
            co_return;
        }
        self->c().notifier(providersProvider).setProvider(provider);
        self->reloadGroupsLater(FunctionTag::loadedProvider);
    }

    // Callers spell out T because a lambda cannot be matched against std::function to deduce it.
    // Each subscription is kept in watchers_ until dispose clears them.
    template <class T>
    void listen(const reactive::Watchable<T>& provider,
                std::function<void(const std::optional<T>&, const T&)> fn,
                bool fireImmediately = false) {
        watchers_.push_back(c().listen<T>(provider, std::move(fn), {fireImmediately}));
    }

    // Like listen, but compares only the selected part, so a change elsewhere in a large settings
    // object does not call fn.
    template <class T, class R, class F>
    void listenTo(const reactive::Watchable<T>& provider, F select,
                  std::function<void(const std::optional<R>&, const R&)> fn) {
        watchers_.push_back(c().listenSelect<T, F, R>(provider, std::move(select), std::move(fn)));
    }

    void watch() {
        auto self = weak(this);
        listen<std::optional<int64_t>>(currentProfileIdProvider, [self](const auto&, const auto&) {
            if (!self) {
                return;
            }
            // Checks the weak reference again, because it runs after the frame or at a later turn
            // and the state may have gone since the listener ran.
            auto setup = [self] {
                if (self) {
                    self->commands()->fullSetup().detach();
                }
            };
            // A hidden window runs no frame: a profile picked from the tray is set up at the
            // next turn then, not when the window is next shown.
            engine::Scheduler* scheduler = self->context().scheduler();
            if (scheduler != nullptr && scheduler->framesEnabled()) {
                self->context().addPostFrameCallback(std::move(setup));
            } else {
                base::Executor::current().post(std::move(setup));
            }
        });
        listen<UpdateParams>(updateParamsProvider, [self](const auto&, const auto&) {
            if (self) {
                self->commands()->updateConfigDebounce();
            }
        });
        listen<SetupPatch>(setupPatchProvider, [self](const auto&, const auto&) {
            if (self) {
                self->commands()->applyProfileDebounce();
            }
        });
        listen<Socks5ChainPatch>(
            socks5ChainPatchProvider,
            [self](const std::optional<Socks5ChainPatch>& previous, const Socks5ChainPatch& next) {
                // Editing a chain that is off before and after does nothing. Switching it off
                // still re-applies, because the previous value was on.
                if (self && (chainEnabled(previous) || chainEnabled(next))) {
                    self->reapply("SOCKS5 chain apply failed: ");
                }
            });
        listen<DomainRoutingPatch>(domainRoutingPatchProvider, [self](const auto&, const auto&) {
            if (self) {
                self->reapply("Domain routing apply failed: ");
            }
        });
        listen<RulesValue>(
            db::globalRulesProvider,
            [self](const std::optional<RulesValue>& previous, const RulesValue& next) {
                // The first load, from no data to a list, is not a change by the user and applies
                // nothing; both sides must hold rules.
                if (self && previous && holdsRules(*previous) && holdsRules(next)) {
                    self->commands()->applyIfGlobalRulesUsed();
                }
            });
        listenTo<PatchClashConfig, bool>(
            patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mitm.enable; },
            [self](const std::optional<bool>& previous, const bool& on) {
                // An empty optional does not equal false, so a missing previous value starts no
                // update; only a real step from off to on does.
                if (self && on && previous == false) {
                    self->commands()->autoUpdateMitmModules().detach();
                }
            });
        listenTo<AppSettingProps, bool>(
            appSettingProvider, [](const AppSettingProps& s) { return s.openLogs; },
            [self](const auto&, const auto&) {
                if (self) {
                    self->syncLogStream();
                }
            });
        listen<CoreStatus>(
            coreStatusProvider,
            [self](const std::optional<CoreStatus>& previous, const CoreStatus& next) {
                // The immediate first call has no previous status, which also differs from
                // connected, so a core already running when the view appears gets its log stream
                // set as well.
                if (self && next == CoreStatus::connected && previous != CoreStatus::connected) {
                    self->syncLogStream();
                }
            },
            true);
    }

    void reapply(const std::string& failurePrefix) {
        reapplyAndCloseConnections(commands(), container_, failurePrefix).detach();
    }

    void syncLogStream() {
        // A setting changed while the core is away is not lost: the next step to connected calls
        // this again and reads openLogs afresh.
        if (c().read(coreStatusProvider) != CoreStatus::connected) {
            return;
        }
        bool open = c().read(appSettingProvider).openLogs;
        // Read directly and not through coreHandle, which would throw; a missing core is only
        // logged here.
        auto core = c().read(commandCoreProvider);
        if (!core) {
            commonPrint.log(
                std::string(open ? "log.start" : "log.stop") + " failed: no core is attached",
                base::LogLevel::debug);
            return;
        }
        switchLogStream(std::move(core), open).detach();
    }

    // Not owned; null until initState has run, so c() must not be called earlier.
    reactive::Container* container_ = nullptr;
    std::shared_ptr<CoreManagerCommands> defaults_;
    std::vector<reactive::Subscription> watchers_;
};

}  // namespace

std::shared_ptr<RouteSnapshotSink> RouteSnapshotSinkNotifier::build(reactive::Ref& ref) {
    return std::make_shared<RouteTrackerSink>(ref.container());
}

std::shared_ptr<CoreManagerCommands> containerCommands(reactive::Container& container) {
    return std::make_shared<ContainerCommands>(container);
}

std::shared_ptr<engine::StateBase> CoreManager::createState() const {
    return std::make_shared<CoreContainerState>();
}

}  // namespace velquin
