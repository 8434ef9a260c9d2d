/*
 * Runs callbacks on the thread that drives the loop and moves time by jumping to a timer's due
 * time or to the end of an advance. Posted callbacks and the count of external work are guarded by
 * mutex_, and changed_ signals changes to them; timers and now_ have no lock and belong to the
 * driving thread. Each timer sits in two maps, by due time for running and by id for cancelling.
 */
#include "base/virtual_loop.h"

#include <algorithm>

namespace base {

VirtualLoop::VirtualLoop(int64_t wallStartMillis)
    : clock_(*this), wallOffset_(wallStartMillis), scope_(this) {}

VirtualLoop::~VirtualLoop() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return externalWork_ == 0; });
    }
    destroyDetachedTasks();
    markDestroyed();
    // Pending callbacks may own coroutine state; drop them while the loop is still current.
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock but destroyed outside it, because a callback's captures may
        // call post() as they go, which takes the same mutex.
        posted.swap(posted_);
    }
    posted.clear();
    timers_.clear();
}

void VirtualLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    changed_.notify_all();
}

TimerId VirtualLoop::postDelayed(Millis delay, std::function<void()> fn) {
    TimerId id = nextTimer_++;
    // Ids only grow, so using one as the second part of the key runs timers with equal due times
    // in start order.
    TimerKey key{now_ + std::max(delay, Millis{0}), id};
    timers_.emplace(key, std::move(fn));
    timerKeys_.emplace(id, key);
    return id;
}

void VirtualLoop::cancel(TimerId id) {
    auto it = timerKeys_.find(id);
    if (it == timerKeys_.end()) {
        return;
    }
    timers_.erase(it->second);
    timerKeys_.erase(it);
}

void VirtualLoop::beginExternalWork() {
    std::lock_guard lock(mutex_);
    ++externalWork_;
}

void VirtualLoop::endExternalWork() {
    {
        std::lock_guard lock(mutex_);
        --externalWork_;
    }
    changed_.notify_all();
}

namespace {

// With the app's error guard installed the loop behaves as the app's does; without it an
// error reaches the test that advanced the loop.
void runCallback(const std::function<void()>& fn) {
    if (hasUncaughtErrorHandler()) {
        runGuarded(fn);
    } else {
        fn();
    }
}

}  // namespace

bool VirtualLoop::runPosted() {
    std::function<void()> fn;
    {
        std::unique_lock lock(mutex_);
        // Worker jobs take no virtual time: wait for them rather than call the loop idle.
        changed_.wait(lock, [this] { return !posted_.empty() || externalWork_ == 0; });
        if (posted_.empty()) {
            return false;
        }
        fn = std::move(posted_.front());
        posted_.pop_front();
    }
    runCallback(fn);
    return true;
}

bool VirtualLoop::runDueTimer(TimePoint limit) {
    if (timers_.empty() || timers_.begin()->first.due > limit) {
        return false;
    }
    // Taken out of both maps before it runs, so the callback may add or cancel timers freely.
    auto node = timers_.extract(timers_.begin());
    timerKeys_.erase(node.key().seq);
    now_ = std::max(now_, node.key().due);
    runCallback(node.mapped());
    return true;
}

void VirtualLoop::runUntilIdle() {
    // Posted callbacks go first: a due timer runs only once the queue is empty.
    while (runPosted() || runDueTimer(now_)) {
    }
}

void VirtualLoop::advance(Millis duration) {
    TimePoint target = now_ + std::max(duration, Millis{0});
    for (;;) {
        runUntilIdle();
        // One timer at a time, so what it posts runs at that timer's time, before the next one.
        if (!runDueTimer(target)) {
            break;
        }
    }
    // Covers the stretch after the last timer: with one at 10 ms, advance(25ms) still ends at 25.
    now_ = target;
    runUntilIdle();
}

bool VirtualLoop::advanceToNextTimer() {
    runUntilIdle();
    if (timers_.empty()) {
        return false;
    }
    runDueTimer(timers_.begin()->first.due);
    runUntilIdle();
    return true;
}

size_t VirtualLoop::pendingTimers() const {
    return timers_.size();
}

void VirtualLoop::setWallMillis(int64_t wallMillis) {
    // Wall time is offset plus virtual time: setting 0 after 1500 ms gives an offset of -1500.
    wallOffset_ = wallMillis - now_.time_since_epoch().count();
}

}  // namespace base
