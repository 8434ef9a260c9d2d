// What a scrollable shows when it is pulled past an end: a glow that grows at that edge, or
// the content stretching away from it. Both hear the overscroll notifications of the
// scrollable directly beneath them and settle back once the pull ends.
#pragma once

#include "engine/scrolling/scroll_behavior.h"
#include "engine/views/framework.h"

namespace engine {

// A half-ellipse of `color` at the pulled edge, as deep as the pull (up to a fifth of the
// viewport's cross extent); fades out over 600 ms after the pull ends or a fling hits the end.
class GlowingOverscrollIndicator final : public StatefulView {
public:
    GlowingOverscrollIndicator(ScrollAxis axis, Color color, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), axis(axis), color(color), child(std::move(child)) {}
    ScrollAxis axis;
    Color color;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

// Scales the content along the axis, away from the pulled edge, by up to a quarter of its
// extent; springs back after the pull ends.
class StretchingOverscrollIndicator final : public StatefulView {
public:
    StretchingOverscrollIndicator(ScrollAxis axis, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), axis(axis), child(std::move(child)) {}
    ScrollAxis axis;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
