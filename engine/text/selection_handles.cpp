/*
 * Puts a text field and its selection handles in one box, paints them and routes presses to them.
 * Layout sizes the box to the field alone, asks the editable beneath it for the caret at each
 * place and stores a point, or none, per handle in points_. Painting and hit testing read points_
 * instead of asking the editable again, so both agree on which handles are shown. The first child
 * is the field and child i + 1 belongs to places_[i], a shift that the loops rely on.
 */
#include "engine/text/selection_handles.h"

namespace engine {

// Equal places and the same controls object leave the layout alone, so a rebuild that moves
// nothing costs no layout pass.
void RenderSelectionHandles::set(const TextSelectionControls* controls,
                                 std::vector<SelectionHandlePlace> places) {
    if (controls == controls_ && places.size() == places_.size() &&
        std::equal(places.begin(), places.end(), places_.begin(),
                   [](const SelectionHandlePlace& a, const SelectionHandlePlace& b) {
                       return a.type == b.type && a.position == b.position;
                   }))
        return;
    controls_ = controls;
    places_ = std::move(places);
    markNeedsLayout();
}

// Follows the chain of single children down from the field. A node with no child or with several
// ends the search with null, and performLayout then leaves all handles hidden.
RenderEditable* RenderSelectionHandles::editable() const {
    // The field's own box, under the proxies (focus, semantics) that wrap it.
    RenderObject* o = field();
    while (o) {
        if (auto* e = dynamic_cast<RenderEditable*>(o))
            return e;
        RenderObject* only = nullptr;
        int count = 0;
        o->visitChildren([&](RenderObject& c) {
            only = &c;
            ++count;
        });
        o = count == 1 ? only : nullptr;
    }
    return nullptr;
}

std::optional<Offset> RenderSelectionHandles::handlePoint(size_t i) const {
    return i < points_.size() ? points_[i] : std::nullopt;
}

void RenderSelectionHandles::performLayout() {
    RenderBox* f = field();
    if (!f) {
        setSize(constraints().smallest());
        return;
    }
    f->layout(constraints(), true);
    f->parentDataAs<BoxParentData>()->offset = {};
    setSize(f->size());
    // Start with each handle hidden; the loop fills in a point only for an end that is in view.
    points_.assign(places_.size(), std::nullopt);
    RenderEditable* e = editable();
    for (size_t i = 0; i + 1 < children_.size(); ++i) {
        RenderBox& handle = *children_[i + 1];
        // Lay the handle out before any `continue`, so hidden ones have a layout too. Unbounded
        // constraints let it take its own size whatever the field's.
        handle.layout(BoxConstraints::loose(Size(INFINITY, INFINITY)), true);
        if (!e || !controls_ || i >= places_.size())
            continue;
        const Rect caret = e->caretRect(places_[i].position);
        const Offset bottom(caret.left(), caret.bottom());
        // An end scrolled out of the field's view shows no handle.
        constexpr double kSlack = 0.5;
        // The caret's middle decides vertically, so a half-visible line keeps its handle: a caret
        // from -8 to 12 has its middle at 2 and shows, one from -12 to 8 has it at -2 and does
        // not.
        const double middle = caret.center().y();
        if (bottom.x() < -kSlack || bottom.x() > e->size().width() + kSlack || middle < 0 ||
            middle > e->size().height())
            continue;
        // The caret is in the editable's coordinates; this carries the point up through the
        // wrapping proxies into this box.
        const Offset point = e->localToGlobal(bottom, this);
        points_[i] = point;
        handle.parentDataAs<BoxParentData>()->offset =
            point - controls_->handleAnchor(places_[i].type, caret.height());
    }
}

void RenderSelectionHandles::paint(PaintingContext& context, Offset offset) {
    if (RenderBox* f = field())
        context.paintChild(*f, offset);
    // Handles go after the field so that they lie over it.
    for (size_t i = 0; i + 1 < children_.size(); ++i)
        if (i < points_.size() && points_[i])
            context.paintChild(*children_[i + 1],
                               offset + children_[i + 1]->parentDataAs<BoxParentData>()->offset);
}

bool RenderSelectionHandles::hitTestHandles(HitTestResult& result, Offset position) {
    // Runs from the last child down to child 1, the reverse of paint order, so the topmost of two
    // overlapping handles takes the press.
    for (size_t i = children_.size(); i-- > 1;) {
        if (i - 1 >= points_.size() || !points_[i - 1])
            continue;
        RenderBox& h = *children_[i];
        if (hitTestChildAt(h, result, position, h.parentDataAs<BoxParentData>()->offset))
            return true;
    }
    return false;
}

bool RenderSelectionHandles::hitTest(HitTestResult& result, Offset position) {
    // Handles stand partly outside the field and are still pressed there.
    if (hitTestHandles(result, position)) {
        // The base hitTest is not reached on this path, so the box adds itself behind the handle.
        result.add(shared_from_this());
        return true;
    }
    return RenderBox::hitTest(result, position);
}

// Offers the press to the field only; hitTest has already tried the handles.
bool RenderSelectionHandles::hitTestChildren(HitTestResult& result, Offset position) {
    RenderBox* f = field();
    return f && hitTestChildAt(*f, result, position, {});
}

// The intrinsic sizes, dry layout and baseline are the field's own, as handles take no space.
// Without a field they fall back to 0, the smallest size or none.
double RenderSelectionHandles::computeMinIntrinsicWidth(double h) {
    return field() ? field()->getMinIntrinsicWidth(h) : 0;
}
double RenderSelectionHandles::computeMaxIntrinsicWidth(double h) {
    return field() ? field()->getMaxIntrinsicWidth(h) : 0;
}
double RenderSelectionHandles::computeMinIntrinsicHeight(double w) {
    return field() ? field()->getMinIntrinsicHeight(w) : 0;
}
double RenderSelectionHandles::computeMaxIntrinsicHeight(double w) {
    return field() ? field()->getMaxIntrinsicHeight(w) : 0;
}
Size RenderSelectionHandles::computeDryLayout(const BoxConstraints& c) {
    return field() ? field()->getDryLayout(c) : c.smallest();
}
std::optional<double> RenderSelectionHandles::computeDistanceToActualBaseline(TextBaseline b) {
    return field() ? field()->getDistanceToActualBaseline(b) : std::nullopt;
}

}  // namespace engine
