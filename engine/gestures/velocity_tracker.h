// Estimates pointer velocity from recent positions by a least-squares quadratic fit.
#pragma once

#include <array>
#include <optional>

#include "engine/gestures/events.h"

namespace engine {

struct Velocity {
    Offset pixelsPerSecond;
    // Clamped to at most `max` in length.
    Velocity clampMagnitude(double min, double max) const;
};

struct VelocityEstimate {
    Offset pixelsPerSecond;
    double confidence = 0;
    Duration duration{0};
    Offset offset;
};

class VelocityTracker {
public:
    void addPosition(Duration time, Offset position);
    std::optional<VelocityEstimate> getVelocityEstimate() const;
    Velocity getVelocity() const;  // zero when there is no estimate

private:
    struct Sample {
        Duration time{0};
        Offset position;
        bool valid = false;
    };
    static constexpr int kHistory = 20;
    static constexpr int kHorizonMs = 100;
    static constexpr int kAssumePointerStoppedMs = 40;
    std::array<Sample, kHistory> samples_{};
    int index_ = 0;
};

// Gesture constants, in logical pixels and pixels per second.
constexpr double kTouchSlop = 18.0;
constexpr double kPanSlop = kTouchSlop;
constexpr double kDoubleTapSlop = 100.0;
constexpr double kMinFlingVelocity = 50.0;
constexpr double kMaxFlingVelocity = 8000.0;
constexpr Duration kPressTimeout = std::chrono::milliseconds(100);
constexpr Duration kLongPressTimeout = std::chrono::milliseconds(500);
constexpr Duration kDoubleTapTimeout = std::chrono::milliseconds(300);

}  // namespace engine
