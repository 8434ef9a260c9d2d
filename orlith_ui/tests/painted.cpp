/*
 * Walks a layer tree depth first and flattens it into PaintedOp records in paint order. collect()
 * carries matrix and opacity down through the layers and passes each picture to collectPicture(),
 * which replays the picture's save, restore and transform ops on a matrix stack. Each record holds
 * its own copy of the op, so the list can outlive the tree walk.
 */
#include "orlith_ui/tests/painted.h"

namespace orlith::testing {
namespace {

void collectPicture(const engine::Picture& picture, const engine::Matrix& base, double opacity,
                    std::vector<PaintedOp>& out) {
    std::vector<engine::Matrix> stack{base};
    for (const engine::DrawOp& op : picture.ops()) {
        if (std::holds_alternative<engine::op::Save>(op) ||
            std::holds_alternative<engine::op::SaveLayer>(op)) {
            // SaveLayer is treated like Save: only the matrix is tracked, and the opacity in a
            // record comes from opacity layers alone.
            stack.push_back(stack.back());
        } else if (std::holds_alternative<engine::op::Restore>(op)) {
            // The bottom entry is the base matrix and is never popped, so stack.back() stays valid
            // even if restores outnumber saves.
            if (stack.size() > 1) {
                stack.pop_back();
            }
        } else if (auto* t = std::get_if<engine::op::Transform>(&op)) {
            // The factor on the left applies first. Under a base that shifts x by 10, a scale of 2
            // takes x = 3 to 6 and then to 16.
            stack.back() = t->matrix * stack.back();
        } else if (auto* p = std::get_if<engine::op::DrawPicture>(&op)) {
            // The nested picture gets a stack of its own, so its saves and transforms end with it.
            collectPicture(*p->picture, stack.back(), opacity, out);
        } else {
            out.push_back({op, stack.back(), opacity});
        }
    }
}

void collect(const engine::Layer& layer, const engine::Matrix& base, double opacity,
             std::vector<PaintedOp>& out) {
    if (auto* picture = dynamic_cast<const engine::PictureLayer*>(&layer)) {
        if (picture->picture()) {
            collectPicture(*picture->picture(), base, opacity, out);
        }
        return;
    }
    auto* container = dynamic_cast<const engine::ContainerLayer*>(&layer);
    if (!container) {
        return;
    }
    engine::Matrix m = base;
    if (auto* offset = dynamic_cast<const engine::OffsetLayer*>(&layer)) {
        m = engine::Matrix::fromTranslate(offset->offset().x(), offset->offset().y()) * base;
    } else if (auto* t = dynamic_cast<const engine::TransformLayer*>(&layer)) {
        m = t->transform() * base;
    } else if (auto* o = dynamic_cast<const engine::OpacityLayer*>(&layer)) {
        // Moves the corner of the content bounds onto that of the paint bounds: paint (20, 30)
        // with content (5, 5) shifts by (15, 25).
        const engine::Offset shift = o->paintBounds().topLeft() - o->contentBounds().topLeft();
        m = engine::Matrix::fromTranslate(shift.x(), shift.y()) * base;
        // Nested layers multiply, so two at alpha 128 give about 0.25. The parameter is a copy, so
        // siblings of this layer are unaffected.
        opacity *= o->alpha() / 255.0;
    }
    for (const engine::LayerPtr& child : container->children()) {
        collect(*child, m, opacity, out);
    }
}

}  // namespace

// An op of any other kind leaves the default rectangle, so check the kind with as() first. Stroke
// width is not added.
engine::Rect PaintedOp::bounds() const {
    engine::Rect local;
    if (auto* r = as<engine::op::DrawRect>()) {
        local = r->rect;
    } else if (auto* o = as<engine::op::DrawOval>()) {
        local = o->rect;
    } else if (auto* p = as<engine::op::DrawPath>()) {
        local = p->path.boundingRect();
    } else if (auto* rr = as<engine::op::DrawRRect>()) {
        local = rr->rrect.rect;
    } else if (auto* se = as<engine::op::DrawRSuperellipse>()) {
        local = se->shape.rect;
    }
    return transform.mapRect(local);
}

const engine::Paint* PaintedOp::paint() const {
    // The requires test is settled at compile time for each op type, so types without a paint
    // member give null. The pointer leads into this record and dies with it.
    return std::visit(
        [](const auto& o) -> const engine::Paint* {
            if constexpr (requires { o.paint; }) {
                return &o.paint;
            } else {
                return nullptr;
            }
        },
        op);
}

std::vector<PaintedOp> paintedOps(const engine::Layer& root) {
    std::vector<PaintedOp> out;
    collect(root, engine::Matrix(), 1.0, out);
    return out;
}

std::vector<PaintedOp> paintedOps(const engine::RenderObject& boundary) {
    return boundary.layer() ? paintedOps(*boundary.layer()) : std::vector<PaintedOp>{};
}

}  // namespace orlith::testing
