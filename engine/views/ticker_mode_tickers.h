// Tickers for a state that cannot derive from TickerProviderState (it derives from another
// state base): made on the state's scheduler and muted while an enclosing TickerMode is
// disabled, as TickerProviderState's are.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/scheduler/ticker.h"
#include "engine/views/framework.h"

namespace engine {

class TickerModeTickers {
public:
    std::unique_ptr<Ticker> create(BuildContext& context, TickerCallback onTick) {
        if (!following_)
            follow(context);
        auto t = std::make_unique<Ticker>(std::move(onTick), context.scheduler());
        t->setMuted(!enabled_);
        tickers_.push_back(t->weak());
        return t;
    }
    // From the state's didChangeDependencies and activate: the enclosing mode may be another.
    void follow(BuildContext& context) {
        following_ = true;
        apply(watch_.follow(context, [this](bool on) { apply(on); }));
    }
    // From the state's deactivate: out of the tree it is told nothing.
    void pause() { watch_.reset(); }
    bool enabled() const { return enabled_; }

private:
    void apply(bool on) {
        std::erase_if(tickers_, [](const WeakRef<Ticker>& w) { return !w; });
        for (auto& w : tickers_)
            w->setMuted(!on);
        enabled_ = on;
    }

    bool enabled_ = true;
    bool following_ = false;
    std::vector<WeakRef<Ticker>> tickers_;
    TickerModeWatch watch_;
};

}  // namespace engine
