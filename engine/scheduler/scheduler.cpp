#include "engine/scheduler/scheduler.h"

#include <cassert>
#include <iterator>
#include <utility>

namespace engine {

namespace {
Scheduler* g_current = nullptr;
}

Scheduler::Scheduler(FrameDriver* driver) : driver_(driver) {}
Scheduler::~Scheduler() {
    if (g_current == this)
        g_current = nullptr;
}

Scheduler* Scheduler::current() {
    return g_current;
}

int Scheduler::scheduleFrameCallback(FrameCallback cb) {
    int id = nextId_++;
    transient_.emplace(id, std::move(cb));
    scheduleFrame();
    return id;
}

void Scheduler::cancelFrameCallback(int id) {
    transient_.erase(id);
}

void Scheduler::addPersistentFrameCallback(FrameCallback cb) {
    persistent_.push_back(std::move(cb));
}

void Scheduler::addPostFrameCallback(FrameCallback cb) {
    postFrame_.push_back(std::move(cb));
}

void Scheduler::scheduleFrame() {
    if (frameScheduled_)
        return;
    if (!framesEnabled_) {
        frameWanted_ = true;
        return;
    }
    frameScheduled_ = true;
    driver_->requestFrame();
}

void Scheduler::setFramesEnabled(bool enabled) {
    if (enabled == framesEnabled_)
        return;
    framesEnabled_ = enabled;
    if (enabled && std::exchange(frameWanted_, false))
        scheduleFrame();
}

void Scheduler::handleFrame(Duration timeStamp) {
    frameScheduled_ = false;
    frameWanted_ = false;
    frameTime_ = timeStamp;

    phase_ = SchedulerPhase::transientCallbacks;
    auto callbacks = std::move(transient_);
    transient_.clear();
    for (auto& [id, cb] : callbacks)
        cb(timeStamp);

    phase_ = SchedulerPhase::persistentCallbacks;
    {
        // Taken out while they run, so that one added meanwhile cannot move the one running;
        // the added ones run from the next frame on. Put back even when one throws.
        struct PutBack {
            std::vector<FrameCallback>& list;
            std::vector<FrameCallback> running;
            ~PutBack() {
                running.insert(running.end(), std::make_move_iterator(list.begin()),
                               std::make_move_iterator(list.end()));
                list = std::move(running);
            }
        } taken{persistent_, std::move(persistent_)};
        persistent_.clear();
        for (auto& cb : taken.running)
            cb(timeStamp);
    }

    phase_ = SchedulerPhase::postFrameCallbacks;
    auto post = std::move(postFrame_);
    postFrame_.clear();
    for (auto& cb : post)
        cb(timeStamp);
    phase_ = SchedulerPhase::idle;
}

ScopedScheduler::ScopedScheduler(Scheduler* s) : previous_(g_current) {
    g_current = s;
}
ScopedScheduler::~ScopedScheduler() {
    g_current = previous_;
}

}  // namespace engine
