#pragma once
// One ordered exit: the cleanup, the window close, the core close and the process end, each
// awaited and none stopping the next, under one watchdog that ends the process when a step
// never completes. The watchdog runs on its own thread so that a step that blocks the UI
// thread cannot hold the exit.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "base/shared.h"
#include "base/task.h"

namespace velquin {

class ExitWatchdog {
public:
    virtual ~ExitWatchdog() = default;
    virtual void cancel() = 0;
};
// Calls `fire` once after `timeout` unless cancelled first; `fire` may run on any thread.
using ExitWatchdogFactory =
    std::function<std::unique_ptr<ExitWatchdog>(base::Millis timeout, std::function<void()> fire)>;
// A watchdog on its own thread, timed by the steady clock.
std::unique_ptr<ExitWatchdog> threadExitWatchdog(base::Millis timeout, std::function<void()> fire);
// A watchdog on the current executor's timers (tests on the virtual loop).
std::unique_ptr<ExitWatchdog> executorExitWatchdog(base::Millis timeout,
                                                   std::function<void()> fire);

class SystemExitCoordinator {
public:
    using Step = std::function<base::Task<void>()>;

    // `forceExit` ends the process from the watchdog; it must be safe on any thread.
    SystemExitCoordinator(base::Millis timeout, Step closeWindow, Step closeCore,
                          Step exitApplication, std::function<void()> forceExit,
                          ExitWatchdogFactory watchdog = threadExitWatchdog);
    ~SystemExitCoordinator();

    // The exit in progress, or a new one with this cleanup.
    base::Task<void> exit(Step cleanup);

private:
    base::Task<void> run(Step cleanup);
    base::Task<void> exitApplicationOnce();

    base::Millis timeout_;
    Step closeWindow_;
    Step closeCore_;
    Step exitApplication_;
    std::function<void()> forceExit_;
    ExitWatchdogFactory watchdogFactory_;
    std::shared_ptr<std::atomic<bool>> exitStarted_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ExitWatchdog> watchdog_;
    std::optional<base::Shared<void>> running_;
    std::optional<base::Shared<void>> exiting_;
};

}  // namespace velquin
