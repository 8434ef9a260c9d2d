#pragma once
// Timing helpers that decide when work runs: the keyed debouncer and throttler (work they
// run never throws to its scheduler; failures are logged), bounded retry, a time-out with
// a substitute result, runAfterFrame, the single-flight ResolveOnce and handleWatch.
// UI thread only; all timing goes through the current executor.

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "base/delay.h"
#include "base/shared.h"
#include "base/task.h"
#include "base/timeout.h"
#include "base/timer.h"

namespace velquin {

enum class FunctionTag {
    applyProfile,
    autoLaunch,
    changeProxy,
    coreErrorNotifier,
    dialerLoopNotifier,
    loadedProvider,
    networkChange,
    savePreferences,
    suspend,
    updateConfig,
    updateDelay,
    updateGroups,
};

// "FunctionTag.savePreferences"
std::string toString(FunctionTag tag);

// A debounce or throttle key: a tag, or a tag paired with a text (changeProxy per group).
struct FunctionKey {
    FunctionTag tag;
    std::optional<QString> name;

    FunctionKey(FunctionTag t) : tag(t) {}  // NOLINT: a tag is a key
    FunctionKey(FunctionTag t, QString n) : tag(t), name(std::move(n)) {}
    bool operator==(const FunctionKey&) const = default;
    bool operator<(const FunctionKey& o) const {
        if (tag != o.tag) {
            return tag < o.tag;
        }
        return name < o.name;
    }
};

// "FunctionTag.savePreferences", or "(FunctionTag.changeProxy, GroupA)" for a pair key.
std::string toString(const FunctionKey& key);

// Scheduled work: a plain function or one returning a Task<void>. Arguments are bound into
// the function.
using ScheduledTaskFn = std::function<base::Task<void>()>;

template <class F>
ScheduledTaskFn toScheduledTask(F&& fn) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&>, base::Task<void>>) {
        return ScheduledTaskFn(std::forward<F>(fn));
    } else {
        // Runs fn before its first (and only) suspension point, so capturing it is safe.
        return [fn = std::forward<F>(fn)]() mutable -> base::Task<void> {
            fn();
            co_return;
        };
    }
}

class Debouncer {
public:
    static constexpr base::Millis kDefaultDuration{600};

    // Runs only the last call of a burst, `duration` after that call.
    template <class F>
    void call(const FunctionKey& key, F&& fn, base::Millis duration = kDefaultDuration) {
        schedule(key, toScheduledTask(std::forward<F>(fn)), duration);
    }
    // Drops the key's pending call.
    void cancel(const FunctionKey& key);
    void cancelAll();
    bool isPending(const FunctionKey& key) const {
        auto it = pending_.find(key);
        return it != pending_.end() && it->second.timer->isActive();
    }

private:
    void schedule(const FunctionKey& key, ScheduledTaskFn fn, base::Millis duration);

    struct Pending {
        std::unique_ptr<base::Timer> timer;
        ScheduledTaskFn fn;
    };
    std::map<FunctionKey, Pending> pending_;
};

class Throttler {
public:
    static constexpr base::Millis kWindow{3000};

    // Runs fn at once and opens the key's quiet window; returns true (dropped, not queued)
    // while the window is open, false when fn was started.
    template <class F>
    bool call(const FunctionKey& key, F&& fn, base::Millis window = kWindow) {
        return start(key, toScheduledTask(std::forward<F>(fn)), window);
    }
    void cancelAll();

private:
    bool start(const FunctionKey& key, ScheduledTaskFn fn, base::Millis window);

    std::map<FunctionKey, std::unique_ptr<base::Timer>> windows_;
};

// The process-wide instances, made on first use.
Debouncer& debouncer();
Throttler& throttler();

// Runs fn, logging "Scheduled task <key> failed: <short error>" for a failure, whether it
// is thrown at once or later by the task; then ", " and the error's chain (its full text
// when the short form differs, and "caused by: " each nested error) when there is one.
void applyAndReport(const FunctionKey& key, const ScheduledTaskFn& fn);

// Runs task until retryIf says the result is fine, at most three attempts, 200 ms apart;
// returns the last result. An exception ends the retry and reaches the caller.
template <class T>
base::Task<T> retry(std::function<base::Task<T>()> task, std::function<bool(const T&)> retryIf) {
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        T result = co_await task();
        if (!retryIf(result) || attempt == kAttempts) {
            co_return result;
        }
        co_await base::delay(base::Millis{200});
    }
}

inline constexpr base::Millis kDefaultTimeout{180000};

// Waits for the task at most `timeout`; then the result is onTimeout's (which may throw)
// and the task's late result is ignored. Without onTimeout it throws base::TimeoutException.
template <class T>
base::Task<T> withTimeout(base::Task<T> task, std::function<base::Task<T>()> onTimeout = nullptr,
                          base::Millis timeout = kDefaultTimeout) {
    if (onTimeout) {
        return base::withTimeout(std::move(task), timeout, std::move(onTimeout));
    }
    return base::withTimeout(std::move(task), timeout);
}

// Frames come from the UI engine, which installs this when it runs.
class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    // Frames are enabled and the scheduler is ready to produce them.
    virtual bool canProduceFrames() const = 0;
    virtual void addPostFrameCallback(std::function<void()> fn) = 0;
    virtual void scheduleFrame() = 0;
};
FrameScheduler* setFrameScheduler(FrameScheduler* scheduler);

// After the next frame; on the next turn of the event loop when no frame will come.
void runAfterFrame(std::function<void()> callback);

// A value resolved once, lazily, and shared by all callers; a failure is kept too.
template <class T>
class ResolveOnce {
public:
    explicit ResolveOnce(std::function<base::Task<T>()> resolver)
        : resolver_(std::move(resolver)) {}

    base::Task<T> value() {
        if (!pending_.valid()) {
            pending_ = base::Shared<T>(resolver_());
        }
        return pending_.get();
    }
    bool isResolved() const { return pending_.done(); }

private:
    std::function<base::Task<T>()> resolver_;
    base::Shared<T> pending_;
};

// Awaits fn's task and returns its result unchanged.
template <class F>
auto handleWatch(F fn) -> decltype(fn()) {
    co_return co_await fn();
}

}  // namespace velquin
