// Frames paced on a base::Executor: a requested frame runs as a timer at the next vsync
// boundary of the executor's clock. On a VirtualLoop this makes frames part of virtual
// time, so advancing the loop runs exactly the frames real time would.
#pragma once

#include "base/executor.h"
#include "engine/scheduler/scheduler.h"

namespace engine {

class ExecutorFrameDriver final : public FrameDriver {
public:
    explicit ExecutorFrameDriver(base::Executor& executor) : executor_(executor) {}
    ~ExecutorFrameDriver() override;
    // The scheduler whose handleFrame runs on each boundary; set once it exists.
    void setScheduler(Scheduler* s) { scheduler_ = s; }
    Duration now() const override;
    void requestFrame() override;
    // Runs a requested frame immediately instead of at the boundary.
    bool runPendingFrameNow();
    bool pending() const { return timer_ != 0; }

private:
    void fire(Duration at);
    base::Executor& executor_;
    std::shared_ptr<const bool> executorAlive_ = executor_.liveness();
    Scheduler* scheduler_ = nullptr;
    base::TimerId timer_ = 0;
    int64_t lastBoundary_ = -1;
};

}  // namespace engine
