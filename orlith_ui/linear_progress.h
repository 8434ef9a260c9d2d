#pragma once
// The kit's horizontal progress bar: a rounded track with a rounded indicator pill showing a
// fraction, or two pills chasing each other across the track while the value is unknown.

#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"

namespace orlith {

class LinearProgressIndicator final : public engine::StatefulView {
public:
    // `value` none: indeterminate; drawn clamped to 0..1. The track defaults to the scheme's
    // secondary container, the indicator is always its primary.
    explicit LinearProgressIndicator(std::optional<double> value = std::nullopt,
                                     std::optional<engine::Color> backgroundColor = std::nullopt,
                                     double minHeight = 4, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          value(value),
          backgroundColor(backgroundColor),
          minHeight(minHeight) {}
    std::optional<double> value;
    std::optional<engine::Color> backgroundColor;
    double minHeight;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr engine::Duration kCycle = std::chrono::milliseconds(1800);
};

}  // namespace orlith
