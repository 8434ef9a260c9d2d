// The reading direction of a subtree: text, mirrored icons and start/end layouts follow it.
#pragma once

#include "engine/views/framework.h"

namespace engine {

class Directionality final : public InheritedView {
public:
    Directionality(TextDirection direction, ViewPtr child, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), direction(direction) {}
    TextDirection direction;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const Directionality&>(old).direction != direction;
    }
    // The nearest direction (registering a dependency); left to right without one.
    static TextDirection of(BuildContext& context);
    // The nearest direction, none without one.
    static std::optional<TextDirection> maybeOf(BuildContext& context);
};

}  // namespace engine
