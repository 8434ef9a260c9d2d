#pragma once
// RouteTracker: how the machine's traffic is routed, as both sides see it: the core's
// routing generation from its "routeChanged" events, the host's own network generation,
// whether traffic is proxied now, whether the app is in step with the core, and how often
// the app came back to the foreground.

#include <cstdint>
#include <memory>

#include "app/models/core_payload.h"
#include "app/models/record_support.h"
#include "reactive/reactive.h"

namespace velquin {

struct RouteState {
    int64_t coreEpoch = 0;
    int64_t routeVersion = 0;
    int64_t hostEpoch = 0;
    bool proxied = false;
    bool synced = false;
    bool live = false;
    int64_t resumes = 0;

    bool operator==(const RouteState&) const = default;
};
VELQUIN_RECORD(RouteState, coreEpoch, routeVersion, hostEpoch, proxied, synced, live, resumes)

class RouteTracker : public reactive::Notifier<RouteState> {
public:
    void applySnapshot(const RouteSnapshot& snapshot);
    void bumpHostEpoch();
    void markResumed();

protected:
    RouteState build(reactive::Ref& ref) override;

private:
    void scheduleSyncProxied();
    void syncProxied();
    void dropSync();
    bool proxiedNow();

    // Cleared when the container lets the tracker go, so a queued sync finds it gone.
    std::shared_ptr<bool> alive_;
};

extern const reactive::NotifierProvider<RouteTracker> routeTrackerProvider;

}  // namespace velquin
