/*
 * Turns hit-test paths into enter, exit and hover calls and a cursor. For each mouse device it
 * remembers the last event and the annotated regions under it. Live events come in through update,
 * while refresh repeats the hit test at the remembered position; both end in apply, which compares
 * the old regions with the new ones. The cursor is shared by all devices, and onCursorChanged is
 * called only when it differs from the last one.
 */
#include "engine/gestures/mouse_tracker.h"

#include <algorithm>
#include <cassert>

namespace engine {

Qt::CursorShape toQtCursor(MouseCursor c) {
    switch (c) {
        case MouseCursor::click:
            return Qt::PointingHandCursor;
        case MouseCursor::text:
            return Qt::IBeamCursor;
        case MouseCursor::forbidden:
            return Qt::ForbiddenCursor;
        case MouseCursor::wait:
            return Qt::WaitCursor;
        case MouseCursor::precise:
            return Qt::CrossCursor;
        case MouseCursor::move:
            return Qt::SizeAllCursor;
        case MouseCursor::grab:
            return Qt::OpenHandCursor;
        case MouseCursor::grabbing:
            return Qt::ClosedHandCursor;
        case MouseCursor::resizeLeftRight:
            return Qt::SizeHorCursor;
        case MouseCursor::resizeUpDown:
            return Qt::SizeVerCursor;
        case MouseCursor::none:
            return Qt::BlankCursor;
        // A region that defers has no shape of its own; if defer gets here it becomes the arrow,
        // like basic.
        case MouseCursor::defer:
        case MouseCursor::basic:
            break;
    }
    return Qt::ArrowCursor;
}

void MouseTracker::update(const PointerEvent& e, const HitTestResult& path) {
    if (e.kind != PointerDeviceKind::mouse)
        return;
    Device& d = devices_[e.device];
    if (e.type == PointerEventType::exit) {
        // The mouse left the window: every region is left.
        apply(d, e, HitTestResult(), false);
        // Erased only after apply, which still works on `d`, a reference into this map.
        devices_.erase(e.device);
        return;
    }
    d.last = e;
    apply(d, e, path, e.type == PointerEventType::hover);
}

void MouseTracker::refresh(const std::function<HitTestResult(Offset)>& hitTest,
                           const std::optional<std::vector<Rect>>& changed) {
    for (auto& [id, d] : devices_) {
        // A pixel of margin: the areas went through transforms the hit test inverts.
        const Offset at = d.last.position;
        // nullopt re-tests every mouse, whereas an empty list re-tests none.
        if (changed && std::none_of(changed->begin(), changed->end(), [at](const Rect& r) {
                return r.adjusted(-1, -1, 1, 1).contains(at);
            }))
            continue;
        PointerEvent e = d.last;
        // The mouse itself did not move, so the movement of the remembered event must not be
        // reported a second time.
        e.delta = {};
        apply(d, e, hitTest(e.position), false);
    }
}

void MouseTracker::apply(Device& d, const PointerEvent& e, const HitTestResult& path, bool hover) {
    std::vector<Region> now;
    for (const HitTestEntry& entry : path.path()) {
        auto* a = entry.target->asMouseTrackerAnnotation();
        assert(a == dynamic_cast<MouseTrackerAnnotation*>(entry.target.get()));
        if (a)
            now.push_back({entry.target, a, entry.transform});
    }
    // Regions match by target object, not by transform, so one that merely moved under the mouse
    // is neither left nor entered. Going from {button, page} to {label, page} exits the button,
    // enters the label and leaves the page alone.
    auto contains = [](const std::vector<Region>& list, const Region& r) {
        auto t = r.target.lock();
        return t && std::any_of(list.begin(), list.end(),
                                [&](const Region& x) { return x.target.lock() == t; });
    };
    std::vector<Region> previous = std::move(d.regions);
    // The new list is in place before any callback runs.
    d.regions = now;
    for (const Region& r : previous)
        if (auto alive = r.target.lock(); alive && !contains(now, r))
            r.annotation->mouseExit(e.transformed(r.transform));
    // The list is deepest first, so walking it backwards enters the outer regions before the inner
    // ones.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (!contains(previous, *it))
            if (auto alive = it->target.lock())
                it->annotation->mouseEnter(e.transformed(it->transform));
    if (hover)
        for (const Region& r : now)
            if (auto alive = r.target.lock())
                r.annotation->mouseHover(e.transformed(r.transform));
    // The deepest region with a preference decides: {defer, text, click} gives text. If all defer,
    // or there are none, the cursor is basic.
    MouseCursor c = MouseCursor::basic;
    for (const Region& r : now)
        if (r.annotation->mouseCursor() != MouseCursor::defer) {
            c = r.annotation->mouseCursor();
            break;
        }
    if (c != cursor_) {
        // Stored before the callback, so cursor() already agrees with what it is told.
        cursor_ = c;
        if (onCursorChanged)
            onCursorChanged(c);
    }
}

}  // namespace engine
