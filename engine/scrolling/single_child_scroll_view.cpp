/*
 * Lays out a single child without a limit along the scroll axis, takes a size within its own
 * constraints and shifts the child by the scroll offset. Layout reports the viewport size and then
 * the overflow to the offset object, and places the child last; later scrolls just place it again
 * and repaint. The offset calls back through a listener that the render object must remove before
 * it dies or changes offsets. The views at the end carry the configuration into the render object
 * and wrap it in a scrollable, with a scroll bar if the surrounding behaviour supplies one.
 */
#include "engine/scrolling/single_child_scroll_view.h"

#include <algorithm>

namespace engine {

RenderSingleChildViewport::RenderSingleChildViewport(ScrollAxis axis, ViewportOffsetPtr offset,
                                                     bool reversed, Clip clip)
    : axis_(axis), reversed_(reversed), clip_(clip) {
    setOffset(std::move(offset));
}

RenderSingleChildViewport::~RenderSingleChildViewport() {
    if (offset_ && listener_)
        offset_->removeListener(listener_);
}

// A null offset becomes a fixed one, so the other methods can use offset_ without a check. The old
// listener goes first, and a layout follows because the new offset has not been told the viewport
// and content sizes.
void RenderSingleChildViewport::setOffset(ViewportOffsetPtr o) {
    if (o && o == offset_)
        return;
    if (offset_ && listener_)
        offset_->removeListener(listener_);
    offset_ = o ? std::move(o) : std::make_shared<FixedViewportOffset>();
    // A scroll only moves the child. Raw `this`: removed in the destructor and on a change.
    listener_ = offset_->addListener([this] {
        placeChild();
        markNeedsPaint();
        markNeedsSemanticsUpdate();
    });
    markNeedsLayout();
}

void RenderSingleChildViewport::setAxis(ScrollAxis a) {
    if (a == axis_)
        return;
    axis_ = a;
    markNeedsLayout();
}

void RenderSingleChildViewport::setReversed(bool r) {
    if (r == reversed_)
        return;
    reversed_ = r;
    markNeedsLayout();
}

void RenderSingleChildViewport::setClip(Clip c) {
    if (c == clip_)
        return;
    clip_ = c;
    markNeedsPaint();
}

BoxConstraints RenderSingleChildViewport::childConstraints(const BoxConstraints& c) const {
    return axis_ == ScrollAxis::vertical ? BoxConstraints(c.minWidth, c.maxWidth, 0, kInfinity)
                                         : BoxConstraints(0, kInfinity, c.minHeight, c.maxHeight);
}

// A child of 900 in a viewport of 600 gives 300; a child that fits gives 0. Before the first
// layout there is no size to compare, hence the check.
double RenderSingleChildViewport::maxScrollExtent() const {
    if (!child_ || !hasSize())
        return 0;
    return std::max(0.0, mainExtentOf(child_->size()) - mainExtentOf(size()));
}

void RenderSingleChildViewport::performLayout() {
    const BoxConstraints& c = constraints();
    if (!child_) {
        setSize(c.smallest());
    } else {
        child_->layout(childConstraints(c), true);
        // With a maximum height of 600, a child of 200 makes the viewport 200 and a child of 900
        // makes it 600.
        setSize(c.constrain(child_->size()));
    }
    offset_->applyViewportDimension(mainExtentOf(size()));
    // A false answer took the offset back into range; the extents are taken on the second.
    if (!offset_->applyContentDimensions(0, maxScrollExtent()))
        offset_->applyContentDimensions(0, maxScrollExtent());
    // Comes after the extents, since applying them may have changed the offset that the child is
    // placed by.
    placeChild();
}

// Reversed, with a child of 900 in 600: pixels 0 puts the child at -300, so its end shows, and
// pixels 300 puts it at 0.
void RenderSingleChildViewport::placeChild() {
    if (!child_ || !hasSize())
        return;
    auto* pd = dynamic_cast<BoxParentData*>(child_->parentData());
    if (!pd)
        return;
    // Along the axis from the viewport's start edge; reversed, offset 0 aligns the ends.
    const double pixels = offset_->pixels();
    const double along = reversed_ ? pixels - maxScrollExtent() : -pixels;
    pd->offset = axis_ == ScrollAxis::vertical ? Offset(0, along) : Offset(along, 0);
}

void RenderSingleChildViewport::paint(PaintingContext& context, Offset offset) {
    if (!child_)
        return;
    // A child that fits can still be pushed out by an overscroll, so a nonzero offset calls for
    // the clip as well.
    const bool overflows = maxScrollExtent() > 0 || offset_->pixels() != 0;
    if (overflows && clip_ != Clip::none) {
        clipLayer_ = context.pushClipRect(
            needsCompositing(), offset, Rect(Offset(), size()),
            [this](PaintingContext& c, Offset o) { RenderProxyBox::paint(c, o); }, clip_,
            clipLayer_);
        return;
    }
    // Lets go of a layer kept for reuse once the content no longer needs clipping.
    clipLayer_.reset();
    RenderProxyBox::paint(context, offset);
}

std::optional<Rect> RenderSingleChildViewport::describeApproximatePaintClip(
    const RenderObject&) const {
    if (clip_ == Clip::none)
        return std::nullopt;
    return Rect(Offset(), size());
}

// In a viewport of 600 at pixels 50, a target of 100 that starts at 700 gives 750 for alignment 0
// and 750 - 500 = 250 for alignment 1. The result is not clamped to the scroll range. It reads the
// child's placed offset, so layout has to be up to date.
RevealedOffset RenderSingleChildViewport::getOffsetToReveal(const RenderObject& target,
                                                            double alignment,
                                                            std::optional<Rect> rect) const {
    const Rect local = rect.value_or(target.paintBounds());
    const Rect in = target.getTransformTo(this).mapRect(local);
    const bool vertical = axis_ == ScrollAxis::vertical;
    const double extent = mainExtentOf(size());
    const double length = vertical ? in.height() : in.width();
    const double start = vertical ? in.top() : in.left();
    const double end = vertical ? in.bottom() : in.right();
    const double pixels = offset_->pixels();
    // The child moves linearly with the offset, from the edge its scroll extent starts at.
    const double leading = reversed_ ? extent - end : start;
    // Reversed distances are measured from the far edge, so the alignment is mirrored to keep 0
    // meaning the top or left.
    const double along = reversed_ ? 1 - alignment : alignment;
    const double to = leading + pixels - (extent - length) * along;
    const double shift = reversed_ ? to - pixels : pixels - to;
    return {to, vertical ? in.translated(0, shift) : in.translated(shift, 0)};
}

// Must follow the same sizing as performLayout, or the dry size and the real one would differ.
Size RenderSingleChildViewport::computeDryLayout(const BoxConstraints& c) {
    return child_ ? c.constrain(child_->getDryLayout(childConstraints(c))) : c.smallest();
}

// The given height limits the child only when scrolling sideways; along a vertical scroll axis the
// child has no height limit. The other three follow the same rule for their axis.
double RenderSingleChildViewport::computeMinIntrinsicWidth(double h) {
    return child_ ? child_->getMinIntrinsicWidth(axis_ == ScrollAxis::horizontal ? h : kInfinity)
                  : 0;
}
double RenderSingleChildViewport::computeMaxIntrinsicWidth(double h) {
    return child_ ? child_->getMaxIntrinsicWidth(axis_ == ScrollAxis::horizontal ? h : kInfinity)
                  : 0;
}
double RenderSingleChildViewport::computeMinIntrinsicHeight(double w) {
    return child_ ? child_->getMinIntrinsicHeight(axis_ == ScrollAxis::vertical ? w : kInfinity)
                  : 0;
}
double RenderSingleChildViewport::computeMaxIntrinsicHeight(double w) {
    return child_ ? child_->getMaxIntrinsicHeight(axis_ == ScrollAxis::vertical ? w : kInfinity)
                  : 0;
}

RenderObjectPtr SingleChildViewport::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderSingleChildViewport>(axis, offset, reverse, clip);
}

// The setters ignore equal values, so a rebuild that changes nothing causes no layout or paint.
void SingleChildViewport::updateRenderObject(BuildContext&, RenderObject& ro) const {
    auto& v = static_cast<RenderSingleChildViewport&>(ro);
    v.setAxis(axis);
    v.setOffset(offset);
    v.setReversed(reverse);
    v.setClip(clip);
}

ViewPtr SingleChildScrollView::build(BuildContext& context) const {
    // An explicit controller wins; the primary one is looked up only when asked for.
    ScrollControllerPtr controller = options.controller;
    if (!controller && options.primary)
        controller = PrimaryScrollController::of(context);
    ViewPtr content = padding ? make<Padding>(*padding, child) : child;
    const ScrollAxis axis_ = axis;
    const bool reverse = options.reverse;
    const Clip clip = options.clip;
    // The builder captures copies and not this view, because it may run after the view has been
    // replaced.
    auto scrollable = std::make_shared<Scrollable>(
        [content, axis_, reverse, clip](BuildContext&, const ScrollPositionPtr& position) {
            return make<SingleChildViewport>(axis_, position, content, reverse, clip);
        },
        controller, options.physics);
    scrollable->axis = axis;
    scrollable->reverse = reverse;
    // The behaviour gets the same controller as the scrollable, so its bar and the content refer
    // to one position.
    if (ScrollBehaviorPtr behavior = ScrollBehaviorScope::of(context))
        return behavior->buildScrollbar(context, std::move(scrollable), {axis, controller});
    return scrollable;
}

}  // namespace engine
