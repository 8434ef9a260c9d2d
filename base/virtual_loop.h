#pragma once
// VirtualLoop: a deterministic executor on virtual time, for tests. Nothing runs until the
// test drives the loop; advance() moves time and runs every task and timer due, in order
// of due time (then start order). Worker jobs take no virtual time: the loop waits for
// them whenever it would otherwise be idle. Installs itself as the current executor for
// its lifetime.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "base/executor.h"
#include "base/task.h"

namespace base {

class VirtualLoop final : public Executor {
public:
    // 2026-01-01T00:00:00Z: a fixed wall clock, so tests print stable dates.
    static constexpr int64_t kDefaultWallStart = 1767225600000;

    explicit VirtualLoop(int64_t wallStartMillis = kDefaultWallStart);
    ~VirtualLoop() override;

    void post(std::function<void()> fn) override;
    TimerId postDelayed(Millis delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    Clock& clock() override { return clock_; }
    void beginExternalWork() override;
    void endExternalWork() override;

    TimePoint now() const { return clock_.now(); }
    // Virtual time passed since the loop was made.
    Millis elapsed() const { return now_.time_since_epoch(); }

    // Runs what is due now (posted tasks, due timers, worker results); time stands still.
    void runUntilIdle();
    // Moves time forward by `duration`, running everything due on the way.
    void advance(Millis duration);
    // Advances to the next timer and runs it with everything due then; false when none.
    bool advanceToNextTimer();
    size_t pendingTimers() const;

    // Drives the loop, jumping from timer to timer, until the task finishes; returns its
    // result. Throws std::logic_error when it cannot finish (idle, no timer left).
    template <class T>
    decltype(auto) run(Task<T>& task) {
        runUntilIdle();
        while (!task.done()) {
            if (!advanceToNextTimer()) {
                throw std::logic_error("VirtualLoop::run: the task can never finish");
            }
        }
        return task.result();
    }
    template <class T>
    T run(Task<T>&& task) {
        Task<T> t = std::move(task);
        if constexpr (std::is_void_v<T>) {
            run(t);
        } else {
            return std::move(run(t));
        }
    }

    // Moves the wall clock (the user changed the system time); monotonic time is unchanged.
    void setWallMillis(int64_t wallMillis);

private:
    class VirtualClock final : public Clock {
    public:
        explicit VirtualClock(const VirtualLoop& loop) : loop_(loop) {}
        TimePoint now() const override { return loop_.now_; }
        int64_t wallMillis() const override {
            return loop_.wallOffset_ + loop_.now_.time_since_epoch().count();
        }

    private:
        const VirtualLoop& loop_;
    };

    bool runPosted();
    bool runDueTimer(TimePoint limit);

    VirtualClock clock_;
    TimePoint now_{};
    int64_t wallOffset_;
    ScopedCurrentExecutor scope_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;
    int externalWork_ = 0;

    struct TimerKey {
        TimePoint due;
        uint64_t seq;
        bool operator<(const TimerKey& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    std::map<TimerKey, std::function<void()>> timers_;
    std::unordered_map<TimerId, TimerKey> timerKeys_;
    uint64_t nextTimer_ = 1;
};

}  // namespace base
