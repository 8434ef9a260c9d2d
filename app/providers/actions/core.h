#pragma once
// CoreAction: starts the core's lifecycle at launch, restarts it with coalescing (one
// lifecycle restart per worker, follow-up passes until no newer request is left),
// initialises a fresh core and reports network changes. The only writer of the core status
// besides the crash handler.

#include <cstdint>
#include <optional>

#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/providers/actions/setup.h"
#include "app/state.h"
#include "base/shared.h"
#include "reactive/reactive.h"

namespace velquin {

class CoreAction : public reactive::Notifier<Empty> {
public:
    base::Task<void> startCore();
    // Starts a new core with a new session when the last one was lost or never came up, as
    // at launch, and initialises it; true when it did. Failures reach the caller.
    base::Task<bool> reviveCore();
    base::Task<CoreLifecycleResult> startLifecycle();
    base::Task<bool> restartCore();
    base::Task<CoreLifecycleResult> restartLifecycle();
    base::Task<void> initCore();
    base::Task<void> reportNetworkChange();

    int64_t restartRequests() const { return restartRequests_; }

protected:
    Empty build(reactive::Ref&) override { return {}; }

private:
    reactive::Container& container() { return ref().container(); }
    base::Task<bool> runRestartWorker();
    // Starts the lifecycle and initialises the core, with the status on the way; failures
    // leave it disconnected and reach the caller.
    base::Task<void> bringUp();
    base::Task<bool> applyLifecycleResult(CoreLifecycleResult result, bool statusFirst = false);
    void setStatus(CoreStatus status);

    int64_t restartRequests_ = 0;
    std::optional<base::Shared<bool>> restartWorker_;
};

extern const reactive::NotifierProvider<CoreAction> coreActionProvider;

}  // namespace velquin
