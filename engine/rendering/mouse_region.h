// A box that reports the mouse entering, hovering and leaving it, and asks for a cursor.
#pragma once

#include "engine/gestures/mouse_tracker.h"
#include "engine/rendering/proxy_box.h"

namespace engine {

struct MouseRegionCallbacks {
    std::function<void(const PointerEvent&)> onEnter, onExit, onHover;
};

class RenderMouseRegion final : public RenderProxyBox, public MouseTrackerAnnotation {
public:
    RenderMouseRegion(MouseRegionCallbacks cb, MouseCursor cursor, bool opaque)
        : callbacks_(std::move(cb)), cursor_(cursor), opaque_(opaque) {}
    void set(MouseRegionCallbacks cb, MouseCursor cursor, bool opaque) {
        callbacks_ = std::move(cb);
        cursor_ = cursor;
        opaque_ = opaque;
    }
    // Opaque regions take the hit, so regions behind them are not entered; others are
    // entered whenever the mouse is inside them.
    bool hitTest(HitTestResult& result, Offset position) override;
    bool hitTestSelf(Offset) override { return opaque_; }
    void performLayout() override;

    void mouseEnter(const PointerEvent& e) override {
        if (callbacks_.onEnter)
            callbacks_.onEnter(e);
    }
    void mouseExit(const PointerEvent& e) override {
        if (callbacks_.onExit)
            callbacks_.onExit(e);
    }
    void mouseHover(const PointerEvent& e) override {
        if (callbacks_.onHover)
            callbacks_.onHover(e);
    }
    MouseCursor mouseCursor() const override { return cursor_; }
    MouseTrackerAnnotation* asMouseTrackerAnnotation() override { return this; }

private:
    MouseRegionCallbacks callbacks_;
    MouseCursor cursor_;
    bool opaque_;
};

}  // namespace engine
