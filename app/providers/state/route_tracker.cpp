/*
 * Keeps one RouteState current from three listened providers and from calls made from outside.
 * Start and suspend changes reach syncProxied through a posted task, while a core status other
 * than connected clears synced and live at once, until the next snapshot sets them again.
 */
#include "app/providers/state/route_tracker.h"

#include "app/providers/app.h"
#include "app/providers/state/connection.h"
#include "base/executor.h"

namespace velquin {

const reactive::NotifierProvider<RouteTracker> routeTrackerProvider("routeTrackerProvider");

RouteState RouteTracker::build(reactive::Ref& ref) {
    // Each build gets its own flag, and queued tasks hold a copy of the pointer, so they can test
    // it without touching the tracker.
    alive_ = std::make_shared<bool>(true);
    ref.onDispose([alive = alive_] { *alive = false; });
    ref.listen<bool>(isStartProvider,
                     [this](const std::optional<bool>&, const bool&) { scheduleSyncProxied(); });
    ref.listen<bool>(suspendProvider,
                     [this](const std::optional<bool>&, const bool&) { scheduleSyncProxied(); });
    ref.listen<CoreStatus>(coreStatusProvider,
                           [this](const std::optional<CoreStatus>&, const CoreStatus& status) {
                               if (status != CoreStatus::connected)
                                   dropSync();
                           });
    RouteState initial;
    // Read, not watched: a change then updates one field through the listeners instead of building
    // a new state with its counters at zero.
    initial.proxied = ref.read(isStartProvider) && !ref.read(suspendProvider);
    return initial;
}

bool RouteTracker::proxiedNow() {
    return ref().read(isStartProvider) && !ref().read(suspendProvider);
}

void RouteTracker::scheduleSyncProxied() {
    // At the end of this turn: the change that is being told has finished by then.
    base::Executor::current().post([this, alive = alive_] {
        if (*alive)
            syncProxied();
    });
}

void RouteTracker::syncProxied() {
    const bool proxied = proxiedNow();
    if (proxied != state().proxied)
        setState(copyWith(state(), [&](RouteState& s) { s.proxied = proxied; }));
}

void RouteTracker::dropSync() {
    if (!state().synced && !state().live)
        return;
    setState(copyWith(state(), [](RouteState& s) {
        s.synced = false;
        s.live = false;
    }));
}

void RouteTracker::applySnapshot(const RouteSnapshot& snapshot) {
    if (!mounted())
        return;
    setState(copyWith(state(), [&](RouteState& s) {
        s.coreEpoch = snapshot.coreEpoch;
        s.routeVersion = snapshot.routeVersion;
        // Must be tested before synced is set below. Only the first snapshot after losing step
        // counts: hostEpoch 4 becomes 5, and a second snapshot leaves it at 5.
        if (!s.synced)
            ++s.hostEpoch;
        s.synced = true;
        s.live = true;
    }));
}

void RouteTracker::bumpHostEpoch() {
    if (mounted())
        setState(copyWith(state(), [](RouteState& s) { ++s.hostEpoch; }));
}

void RouteTracker::markResumed() {
    if (mounted())
        setState(copyWith(state(), [](RouteState& s) { ++s.resumes; }));
}

}  // namespace velquin
