#include "engine/scheduler/scheduler.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

#include "engine/scheduler/ticker.h"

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
    return addTransient(std::move(cb), nullptr);
}

int Scheduler::scheduleTick(Ticker& ticker) {
    return addTransient({}, &ticker);
}

int Scheduler::addTransient(FrameCallback cb, Ticker* ticker) {
    const int id = nextId_++;
    transient_.push_back({id, std::move(cb), ticker});
    scheduleFrame();
    return id;
}

void Scheduler::cancelFrameCallback(int id) {
    const auto byId = [](const Transient& t, int key) { return t.id < key; };
    auto it = std::lower_bound(transient_.begin(), transient_.end(), id, byId);
    if (it != transient_.end() && it->id == id) {
        transient_.erase(it);
        return;
    }
    // One of this frame's, not run yet: it is skipped (a ticker stopped or destroyed by an
    // earlier one).
    it = std::lower_bound(running_.begin(), running_.end(), id, byId);
    if (it != running_.end() && it->id == id) {
        it->callback = nullptr;
        it->ticker = nullptr;
    }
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
    {
        // The ones asked for meanwhile wait for the next frame. A frame run from inside one of
        // these (a test pumping in a tick) runs its own after them and drops them at its end.
        const size_t from = running_.size();
        std::move(transient_.begin(), transient_.end(), std::back_inserter(running_));
        transient_.clear();
        struct Drop {
            std::vector<Transient>& running;
            size_t from;
            ~Drop() { running.erase(running.begin() + std::ptrdiff_t(from), running.end()); }
        } drop{running_, from};
        // By index, as a frame inside may move them; a callback may clear a later entry.
        for (size_t i = from; i < running_.size(); ++i) {
            if (Ticker* ticker = running_[i].ticker) {
                ticker->tick(timeStamp);
            } else if (running_[i].callback) {
                const FrameCallback cb = std::move(running_[i].callback);
                cb(timeStamp);
            }
        }
    }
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
