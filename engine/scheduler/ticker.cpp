/*
 * Keeps at most one scheduler request pending, with callbackId_ nonzero while it is, and renews it
 * from inside each tick. Muting lets the chain lapse at the next tick, and unmuting restarts it
 * with the start time intact, so elapsed time includes the muted stretch.
 */
#include "engine/scheduler/ticker.h"

#include <cassert>

namespace engine {

Ticker::Ticker(TickerCallback onTick, Scheduler* scheduler)
    : onTick_(std::move(onTick)), scheduler_(scheduler ? scheduler : Scheduler::current()) {}

Ticker::~Ticker() {
    stop();
}

void Ticker::start() {
    if (active_)
        return;
    active_ = true;
    // The first tick's time stamp becomes the start, so the first elapsed value is zero.
    hasStart_ = false;
    scheduleTick();
}

void Ticker::stop() {
    if (!active_)
        return;
    active_ = false;
    hasStart_ = false;
    if (callbackId_ && scheduler_)
        scheduler_->cancelFrameCallback(callbackId_);
    callbackId_ = 0;
}

void Ticker::setMuted(bool m) {
    if (muted_ == m)
        return;
    muted_ = m;
    if (!muted_ && active_ && !callbackId_)
        scheduleTick();
}

void Ticker::absorb(Ticker& other) {
    if (other.active_) {
        active_ = true;
        hasStart_ = other.hasStart_;
        startTime_ = other.startTime_;
        // Cancels the other's pending request after its start time is copied, so only this ticker
        // goes on.
        other.stop();
        scheduleTick();
    }
}

void Ticker::scheduleTick() {
    if (!scheduler_ || callbackId_)
        return;
    // Stopping or destroying the ticker cancels it, so the scheduler may hold it plainly.
    callbackId_ = scheduler_->scheduleTick(*this);
}

void Ticker::tick(Duration timeStamp) {
    callbackId_ = 0;
    if (!active_)
        return;
    if (!hasStart_) {
        hasStart_ = true;
        startTime_ = timeStamp;
    }
    // Reschedule first: the callback may stop (or destroy) us.
    if (!muted_)
        scheduleTick();
    if (!muted_)
        onTick_(timeStamp - startTime_);
}

DefaultTickerProvider& DefaultTickerProvider::instance() {
    static DefaultTickerProvider p;
    return p;
}

}  // namespace engine
