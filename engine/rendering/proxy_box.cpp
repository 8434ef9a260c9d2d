/*
 * Implements boxes that wrap at most one child and change one aspect of it: its constraints and
 * place, its painting, its hit testing or its semantics. Most setters compare first and then mark
 * just the stage that has to run again, such as layout or paint. Layout sizes the child before
 * placing it, and the dry variants repeat the same arithmetic without storing anything, so the two
 * must be changed together. Boxes that paint through a layer keep it in pushed_ and hand it back
 * on the next paint. Those driven by an animation or a repaint notifier listen while attached and
 * stop on detach.
 */
#include "engine/rendering/proxy_box.h"

#include <cmath>
#include <typeinfo>

namespace engine {

// ---- Padding ----

void RenderPadding::setPadding(const EdgeInsets& p) {
    if (p == padding_)
        return;
    padding_ = p;
    markNeedsLayout();
}

void RenderPadding::performLayout() {
    const BoxConstraints& c = constraints();
    // Without a child the box is just its padding, as far as the constraints allow.
    if (!child_) {
        setSize(c.constrain(Size(padding_.horizontal(), padding_.vertical())));
        return;
    }
    child_->layout(c.deflate(padding_), true);
    child_->parentDataAs<BoxParentData>()->offset = padding_.topLeft();
    Size cs = child_->size();
    // A child 50 wide with 8 on each side makes a box 66 wide, unless the constraints force
    // another size.
    setSize(
        c.constrain(Size(cs.width() + padding_.horizontal(), cs.height() + padding_.vertical())));
}

double RenderPadding::computeMinIntrinsicWidth(double h) {
    double inner =
        child_ ? child_->getMinIntrinsicWidth(std::max(0.0, h - padding_.vertical())) : 0;
    return inner + padding_.horizontal();
}
double RenderPadding::computeMaxIntrinsicWidth(double h) {
    double inner =
        child_ ? child_->getMaxIntrinsicWidth(std::max(0.0, h - padding_.vertical())) : 0;
    return inner + padding_.horizontal();
}
double RenderPadding::computeMinIntrinsicHeight(double w) {
    double inner =
        child_ ? child_->getMinIntrinsicHeight(std::max(0.0, w - padding_.horizontal())) : 0;
    return inner + padding_.vertical();
}
double RenderPadding::computeMaxIntrinsicHeight(double w) {
    double inner =
        child_ ? child_->getMaxIntrinsicHeight(std::max(0.0, w - padding_.horizontal())) : 0;
    return inner + padding_.vertical();
}
Size RenderPadding::computeDryLayout(const BoxConstraints& c) {
    if (!child_)
        return c.constrain(Size(padding_.horizontal(), padding_.vertical()));
    Size cs = child_->getDryLayout(c.deflate(padding_));
    return c.constrain(Size(cs.width() + padding_.horizontal(), cs.height() + padding_.vertical()));
}
std::optional<double> RenderPadding::computeDryBaseline(const BoxConstraints& c, TextBaseline b) {
    if (!child_)
        return std::nullopt;
    std::optional<double> d = child_->getDryBaseline(c.deflate(padding_), b);
    // The child sits below the top padding, so its baseline moves down by that much: 12 inside a
    // top padding of 8 is 20. A child without a baseline gives none.
    return d ? std::optional<double>(*d + padding_.top) : std::nullopt;
}

// ---- PositionedBox ----

void RenderPositionedBox::set(Alignment a, std::optional<double> wf, std::optional<double> hf) {
    if (a == alignment_ && wf == widthFactor_ && hf == heightFactor_)
        return;
    alignment_ = a;
    widthFactor_ = wf;
    heightFactor_ = hf;
    markNeedsLayout();
}

void RenderPositionedBox::performLayout() {
    const BoxConstraints& c = constraints();
    // An axis shrinks to the child when it has a factor, or when it is unbounded and there is no
    // finite extent to fill.
    bool shrinkW = widthFactor_ || !c.hasBoundedWidth();
    bool shrinkH = heightFactor_ || !c.hasBoundedHeight();
    if (!child_) {
        setSize(c.constrain(Size(shrinkW ? 0 : kInfinity, shrinkH ? 0 : kInfinity)));
        return;
    }
    // Loosened constraints let the child be smaller than this box's minimum, which leaves room to
    // align it.
    child_->layout(c.loosen(), true);
    Size cs = child_->size();
    // Infinity stands for filling the axis and is cut to the maximum by constrain. With a maximum
    // of 300, a child 40 wide gives 60 at a factor of 1.5 and 300 with no factor.
    setSize(c.constrain(Size(shrinkW ? cs.width() * widthFactor_.value_or(1) : kInfinity,
                             shrinkH ? cs.height() * heightFactor_.value_or(1) : kInfinity)));
    // Needs the final size, so it comes after setSize. Centred, a child 40 wide in a box of 300
    // lands at 130.
    child_->parentDataAs<BoxParentData>()->offset = alignment_.alongOffset(size() - cs);
}

double RenderPositionedBox::computeMinIntrinsicWidth(double h) {
    // A factor scales the child's own intrinsic size, matching how performLayout sizes the box;
    // without one the child's value passes through.
    return RenderProxyBox::computeMinIntrinsicWidth(h) * widthFactor_.value_or(1);
}
double RenderPositionedBox::computeMaxIntrinsicWidth(double h) {
    return RenderProxyBox::computeMaxIntrinsicWidth(h) * widthFactor_.value_or(1);
}
double RenderPositionedBox::computeMinIntrinsicHeight(double w) {
    return RenderProxyBox::computeMinIntrinsicHeight(w) * heightFactor_.value_or(1);
}
double RenderPositionedBox::computeMaxIntrinsicHeight(double w) {
    return RenderProxyBox::computeMaxIntrinsicHeight(w) * heightFactor_.value_or(1);
}
Size RenderPositionedBox::computeDryLayout(const BoxConstraints& c) {
    // Has to give the same size as performLayout, since computeDryBaseline works out the child's
    // offset from it.
    bool shrinkW = widthFactor_ || !c.hasBoundedWidth();
    bool shrinkH = heightFactor_ || !c.hasBoundedHeight();
    if (!child_)
        return c.constrain(Size(shrinkW ? 0 : kInfinity, shrinkH ? 0 : kInfinity));
    Size cs = child_->getDryLayout(c.loosen());
    return c.constrain(Size(shrinkW ? cs.width() * widthFactor_.value_or(1) : kInfinity,
                            shrinkH ? cs.height() * heightFactor_.value_or(1) : kInfinity));
}
std::optional<double> RenderPositionedBox::computeDryBaseline(const BoxConstraints& c,
                                                              TextBaseline b) {
    if (!child_)
        return std::nullopt;
    const BoxConstraints loose = c.loosen();
    std::optional<double> d = child_->getDryBaseline(loose, b);
    if (!d)
        return std::nullopt;
    // No offset is stored by a dry pass, so it is derived again from both dry sizes. A baseline of
    // 12 in a child 20 high, centred in a box 100 high, gives 12 + 40 = 52.
    const Size childSize = child_->getDryLayout(loose);
    return *d + alignment_.alongOffset(getDryLayout(c) - childSize).y();
}

// ---- ConstrainedBox ----

void RenderConstrainedBox::setAdditionalConstraints(const BoxConstraints& c) {
    if (c == extra_)
        return;
    extra_ = c;
    markNeedsLayout();
}

void RenderConstrainedBox::performLayout() {
    // The extra constraints are fitted to the parent's, so what the parent demands still holds.
    BoxConstraints c = extra_.enforce(constraints());
    if (child_) {
        child_->layout(c, true);
        setSize(child_->size());
    } else {
        // With no child, the empty size is constrained, which yields the smallest size allowed.
        setSize(c.constrain(Size()));
    }
}

double RenderConstrainedBox::computeMinIntrinsicWidth(double h) {
    // A finite tight width is the answer whatever the child says, so the child is not measured.
    if (extra_.hasBoundedWidth() && extra_.hasTightWidth())
        return extra_.minWidth;
    double w = RenderProxyBox::computeMinIntrinsicWidth(h);
    // An infinite minimum would make the intrinsic width infinite, so in that case the child's own
    // width is returned.
    return extra_.hasInfiniteWidth() ? w : extra_.constrainWidth(w);
}
double RenderConstrainedBox::computeMaxIntrinsicWidth(double h) {
    if (extra_.hasBoundedWidth() && extra_.hasTightWidth())
        return extra_.minWidth;
    double w = RenderProxyBox::computeMaxIntrinsicWidth(h);
    return extra_.hasInfiniteWidth() ? w : extra_.constrainWidth(w);
}
double RenderConstrainedBox::computeMinIntrinsicHeight(double w) {
    if (extra_.hasBoundedHeight() && extra_.hasTightHeight())
        return extra_.minHeight;
    double h = RenderProxyBox::computeMinIntrinsicHeight(w);
    // As for the width, an infinite minimum height is not applied to the intrinsic result.
    return extra_.minHeight >= kInfinity ? h : extra_.constrainHeight(h);
}
double RenderConstrainedBox::computeMaxIntrinsicHeight(double w) {
    if (extra_.hasBoundedHeight() && extra_.hasTightHeight())
        return extra_.minHeight;
    double h = RenderProxyBox::computeMaxIntrinsicHeight(w);
    return extra_.minHeight >= kInfinity ? h : extra_.constrainHeight(h);
}
Size RenderConstrainedBox::computeDryLayout(const BoxConstraints& c) {
    BoxConstraints e = extra_.enforce(c);
    return child_ ? child_->getDryLayout(e) : e.constrain(Size());
}
std::optional<double> RenderConstrainedBox::computeDryBaseline(const BoxConstraints& c,
                                                               TextBaseline b) {
    return child_ ? child_->getDryBaseline(extra_.enforce(c), b) : std::nullopt;
}

// ---- Opacity ----

void RenderOpacity::setOpacity(double o) {
    // Opacity is kept as a whole number from 0 to 255, and out-of-range input is clamped. 0.5
    // gives 127.5, which rounds to 128; a change too small to alter that number does nothing.
    int a = int(std::lround(std::clamp(o, 0.0, 1.0) * 255));
    if (a == alpha_)
        return;
    // Read before alpha_ changes, so that the check below can tell whether the need for
    // compositing flipped.
    bool wasComposited = alwaysNeedsCompositing();
    alpha_ = a;
    if (wasComposited != alwaysNeedsCompositing())
        markNeedsCompositingBitsUpdate();
    markNeedsPaint();
}

void RenderOpacity::paint(PaintingContext& context, Offset offset) {
    // Nothing is visible, so the child is not painted at all and the old layer is let go.
    if (!child_ || alpha_ == 0) {
        pushed_.reset();
        return;
    }
    // At full opacity the child is painted straight into the parent's context, without the cost of
    // a layer.
    if (alpha_ == 255) {
        pushed_.reset();
        context.paintChild(*child_, offset);
        return;
    }
    // The layer from the previous paint is passed in and the one returned is kept for the next.
    pushed_ = context.pushOpacity(
        offset, alpha_, [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); },
        pushed_);
}

RenderAnimatedOpacity::RenderAnimatedOpacity(DoubleAnimationPtr opacity)
    : opacity_(std::move(opacity)) {
    // Takes the starting value without listening; the listener is added in attach. The animation
    // must not be null, here or in setOpacity.
    alpha_ = int(std::lround(std::clamp(opacity_->value(), 0.0, 1.0) * 255));
}

RenderAnimatedOpacity::~RenderAnimatedOpacity() {
    // The callback captures this, so it must not stay registered after the box is gone.
    if (listener_)
        opacity_->removeListener(listener_);
}

void RenderAnimatedOpacity::setOpacity(DoubleAnimationPtr o) {
    if (o == opacity_)
        return;
    // The id belongs to the old animation, so it has to be removed there before opacity_ is
    // replaced.
    if (listener_) {
        opacity_->removeListener(listener_);
        listener_ = 0;
    }
    opacity_ = std::move(o);
    // A detached box does not listen; attach registers with whichever animation is current by
    // then.
    if (attached())
        listener_ = opacity_->addListener([this] { update(); });
    // The new animation may stand at a different value without ever notifying, so it is read at
    // once.
    update();
}

void RenderAnimatedOpacity::attach(PipelineOwner* o) {
    RenderProxyBox::attach(o);
    if (!listener_)
        listener_ = opacity_->addListener([this] { update(); });
    // The animation may have moved while the box was detached and not listening.
    update();
}

void RenderAnimatedOpacity::detach() {
    if (listener_)
        opacity_->removeListener(listener_);
    listener_ = 0;
    RenderProxyBox::detach();
}

void RenderAnimatedOpacity::update() {
    int a = int(std::lround(std::clamp(opacity_->value(), 0.0, 1.0) * 255));
    // Many ticks change nothing visible: 0.5 and 0.501 both round to 128, so no repaint follows.
    if (a == alpha_)
        return;
    alpha_ = a;
    markNeedsPaint();
}

void RenderAnimatedOpacity::paint(PaintingContext& context, Offset offset) {
    if (!child_ || alpha_ == 0)
        return;
    // Unlike RenderOpacity, this keeps going through its layer at full opacity as well.
    pushed_ = context.pushOpacity(
        offset, alpha_, [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); },
        pushed_);
}

// ---- Transform ----

namespace {
// Whether anything below `node` becomes a semantics node of its own, whose place a transform
// above it moves. A node's place is its own box's, so a transform over a subtree without
// one (an animated picture) leaves the semantics tree as it was.
bool makesSemanticsNodesBelow(const RenderObject& node) {
    bool found = false;
    node.visitChildren([&](RenderObject& child) {
        // The visit has no early exit here, so once a node is found the remaining children are
        // passed over.
        if (found)
            return;
        SemanticsConfiguration c;
        child.describeSemanticsConfiguration(c);
        // A hidden child is skipped together with its whole subtree.
        if (c.isHidden)
            return;
        found = c.hasContent() || c.isSemanticBoundary || makesSemanticsNodesBelow(child);
    });
    return found;
}
}  // namespace

void RenderTransform::set(Matrix m, std::optional<Offset> origin,
                          std::optional<Alignment> alignment, bool transformHitTests) {
    // Stored before the early return: it is read by hit testing alone, so a change in it needs no
    // repaint.
    transformHitTests_ = transformHitTests;
    if (m == transform_ && origin == origin_ && alignment == alignment_)
        return;
    transform_ = m;
    origin_ = origin;
    alignment_ = alignment;
    // The transform acts after layout and leaves the size of the box alone, so no new layout is
    // requested.
    markNeedsPaint();
    // The subtree walk comes last, so it is skipped while semantics are off.
    if (owner() && owner()->semanticsEnabled() && makesSemanticsNodesBelow(*this))
        markNeedsSemanticsUpdate();
}

Matrix RenderTransform::effectiveTransform() const {
    Offset pivot = origin_.value_or(Offset());
    // The alignment is resolved against the current size, so the matrix is meaningful once layout
    // has run. The alignment point and origin_ add up.
    if (alignment_)
        pivot += alignment_->alongOffset(size());
    if (pivot.isNull())
        return transform_;
    // With QTransform the left factor applies first: move the pivot to the origin, transform, then
    // move back. Doubling about (50, 50) takes (60, 50) to (10, 0), then (20, 0), then (70, 50).
    return Matrix::fromTranslate(-pivot.x(), -pivot.y()) * transform_ *
           Matrix::fromTranslate(pivot.x(), pivot.y());
}

void RenderTransform::paint(PaintingContext& context, Offset offset) {
    if (!child_)
        return;
    Matrix m = effectiveTransform();
    // An identity or pure shift needs no layer; the shift is simply added to the child's offset.
    if (m.type() <= QTransform::TxTranslate) {
        pushed_.reset();
        context.paintChild(*child_, offset + Offset(m.dx(), m.dy()));
        return;
    }
    pushed_ = context.pushTransform(
        needsCompositing(), offset, m,
        [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); }, pushed_);
}

bool RenderTransform::hitTest(HitTestResult& result, Offset position) {
    // The child may be drawn outside our bounds; test it first.
    return hitTestChildren(result, position);
}

bool RenderTransform::hitTestChildren(HitTestResult& result, Offset position) {
    if (!child_)
        return false;
    // With transformed hit tests off, the child is hit where it would be without the transform,
    // though it is still drawn transformed.
    if (!transformHitTests_)
        return hitTestChildAt(*child_, result, position, Offset());
    // Uses the same matrix as paint, so a hit lands on what is seen.
    return hitTestChildWithTransform(*child_, result, position, effectiveTransform());
}

void RenderTransform::applyPaintTransform(const RenderObject& child, Matrix& transform) const {
    (void)child;
    // In QTransform's order, what the matrix already does is applied first and this box's
    // transform after it.
    transform = transform * effectiveTransform();
}

// ---- Clip ----

void RenderClip::set(Spec spec, Clip behavior) {
    // Compared before spec is moved from. The semantics are marked as well as the paint, since
    // describeApproximatePaintClip depends on both values.
    bool same = spec == spec_ && behavior == behavior_;
    spec_ = std::move(spec);
    behavior_ = behavior;
    if (!same) {
        markNeedsPaint();
        markNeedsSemanticsUpdate();
    }
}

// Gives the clip in the box's own coordinates, starting at (0, 0). It serves hit testing and the
// approximate clip as well as the path cases in paint, so these agree on the shape.
Path RenderClip::clipPath() const {
    Rect r(Offset(), size());
    switch (spec_.shape) {
        case Shape::rect: {
            // A clipper overrides the plain rectangle, but is not consulted for the two rounded
            // shapes.
            if (spec_.clipper)
                return spec_.clipper(size());
            Path p;
            p.addRect(r);
            return p;
        }
        case Shape::rrect:
            return RRect::fromRectAndRadius(r, spec_.radius).toPath();
        case Shape::rsuperellipse:
            return RSuperellipse::fromRectAndRadius(r, spec_.radius).toPath();
        case Shape::path:
            // Without a clipper the path is empty, so with clipping on no position is inside it.
            return spec_.clipper ? spec_.clipper(size()) : Path();
    }
    return {};
}

void RenderClip::paint(PaintingContext& context, Offset offset) {
    if (!child_)
        return;
    auto paintChild = [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); };
    Rect bounds(Offset(), size());
    bool nc = needsCompositing();
    // The shape may have changed since the last paint, leaving a layer of another kind in pushed_.
    // The dynamic casts then give null instead of passing on a layer of the wrong type.
    switch (spec_.shape) {
        case Shape::rect:
            if (spec_.clipper) {
                pushed_ =
                    context.pushClipPath(nc, offset, bounds, clipPath(), paintChild, behavior_,
                                         std::dynamic_pointer_cast<ClipPathLayer>(pushed_));
            } else {
                pushed_ = context.pushClipRect(nc, offset, bounds, paintChild, behavior_,
                                               std::dynamic_pointer_cast<ClipRectLayer>(pushed_));
            }
            break;
        case Shape::rrect:
            pushed_ = context.pushClipRRect(
                nc, offset, bounds, RRect::fromRectAndRadius(bounds, spec_.radius), paintChild,
                behavior_, std::dynamic_pointer_cast<ClipRRectLayer>(pushed_));
            break;
        case Shape::rsuperellipse:
            pushed_ = context.pushClipRSuperellipse(
                nc, offset, bounds, RSuperellipse::fromRectAndRadius(bounds, spec_.radius),
                paintChild, behavior_, std::dynamic_pointer_cast<ClipRSuperellipseLayer>(pushed_));
            break;
        case Shape::path:
            pushed_ = context.pushClipPath(nc, offset, bounds, clipPath(), paintChild, behavior_,
                                           std::dynamic_pointer_cast<ClipPathLayer>(pushed_));
            break;
    }
}

std::optional<Rect> RenderClip::describeApproximatePaintClip(const RenderObject&) const {
    if (behavior_ == Clip::none) {
        return std::nullopt;
    }
    // For a curved shape the bounding rectangle is larger than the clip itself, so it is an
    // approximation.
    return clipPath().boundingRect();
}

bool RenderClip::hitTest(HitTestResult& result, Offset position) {
    if (behavior_ != Clip::none) {
        // The plain rectangle is tested directly, which avoids building a path for each hit test.
        if (spec_.shape == Shape::rect && !spec_.clipper) {
            if (!Rect(Offset(), size()).contains(position))
                return false;
        } else if (!clipPath().contains(position)) {
            return false;
        }
    }
    // Reached for positions inside the clip, and for any position when clipping is off.
    return RenderProxyBox::hitTest(result, position);
}

// ---- CustomPaint ----

RenderCustomPaint::RenderCustomPaint(CustomPainterPtr painter, CustomPainterPtr foreground,
                                     Size preferred)
    : painter_(std::move(painter)), foreground_(std::move(foreground)), preferred_(preferred) {}

RenderCustomPaint::~RenderCustomPaint() {
    listen(false);
}

void RenderCustomPaint::listen(bool on) {
    // Old registrations go first, so calling this twice does not register twice. The list keeps
    // each notifier with its id, so removal works even after painter_ and foreground_ have been
    // replaced.
    for (auto& [l, id] : listeners_)
        l->removeListener(id);
    listeners_.clear();
    if (!on)
        return;
    for (auto* p : {&painter_, &foreground_})
        if (*p && (*p)->repaint)
            listeners_.emplace_back((*p)->repaint,
                                    (*p)->repaint->addListener([this] { markNeedsPaint(); }));
}

void RenderCustomPaint::set(CustomPainterPtr painter, CustomPainterPtr foreground, Size preferred) {
    auto changed = [](const CustomPainterPtr& a, const CustomPainterPtr& b) {
        if (a == b)
            return false;
        if (!a || !b)
            return true;
        // A painter of another class means a repaint without asking, so shouldRepaint is called
        // with an object of its own type and may rely on that.
        return typeid(*a) != typeid(*b) || a->shouldRepaint(*b);
    };
    // Both comparisons need the old painters, so they are made before the members are overwritten.
    bool repaint = changed(painter, painter_) || changed(foreground, foreground_);
    bool relisten =
        (painter ? painter->repaint : nullptr) != (painter_ ? painter_->repaint : nullptr) ||
        (foreground ? foreground->repaint : nullptr) !=
            (foreground_ ? foreground_->repaint : nullptr);
    painter_ = std::move(painter);
    foreground_ = std::move(foreground);
    // Runs after the swap, because listen registers with the current members. A detached box
    // leaves this to attach.
    if (relisten && attached())
        listen(true);
    if (repaint)
        markNeedsPaint();
    if (preferred != preferred_) {
        preferred_ = preferred;
        markNeedsLayout();
    }
}

void RenderCustomPaint::attach(PipelineOwner* o) {
    RenderProxyBox::attach(o);
    listen(true);
}

void RenderCustomPaint::detach() {
    listen(false);
    RenderProxyBox::detach();
}

void RenderCustomPaint::performLayout() {
    if (child_) {
        child_->layout(constraints(), true);
        setSize(child_->size());
    } else {
        // The preferred size matters when there is no child; otherwise the child sets the size.
        setSize(constraints().constrain(preferred_));
    }
}

Size RenderCustomPaint::computeDryLayout(const BoxConstraints& c) {
    return child_ ? child_->getDryLayout(c) : c.constrain(preferred_);
}

void RenderCustomPaint::paint(PaintingContext& context, Offset offset) {
    auto run = [&](const CustomPainterPtr& p) {
        Canvas& canvas = context.canvas();
        // Restoring to the earlier count undoes the translation and also any save the painter left
        // open, so neither reaches the child or the next painter.
        int count = canvas.saveCount();
        canvas.save();
        canvas.translate(offset.x(), offset.y());
        p->paint(canvas, size());
        canvas.restoreToCount(count);
    };
    if (painter_)
        run(painter_);
    if (child_)
        context.paintChild(*child_, offset);
    if (foreground_)
        run(foreground_);
}

bool RenderCustomPaint::hitTestSelf(Offset position) {
    if (painter_) {
        // The painter may answer yes or no. If it gives no answer, the whole area it paints counts
        // as hit; without a painter the box itself is not hit.
        if (auto r = painter_->hitTest(position))
            return *r;
        return true;
    }
    return false;
}

bool RenderCustomPaint::hitTestChildren(HitTestResult& result, Offset position) {
    if (foreground_) {
        // The foreground lies above the child, so it is asked first, but it takes the hit only on
        // an explicit yes. No answer lets the child be tested.
        if (auto r = foreground_->hitTest(position); r && *r)
            return true;
    }
    return RenderProxyBox::hitTestChildren(result, position);
}

// ---- DecoratedBox ----

void RenderDecoratedBox::set(BoxDecoration d, Position p) {
    if (d == decoration_ && p == position_)
        return;
    decoration_ = std::move(d);
    position_ = p;
    markNeedsPaint();
}

void RenderDecoratedBox::paint(PaintingContext& context, Offset offset) {
    Rect r(offset, size());
    // A background goes under the child and a foreground over it, so the order around the child's
    // paint matters.
    if (position_ == Position::background)
        decoration_.paint(context.canvas(), r);
    RenderProxyBox::paint(context, offset);
    if (position_ == Position::foreground)
        decoration_.paint(context.canvas(), r);
}

bool RenderDecoratedBox::hitTestSelf(Offset position) {
    // The decoration decides, given the box's size, so its shape can leave parts of the box unhit.
    return decoration_.hitTest(size(), position);
}

// ---- PointerListener ----

void RenderPointerListener::performLayout() {
    if (child_) {
        child_->layout(constraints(), true);
        setSize(child_->size());
    } else {
        // With no child it fills the space when both limits are finite. If even one is infinite,
        // as with 300 wide and unbounded height, it takes the smallest size on both axes.
        setSize(constraints().biggest().width() < kInfinity &&
                        constraints().biggest().height() < kInfinity
                    ? constraints().biggest()
                    : constraints().smallest());
    }
}

bool RenderPointerListener::hitTest(HitTestResult& result, Offset position) {
    if (!Rect(Offset(), size()).contains(position))
        return false;
    // Children are tested first, so their entries come before this one in the result; hitTestSelf
    // is asked if they all miss.
    bool hit = hitTestChildren(result, position) || hitTestSelf(position);
    // A translucent listener joins the result even when nothing was hit but still returns false,
    // so the caller can go on to test what lies behind. shared_from_this needs the box to be owned
    // by a shared_ptr.
    if (hit || behavior_ == HitTestBehavior::translucent)
        result.add(shared_from_this());
    return hit;
}

void RenderPointerListener::handleEvent(const PointerEvent& e, const HitTestEntry&) {
    const std::function<void(const PointerEvent&)>* cb = nullptr;
    switch (e.type) {
        case PointerEventType::down:
            cb = &callbacks_.onDown;
            break;
        case PointerEventType::move:
            cb = &callbacks_.onMove;
            break;
        case PointerEventType::up:
            cb = &callbacks_.onUp;
            break;
        case PointerEventType::cancel:
            cb = &callbacks_.onCancel;
            break;
        case PointerEventType::hover:
            cb = &callbacks_.onHover;
            break;
        case PointerEventType::scroll:
            cb = &callbacks_.onScroll;
            break;
        default:
            break;
    }
    // An event type without a case leaves cb null, and a callback may be unset; calling an empty
    // std::function would throw.
    if (cb && *cb)
        (*cb)(e);
}

// ---- Semantics ----

void RenderSemanticsAnnotations::setConfiguration(SemanticsConfiguration c) {
    config_ = std::move(c);
    // The new configuration is not compared with the old one, so each call asks for a semantics
    // update.
    markNeedsSemanticsUpdate();
}

// ---- Filters ----

void RenderColorFiltered::setFilter(const ColorFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markNeedsPaint();
}

void RenderColorFiltered::paint(PaintingContext& context, Offset offset) {
    if (!child_)
        return;
    pushed_ = context.pushColorFilter(
        offset, filter_, [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); },
        pushed_);
}

void RenderImageFiltered::setFilter(const ImageFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markNeedsPaint();
}

void RenderImageFiltered::paint(PaintingContext& context, Offset offset) {
    if (!child_)
        return;
    if (!pushed_)
        pushed_ = std::make_shared<ImageFilterLayer>(filter_);
    // A reused layer still holds the filter of the previous paint, so it is set each time.
    pushed_->setFilter(filter_);
    context.pushLayer(
        pushed_, [this](PaintingContext& c, Offset o) { c.paintChild(*child_, o); }, offset);
}

void RenderBackdropFilter::setFilter(const ImageFilter& f) {
    if (f == filter_)
        return;
    filter_ = f;
    markNeedsPaint();
}

void RenderBackdropFilter::paint(PaintingContext& context, Offset offset) {
    // There is no early return without a child: the layer is pushed anyway, since a backdrop
    // filter acts on what is already behind the box.
    if (!pushed_)
        pushed_ = std::make_shared<BackdropFilterLayer>(filter_);
    pushed_->setFilter(filter_);
    // Bounds include the paint offset, so they are refreshed on each paint in case the box has
    // moved or been resized.
    pushed_->setBounds(Rect(offset, size()));
    context.pushLayer(
        pushed_,
        [this](PaintingContext& c, Offset o) {
            if (child_)
                c.paintChild(*child_, o);
        },
        offset);
}

// ---- Image ----

void RenderImage::set(QImage image, std::optional<double> w, std::optional<double> h, BoxFit fit,
                      Alignment a) {
    // An image of equal pixel size with the same width and height settings keeps the layout; a new
    // picture, fit or alignment then needs just a repaint.
    bool relayout = w != width_ || h != height_ || image.size() != image_.size();
    // A rebuild with the same image (one shared copy) and placing paints nothing new.
    if (!relayout && image.cacheKey() == image_.cacheKey() && fit == fit_ && a == alignment_)
        return;
    image_ = std::move(image);
    width_ = w;
    height_ = h;
    fit_ = fit;
    alignment_ = a;
    if (relayout)
        markNeedsLayout();
    else
        markNeedsPaint();
}

Size RenderImage::imageSize() const {
    // Converts pixels to logical units: 200 pixels at a ratio of 2 are 100 wide. A null image has
    // an empty size.
    double dpr = image_.isNull() ? 1.0 : image_.devicePixelRatio();
    return image_.isNull() ? Size() : Size(image_.width() / dpr, image_.height() / dpr);
}

Size RenderImage::computeDryLayout(const BoxConstraints& c) {
    BoxConstraints t = c.tighten(width_, height_);
    Size natural = imageSize();
    // An empty image has no aspect ratio, and the early return also keeps the divisions below from
    // dividing by zero.
    if (natural.isEmpty())
        return t.smallest();
    // Keep the aspect ratio within the constraints.
    double w = t.constrainWidth(width_.value_or(natural.width()));
    // Without a set height, it follows from the constrained width: an image of 100 by 50 limited
    // to a width of 60 becomes 60 by 30.
    double h = height_ ? t.constrainHeight(*height_)
                       : t.constrainHeight(w * natural.height() / natural.width());
    // With just a height set, the width is worked out again from it: a height of 20 turns 100 by
    // 50 into 40 by 20. The constraints still win over the ratio.
    if (!width_ && height_)
        w = t.constrainWidth(h * natural.width() / natural.height());
    return {w, h};
}

double RenderImage::computeMaxIntrinsicWidth(double) {
    return width_.value_or(imageSize().width());
}
double RenderImage::computeMaxIntrinsicHeight(double) {
    return height_.value_or(imageSize().height());
}

void RenderImage::paint(PaintingContext& context, Offset offset) {
    if (image_.isNull())
        return;
    // The source rectangle is in image pixels, while natural and the box are in logical units;
    // mixing them would be wrong for a pixel ratio other than 1.
    Size src = Size(image_.width(), image_.height());
    Size box = size();
    Size dst = box;
    Rect srcRect(Offset(), src);
    Size natural = imageSize();
    switch (fit_) {
        case BoxFit::fill:
            break;
        case BoxFit::contain: {
            // The smaller scale lets the whole image fit: 100 by 50 in a box of 60 by 60 uses 0.6
            // and gives 60 by 30.
            double s = std::min(box.width() / natural.width(), box.height() / natural.height());
            dst = natural * s;
            break;
        }
        case BoxFit::cover: {
            // The larger scale fills the box, and the source is cropped instead of the target
            // enlarged. For 100 by 50 in 60 by 60 the scale is 1.2, so 50 by 50 units are visible;
            // at a pixel ratio of 2 that is 100 by 100 pixels.
            double s = std::max(box.width() / natural.width(), box.height() / natural.height());
            Size visible(box.width() / s, box.height() / s);  // in logical image units
            double dpr = image_.devicePixelRatio();
            Rect inner = alignment_.inscribe(visible * dpr, Rect(Offset(), src));
            srcRect = inner;
            break;
        }
        case BoxFit::none:
            dst = natural;
            break;
        case BoxFit::fitWidth:
            dst = natural * (box.width() / natural.width());
            break;
        case BoxFit::fitHeight:
            dst = natural * (box.height() / natural.height());
            break;
        case BoxFit::scaleDown: {
            double s = std::min(box.width() / natural.width(), box.height() / natural.height());
            // Works like contain but never enlarges: 100 by 50 in a box of 300 by 300 would scale
            // by 3, so it stays at 1.
            dst = natural * std::min(1.0, s);
            break;
        }
    }
    Rect dstRect = alignment_.inscribe(dst, Rect(offset, box));
    Canvas& canvas = context.canvas();
    // The target can exceed the box with none, fitWidth or fitHeight. The small tolerance keeps
    // rounding in the scale from causing a needless clip.
    bool clip = dst.width() > box.width() + 1e-9 || dst.height() > box.height() + 1e-9;
    if (clip) {
        canvas.save();
        canvas.clipRect(Rect(offset, box));
    }
    canvas.drawImageRect(image_, srcRect, dstRect);
    if (clip)
        canvas.restore();
}

// ---- Custom single-child layout ----

void RenderCustomSingleChildLayoutBox::setDelegate(SingleChildLayoutDelegatePtr d) {
    if (d == delegate_)
        return;
    const bool relayout =
        !delegate_ || !d || typeid(*d) != typeid(*delegate_) || d->shouldRelayout(*delegate_);
    // The new delegate is stored even when no layout is needed, so later calls go to it.
    delegate_ = std::move(d);
    if (relayout)
        markNeedsLayout();
}

namespace {
// Tight along the finite extents, unbounded along the others.
BoxConstraints tightForFinite(double w, double h) {
    // A width of 200 with an infinite height gives exactly 200 across and 0 to infinity down.
    return {std::isfinite(w) ? w : 0, std::isfinite(w) ? w : kInfinity, std::isfinite(h) ? h : 0,
            std::isfinite(h) ? h : kInfinity};
}
}  // namespace

double RenderCustomSingleChildLayoutBox::fixedWidth(double h) const {
    const double w = delegate_->getSize(tightForFinite(kInfinity, h)).width();
    // An intrinsic size has to be finite, so a delegate that wants to fill an unbounded width
    // reports 0.
    return std::isfinite(w) ? w : 0;
}

double RenderCustomSingleChildLayoutBox::fixedHeight(double w) const {
    const double h = delegate_->getSize(tightForFinite(w, kInfinity)).height();
    return std::isfinite(h) ? h : 0;
}

double RenderCustomSingleChildLayoutBox::computeMinIntrinsicWidth(double h) {
    // The delegate sizes the box without seeing the child, so minimum and maximum are the same and
    // the child is not measured.
    return fixedWidth(h);
}
double RenderCustomSingleChildLayoutBox::computeMaxIntrinsicWidth(double h) {
    return fixedWidth(h);
}
double RenderCustomSingleChildLayoutBox::computeMinIntrinsicHeight(double w) {
    return fixedHeight(w);
}
double RenderCustomSingleChildLayoutBox::computeMaxIntrinsicHeight(double w) {
    return fixedHeight(w);
}

Size RenderCustomSingleChildLayoutBox::computeDryLayout(const BoxConstraints& c) {
    return c.constrain(delegate_->getSize(c));
}

std::optional<double> RenderCustomSingleChildLayoutBox::computeDryBaseline(const BoxConstraints& c,
                                                                           TextBaseline b) {
    if (!child_)
        return std::nullopt;
    const BoxConstraints inner = delegate_->getConstraintsForChild(c);
    std::optional<double> d = child_->getDryBaseline(inner, b);
    if (!d)
        return std::nullopt;
    // Asks the delegate for the position as performLayout does, but with dry sizes, and adds its
    // vertical part to the child's baseline.
    return *d + delegate_->getPositionForChild(getDryLayout(c), child_->getDryLayout(inner)).y();
}

void RenderCustomSingleChildLayoutBox::performLayout() {
    const BoxConstraints& c = constraints();
    // The size comes from the delegate alone, so it is set before the child is laid out and holds
    // without a child too.
    setSize(c.constrain(delegate_->getSize(c)));
    if (!child_)
        return;
    child_->layout(delegate_->getConstraintsForChild(c), true);
    auto* pd = child_->parentDataAs<BoxParentData>();
    // Placing comes last because the delegate needs both the box's size and the child's.
    pd->offset = delegate_->getPositionForChild(size(), child_->size());
}

}  // namespace engine
