#pragma once
// Indeterminate waiting: the activity indicator (a breathing arc on a faint ring, or the
// larger relay of three hopping shapes) and the 3-pixel loading bar. Every indicator in the
// process is phase-locked to the scheduler's frame clock; under reduced motion both pulse
// their opacity instead of moving.

#include <optional>

#include "engine/views/framework.h"

namespace orlith {

class ActivityIndicator final : public engine::StatefulView {
public:
    // `size`: the arc's side (the ambient icon size by default); the relay is sized by the
    // status picture side instead.
    explicit ActivityIndicator(std::optional<double> size = std::nullopt, bool relay = false,
                               engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), size(size), relay(relay) {}
    std::optional<double> size;
    bool relay;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr engine::Duration kArcLoop = std::chrono::milliseconds(3200);
    static constexpr engine::Duration kRelayLoop = std::chrono::milliseconds(1200);
};

// Full width and 3 high while shown (grown in over 240 ms, out over 200 ms), nothing while
// hidden; it takes no pointers.
class LoadingBar final : public engine::StatefulView {
public:
    explicit LoadingBar(bool active, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), active(active) {}
    bool active;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
