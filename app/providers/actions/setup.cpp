/*
 * Starts and stops the core's listeners and hands the core a configuration built from the current
 * profile. A connect or disconnect becomes a RunRequest: local state changes at once, the listener
 * work goes through listenerQueue_, and a failure is rolled back while the request is still
 * current. Applying a profile goes through setupQueue_: ask for TUN rights, build, skip if the md5
 * is unchanged, otherwise hand over and refresh groups and providers. appliedConfigMd5 and
 * appliedInputs_ record what the core last accepted, and decide whether a later apply may be
 * skipped or a quick start needs one.
 */
#include "app/providers/actions/setup.h"

#include <algorithm>

#include "app/common/platform_api_exception.h"
#include "app/common/preferences.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/function.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/core/core_method_exception.h"
#include "app/core/system_facade.h"
#include "app/database/providers.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/advanced_features.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/connect_gate.h"
#include "app/providers/read_async.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/providers/state/view.h"
#include "base/executor.h"
#include "base/file_ops.h"

namespace velquin {

const reactive::NotifierProvider<SetupAction> setupActionProvider("setupActionProvider");

namespace {

// Fallback used while no evaluator is installed, so a build that reaches a script fails with a
// readable message rather than ignoring the script.
class NoScripts final : public ScriptEvaluator {
public:
    base::Task<std::string> evaluate(std::string, std::string) override {
        throw MessageException(QStringLiteral("Scripts are unavailable in this build"));
        // Never reached, but its co_return makes this function a coroutine, so the exception above
        // travels in the returned task instead of being thrown straight out of the call.
        co_return std::string();
    }
};

NoScripts noScripts;
// Borrowed pointer: nothing here deletes it, so the installer must keep the evaluator alive while
// it is set. Null selects noScripts.
ScriptEvaluator* installedEvaluator = nullptr;
// While empty, authorizeCore falls through to the system facade.
CoreAuthorizer installedAuthorizer;

using Steady = std::chrono::steady_clock;

// Elapsed time for the timings_ fields, read straight from the steady clock and not from the
// executor's clock.
std::chrono::microseconds since(Steady::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start);
}

// Wall time in milliseconds, the unit and clock of startTime_. Values from monotonicNow must not
// be mixed with it.
int64_t wallNow() {
    return base::Executor::current().clock().wallMillis();
}

// Monotonic time from the executor's clock, used to measure how long a setup takes. That duration
// later becomes the debounce wait, so a change of the system time must not distort it.
base::TimePoint monotonicNow() {
    return base::Executor::current().clock().now();
}

// The setup call's own failure when it ran beside the listener start.
std::exception_ptr setupFailureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CoreSetupException& e) {
        // A setup and a listener start can fail together. The setup's own error wins, and the
        // error from alongside is used when the setup itself reported none.
        return e.setupError() ? e.setupError() : e.alongsideError();
    } catch (...) {
        // Any other exception is not a combined one and passes through unchanged.
        return error;
    }
}

// Gives the core's message when the failure, once unwrapped, is a CoreMethodException with code
// config_rejected. Any other failure yields nullopt, which handOver takes as a sign to pass the
// original error on.
std::optional<QString> rejectedMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(setupFailureOf(error));
    } catch (const CoreMethodException& e) {
        if (e.code() == QLatin1String("config_rejected")) {
            return e.message();
        }
    } catch (...) {
    }
    return std::nullopt;
}

// What a build asks of the core and the add-ons, read from the container.
class ContainerSetupSources final : public ProfileSetupSources {
public:
    // Keeps a reference to the container, so an instance must not outlive it. getProfile makes one
    // on its coroutine frame and awaits the build before the frame ends.
    ContainerSetupSources(reactive::Container& c, std::optional<int64_t> profileId)
        : container_(c), profileId_(profileId) {}
    base::Task<ProfileBaseAnswer> getProfileBase(int64_t profileId) override {
        CoreController controller(coreOf(container_));
        auto [base, path] = co_await controller.getProfileBase(profileId);
        co_return ProfileBaseAnswer{std::move(base), std::move(path)};
    }
    base::Task<Json> readConfig(int64_t profileId) override {
        CoreController controller(coreOf(container_));
        co_return co_await controller.readConfig(profileId);
    }
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override {
        return socks5ChainForBuild(container_, profileId_);
    }
    bool socks5ChainAllowed() override { return container_.read(socks5ChainAllowedProvider); }
    bool safeMode() override { return container_.read(safeModeProvider); }
    ScriptEvaluator& scriptEvaluator() override {
        return installedEvaluator ? *installedEvaluator : noScripts;
    }

private:
    reactive::Container& container_;
    std::optional<int64_t> profileId_;
};

}  // namespace

// Returns the previous evaluator so that a caller can put it back afterwards. Passing null brings
// back the fallback that rejects scripts.
ScriptEvaluator* setSetupScriptEvaluator(ScriptEvaluator* evaluator) {
    ScriptEvaluator* previous = installedEvaluator;
    installedEvaluator = evaluator;
    return previous;
}

void setCoreAuthorizer(CoreAuthorizer authorizer) {
    installedAuthorizer = std::move(authorizer);
}

SetupAction::SetupAction() = default;

// Coroutines that hold a copy of alive_ read this flag after an await, to learn whether the object
// they belong to still exists before touching its members.
SetupAction::~SetupAction() {
    *alive_ = false;
}

Empty SetupAction::build(reactive::Ref& ref) {
    // The periodic timer's callback captures this, so it has to end when the provider is disposed.
    ref.onDispose([this] { stopRuntimeTicker(); });
    ref.listen<bool>(appVisibleProvider,
                     [this](const std::optional<bool>&, const bool&) { syncRuntimeTicker(); });
    // The whole settings object is watched, but the ticker is synchronised just for the first
    // value and for a change of showTrayTitle. Other settings have no bearing on it here.
    ref.listen<AppSettingProps>(
        appSettingProvider,
        [this](const std::optional<AppSettingProps>& previous, const AppSettingProps& next) {
            if (!previous || previous->showTrayTitle != next.showTrayTitle) {
                syncRuntimeTicker();
            }
        });
    return {};
}

// ---- run state ----

base::Task<bool> SetupAction::setRunning(bool start, bool initialize) {
    if (start && !canConnect(container())) {
        co_return false;
    }
    // Before initialisation has finished, a plain start is answered with true and changes nothing.
    // A start with initialize set goes through, as that is how initStatus connects at launch.
    if (start && !initialize && !container().read(initProvider)) {
        co_return true;
    }
    if (!start) {
        initialize = false;
    }
    co_return co_await run(start, initialize);
}

base::Task<bool> SetupAction::run(bool start, bool initialize, bool resume) {
    if (start && !canConnect(container())) {
        co_return false;
    }
    // The request must capture startTime_ before setLocalRunning changes it, because
    // rollbackRunning restores from that copy. Taken one line later, a stop would remember an
    // empty time and a failed disconnect could not bring back the original run time.
    auto request =
        std::make_shared<const RunRequest>(RunRequest{start, initialize, resume, startTime_});
    // From here on an older request that is still awaiting something counts as superseded, so its
    // isCurrent checks keep it from undoing what this one does.
    currentRequest_ = request;
    setLocalRunning(start);
    if (initialize) {
        globalState().startupPending = false;
    }
    if (start) {
        co_return co_await this->start(request);
    }
    co_return co_await stop(request);
}

base::Task<bool> SetupAction::start(RunRequestPtr request) {
    // A lost core is started again first (the launch's own start comes before any connect);
    // the new one knows no profile, so the whole profile goes to it as at launch. A full
    // connect shows a failure as its apply would, a quick one gives it to its caller.
    bool revived = false;
    if (container().read(initProvider)) {
        auto& core = container().notifier(coreActionProvider);
        std::exception_ptr reviveError;
        try {
            // The full connect goes through safeRun, where an empty result stands for a failure.
            // The quick one lets the exception out, to be rethrown below after the rollback.
            if (request->initialize) {
                auto revive = [&core] { return core.reviveCore(); };
                std::optional<bool> done = co_await globalState().safeRun<bool>(revive);
                if (!done) {
                    rollbackRunning(request);
                    co_return false;
                }
                revived = *done;
            } else {
                revived = co_await core.reviveCore();
            }
        } catch (...) {
            reviveError = std::current_exception();
        }
        if (reviveError) {
            rollbackRunning(request);
            std::rethrow_exception(reviveError);
        }
    }
    // A revived core forces the full path even for a quick start. Otherwise the listeners would
    // open on a core that holds no profile.
    if (request->initialize || revived) {
        bool result = false;
        // The listener start is handed over as the preload, so it runs as part of the setup, or on
        // its own when setupConfig finds the configuration unchanged.
        auto preload = [this, request] { return startCoreRunning(request); };
        try {
            // Only a resume on a core that was not revived may skip an unchanged configuration.
            // With resume true and revived false, force is false; with resume false, or revived
            // true, it is true.
            result = co_await applyProfile(!request->resume || revived, preload);
        } catch (...) {
            result = false;
        }
        // The stop comes after the handler because co_await is not allowed inside a catch block,
        // which is also why other methods here carry errors in an exception_ptr. A superseded
        // request must not stop anything, as the newer one now owns the run state.
        if (!result && isCurrent(request)) {
            auto undo = [this]() -> base::Task<void> { return stopQuietly(); };
            co_await globalState().safeRunVoid(undo);
        }
        co_return result;
    }
    std::exception_ptr error;
    try {
        co_await startCoreRunning(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        rollbackRunning(request);
        std::rethrow_exception(error);
    }
    // A quick start opens the listeners first and checks the configuration afterwards. If the
    // settings have changed since the last apply, a forced apply is scheduled and true is returned
    // without waiting for it.
    bool applied = co_await inputsApplied();
    if (!applied && isCurrent(request)) {
        applyProfileDebounce(true);
    }
    co_return true;
}

// Drops the bool of setRunning so that safeRunVoid can take it as a task without a result.
base::Task<void> SetupAction::stopQuietly() {
    co_await setRunning(false);
}

// Failures fall into three groups. A core that is gone counts as a finished disconnect. An
// unanswered call keeps the local state stopped and clears the traffic, then is rethrown if the
// request is still current. Anything else means the listeners may still be open, so the running
// state is restored and the error rethrown.
base::Task<bool> SetupAction::stop(RunRequestPtr request) {
    std::exception_ptr error;
    try {
        co_await setCoreRunningFor(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (error && isCoreGone(error)) {
        // The listeners went with the core's process: the disconnect is complete.
        commonPrint.log("Disconnected: " + compactError(error), base::LogLevel::info);
        error = nullptr;
    }
    if (error && !isUnanswered(error)) {
        rollbackRunning(request);
        std::rethrow_exception(error);
    }
    // A newer connect may have begun during the await, and its traffic figures must not be wiped
    // by this older stop.
    if (isCurrent(request)) {
        resetCoreTraffic();
        container().notifier(trafficsProvider).clear();
        container().notifier(totalTrafficProvider).setState(Traffic{0, 0});
        if (error) {
            std::rethrow_exception(error);
        }
    }
    co_return true;
}

void SetupAction::rollbackRunning(const RunRequestPtr& request) {
    if (!isCurrent(request)) {
        return;
    }
    // Must precede setLocalRunning, which fills in the current time when startTime_ is empty.
    // After a failed stop of a connection begun at 1000, the start time is 1000 again and the run
    // time continues instead of starting from zero.
    startTime_ = request->previousStartTime;
    setLocalRunning(!request->start);
}

// Changes what the app shows and remembers, without calling the core to open or close anything. A
// start keeps an existing startTime_, so repeated starts do not reset the run time.
void SetupAction::setLocalRunning(bool started) {
    stopRuntimeTicker();
    if (started) {
        if (!startTime_) {
            startTime_ = wallNow();
        }
        updateRunTime();
        syncRuntimeTicker();
    } else {
        startTime_.reset();
        // A pending apply is pointless once disconnected, and a leftover pendingForce_ would turn
        // the next ordinary apply into a forced one.
        debouncer().cancel(FunctionTag::applyProfile);
        pendingForce_ = false;
        // Comes after startTime_ is reset, so that an empty run time is published.
        updateRunTime();
    }
}

base::Task<void> SetupAction::setCoreRunningFor(RunRequestPtr request) {
    auto job = [this, request]() { return listenerJob(request); };
    co_await listenerQueue_.run(job);
}

// Runs inside listenerQueue_, so conditions are checked when the job's turn comes and not when it
// was requested. If start, stop and start are asked for in quick succession, jobs whose request
// has been superseded by then return without calling the core.
base::Task<void> SetupAction::listenerJob(RunRequestPtr request) {
    if (!isCurrent(request)) {
        co_return;
    }
    // While suspended the run state is started but the listeners stay closed. suspendJob opens
    // them once the suspension has ended.
    if (request->start && container().read(suspendProvider)) {
        co_return;
    }
    // In safe mode neither a start nor a stop reaches the core's listeners.
    if (container().read(safeModeProvider)) {
        co_return;
    }
    co_await setListening(request->start);
}

base::Task<void> SetupAction::startCoreRunning(RunRequestPtr request) {
    std::exception_ptr error;
    try {
        co_await setCoreRunningFor(request);
    } catch (...) {
        error = std::current_exception();
    }
    // An unanswered call is ignored once a newer request has taken over, since that request
    // settles the listener state itself. Every other error, and an unanswered one for the current
    // request, is passed on.
    if (error && !(isUnanswered(error) && !isCurrent(request))) {
        std::rethrow_exception(error);
    }
}

base::Task<void> SetupAction::setListening(bool open) {
    // Read before the core is called, so that what is published below are the options as they
    // stood when the listeners were asked to open.
    VpnOptions options = co_await readAsync(container(), vpnOptionsProvider);
    std::exception_ptr error;
    const auto listenerStarted = Steady::now();
    try {
        co_await setCoreRunning(open);
    } catch (...) {
        error = std::current_exception();
    }
    timings_.listener = since(listenerStarted);
    auto& running = container().notifier(runningVpnOptionsProvider);
    if (error) {
        // Without an answer it is unknown whether the listeners run, so no options are claimed. A
        // definite error leaves the published value as it was, because the core refused the
        // change.
        if (isUnanswered(error)) {
            running.setState(std::nullopt);
        }
        std::rethrow_exception(error);
    }
    running.setState(open ? std::optional<VpnOptions>(options) : std::nullopt);
}

base::Task<void> SetupAction::setCoreRunning(bool open) {
    auto& core = coreOf(container());
    if (open) {
        co_await core.startListener();
    } else {
        co_await core.stopListener();
    }
}

// Tells whether the exception is a CoreMethodException that reports the core as unavailable. Any
// other type gives false.
bool SetupAction::isCoreGone(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException& e) {
        return e.isCoreUnavailable();
    } catch (...) {
    }
    return false;
}

// Adds the code service_refused to the errors that isUnansweredCoreError recognises, so callers
// handle both alike: the outcome of the listener call is not known.
bool SetupAction::isUnanswered(std::exception_ptr error) {
    if (isUnansweredCoreError(error)) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException& e) {
        return e.code() == QLatin1String("service_refused");
    } catch (...) {
    }
    return false;
}

void SetupAction::resetCoreTraffic() {
    try {
        // Detached so that a disconnect does not wait for the counters to be reset.
        coreOf(container()).resetTraffic().detach();
    } catch (const std::exception& e) {
        commonPrint.log("resetTraffic error: " + compactError(e), base::LogLevel::debug);
    }
}

// Publishes the milliseconds since startTime_, or an empty value when stopped. With a start at
// 1000 and a clock at 4500 it publishes 3500.
void SetupAction::updateRunTime() {
    std::optional<int64_t> runTime;
    if (startTime_) {
        runTime = wallNow() - *startTime_;
    }
    container().notifier(runTimeProvider).setState(runTime);
}

bool SetupAction::isTrafficShown() {
    return container().read(appVisibleProvider);
}

bool SetupAction::isRunning() {
    // The comparison is strict, so a start time equal to the current millisecond, or one in the
    // future after the clock was set back, does not count as running.
    return startTime_ && *startTime_ < wallNow();
}

// Brings the ticker in line with the current state and can be called at any time. It ticks only
// while a start time exists and the app is visible.
void SetupAction::syncRuntimeTicker() {
    if (!startTime_ || !isTrafficShown()) {
        stopRuntimeTicker();
        return;
    }
    // Leaving an active timer alone keeps its rhythm and avoids an extra traffic request.
    if (runtimeTickerActive()) {
        return;
    }
    // Refreshes at once because the first periodic tick comes a full second later.
    refreshRunningState();
    runtimeTicker_ = std::make_unique<base::Timer>();
    runtimeTicker_->startPeriodic(base::Millis{1000}, [this] { refreshRunningState(); });
}

void SetupAction::stopRuntimeTicker() {
    runtimeTicker_.reset();
}

void SetupAction::refreshRunningState() {
    updateRunTime();
    container().notifier(commonActionProvider).updateTraffic().detach();
}

// Decides once at launch what happens to the connection. If startupPending has already been
// cleared, for example by a full connect through run, there is nothing left to decide.
base::Task<void> SetupAction::initStatus() {
    if (!globalState().startupPending) {
        co_return;
    }
    if (!canConnect(container())) {
        co_await setRunning(false);
        co_return;
    }
    startTime_ = std::nullopt;  // no background service keeps a connection on this platform
    if (isRunning()) {
        globalState().appliedConfigMd5 = co_await Preferences::instance().getAppliedConfigMd5();
        co_await run(true, true, true);
    } else if (container().read(appSettingProvider).autoRun) {
        co_await setRunning(true, true);
    } else {
        // Without autoRun the core still receives the profile, but no preload is passed, so the
        // listeners stay closed.
        auto apply = [this] { return applyProfile(true); };
        co_await globalState().safeRun<bool>(apply);
    }
}

// Debounced, then sent through the same queue as connects and disconnects, so that listener
// changes from both sources take the same route.
void SetupAction::syncSuspend() {
    debouncer().call(FunctionTag::suspend, [this] {
        auto job = [this] { return suspendJob(); };
        return listenerQueue_.run(job);
    });
}

base::Task<void> SetupAction::suspendJob() {
    if (!container().read(isStartProvider) || container().read(safeModeProvider)) {
        co_return;
    }
    std::exception_ptr error;
    try {
        // The suspend flag is read here and not when the job was scheduled, so several quick
        // changes end in the latest state.
        co_await setListening(!container().read(suspendProvider));
    } catch (...) {
        error = std::current_exception();
    }
    // An unanswered call is dropped quietly: setListening has already withdrawn the running
    // options.
    if (error && !isUnanswered(error)) {
        std::rethrow_exception(error);
    }
}

// ---- applying the profile ----

void SetupAction::applyProfileDebounce(bool force) {
    // Force is sticky across merged calls. If a forced request is followed by an ordinary one
    // before the wait is over, the single apply that runs is still forced.
    pendingForce_ = pendingForce_ || force;
    // The wait follows the length of the last setup within fixed bounds, so slow profiles are not
    // rebuilt for each small change and fast ones still react soon.
    base::Millis wait = std::clamp(lastSetupDuration_, kMinApplyWait, kMaxApplyWait);
    debouncer().call(
        FunctionTag::applyProfile, [this] { return debouncedApply(); }, wait);
}

base::Task<void> SetupAction::debouncedApply() {
    // Taken and cleared before the await. A force requested while this apply is running then
    // belongs to the next one and is not lost.
    bool force = pendingForce_;
    pendingForce_ = false;
    std::function<base::Task<void>()> none;
    co_await applyProfile(force, std::move(none), true);
}

base::Task<bool> SetupAction::applyProfile(bool force, std::function<base::Task<void>()> preload,
                                           bool silence) {
    SetupTaskResult result = co_await runSetup(force, std::move(preload), silence);
    co_return result != SetupTaskResult::failed;
}

base::Task<SetupTaskResult> SetupAction::runSetup(bool force,
                                                  std::function<base::Task<void>()> preload,
                                                  bool silence) {
    // The lambda copies its arguments because the job may wait in the queue before it runs.
    auto job = [this, force, preload, silence] { return setupConfig(force, preload, silence); };
    SetupTaskResult result = co_await setupQueue_.run(job);
    if (result != SetupTaskResult::handoffToCoreRestart) {
        co_return result;
    }
    // The restart is awaited after the queued job has returned, so setupQueue_ is not held by this
    // job while the core restarts.
    bool restarted = co_await restartCoreAfterAuthorization();
    co_return restarted ? SetupTaskResult::completed : SetupTaskResult::failed;
}

base::Task<ProfileSetupResult> SetupAction::buildStep(std::optional<Profile> profile,
                                                      PatchClashConfig core, NetworkProps network,
                                                      DomainRoutingPatch* domain,
                                                      std::optional<SetupState>* setupInput) {
    auto& c = container();
    std::optional<int64_t> id;
    if (profile) {
        id = profile->id;
    }
    // The state is handed back through the pointer before the build starts, so setupInput may be
    // filled although the build then fails. setupConfig therefore checks both setupInput and
    // built.
    SetupState state = co_await readAsync(c, setupStateProvider(id));
    *setupInput = state;
    // Checked after the await, as the user may have switched profiles meanwhile. The routing patch
    // belongs to the current profile, so a build for another one uses the empty default.
    if (id == c.read(currentProfileIdProvider)) {
        *domain = c.read(domainRoutingPatchProvider);
    }
    co_return co_await getProfile(profile, std::move(state), std::move(core), std::move(network),
                                  *domain);
}

// Does one complete apply within setupQueue_. The result handoffToCoreRestart means that nothing
// was built, because TUN rights were just granted and the core must restart first.
base::Task<SetupTaskResult> SetupAction::setupConfig(bool force,
                                                     std::function<base::Task<void>()> preload,
                                                     bool silence) {
    auto& c = container();
    std::optional<Profile> profile = c.read(currentProfileProvider);
    if (!profile) {
        profile = recoverMissingProfile();
    }
    commonPrint.log("setup ===> " + (profile ? realLabel(*profile) : std::string()));

    PatchClashConfig stored = c.read(patchClashConfigProvider);
    bool proceed = co_await requestAdmin(stored.tun.enable);
    if (!proceed) {
        co_return SetupTaskResult::handoffToCoreRestart;
    }
    // Measured from after the authorisation step, so time the user spends on a system prompt does
    // not lengthen the debounce wait.
    const base::TimePoint began = monotonicNow();
    // Computed after requestAdmin because it depends on the authorisation state. If authorisation
    // failed, stored still says that TUN is on, but the state is back to none and the effective
    // value is off.
    PatchClashConfig effective = effectivePatchConfig(stored);
    NetworkProps network = c.read(networkSettingProvider);
    DomainRoutingPatch domain;
    std::optional<SetupState> setupInput;

    // domain and setupInput are captured by reference and filled in by buildStep. They live in
    // this coroutine's frame, which stays in place while the build is awaited.
    auto step = [this, profile, effective, network, &domain, &setupInput] {
        return buildStep(profile, effective, network, &domain, &setupInput);
    };
    SafeRunOptions buildOptions;
    buildOptions.title = QStringLiteral("build profile");
    const auto buildStarted = Steady::now();
    std::optional<ProfileSetupResult> built =
        co_await globalState().safeRun<ProfileSetupResult>(step, buildOptions);
    timings_.build = since(buildStarted);

    SetupParams params = setupParams();
    if (built) {
        params.base = built->base;
    }
    std::optional<AppliedInputs> inputs;
    if (setupInput && built) {
        // Uses appliedParams and not params, leaving out the selected lines and the base. Picking
        // another line therefore does not make the applied configuration look outdated.
        inputs = AppliedInputs{
            *setupInput, effective, network, appliedParams(), c.read(socks5ChainPatchProvider),
            domain};
    }
    // The core already runs this exact configuration, so it is not sent again. The inputs are
    // still recorded, since different inputs can build the same md5, and the preload still has to
    // run or a connect would never open its listeners.
    if (built && globalState().appliedConfigMd5 == built->md5 && !force) {
        appliedInputs_ = inputs;
        if (preload) {
            co_await preload();
        }
        co_return SetupTaskResult::completed;
    }
    if (!built) {
        // The core keeps the configuration it runs: a failed build never replaces it, so a
        // working connection is not dropped (the build's error is already shown).
        appliedInputs_.reset();
        lastSetupDuration_ = std::chrono::duration_cast<base::Millis>(monotonicNow() - began);
        co_return SetupTaskResult::failed;
    }
    // Both records are cleared before the handover and set again at its successful end. If it
    // fails halfway, a later apply cannot mistake the configuration for one the core has accepted.
    appliedInputs_.reset();
    globalState().appliedConfigMd5.reset();

    std::exception_ptr remembered;
    auto handover = [this, &built, &params, &preload, &profile, &inputs, &effective,
                     &remembered]() {
        return handOver(*built, params, preload,
                        profile ? std::optional<int64_t>(profile->id) : std::nullopt, inputs,
                        effective.mode, &remembered);
    };
    std::optional<LoadingTag> tag;
    if (!silence) {
        tag = LoadingTag::proxies;
    }
    bool handedOver = co_await globalState().loadingRunVoid(handover, tag, true);
    lastSetupDuration_ = std::chrono::duration_cast<base::Millis>(monotonicNow() - began);
    // loadingRunVoid reports a failure just as false. When a preload was given, the caller needs
    // the error itself, so handOver stores it here and it is thrown on after the loading state has
    // ended.
    if (remembered) {
        std::rethrow_exception(remembered);
    }
    co_return handedOver ? SetupTaskResult::completed : SetupTaskResult::failed;
}

// Works in a fixed order: write the file, prepare the provider directories, call the core, then
// record the md5 and inputs. A failed write skips the core call, because the core would otherwise
// read an older file.
base::Task<void> SetupAction::handOver(ProfileSetupResult built, SetupParams params,
                                       std::function<base::Task<void>()> preload,
                                       std::optional<int64_t> profileId,
                                       std::optional<AppliedInputs> inputs, Mode sentMode,
                                       std::exception_ptr* remembered) {
    auto& c = container();
    std::exception_ptr failure;
    try {
        const auto writeStarted = Steady::now();
        // With a base in the parameters the configuration file is not written; the core gets the
        // base through the parameters instead.
        if (!params.base) {
            std::string path = co_await appPath().configFilePath();
            // It holds the controller secret and the proxies' credentials.
            co_await writeAsStringAtomically(base::RealFileOps::instance(), path, built.yaml, true);
        }
        timings_.write = since(writeStarted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && profileId) {
        std::exception_ptr dirs;
        try {
            co_await appPath().ensureProviderDirs(*profileId);
        } catch (...) {
            dirs = std::current_exception();
        }
        // Missing directories are logged and do not stop the setup, as a profile may work without
        // them.
        if (dirs) {
            commonPrint.log("provider directories unavailable: " + compactError(dirs),
                            base::LogLevel::warning);
        }
    }
    if (!failure) {
        const auto setupStarted = Steady::now();
        try {
            CoreController controller(coreOf(c));
            co_await controller.setupConfig(params, preload);
        } catch (...) {
            failure = std::current_exception();
        }
        timings_.setup = since(setupStarted);
    }
    // The mode can change while the setup is in flight, and the core then holds the one that was
    // sent. For example, if rule was sent and global is stored by now, this pushes global without
    // a second full setup.
    if (!failure && c.read(patchClashConfigProvider).mode != sentMode) {
        co_await updateConfig();
    }
    if (failure) {
        // After a rejection the groups and providers are reloaded to match what the core holds
        // now, and the error is replaced by the core's own message for display.
        if (auto message = rejectedMessage(failure)) {
            auto reload = [this] { return postSetup(); };
            co_await globalState().safeRunVoid(reload);
            failure = std::make_exception_ptr(MessageException(*message));
        }
        // Stored in addition to the throw below: the throw ends the loading run as failed, and the
        // stored copy reaches the connect that supplied the preload.
        if (preload) {
            *remembered = failure;
        }
        std::rethrow_exception(failure);
    }
    // Recorded before the reload, because the core has accepted the configuration by now. Trouble
    // while refreshing groups or providers does not undo that, which is why the reload goes
    // through safeRunVoid.
    globalState().appliedConfigMd5 = built.md5;
    appliedInputs_ = std::move(inputs);
    auto reload = [this] { return postSetup(); };
    co_await globalState().safeRunVoid(reload);
}

base::Task<void> SetupAction::postSetup() {
    co_await container().notifier(proxiesActionProvider).updateGroups();
    auto& c = container();
    auto fetch = [&c]() { return coreOf(c).getExternalProviders(); };
    co_await c.notifier(providersProvider).syncProviders(fetch);
}

// Collects everything the build needs into one input. Custom profiles bring their own proxies,
// groups and rules and never load a script; other profiles may load one. builder_, when set, takes
// the place of the standard build.
base::Task<ProfileSetupResult> SetupAction::getProfile(const std::optional<Profile>& profile,
                                                       SetupState state, PatchClashConfig core,
                                                       NetworkProps network,
                                                       DomainRoutingPatch domain) {
    auto& c = container();
    ProfileSetupInput input;
    input.profileId = state.profileId;
    input.custom = state.profileType == ProfileType::custom;
    if (!input.custom && state.extendType == ExtendType::script && state.script) {
        std::string path = co_await appPath().getScriptPath(std::to_string(state.script->id));
        auto text = co_await readTextFileTask(path);
        // An unreadable script file leaves input.script unset, and the build goes on without it.
        if (text) {
            input.script = text->toStdString();
        }
    }
    if (input.custom) {
        Json proxies = Json::array();
        for (auto& p : appProxiesPayload(state.appProxies, state.proxyDialers, state.proxyGroups)) {
            proxies.push_back(std::move(p));
        }
        input.appProxies = std::move(proxies);
        input.proxyGroups = state.proxyGroups;
        input.rules = state.rules;
    }
    input.addedRules = state.addedRules;
    input.overrides = state.overrides;
    input.matchTarget = state.matchTarget;
    input.coreSettings = std::move(core);
    input.domainRouting = std::move(domain);
    input.appendSystemDns = network.appendSystemDns;
    input.bypassPrivateRoute = network.bypassPrivateRoute;
    input.authentication = network.authentication.credentials();
    try {
        input.defaultUA = globalState().ua().toStdString();
    } catch (const std::logic_error&) {
        input.defaultUA = "";  // no package facts (developer tools)
    }
    input.profilesPath = co_await appPath().profilesPath();
    (void)profile;
    if (builder_) {
        co_return co_await builder_(std::move(input));
    }
    ContainerSetupSources sources(c, input.profileId);
    co_return co_await velquin::getProfile(std::move(input), sources);
}

// Expects that the current profile could not be found. With a stored id of 7 and profiles 3 and 5,
// it selects 3 and returns it. With no id stored, or no profiles at all, it changes nothing and
// returns nullopt.
std::optional<Profile> SetupAction::recoverMissingProfile() {
    auto& c = container();
    auto id = c.read(currentProfileIdProvider);
    const auto& profiles = c.read(db::profilesProvider);
    if (!id || profiles.empty()) {
        return std::nullopt;
    }
    Profile first = profiles.front();
    commonPrint.log("profile " + std::to_string(*id) + " is missing, falling back to " +
                        std::to_string(first.id),
                    base::LogLevel::warning);
    c.notifier(currentProfileIdProvider).setState(first.id);
    return first;
}

// Compares the present settings with those of the last successful apply, without building
// anything. It answers false in any doubt, which costs one extra apply instead of leaving the core
// on old settings.
base::Task<bool> SetupAction::inputsApplied() {
    if (!appliedInputs_) {
        co_return false;
    }
    auto& c = container();
    std::optional<SetupState> state;
    try {
        state = co_await readAsync(c, setupStateProvider(c.read(currentProfileIdProvider)));
    } catch (...) {
        state.reset();
    }
    // appliedInputs_ is checked again because a setup that ran during the await may have cleared
    // it.
    if (!state || !appliedInputs_) {
        co_return false;
    }
    AppliedInputs now{*state,
                      effectivePatchConfig(c.read(patchClashConfigProvider)),
                      c.read(networkSettingProvider),
                      appliedParams(),
                      c.read(socks5ChainPatchProvider),
                      c.read(domainRoutingPatchProvider)};
    co_return now == *appliedInputs_;
}

// Turns the stored settings into those the core may actually receive, leaving the stored ones
// untouched. TUN needs the switch on, safe mode off and authorisation granted; if one is missing
// it is sent as off.
PatchClashConfig SetupAction::effectivePatchConfig(const PatchClashConfig& stored) {
    auto& c = container();
    PatchClashConfig p = stored;
    const bool safe = c.read(safeModeProvider);
    p.tun.enable = !safe && stored.tun.enable &&
                   c.read(authorizedTunEnableProvider) == TunAuthorizationState::authorized;
    // Without a secret the external controller stays closed, whatever the stored setting says.
    if (safe || stored.secret.empty()) {
        p.externalController = ExternalControllerStatus::close;
    }
    // The page hides the LAN switch on plans without advanced settings, so the stored value
    // must not keep the port open to the LAN there.
    p.allowLan = stored.allowLan && c.read(advancedFeaturesProvider);
    return p;
}

// Adds the line chosen in each group to the parameters, so that the core starts with the user's
// selection.
SetupParams SetupAction::setupParams() {
    SetupParams params = appliedParams();
    for (const auto& [group, line] : container().read(selectedMapProvider)) {
        params.selectedMap[group] = line;
    }
    return params;
}

SetupParams SetupAction::appliedParams() {
    SetupParams params;
    params.options = container().read(coreOptionsProvider);
    return params;
}

base::Task<void> SetupAction::updateConfig() {
    auto job = [this] { return hotUpdate(); };
    co_await globalState().safeRunVoid(job);
}

// Sends changed settings to the running core without rebuilding the profile. When TUN rights were
// just granted, it restarts the core instead and sends no update.
base::Task<void> SetupAction::hotUpdate() {
    auto& c = container();
    bool proceed = co_await requestAdmin(c.read(patchClashConfigProvider).tun.enable);
    if (!proceed) {
        co_await restartCoreAfterAuthorization();
        co_return;
    }
    // Read again after the await, since requestAdmin switches TUN off in the stored settings when
    // authorisation fails.
    UpdateParams params = toUpdateParams(
        effectivePatchConfig(c.read(patchClashConfigProvider)),
        c.read(networkSettingProvider).authentication.credentials(), c.read(coreOptionsProvider));
    co_await coreOf(c).updateConfig(std::move(params));
}

void SetupAction::updateConfigDebounce() {
    debouncer().call(FunctionTag::updateConfig, [this] { return updateConfig(); });
}

// Rebuilds everything for the current profile and empties the delay, log, request and DNS data
// that belonged to the previous state. Errors are logged and returned as false, and before
// initialisation it reports true without doing anything.
base::Task<bool> SetupAction::fullSetup() {
    auto& c = container();
    if (!c.read(initProvider)) {
        co_return true;
    }
    c.notifier(proxiesActionProvider).cancelDelayTests();
    c.notifier(delayDataSourceProvider).setState(DelayMapView());
    auto apply = applyProfile(true);
    c.notifier(logsProvider).setState(FixedList<Log>(5000));
    c.notifier(requestsProvider).setState(FixedList<TrackerInfo>(2000));
    c.notifier(dnsQueriesProvider).setState(FixedList<DnsQuery>(3000));
    c.notifier(dnsQueryCountProvider).setState(0);
    c.notifier(requestCountProvider).setState(0);
    std::exception_ptr error;
    bool result = false;
    try {
        result = co_await std::move(apply);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("fullSetup ===> " + compactError(error));
        co_return false;
    }
    co_return result;
}

// Schedules an apply just for a profile that is not custom and has the standard extend type.
// Others, or no profile, are left alone.
void SetupAction::applyIfGlobalRulesUsed() {
    const auto& profile = container().read(currentProfileProvider);
    if (profile && profile->type != ProfileType::custom &&
        profile->extendType == ExtendType::standard) {
        applyProfileDebounce();
    }
}

// ---- TUN and mode ----

base::Task<bool> SetupAction::requestAdmin(bool tunEnabled) {
    auto& c = container();
    if (!tunEnabled || c.read(safeModeProvider) ||
        c.read(authorizedTunEnableProvider) != TunAuthorizationState::none) {
        co_return true;
    }
    auto& state = c.notifier(authorizedTunEnableProvider);
    // Set before the await so that a second caller arriving during the prompt sees a state other
    // than none and does not open another prompt.
    state.setState(TunAuthorizationState::unauthorized);
    AuthorizeCode code = co_await authorizeCore();
    switch (code) {
        case AuthorizeCode::error:
            // Back to none, so that switching TUN on again asks again. The stored switch is turned
            // off as well, or the next apply would bring up the prompt unasked.
            state.setState(TunAuthorizationState::none);
            c.notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
                p.tun.enable = false;
                return p;
            });
            commandShell().showBanner(currentAppLocalizations().tunAuthorizationFailed(),
                                      BannerLevel::error);
            co_return true;
        // No change was needed to obtain the rights, so the running core can be used as it is,
        // unlike with success, where it has to be restarted.
        case AuthorizeCode::none:
            state.setState(TunAuthorizationState::authorized);
            co_return true;
        case AuthorizeCode::success:
            state.setState(TunAuthorizationState::authorized);
            co_return false;
    }
    co_return true;
}

base::Task<AuthorizeCode> SetupAction::authorizeCore() {
    if (installedAuthorizer) {
        co_return co_await installedAuthorizer();
    }
    HelperBanner banner = [](const QString& text) {
        commandShell().showBanner(text, BannerLevel::error);
    };
    co_return co_await systemFacade().authorizeCore(std::move(banner));
}

base::Task<bool> SetupAction::restartCoreAfterAuthorization() {
    std::exception_ptr error;
    bool result = false;
    try {
        result = co_await container().notifier(coreActionProvider).restartCore();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // With the state back at none, the next setup with TUN enabled asks for authorisation
        // again instead of counting on a restart that failed.
        container().notifier(authorizedTunEnableProvider).setState(TunAuthorizationState::none);
        std::rethrow_exception(error);
    }
    co_return result;
}

// Stores a new mode and, where possible, carries the user's chosen line into the main group of
// that mode first. If the line cannot be carried, the mode stays as it is. Direct is ignored here.
base::Task<void> SetupAction::changeMode(Mode mode) {
    if (mode == Mode::direct) {
        co_return;
    }
    // Recorded before the modeSwitching_ check, so that a switch waiting below can tell after its
    // await that another mode has been asked for.
    requestedMode_ = mode;
    if (modeSwitching_) {
        co_return;
    }
    auto& c = container();
    if (c.read(patchClashConfigProvider).mode != mode) {
        std::vector<Group> groups = c.read(groupsProvider);
        const SharedGroup current = c.read(simpleCurrentGroupProvider);
        std::optional<Group> target = simpleMainGroupForMode(groups, mode);
        std::optional<Profile> profile = c.read(currentProfileProvider);
        // No groups although the profile has saved selections means that the configuration is not
        // available at the moment. Switching then could not keep the line, so the user is told
        // instead.
        Mode storedMode = c.read(patchClashConfigProvider).mode;
        if (storedMode != Mode::direct && !current && groups.empty() && profile &&
            !profile->selectedMap.empty()) {
            commandShell().showBanner(currentAppLocalizations().platformConfigUnavailable(),
                                      BannerLevel::error);
            co_return;
        }
        std::optional<std::string> line;
        if (current) {
            line = c.read(selectedProxyNameProvider(current->name));
        }
        // Carrying is needed when the groups differ and the current group does not already point
        // at the target. With current group A on line X and target B, X is carried into B; if A is
        // set to B itself, nothing has to be carried.
        if (current && line &&
            (!target || (current->name != target->name && *line != target->name))) {
            modeSwitching_ = true;
            // A copy of the shared flag outlives this object. After the await it must be read
            // before any member, because the action may have been destroyed meanwhile.
            auto alive = alive_;
            std::exception_ptr error;
            bool carried = false;
            try {
                carried = co_await carryModeLine(target, groups, current->name, *line);
            } catch (...) {
                error = std::current_exception();
            }
            if (!*alive) {
                co_return;
            }
            modeSwitching_ = false;
            if (error) {
                std::rethrow_exception(error);
            }
            std::optional<int64_t> profileId;
            if (profile) {
                profileId = profile->id;
            }
            // The await gave other actions time to run. The mode is stored only if the requested
            // mode, profile, group and chosen line are all still those the switch began with.
            auto nowGroup = c.read(simpleCurrentGroupProvider);
            bool stillSame = carried && requestedMode_ == mode &&
                             c.read(currentProfileIdProvider) == profileId && nowGroup &&
                             nowGroup->name == current->name &&
                             c.read(selectedProxyNameProvider(current->name)) == line;
            if (!stillSame) {
                co_return;
            }
        }
        std::optional<std::string> shown;
        if (target) {
            shown = target->name;
        } else if (mode == Mode::global) {
            shown = "GLOBAL";
        }
        if (shown) {
            c.notifier(proxiesActionProvider).updateCurrentGroupName(*shown);
        }
    }
    c.notifier(patchClashConfigProvider).update([mode](PatchClashConfig p) {
        p.mode = mode;
        if (mode == Mode::rule) {
            p.geoAutoUpdate = true;
        }
        return p;
    });
}

// Returns true when the target group ends up on the wanted line. The reference parameters belong
// to changeMode's frame, so the caller must await this task directly and not detach it.
base::Task<bool> SetupAction::carryModeLine(const std::optional<Group>& target,
                                            const std::vector<Group>&,
                                            const std::string& currentGroup,
                                            const std::string& line) {
    auto& c = container();
    std::optional<std::string> carried;
    if (target) {
        // The line itself is preferred; the current group's name is the second choice, for a
        // target that contains that group as a member. With line X and group A, a target holding
        // both gets X.
        for (const std::string* candidate : {&line, &currentGroup}) {
            bool member = std::any_of(target->all.begin(), target->all.end(),
                                      [&](const Proxy& p) { return p.name == *candidate; });
            if (member) {
                carried = *candidate;
                break;
            }
        }
    }
    if (!carried) {
        commandShell().showBanner(currentAppLocalizations().simpleNoAvailableLine(),
                                  BannerLevel::error);
        co_return false;
    }
    auto& proxies = c.notifier(proxiesActionProvider);
    if (target->type == GroupType::Selector) {
        // A connected core has to make the change itself. Otherwise the choice is just saved, and
        // the next setup sends it with the selected map.
        if (c.read(coreStatusProvider) == CoreStatus::connected) {
            co_return co_await proxies.changeProxy(target->name, *carried, false);
        }
        proxies.updateCurrentSelectedMap(target->name, *carried);
        co_return true;
    }
    // Groups of other types are not switched by hand here, so the change succeeds only if such a
    // group is already on the wanted line.
    if (target->now == carried) {
        co_return true;
    }
    commandShell().showBanner(currentAppLocalizations().changeProxyFailedTip(), BannerLevel::error);
    co_return false;
}

}  // namespace velquin
