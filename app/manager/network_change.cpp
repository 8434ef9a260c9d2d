#include "app/manager/network_change.h"

#include <algorithm>

#include "app/common/util/function.h"
#include "app/common/util/print.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/system.h"
#include "app/providers/state/route_tracker.h"
#include "app/state.h"

namespace velquin {

namespace {

// Reads the container when the quiet period is over: tests and the exit may have replaced it.
base::Task<void> reportToCore() {
    if (globalState().hasContainer())
        co_await globalState().container().notifier(coreActionProvider).reportNetworkChange();
}

}  // namespace

base::Task<void> NetworkChangeHandler::handleConnectivityChanged(
    platform::ConnectivityResults results) {
    commonPrint.log("connectivityChanged " + platform::toString(results));
    auto& c = globalState().container();
    c.notifier(systemActionProvider).updateLocalIp().detach();
    const bool hasVpn = std::find(results.begin(), results.end(),
                                  platform::ConnectivityResult::vpn) != results.end();
    if (hasVpn == hadVpn_) {
        c.notifier(routeTrackerProvider).bumpHostEpoch();
        debouncer().call(FunctionTag::networkChange, &reportToCore, kReportDelay);
    }
    hadVpn_ = hasVpn;
    co_return;
}

}  // namespace velquin
