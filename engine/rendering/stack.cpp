/*
 * Sizes a stack from its non-positioned children, then places the positioned ones against that
 * finished size. One routine, computeSize, serves both the dry and the real pass, told apart by a
 * flag. The real pass stores each child's offset in its parent data and records in overflow_
 * whether a child sticks out, which paint later reads to decide on clipping.
 */
#include "engine/rendering/stack.h"

namespace engine {

void RenderStack::set(Alignment a, StackFit fit, Clip clip) {
    if (a == alignment_ && fit == fit_ && clip == clip_)
        return;
    alignment_ = a;
    fit_ = fit;
    clip_ = clip;
    markNeedsLayout();
}

// Parent data of the right type is kept, so insets already set survive; anything else is replaced.
// performLayout dereferences the cast result unchecked and relies on this having run for each
// child.
void RenderStack::setupParentData(RenderObject& child) {
    if (!dynamic_cast<StackParentData*>(child.parentData()))
        setParentData(child, std::make_unique<StackParentData>());
}

namespace {
StackParentData* stackData(RenderBox& c) {
    return dynamic_cast<StackParentData*>(c.parentData());
}
bool positioned(RenderBox& c) {
    auto* pd = stackData(c);
    return pd && pd->isPositioned();
}
}  // namespace

Size RenderStack::computeSize(const BoxConstraints& c, bool dry) {
    BoxConstraints inner = fit_ == StackFit::loose    ? c.loosen()
                           : fit_ == StackFit::expand ? BoxConstraints::tight(c.biggest())
                                                      : c;
    bool any = false;
    // Starting at the minimums makes the result the largest child per axis: children of 100x50 and
    // 80x120 under loose 300x200 constraints give 100x120.
    double w = c.minWidth, h = c.minHeight;
    for (auto& cp : children_) {
        if (positioned(*cp))
            continue;
        any = true;
        Size s = sizeChild(*cp, inner, dry);
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    // With no child to measure, the stack fills its constraints, unless an axis is unbounded,
    // where filling would give an infinite size.
    if (!any)
        return c.biggest().width() < kInfinity && c.biggest().height() < kInfinity ? c.biggest()
                                                                                   : c.smallest();
    return c.constrain(Size(w, h));
}

Size RenderStack::computeDryLayout(const BoxConstraints& c) {
    return computeSize(c, true);
}

void RenderStack::performLayout() {
    setSize(computeSize(constraints(), false));
    Size sz = size();
    overflow_ = false;
    for (auto& cp : children_) {
        RenderBox& child = *cp;
        auto* pd = stackData(child);
        if (!pd->isPositioned()) {
            pd->offset = alignment_.alongOffset(sz - child.size());
        } else {
            // Opposite insets win over an explicit extent: left 10 and right 20 in a stack 200
            // wide force a width of 170, whatever width says. Insets that exceed the stack clamp
            // to 0 instead of going negative.
            BoxConstraints cc;
            if (pd->left && pd->right)
                cc = cc.tighten(std::max(0.0, sz.width() - *pd->right - *pd->left), std::nullopt);
            else if (pd->width)
                cc = cc.tighten(*pd->width, std::nullopt);
            if (pd->top && pd->bottom)
                cc = cc.tighten(std::nullopt, std::max(0.0, sz.height() - *pd->bottom - *pd->top));
            else if (pd->height)
                cc = cc.tighten(std::nullopt, *pd->height);
            child.layout(cc, true);
            Size cs = child.size();
            Offset aligned = alignment_.alongOffset(sz - cs);
            // The left inset wins over the right, and alignment covers an axis with neither. Right
            // 20 with a child 50 wide in a stack of 200 gives x = 130.
            double x = pd->left    ? *pd->left
                       : pd->right ? sz.width() - *pd->right - cs.width()
                                   : aligned.x();
            double y = pd->top      ? *pd->top
                       : pd->bottom ? sz.height() - *pd->bottom - cs.height()
                                    : aligned.y();
            pd->offset = Offset(x, y);
        }
        Rect r(pd->offset, child.size());
        // The slack on the far edges keeps rounding in the sums above from counting as overflow.
        if (r.left() < 0 || r.top() < 0 || r.right() > sz.width() + 1e-9 ||
            r.bottom() > sz.height() + 1e-9)
            overflow_ = true;
    }
}

void RenderStack::paint(PaintingContext& context, Offset offset) {
    if (overflow_ && clip_ != Clip::none) {
        // The previous layer is handed back in and the result kept for the next paint.
        clipLayer_ = context.pushClipRect(
            needsCompositing(), offset, Rect(Offset(), size()),
            [this](PaintingContext& c, Offset o) { defaultPaint(c, o); }, clip_, clipLayer_);
        return;
    }
    clipLayer_.reset();
    defaultPaint(context, offset);
}

// Positioned children don't affect the stack's size, so the intrinsic extents skip them too;
// without other children the result is 0.
double RenderStack::computeMinIntrinsicWidth(double h) {
    double r = 0;
    for (auto& c : children_)
        if (!positioned(*c))
            r = std::max(r, c->getMinIntrinsicWidth(h));
    return r;
}
double RenderStack::computeMaxIntrinsicWidth(double h) {
    double r = 0;
    for (auto& c : children_)
        if (!positioned(*c))
            r = std::max(r, c->getMaxIntrinsicWidth(h));
    return r;
}
double RenderStack::computeMinIntrinsicHeight(double w) {
    double r = 0;
    for (auto& c : children_)
        if (!positioned(*c))
            r = std::max(r, c->getMinIntrinsicHeight(w));
    return r;
}
double RenderStack::computeMaxIntrinsicHeight(double w) {
    double r = 0;
    for (auto& c : children_)
        if (!positioned(*c))
            r = std::max(r, c->getMaxIntrinsicHeight(w));
    return r;
}

}  // namespace engine
