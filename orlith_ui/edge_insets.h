#pragma once
// Insets given either absolutely (left, right) or by reading direction (start, end), resolved
// against the ambient text direction where they are applied.

#include "engine/foundation/geometry.h"

namespace orlith {

struct EdgeInsetsGeometry {
    // start and end are left and right in left-to-right text; for absolute insets always.
    double start = 0, top = 0, end = 0, bottom = 0;
    bool directional = false;

    static EdgeInsetsGeometry of(const engine::EdgeInsets& e) {
        return {e.left, e.top, e.right, e.bottom, false};
    }
    static EdgeInsetsGeometry symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical, false};
    }
    static EdgeInsetsGeometry all(double v) { return {v, v, v, v, false}; }
    static EdgeInsetsGeometry directionalOnly(double start, double top, double end, double bottom) {
        return {start, top, end, bottom, true};
    }
    engine::EdgeInsets resolve(engine::TextDirection direction) const {
        if (directional && direction == engine::TextDirection::rtl) {
            return {end, top, start, bottom};
        }
        return {start, top, end, bottom};
    }
    friend bool operator==(const EdgeInsetsGeometry&, const EdgeInsetsGeometry&) = default;
};

// Component by component; directional when either side is.
inline EdgeInsetsGeometry lerpInsets(const EdgeInsetsGeometry& a, const EdgeInsetsGeometry& b,
                                     double t) {
    return {engine::lerpDouble(a.start, b.start, t), engine::lerpDouble(a.top, b.top, t),
            engine::lerpDouble(a.end, b.end, t), engine::lerpDouble(a.bottom, b.bottom, t),
            a.directional || b.directional};
}

}  // namespace orlith
