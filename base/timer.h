#pragma once
// Timer: a one-shot or periodic timer on an executor (the current one by default).
// Stops on destruction; start() while running restarts it. The callback may stop,
// restart or destroy its own timer. A timer that outlives its executor is inert.

#include <functional>
#include <memory>

#include "base/clock.h"
#include "base/executor.h"

namespace base {

class Timer {
public:
    Timer();
    explicit Timer(Executor& executor);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Runs fn once after `delay`.
    void start(Millis delay, std::function<void()> fn);
    // Runs fn every `interval` (at least 1 ms), measured from the start, without drift.
    void startPeriodic(Millis interval, std::function<void()> fn);
    void stop();
    bool isActive() const { return id_ != 0 && *executorAlive_; }

private:
    void schedule(TimePoint due);

    Executor* executor_;
    std::shared_ptr<const bool> executorAlive_;
    TimerId id_ = 0;
    Millis interval_{0};
    std::function<void()> fn_;
};

}  // namespace base
