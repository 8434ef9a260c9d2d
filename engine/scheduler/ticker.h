// A ticker calls its callback once per frame while active, with the time elapsed since it
// started. A muted ticker keeps its clock running but skips the callbacks.
#pragma once

#include <functional>
#include <memory>

#include "engine/foundation/weak.h"
#include "engine/scheduler/scheduler.h"

namespace engine {

using TickerCallback = std::function<void(Duration elapsed)>;

class Ticker {
public:
    explicit Ticker(TickerCallback onTick, Scheduler* scheduler = nullptr);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void start();
    void stop();
    bool isActive() const { return active_; }
    bool isTicking() const { return active_ && !muted_; }
    bool muted() const { return muted_; }
    void setMuted(bool m);
    // Takes over the start time of another ticker, so a replaced ticker's animation continues.
    void absorb(Ticker& other);
    WeakRef<Ticker> weak() { return liveness_.weak(this); }

private:
    friend class Scheduler;
    void scheduleTick();
    void tick(Duration timeStamp);

    TickerCallback onTick_;
    Scheduler* scheduler_;
    bool active_ = false;
    bool muted_ = false;
    bool hasStart_ = false;
    Duration startTime_{0};
    int callbackId_ = 0;
    Liveness liveness_;
};

class TickerProvider {
public:
    virtual ~TickerProvider() = default;
    virtual std::unique_ptr<Ticker> createTicker(TickerCallback onTick) = 0;
};

// Tickers straight from the current scheduler, for objects that are not inside a view tree.
class DefaultTickerProvider final : public TickerProvider {
public:
    std::unique_ptr<Ticker> createTicker(TickerCallback onTick) override {
        return std::make_unique<Ticker>(std::move(onTick));
    }
    static DefaultTickerProvider& instance();
};

}  // namespace engine
