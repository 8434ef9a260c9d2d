#pragma once
// The core the command objects drive: its command interface and its lifecycle, both set by
// start-up (tests override them).

#include <memory>

#include "app/core/core_controller.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class CoreService;

// The lifecycle of the core behind the command interface.
class CoreLifecycleControl {
public:
    virtual ~CoreLifecycleControl() = default;
    virtual base::Task<CoreLifecycleResult> start() = 0;
    virtual base::Task<CoreLifecycleResult> restart() = 0;
    // Closes the core command interface; a second call shares the first close.
    virtual base::Task<void> close() = 0;
    // No core runs and no start is on its way: the session was lost (the process died or
    // stopped answering) or the last start failed. The next connect starts one.
    virtual bool needsStart() const { return false; }
};

// The desktop core service as the commands drive it.
class CoreServiceLifecycle final : public CoreLifecycleControl {
public:
    explicit CoreServiceLifecycle(std::shared_ptr<CoreService> service)
        : service_(std::move(service)) {}
    base::Task<CoreLifecycleResult> start() override;
    base::Task<CoreLifecycleResult> restart() override;
    base::Task<void> close() override;
    bool needsStart() const override;

private:
    std::shared_ptr<CoreService> service_;
};

// The core the commands drive; start-up sets it, tests override it.
extern const reactive::StateProvider<std::shared_ptr<CoreHandlerInterface>> commandCoreProvider;
extern const reactive::StateProvider<std::shared_ptr<CoreLifecycleControl>> coreLifecycleProvider;

// The command interface of the container's core; fails "core_unavailable" when none is set.
CoreHandlerInterface& coreOf(reactive::Container& container);
CoreLifecycleControl& coreLifecycleOf(reactive::Container& container);

}  // namespace velquin
