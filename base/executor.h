#pragma once
// The UI thread's scheduler. All app logic posts work and timers through the current
// Executor: QtExecutor in the app, VirtualLoop (virtual time) in tests.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>

#include "base/clock.h"

namespace base {

using TimerId = uint64_t;

class Executor {
public:
    Executor() = default;
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    virtual ~Executor();

    // Runs fn on the executor's thread on a later turn, in posting order. Safe from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn once after `delay` (negative counts as zero). Executor thread only.
    // Timers due at the same moment run in the order they were started.
    virtual TimerId postDelayed(Millis delay, std::function<void()> fn) = 0;
    // Cancels a timer that has not fired; unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
    virtual Clock& clock() = 0;

    // Work running off the executor's thread that will post back (worker jobs). The
    // executor's destructor waits for it; VirtualLoop waits for it before calling itself idle.
    virtual void beginExternalWork() = 0;
    virtual void endExternalWork() = 0;

    // The executor installed on this thread; aborts when there is none.
    static Executor& current();
    static Executor* currentOrNull();

    // Detached tasks are owned by the executor they were detached on, so that a task
    // still suspended when the executor goes away is destroyed rather than leaked.
    void adoptDetached(std::coroutine_handle<> frame);
    void releaseDetached(std::coroutine_handle<> frame);

    // False once the executor is gone: lets long-lived objects (a process-wide debouncer's
    // timers) outlive a test's loop without calling into it.
    std::shared_ptr<const bool> liveness() const { return alive_; }

protected:
    // Concrete executors call this first in their destructor (it needs cancel()), then
    // markDestroyed().
    void destroyDetachedTasks();
    void markDestroyed() { *alive_ = false; }

private:
    std::unordered_set<void*> detached_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Where an error goes that escapes a posted function, a timer callback or a detached task:
// the app's error guard once it installs one. Without one, the executor of the app's loop
// logs it and a virtual loop lets it through to its caller (the test).
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
// Returns the previous handler; an empty one removes it.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
bool hasUncaughtErrorHandler();
// Hands the error to the handler, or logs it at warning level when there is none.
void reportUncaughtError(std::exception_ptr error) noexcept;
// Runs fn; an escaping error goes to reportUncaughtError.
void runGuarded(const std::function<void()>& fn) noexcept;

// Installs an executor as this thread's current one for a scope.
class ScopedCurrentExecutor {
public:
    explicit ScopedCurrentExecutor(Executor* executor);
    ~ScopedCurrentExecutor();
    ScopedCurrentExecutor(const ScopedCurrentExecutor&) = delete;
    ScopedCurrentExecutor& operator=(const ScopedCurrentExecutor&) = delete;

private:
    Executor* previous_;
};

}  // namespace base
