#include "engine/scheduler/executor_frame_driver.h"

namespace engine {

ExecutorFrameDriver::~ExecutorFrameDriver() {
    if (timer_ && *executorAlive_)
        executor_.cancel(timer_);
}

Duration ExecutorFrameDriver::now() const {
    return std::chrono::duration_cast<Duration>(executor_.clock().now().time_since_epoch());
}

void ExecutorFrameDriver::requestFrame() {
    if (timer_)
        return;
    int64_t interval = scheduler_ ? scheduler_->frameInterval().count() : 16667;
    interval = std::max<int64_t>(1000, interval);
    int64_t nowUs = now().count();
    // The next boundary strictly after now (and after the last frame), in whole milliseconds
    // because executor timers are.
    int64_t next = (nowUs / interval + 1) * interval;
    if (next <= lastFrame_.count())
        next = lastFrame_.count() + interval;
    int64_t delayMs = (next - nowUs + 999) / 1000;
    timer_ = executor_.postDelayed(base::Millis(delayMs), [this] {
        timer_ = 0;
        fire();
    });
}

bool ExecutorFrameDriver::runPendingFrameNow() {
    if (!timer_)
        return false;
    executor_.cancel(timer_);
    timer_ = 0;
    fire();
    return true;
}

void ExecutorFrameDriver::fire() {
    lastFrame_ = now();
    if (scheduler_)
        scheduler_->handleFrame(lastFrame_);
}

}  // namespace engine
