/*
 * Keeps the last reported lifecycle state, brightness and metrics, and passes changes on to the
 * registered observers. Each setter stores the new value before telling, so an observer that reads
 * it back sees the new one. Observers are held as raw pointers and not owned: they must be removed
 * before they are destroyed.
 */
#include "engine/views/platform_events.h"

#include <algorithm>

namespace engine {

std::string toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return "AppLifecycleState.resumed";
        case AppLifecycleState::inactive:
            return "AppLifecycleState.inactive";
        case AppLifecycleState::hidden:
            return "AppLifecycleState.hidden";
        case AppLifecycleState::paused:
            return "AppLifecycleState.paused";
        case AppLifecycleState::detached:
            return "AppLifecycleState.detached";
    }
    return "AppLifecycleState.unknown";
}

void PlatformEvents::addObserver(PlatformObserver* observer) {
    // Registering twice has no effect, so one removal is enough.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void PlatformEvents::removeObserver(PlatformObserver* observer) {
    std::replace(observers_.begin(), observers_.end(), observer,
                 static_cast<PlatformObserver*>(nullptr));
}

template <class F>
void PlatformEvents::tell(F&& fn) {
    // Removed observers leave a hole until the walk is done, so indices stay valid.
    for (size_t i = 0; i < observers_.size(); ++i) {
        // Read by index because an observer may add another while being told, which can reallocate
        // the vector; the added one is reached in this same walk.
        if (PlatformObserver* o = observers_[i]) {
            fn(*o);
        }
    }
    std::erase(observers_, nullptr);
}

void PlatformEvents::setLifecycleState(AppLifecycleState state) {
    // An empty optional equals no state, so the first report is told whatever it is.
    if (lifecycle_ == state) {
        return;
    }
    lifecycle_ = state;
    tell([state](PlatformObserver& o) { o.didChangeAppLifecycleState(state); });
}

void PlatformEvents::setPlatformBrightness(PlatformBrightness brightness) {
    // Starts as light, so a first report of light tells nobody.
    if (brightness_ == brightness) {
        return;
    }
    brightness_ = brightness;
    tell([](PlatformObserver& o) { o.didChangePlatformBrightness(); });
}

void PlatformEvents::setMetrics(ViewMetrics metrics) {
    if (metrics_ == metrics) {
        return;
    }
    metrics_ = metrics;
    tell([](PlatformObserver& o) { o.didChangeMetrics(); });
}

PlatformEvents* PlatformEvents::of(const BuildContext& context) {
    BuildOwner* owner = context.owner();
    return owner ? owner->platformEvents : nullptr;
}

}  // namespace engine
