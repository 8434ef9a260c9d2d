/*
 * Sizes a box from its child's natural size and maps the child into it with one matrix. Layout
 * measures the child unconstrained, picks the box size, then derives the matrix and the clip flag
 * from both sizes. Painting, hit testing and coordinate conversion all read that stored matrix, so
 * it must be refreshed whenever the fit, the alignment or either size changes.
 */
#include "engine/rendering/fitted_box.h"

namespace engine {

FittedSizes applyBoxFit(BoxFit fit, Size input, Size output) {
    // The aspect ratios below divide by these sides; empty sizes also tell updateTransform() that
    // nothing is shown.
    if (input.width() <= 0 || input.height() <= 0 || output.width() <= 0 || output.height() <= 0)
        return {Size(0, 0), Size(0, 0)};
    // When the output is relatively wider, height is the limiting side for contain and width for
    // cover.
    const bool outputWider = output.width() / output.height() > input.width() / input.height();
    switch (fit) {
        case BoxFit::fill:
            return {input, output};
        // The whole child is shown, possibly leaving gaps: 200x100 into 100x100 is drawn at
        // 100x50.
        case BoxFit::contain:
            return {input,
                    outputWider
                        ? Size(input.width() * output.height() / input.height(), output.height())
                        : Size(output.width(), input.height() * output.width() / input.width())};
        // The whole box is filled by cropping the child: for 200x100 into 100x100 the source is
        // 100x100.
        case BoxFit::cover:
            return {outputWider
                        ? Size(input.width(), input.width() * output.height() / output.width())
                        : Size(input.height() * output.width() / output.height(), input.height()),
                    output};
        // The full width is shown either way; the height is cropped when the output is relatively
        // wider and otherwise may leave a gap.
        case BoxFit::fitWidth:
            if (outputWider)
                return {Size(input.width(), input.width() * output.height() / output.width()),
                        output};
            return {input, Size(output.width(), input.height() * output.width() / input.width())};
        case BoxFit::fitHeight:
            if (outputWider)
                return {input,
                        Size(input.width() * output.height() / input.height(), output.height())};
            return {Size(input.height() * output.width() / output.height(), input.height()),
                    output};
        // Source and destination are equal, so the scale is 1 and whatever exceeds the box is
        // cropped.
        case BoxFit::none: {
            const Size shown(std::min(input.width(), output.width()),
                             std::min(input.height(), output.height()));
            return {shown, shown};
        }
        case BoxFit::scaleDown: {
            // Shrinks but does not enlarge: 400x100 into 100x50 becomes 200x50 by height, then
            // 100x25 by width.
            const double aspect = input.width() / input.height();
            Size d = input;
            if (d.height() > output.height())
                d = Size(output.height() * aspect, output.height());
            if (d.width() > output.width())
                d = Size(output.width(), output.width() / aspect);
            return {input, d};
        }
    }
    return {input, output};
}

namespace {

// The child's size within `c`, keeping its aspect ratio where the constraints allow.
Size constrainKeepingAspect(const BoxConstraints& c, Size s) {
    if (c.isTight())
        return c.smallest();
    double w = s.width(), h = s.height();
    if (w <= 0 || h <= 0)
        return c.constrain(s);
    const double aspect = w / h;
    // Maximums are applied before minimums, and the final constrain() settles conflicts by giving
    // up the ratio. With maxWidth 100 and minHeight 80, a 200x100 child goes to 100x50, then
    // 160x80, and ends as 100x80.
    if (w > c.maxWidth) {
        w = c.maxWidth;
        h = w / aspect;
    }
    if (h > c.maxHeight) {
        h = c.maxHeight;
        w = h * aspect;
    }
    if (w < c.minWidth) {
        w = c.minWidth;
        h = w / aspect;
    }
    if (h < c.minHeight) {
        h = c.minHeight;
        w = h * aspect;
    }
    return c.constrain(Size(w, h));
}

}  // namespace

void RenderFittedBox::set(BoxFit fit, Alignment alignment, Clip clip) {
    // Only the fit can affect the box size, through sizeFor(). Alignment and clip changes need
    // just a repaint.
    const bool relayout = fit != fit_;
    const bool repaint = relayout || alignment != alignment_ || clip != clip_;
    fit_ = fit;
    alignment_ = alignment;
    clip_ = clip;
    if (relayout)
        markNeedsLayout();
    else if (repaint) {
        // No layout follows in this branch, so the matrix must be recomputed here for the new
        // alignment.
        updateTransform();
        markNeedsPaint();
    }
}

Size RenderFittedBox::sizeFor(const BoxConstraints& c, Size child) const {
    // Loosening keeps the minimums from scaling the size up. A 50x25 child under minimums of
    // 100x100 and no maximums gives 100x100 here, but 200x100 for the other fits.
    if (fit_ == BoxFit::scaleDown)
        return c.constrain(constrainKeepingAspect(c.loosen(), child));
    return constrainKeepingAspect(c, child);
}

Size RenderFittedBox::computeDryLayout(const BoxConstraints& c) {
    if (!child_)
        return c.smallest();
    // Uses the same constraints and sizeFor() as performLayout(), so the dry and real sizes agree.
    return sizeFor(c, child_->getDryLayout(BoxConstraints()));
}

void RenderFittedBox::performLayout() {
    if (!child_) {
        setSize(constraints().smallest());
        return;
    }
    child_->layout(BoxConstraints(), true);
    setSize(sizeFor(constraints(), child_->size()));
    updateTransform();
}

void RenderFittedBox::updateTransform() {
    // set() can get here before the first layout, when there are no sizes to work from.
    if (!child_ || !hasSize())
        return;
    const Size childSize = child_->size();
    const FittedSizes sizes = applyBoxFit(fit_, childSize, size());
    if (sizes.source.isEmpty() || sizes.destination.isEmpty()) {
        transform_ = Matrix::fromScale(0, 0);
        clips_ = false;
        return;
    }
    const Rect source = alignment_.inscribe(sizes.source, Rect(Offset(), childSize));
    const Rect destination = alignment_.inscribe(sizes.destination, Rect(Offset(), size()));
    // Clipping matters only when part of the child falls outside the source rect.
    clips_ = source.width() < childSize.width() || source.height() < childSize.height();
    // The factors apply from left to right: move the source corner to the origin, scale, then move
    // to the destination. With a 200x100 child covering a centred 100x100 box, the source starts
    // at x = 50, so child point (50, 0) lands at (0, 0).
    transform_ = Matrix::fromTranslate(-source.left(), -source.top()) *
                 Matrix::fromScale(sizes.destination.width() / sizes.source.width(),
                                   sizes.destination.height() / sizes.source.height()) *
                 Matrix::fromTranslate(destination.left(), destination.top());
}

void RenderFittedBox::paint(PaintingContext& context, Offset offset) {
    // Nothing can be drawn, so the layers kept from earlier paints are released.
    if (!child_ || size().isEmpty() || child_->size().isEmpty()) {
        clipLayer_.reset();
        transformLayer_.reset();
        return;
    }
    auto paintChild = [this](PaintingContext& c, Offset o) {
        // A pure translation is folded into the paint offset and needs no transform layer.
        if (transform_.type() <= QTransform::TxTranslate) {
            transformLayer_.reset();
            c.paintChild(*child_, o + Offset(transform_.dx(), transform_.dy()));
            return;
        }
        transformLayer_ = c.pushTransform(
            needsCompositing(), o, transform_,
            [this](PaintingContext& inner, Offset p) { inner.paintChild(*child_, p); },
            transformLayer_);
    };
    if (clips_ && clip_ != Clip::none) {
        clipLayer_ = context.pushClipRect(needsCompositing(), offset, Rect(Offset(), size()),
                                          paintChild, clip_, clipLayer_);
        return;
    }
    clipLayer_.reset();
    paintChild(context, offset);
}

bool RenderFittedBox::hitTestChildren(HitTestResult& result, Offset position) {
    // With an empty size the matrix is a zero scale, which has no inverse to map the position back
    // through.
    if (!child_ || size().isEmpty() || child_->size().isEmpty())
        return false;
    return hitTestChildWithTransform(*child_, result, position, transform_);
}

void RenderFittedBox::applyPaintTransform(const RenderObject&, Matrix& transform) const {
    // In this order the incoming transform applies first and the child-to-box step after it.
    transform = transform * transform_;
}

}  // namespace engine
