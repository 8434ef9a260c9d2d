// The frame scheduler: runs each frame's phases in order (transient callbacks such as tickers,
// then the persistent pipeline callbacks that build, lay out and paint, then post-frame
// callbacks) and asks its FrameDriver for a frame only when something needs one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using Duration = std::chrono::microseconds;
inline double inSeconds(Duration d) {
    return double(d.count()) / 1e6;
}
inline Duration fromMillis(double ms) {
    return Duration(int64_t(ms * 1000));
}
inline Duration fromSeconds(double s) {
    return Duration(int64_t(s * 1e6));
}

// Source of frame timing. The window host drives frames from the display; tests and offscreen
// rendering drive them from virtual time.
class Ticker;

class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // Monotonic time on the driver's clock.
    virtual Duration now() const = 0;
    // Arrange for Scheduler::handleFrame at the next frame boundary. Repeated calls before
    // that frame are harmless.
    virtual void requestFrame() = 0;
};

enum class SchedulerPhase {
    idle,
    transientCallbacks,
    midFrameMicrotasks,
    persistentCallbacks,
    postFrameCallbacks
};

using FrameCallback = std::function<void(Duration timeStamp)>;

class Scheduler {
public:
    explicit Scheduler(FrameDriver* driver);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of the UI thread's current host (window or tester).
    static Scheduler* current();

    int scheduleFrameCallback(FrameCallback cb);
    // A callback cancelled during the frame's transient phase, before its turn, does not run.
    void cancelFrameCallback(int id);
    void addPersistentFrameCallback(FrameCallback cb);
    // Runs once, after the next frame's pipeline.
    void addPostFrameCallback(FrameCallback cb);
    // Asks the driver for a frame; while frames are off, the request waits until they are on.
    void scheduleFrame();
    // Runs one frame at `timeStamp` on the driver's clock.
    void handleFrame(Duration timeStamp);

    bool hasScheduledFrame() const { return frameScheduled_; }
    // Off while nothing of the view can be seen (the host's window hidden or minimised): no
    // frame is asked for, and the ones asked for meanwhile come as one when they are on again.
    bool framesEnabled() const { return framesEnabled_; }
    void setFramesEnabled(bool enabled);
    SchedulerPhase phase() const { return phase_; }
    Duration currentFrameTimeStamp() const { return frameTime_; }
    Duration now() const { return driver_->now(); }
    int transientCallbackCount() const { return int(transient_.size()); }

    // When set (the platform asked to reduce motion), animations jump to their end.
    bool reducedMotion() const { return reducedMotion_; }
    void setReducedMotion(bool v) { reducedMotion_ = v; }
    // Nominal interval between frames, from the display's refresh rate.
    Duration frameInterval() const { return frameInterval_; }
    void setFrameInterval(Duration d) { frameInterval_ = d; }
    FrameDriver* driver() const { return driver_; }

private:
    friend class ScopedScheduler;
    friend class Ticker;
    // A ticker's tick, without a callback made for it each frame.
    int scheduleTick(Ticker& ticker);
    int addTransient(FrameCallback cb, Ticker* ticker);

    // Either a callback or a ticker to tick; in the order they were asked for (ids rise).
    struct Transient {
        int id;
        FrameCallback callback;
        Ticker* ticker;
    };
    FrameDriver* driver_;
    std::vector<Transient> transient_;
    // The frame's transient callbacks while they run; kept between frames for its storage.
    std::vector<Transient> running_;
    std::vector<FrameCallback> persistent_;
    std::vector<FrameCallback> postFrame_;
    int nextId_ = 1;
    bool frameScheduled_ = false;
    bool framesEnabled_ = true;
    bool frameWanted_ = false;
    SchedulerPhase phase_ = SchedulerPhase::idle;
    Duration frameTime_{0};
    bool reducedMotion_ = false;
    Duration frameInterval_{16667};
};

// Installs a scheduler as current for a scope (nesting restores the previous one).
class ScopedScheduler {
public:
    explicit ScopedScheduler(Scheduler* s);
    ~ScopedScheduler();
    ScopedScheduler(const ScopedScheduler&) = delete;
    ScopedScheduler& operator=(const ScopedScheduler&) = delete;

private:
    Scheduler* previous_;
};

}  // namespace engine
