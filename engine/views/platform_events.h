// What the platform tells the app about itself beyond input and frames: the app's lifecycle
// state (visible, focused, hidden…), the system's light or dark preference and changes of the
// view's metrics. Each host (window or tester) owns one; views reach it through their
// context and register observers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"

namespace engine {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
std::string toString(AppLifecycleState state);  // "AppLifecycleState.resumed"

enum class PlatformBrightness { light, dark };

// The view's logical size and device pixel ratio.
struct ViewMetrics {
    Size size;
    double devicePixelRatio = 1.0;
    bool operator==(const ViewMetrics&) const = default;
};

class PlatformObserver {
public:
    virtual ~PlatformObserver() = default;
    virtual void didChangeAppLifecycleState(AppLifecycleState state) { (void)state; }
    virtual void didChangePlatformBrightness() {}
    // The view's size or pixel ratio changed.
    virtual void didChangeMetrics() {}
};

class PlatformEvents {
public:
    // None until the host has reported a state.
    std::optional<AppLifecycleState> lifecycleState() const { return lifecycle_; }
    PlatformBrightness platformBrightness() const { return brightness_; }
    const ViewMetrics& metrics() const { return metrics_; }

    // Observers are told in the order they registered, on the UI thread; one may remove
    // itself (or another) while being told.
    void addObserver(PlatformObserver* observer);
    void removeObserver(PlatformObserver* observer);

    // The host's side: each tells the observers only of a real change.
    void setLifecycleState(AppLifecycleState state);
    void setPlatformBrightness(PlatformBrightness brightness);
    // Tells the observers only when the metrics differ.
    void setMetrics(ViewMetrics metrics);

    // The host's events for the tree of `context`; none outside a host.
    static PlatformEvents* of(const BuildContext& context);

private:
    template <class F>
    void tell(F&& fn);

    std::optional<AppLifecycleState> lifecycle_;
    PlatformBrightness brightness_ = PlatformBrightness::light;
    ViewMetrics metrics_;
    std::vector<PlatformObserver*> observers_;
};

}  // namespace engine
