#pragma once
// What a layer tree drew: every drawing operation with the transform it was drawn under, in
// root logical pixels, for tests that check geometry rather than pixels.

#include <vector>

#include "engine/painting/layer.h"
#include "engine/rendering/object.h"

namespace orlith::testing {

struct PaintedOp {
    engine::DrawOp op;
    engine::Matrix transform;  // op coordinates to root logical pixels
    double opacity = 1;        // of the opacity layers above it

    template <class T>
    const T* as() const {
        return std::get_if<T>(&op);
    }
    // The op's own rectangle (rect, oval or path bounds) mapped through the transform.
    engine::Rect bounds() const;
    const engine::Paint* paint() const;
};

std::vector<PaintedOp> paintedOps(const engine::Layer& root);
// Everything under a render object's own layer (a repaint boundary).
std::vector<PaintedOp> paintedOps(const engine::RenderObject& boundary);

template <class T>
std::vector<PaintedOp> opsOf(const std::vector<PaintedOp>& ops) {
    std::vector<PaintedOp> out;
    for (const PaintedOp& p : ops) {
        if (p.as<T>()) {
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace orlith::testing
