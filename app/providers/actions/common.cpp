/*
 * Turns the running toggle, the mode cycle and the traffic poll into calls on the setup action,
 * the core and the state providers. The current state is read from the providers when an operation
 * runs, not kept here; trafficBusy_ is the one flag these operations hold between calls. A poll
 * reads two figures from the core and writes back those that arrived.
 */
#include "app/providers/actions/common.h"

#include "app/common/util/print.h"
#include "app/core/core_method.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/view.h"

namespace velquin {

const reactive::NotifierProvider<CommonAction> commonActionProvider("commonActionProvider");

void CommonAction::toggleRunning() {
    runToggle(!container().read(isStartProvider)).detach();
}

base::Task<void> CommonAction::runToggle(bool target) {
    auto& c = container();
    // Only a start can ask for initialisation, and only while initProvider is still false.
    const bool initialize = target && !c.read(initProvider);
    auto job = [&c, target, initialize] {
        return c.notifier(setupActionProvider).setRunning(target, initialize);
    };
    co_await globalState().safeRun<bool>(job);
}

base::Task<void> CommonAction::updateMode() {
    auto& c = container();
    Mode next = Mode::rule;
    switch (c.read(patchClashConfigProvider).mode) {
        case Mode::rule:
            next = Mode::global;
            break;
        case Mode::global:
            next = Mode::direct;
            break;
        case Mode::direct:
            next = Mode::rule;
            break;
    }
    // Direct mode is written straight to the configuration; global and rule go through changeMode
    // of the setup action.
    if (next == Mode::direct) {
        c.notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
            p.mode = Mode::direct;
            return p;
        });
        co_return;
    }
    co_await c.notifier(setupActionProvider).changeMode(next);
}

// Turns a failed read into an empty result, so that losing one figure does not keep the other from
// being stored.
base::Task<std::optional<Traffic>> CommonAction::readTraffic(base::Task<Traffic> read) {
    std::exception_ptr error;
    try {
        co_return co_await std::move(read);
    } catch (...) {
        error = std::current_exception();
    }
    commonPrint.log("updateTraffic error: " + compactError(error), coreFailureLogLevel(error));
    co_return std::nullopt;
}

base::Task<void> CommonAction::updateTraffic() {
    auto& c = container();
    // Only a core that is up is asked; a lost one is started again by the next connect.
    if (trafficBusy_ || c.read(coreStatusProvider) != CoreStatus::connected) {
        co_return;
    }
    trafficBusy_ = true;
    std::exception_ptr error;
    try {
        const bool onlyProxy = c.read(appSettingProvider).onlyStatisticsProxy;
        auto& core = coreOf(c);
        auto current = readTraffic(core.getTraffic(onlyProxy));
        auto total = readTraffic(core.getTotalTraffic(onlyProxy));
        std::optional<Traffic> sample = co_await std::move(current);
        std::optional<Traffic> totals = co_await std::move(total);
        // The notifier may have been disposed while the reads were awaited; their results are
        // dropped then.
        if (mounted()) {
            if (sample) {
                c.notifier(trafficsProvider).addTraffic(*sample);
            }
            if (totals) {
                c.notifier(totalTrafficProvider).setState(*totals);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after a failure too: a flag left true would make every later poll return at once.
    trafficBusy_ = false;
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace velquin
