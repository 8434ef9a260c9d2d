// Mouse regions: which annotated targets the mouse is over, their enter/exit/hover
// callbacks and the cursor the deepest of them asks for.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/gestures/hit_test.h"

namespace engine {

enum class MouseCursor {
    defer,  // no preference: the next region outwards decides
    basic,
    click,
    text,
    forbidden,
    wait,
    precise,
    move,
    grab,
    grabbing,
    resizeLeftRight,
    resizeUpDown,
    none,
};

Qt::CursorShape toQtCursor(MouseCursor cursor);

// Implemented by hit-test targets that want to know about the mouse over them.
class MouseTrackerAnnotation {
public:
    virtual ~MouseTrackerAnnotation() = default;
    virtual void mouseEnter(const PointerEvent&) {}
    virtual void mouseExit(const PointerEvent&) {}
    virtual void mouseHover(const PointerEvent&) {}
    virtual MouseCursor mouseCursor() const { return MouseCursor::defer; }
};

class MouseTracker {
public:
    // For each mouse event with the path under its position: exits for regions left
    // (deepest first), enters for regions entered (outermost first), hovers for hover
    // events, then the cursor.
    void update(const PointerEvent& event, const HitTestResult& pathUnderPointer);
    // Re-checks after a frame (the layout may have moved regions under a still mouse): each
    // mouse inside one of `changed` (root coordinates), or every mouse when that is nullopt.
    void refresh(const std::function<HitTestResult(Offset)>& hitTest,
                 const std::optional<std::vector<Rect>>& changed = std::nullopt);
    bool mouseIsConnected() const { return !devices_.empty(); }
    MouseCursor cursor() const { return cursor_; }
    std::function<void(MouseCursor)> onCursorChanged;

private:
    struct Region {
        std::weak_ptr<HitTestTarget> target;
        MouseTrackerAnnotation* annotation;
        Matrix transform;
    };
    struct Device {
        PointerEvent last;
        std::vector<Region> regions;  // deepest first
    };
    void apply(Device& d, const PointerEvent& event, const HitTestResult& path, bool hover);
    std::map<int, Device> devices_;
    MouseCursor cursor_ = MouseCursor::basic;
};

}  // namespace engine
