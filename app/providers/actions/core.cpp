/*
 * Brings the core up, restarts it and keeps coreStatusProvider in step with the result. A start
 * and a restart both pass their lifecycle result to applyLifecycleResult, which initialises the
 * core and marks it connected; a failure marks it disconnected. Restart requests share one worker,
 * which then applies the setup again until no newer request is left.
 */
#include "app/providers/actions/core.h"

#include "app/common/util/print.h"
#include "app/core/core_method.h"
#include "app/core/error_messages.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/app.h"
#include "app/providers/connect_gate.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/view.h"

namespace velquin {

const reactive::NotifierProvider<CoreAction> coreActionProvider("coreActionProvider");

void CoreAction::setStatus(CoreStatus status) {
    container().notifier(coreStatusProvider).setState(status);
}

// For callers that cannot handle a failure: it ends in the log and a banner, whereas reviveCore
// passes it on.
base::Task<void> CoreAction::startCore() {
    std::exception_ptr error;
    try {
        co_await bringUp();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // The failure's record is for the log; the user reads the app's sentence for it.
        commonPrint.log("start core failed: " + compactError(error), base::LogLevel::error);
        commandShell().showBanner(userFacingErrorMessage(error, currentAppLocalizations()),
                                  BannerLevel::error);
    }
}

// False means that nothing was started, either because no lifecycle is set or because the core
// needs no start.
base::Task<bool> CoreAction::reviveCore() {
    const auto& lifecycle = container().read(coreLifecycleProvider);
    if (!lifecycle || !lifecycle->needsStart()) {
        co_return false;
    }
    commonPrint.log("starting a new core: the last one is gone");
    // The new core holds no configuration: the next apply is never skipped.
    globalState().appliedConfigMd5.reset();
    co_await bringUp();
    co_return true;
}

base::Task<void> CoreAction::bringUp() {
    setStatus(CoreStatus::connecting);
    std::exception_ptr error;
    try {
        CoreLifecycleResult result = co_await startLifecycle();
        co_await applyLifecycleResult(result);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        setStatus(CoreStatus::disconnected);
        std::rethrow_exception(error);
    }
}

base::Task<CoreLifecycleResult> CoreAction::startLifecycle() {
    co_return co_await coreLifecycleOf(container()).start();
}

base::Task<CoreLifecycleResult> CoreAction::restartLifecycle() {
    co_return co_await coreLifecycleOf(container()).restart();
}

base::Task<bool> CoreAction::applyLifecycleResult(CoreLifecycleResult result, bool statusFirst) {
    // A superseded result changes no status and skips the initialisation. bringUp ignores the
    // false; the restart worker stops on it.
    if (result.outcome == CoreLifecycleOutcome::superseded) {
        co_return false;
    }
    // A restart reports connected before the initialisation, a start only after it. Work that
    // checks for connected, such as the traffic poll, therefore waits for a first start to be
    // initialised. If initCore throws, the caller's handler sets disconnected in both cases.
    if (statusFirst) {
        setStatus(CoreStatus::connected);
        co_await initCore();
    } else {
        co_await initCore();
        setStatus(CoreStatus::connected);
    }
    co_return true;
}

base::Task<void> CoreAction::initCore() {
    auto& c = container();
    bool initialised = co_await coreOf(c).isInit();
    // A core that is already initialised is not initialised again; only the groups and external
    // providers are refreshed from it.
    if (initialised) {
        co_await c.notifier(proxiesActionProvider).updateGroups();
        auto fetch = [&c]() { return coreOf(c).getExternalProviders(); };
        co_await c.notifier(providersProvider).syncProviders(fetch);
        co_return;
    }
    CoreController controller(coreOf(c));
    co_await controller.init(c.read(versionProvider));
}

base::Task<bool> CoreAction::restartCore() {
    // Counted before the worker is looked at, so that a worker already running sees the request
    // and makes another pass.
    ++restartRequests_;
    if (!restartWorker_) {
        restartWorker_ = base::Shared<bool>(runRestartWorker());
    }
    // A copy, because the worker resets restartWorker_ before it finishes while callers still wait
    // for its result.
    auto worker = *restartWorker_;
    co_return co_await worker.get();
}

base::Task<bool> CoreAction::runRestartWorker() {
    auto& c = container();
    std::exception_ptr error;
    bool result = true;
    try {
        setStatus(CoreStatus::connecting);
        CoreLifecycleResult lifecycle = co_await restartLifecycle();
        bool applied = co_await applyLifecycleResult(lifecycle, true);
        if (!applied) {
            restartWorker_.reset();
            co_return false;
        }
        int64_t handled = 0;
        // Requests that arrive during a pass are merged into one more. With one request the first
        // pass sets handled to 1; if two more arrive meanwhile, the count is 3 and a single second
        // pass covers both. Callers get the result of the last pass.
        while (handled < restartRequests_) {
            handled = restartRequests_;
            auto& setup = c.notifier(setupActionProvider);
            if (c.read(isStartProvider)) {
                if (canConnect(c)) {
                    result = co_await setup.run(true, true);
                } else {
                    result = false;
                }
            } else {
                result = co_await setup.applyProfile(true);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared on failure too, or the next restartCore would wait on this finished worker instead
    // of starting a new one.
    restartWorker_.reset();
    if (error) {
        setStatus(CoreStatus::disconnected);
        std::rethrow_exception(error);
    }
    co_return result;
}

// A failed report is logged and does not reach the caller; without a connected core there is
// nothing to tell.
base::Task<void> CoreAction::reportNetworkChange() {
    auto& c = container();
    if (c.read(coreStatusProvider) != CoreStatus::connected) {
        co_return;
    }
    std::exception_ptr error;
    try {
        co_await coreOf(c).reportNetworkChange();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("reportNetworkChange error: " + compactError(error),
                        coreFailureLogLevel(error));
    }
}

}  // namespace velquin
