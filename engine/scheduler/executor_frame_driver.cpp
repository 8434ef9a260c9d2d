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
    // The next vsync boundary after now and after the last frame. Executor timers count
    // whole milliseconds, so the timer fires at the boundary rounded to the nearest one;
    // the frame's time stamp is the exact boundary.
    int64_t k = std::max(nowUs / interval + 1, lastBoundary_ + 1);
    int64_t targetUs = k * interval;
    int64_t delayMs = std::max<int64_t>(0, (targetUs + 500) / 1000 - nowUs / 1000);
    timer_ = executor_.postDelayed(base::Millis(delayMs), [this, k, targetUs] {
        timer_ = 0;
        lastBoundary_ = k;
        fire(Duration(targetUs));
    });
}

bool ExecutorFrameDriver::runPendingFrameNow() {
    if (!timer_)
        return false;
    executor_.cancel(timer_);
    timer_ = 0;
    int64_t interval =
        scheduler_ ? std::max<int64_t>(1000, scheduler_->frameInterval().count()) : 16667;
    lastBoundary_ = now().count() / interval;
    fire(now());
    return true;
}

void ExecutorFrameDriver::fire(Duration at) {
    if (scheduler_)
        scheduler_->handleFrame(at);
}

}  // namespace engine
