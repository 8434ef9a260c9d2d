/*
 * Builds one-shot and periodic timers from the executor's single delayed callbacks. id_ is nonzero
 * while a callback is pending, and executorAlive_ is checked before the executor is used to
 * schedule or cancel.
 */
#include "base/timer.h"

#include <algorithm>

namespace base {

Timer::Timer() : Timer(Executor::current()) {}

Timer::Timer(Executor& executor) : executor_(&executor), executorAlive_(executor.liveness()) {}

Timer::~Timer() {
    stop();
}

void Timer::start(Millis delay, std::function<void()> fn) {
    stop();
    interval_ = Millis{0};
    fn_ = std::move(fn);
    schedule(executor_->clock().now() + std::max(delay, Millis{0}));
}

void Timer::startPeriodic(Millis interval, std::function<void()> fn) {
    stop();
    interval_ = std::max(interval, Millis{1});
    fn_ = std::move(fn);
    schedule(executor_->clock().now() + interval_);
}

void Timer::stop() {
    if (id_ != 0 && *executorAlive_) {
        executor_->cancel(id_);
    }
    id_ = 0;
}

void Timer::schedule(TimePoint due) {
    if (!*executorAlive_) {
        return;
    }
    // due is absolute, so lateness does not add up: a 250 ms timer that runs at 260 next waits 240
    // ms, until 500.
    Millis delay = std::max(due - executor_->clock().now(), Millis{0});
    id_ = executor_->postDelayed(delay, [this, due] {
        id_ = 0;
        if (interval_.count() > 0) {
            schedule(due + interval_);
            // The callback may destroy this timer: keep what it needs on the stack.
            auto fn = fn_;
            fn();
        } else {
            // Moved out first, since the callback may destroy this timer or restart it with a new
            // fn_.
            auto fn = std::move(fn_);
            fn_ = nullptr;
            fn();
        }
    });
}

}  // namespace base
