/*
 * Implements a vertical viewport that lays out a run of slivers, and the slivers themselves:
 * padding, a single box, and two lists that build rows on demand. The viewport passes each sliver
 * what is left of the scroll offset, paint space and cache space, and advances by the geometry it
 * gets back. A sliver that finds the offset wrong answers with a correction; the viewport then
 * adjusts the offset and starts the pass again. Lists create and remove rows through their child
 * manager inside layout callbacks, keep them sorted by index, and set aside rows that ask to stay
 * alive. Painting and hit testing use the offsets that layout stored.
 */
#include "engine/scrolling/sliver.h"

#include "engine/rendering/child_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Slack for offsets that are sums and differences of row heights, so that rounding does not set
// off a correction.
constexpr double kPrecision = 1e-10;
}

// For the plain sliver, whose layout and hit test extents equal what it paints. Slivers where
// these differ, such as the padding, fill in the geometry themselves.
SliverGeometry SliverGeometry::of(double scrollExtent, double paintExtent, double maxPaintExtent,
                                  double cacheExtent, bool hasVisualOverflow) {
    SliverGeometry g;
    g.scrollExtent = scrollExtent;
    g.paintExtent = paintExtent;
    g.layoutExtent = paintExtent;
    g.hitTestExtent = paintExtent;
    g.maxPaintExtent = maxPaintExtent;
    g.cacheExtent = cacheExtent;
    g.visible = paintExtent > 0;
    g.hasVisualOverflow = hasVisualOverflow;
    return g;
}

// ---- RenderSliver ----

Rect RenderSliver::paintBounds() const {
    // Before the first layout there are no constraints to take a width from.
    if (!constraintsBase())
        return {};
    return Rect(0, 0, constraints().crossAxisExtent, geometry_.paintExtent);
}

void RenderSliver::applyPaintTransform(const RenderObject& child, Matrix& transform) const {
    if (auto* pd = dynamic_cast<BoxParentData*>(child.parentData()))
        transform = transform * Matrix::fromTranslate(pd->offset.x(), pd->offset.y());
}

// Reversed, the distance is measured up from the bottom of the painted part.
bool RenderSliver::hitTest(HitTestResult& result, Offset position) {
    // Along the growth direction from the paint start.
    const double main =
        constraints().reversed ? geometry_.paintExtent - position.y() : position.y();
    // The excluded end swaps sides with the direction, so in both cases the upper edge belongs to
    // the sliver and the lower edge does not. With 100 painted and reversed, y = 0 gives 100, a
    // hit, and y = 100 gives 0, a miss; two touching slivers never both claim the line between
    // them.
    const bool outside = constraints().reversed ? main <= 0 || main > geometry_.hitTestExtent
                                                : main < 0 || main >= geometry_.hitTestExtent;
    if (outside || position.x() < 0 || position.x() >= constraints().crossAxisExtent)
        return false;
    if (hitTestChildren(result, position) || hitTestSelf(position)) {
        // Added after the children, so the result lists the deepest target first.
        result.add(shared_from_this());
        return true;
    }
    return false;
}

// The length of from..to that falls in the visible window. At scroll offset 100 with 300 left to
// paint the window is 100 to 400, so 50 to 150 gives 50 and 450 to 500 gives 0.
double RenderSliver::calculatePaintOffset(const SliverConstraints& c, double from,
                                          double to) const {
    double a = c.scrollOffset, b = c.scrollOffset + c.remainingPaintExtent;
    return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, c.remainingPaintExtent);
}

// The same measure against the cached window, which begins earlier because cacheOrigin is zero or
// negative: offset 300 with origin -250 begins at 50.
double RenderSliver::calculateCacheOffset(const SliverConstraints& c, double from,
                                          double to) const {
    double a = c.scrollOffset + c.cacheOrigin, b = c.scrollOffset + c.remainingCacheExtent;
    return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, c.remainingCacheExtent);
}

// ---- RenderViewport ----

RenderViewport::RenderViewport(ViewportOffsetPtr offset, double cacheExtent, Clip clip)
    : cacheExtent_(cacheExtent), clip_(clip) {
    setOffset(std::move(offset));
}

RenderViewport::~RenderViewport() {
    if (offset_ && listener_)
        offset_->removeListener(listener_);
}

// Here a scroll needs a new layout and not just a repaint, as the slivers' constraints, and with
// them the rows that exist, come from the offset.
void RenderViewport::setOffset(ViewportOffsetPtr o) {
    if (o == offset_)
        return;
    if (offset_ && listener_)
        offset_->removeListener(listener_);
    offset_ = o ? std::move(o) : std::make_shared<FixedViewportOffset>();
    // Raw `this`: the listener is removed in the destructor and on every offset change.
    listener_ = offset_->addListener([this] { markNeedsLayout(); });
    markNeedsLayout();
}

void RenderViewport::setCacheExtent(double e) {
    if (e == cacheExtent_)
        return;
    cacheExtent_ = e;
    markNeedsLayout();
}

std::optional<Rect> RenderViewport::describeApproximatePaintClip(const RenderObject&) const {
    if (clip_ == Clip::none) {
        return std::nullopt;
    }
    return Rect(Offset(), size());
}

void RenderViewport::setReversed(bool r) {
    if (r == reversed_)
        return;
    reversed_ = r;
    markNeedsLayout();
}

void RenderViewport::setShrinkWrap(bool s) {
    if (s == shrinkWrap_)
        return;
    shrinkWrap_ = s;
    markNeedsLayout();
}

Size RenderViewport::computeDryLayout(const BoxConstraints& c) {
    // A shrink-wrapping viewport's height is its content's, known only by laying it out.
    return shrinkWrap_ ? Size(c.maxWidth, c.minHeight) : c.biggest();
}

void RenderViewport::setClip(Clip c) {
    if (c == clip_)
        return;
    clip_ = c;
    markNeedsPaint();
}

void RenderViewport::insert(RenderSliverPtr child, int index) {
    adoptChild(*child);
    insertChildAt(children_, std::move(child), index);
}

void RenderViewport::remove(RenderSliver& child) {
    // The returned pointer keeps the child alive until it has been dropped, after the list has
    // given it up.
    if (RenderSliverPtr keep = takeChild(children_, &child))
        dropChild(child);
}

void RenderViewport::setChildOrder(const std::vector<RenderObject*>& order) {
    // An empty answer leaves the list alone and causes no layout.
    if (auto next = childrenInOrder(children_, order)) {
        children_ = std::move(*next);
        markNeedsLayout();
    }
}

void RenderViewport::visitChildren(const std::function<void(RenderObject&)>& fn) const {
    for (auto& c : children_)
        fn(*c);
}

void RenderViewport::attach(PipelineOwner* o) {
    RenderBox::attach(o);
    for (auto& c : children_)
        c->attach(o);
}

void RenderViewport::detach() {
    RenderBox::detach();
    for (auto& c : children_)
        c->detach();
}

void RenderViewport::setupParentData(RenderObject& child) {
    // Parent data of the right type is kept, with the offset stored in it.
    if (!dynamic_cast<SliverPhysicalParentData*>(child.parentData()))
        setParentData(child, std::make_unique<SliverPhysicalParentData>());
}

void RenderViewport::performResize() {
    setSize(constraints().biggest());
}

void RenderViewport::performLayout() {
    int cycles = 0;
    if (shrinkWrap_) {
        const BoxConstraints& bc = constraints();
        // Measures the content within the height allowed, then lays out at the height taken
        // (a reversed list starts at the bottom edge of that height).
        cycles = layoutCycles(bc.maxHeight, bc.maxWidth, false);
        // Content of 200 with 500 allowed gives a height of 200; content of 900 gives 500.
        // maxScrollExtent_ is the content length that the measuring pass has just left behind.
        setSize(bc.constrain(Size(bc.maxWidth, std::min(maxScrollExtent_, bc.maxHeight))));
    }
    const double mainAxisExtent = size().height(), crossAxisExtent = size().width();
    // Told before the second run, which reports the content extents for this height.
    offset_->applyViewportDimension(mainAxisExtent);
    lastCycles_ = cycles + layoutCycles(mainAxisExtent, crossAxisExtent, true);
}

// Repeats the layout until no sliver corrects the offset and, when reporting, the offset accepts
// the extents. A refusal means that it changed its pixels, so the slivers must be laid out for the
// new value. The cycle limit ends a run in which slivers keep correcting.
int RenderViewport::layoutCycles(double mainAxisExtent, double crossAxisExtent, bool report) {
    int cycles = 0;
    while (cycles < kMaxLayoutCycles) {
        ++cycles;
        double correction = attemptLayout(mainAxisExtent, crossAxisExtent, offset_->pixels());
        if (correction != 0) {
            offset_->correctBy(correction);
            continue;
        }
        // Content of 2000 in a viewport of 600 reports 0 to 1400. The measuring pass skips this,
        // since its height is not final.
        if (!report ||
            offset_->applyContentDimensions(std::min(0.0, minScrollExtent_),
                                            std::max(0.0, maxScrollExtent_ - mainAxisExtent)))
            break;
    }
    return cycles;
}

// Lays the slivers out once and returns the first correction asked for, or 0. For pixels 100, a
// viewport of 600 and a cache extent of 250: the scroll offset is 100, the paint space 600, the
// cache origin -100 as no more lies above, and the cache space 1100 - 150 = 950.
double RenderViewport::attemptLayout(double mainAxisExtent, double crossAxisExtent, double pixels) {
    minScrollExtent_ = maxScrollExtent_ = 0;
    hasVisualOverflow_ = false;
    // Where scroll offset 0 lies in the viewport. An overscroll to -40 makes it 40: the slivers
    // then start 40 down with 560 left to paint.
    double centerOffset = -pixels;
    double fullCacheExtent = mainAxisExtent + 2 * cacheExtent_;
    double scrollOffset = std::max(0.0, -centerOffset);
    double initialLayoutOffset = std::clamp(centerOffset, 0.0, mainAxisExtent);
    // Content pushed wholly past the end keeps its true distance instead of stopping at the edge.
    if (centerOffset >= mainAxisExtent)
        initialLayoutOffset = centerOffset;
    double layoutOffset = initialLayoutOffset;
    double remainingPaintExtent = std::clamp(mainAxisExtent - centerOffset, 0.0, mainAxisExtent);
    double remainingCacheExtent =
        std::clamp(fullCacheExtent - (centerOffset + cacheExtent_), 0.0, fullCacheExtent);
    double cacheOrigin = std::clamp(centerOffset, -cacheExtent_, 0.0);
    double maxPaintOffset = layoutOffset;
    double precedingScrollExtent = 0;
    ScrollDirection direction = offset_->userScrollDirection();

    for (auto& child : children_) {
        // Goes below zero once the slivers so far reach past the scrolled part; a sliver that
        // starts in view gets 0.
        double sliverScrollOffset = scrollOffset <= 0 ? 0 : scrollOffset;
        // The cache may not begin before the sliver does. An origin of -250 for a sliver scrolled
        // by 100 becomes -100, and the cache space it is given shrinks by the other 150.
        double correctedCacheOrigin = std::max(cacheOrigin, -sliverScrollOffset);
        double cacheExtentCorrection = cacheOrigin - correctedCacheOrigin;
        SliverConstraints c;
        c.userScrollDirection = direction;
        c.scrollOffset = sliverScrollOffset;
        c.precedingScrollExtent = precedingScrollExtent;
        // How far earlier slivers painted beyond the point where this one starts; more than 0 when
        // one of them painted more than it took up.
        c.overlap = maxPaintOffset - layoutOffset;
        c.remainingPaintExtent =
            std::max(0.0, remainingPaintExtent - layoutOffset + initialLayoutOffset);
        c.crossAxisExtent = crossAxisExtent;
        c.viewportMainAxisExtent = mainAxisExtent;
        c.remainingCacheExtent = std::max(0.0, remainingCacheExtent + cacheExtentCorrection);
        c.cacheOrigin = correctedCacheOrigin;
        c.reversed = reversed_;
        child->layout(c);
        const SliverGeometry& g = child->geometry();
        // Ends the pass at once: the offsets of the slivers that follow would be based on a scroll
        // offset about to change.
        if (g.scrollOffsetCorrection && *g.scrollOffsetCorrection != 0)
            return *g.scrollOffsetCorrection;
        double effectiveLayoutOffset = layoutOffset + g.paintOrigin;
        auto* pd = child->parentDataAs<SliverPhysicalParentData>();
        // An unpainted sliver below the view is placed at its real distance. After 900 of content
        // at pixels 0 in a viewport of 600 it goes to 900, while layoutOffset has stopped at 600;
        // getOffsetToReveal depends on that distance.
        const double at = g.visible || scrollOffset > 0 ? effectiveLayoutOffset
                                                        : -scrollOffset + initialLayoutOffset;
        // Reversed, places are mirrored: in 600, a sliver at 0 that paints 100 goes to 500.
        pd->offset = Offset(0, reversed_ ? mainAxisExtent - at - g.paintExtent : at);
        maxPaintOffset = std::max(effectiveLayoutOffset + g.paintExtent, maxPaintOffset);
        scrollOffset -= g.scrollExtent;
        precedingScrollExtent += g.scrollExtent;
        layoutOffset += g.layoutExtent;
        if (g.cacheExtent != 0) {
            // Takes off the cache that this sliver used, with the cut made above counted in, and
            // moves the origin towards 0 for the next.
            remainingCacheExtent -= g.cacheExtent - cacheExtentCorrection;
            cacheOrigin = std::min(correctedCacheOrigin + g.cacheExtent, 0.0);
        }
        maxScrollExtent_ += g.scrollExtent;
        if (g.hasVisualOverflow)
            hasVisualOverflow_ = true;
    }
    return 0;
}

void RenderViewport::paint(PaintingContext& context, Offset offset) {
    if (children_.empty())
        return;
    // The flag is the one collected from the slivers in the last layout pass.
    if (hasVisualOverflow_ && clip_ != Clip::none) {
        clipLayer_ = context.pushClipRect(
            needsCompositing(), offset, Rect(Offset(), size()),
            [this](PaintingContext& c, Offset o) { paintContents(c, o); }, clip_, clipLayer_);
        return;
    }
    clipLayer_.reset();
    paintContents(context, offset);
}

void RenderViewport::paintContents(PaintingContext& context, Offset offset) {
    for (auto& c : children_)
        if (c->geometry().visible)
            context.paintChild(*c, offset + c->parentDataAs<SliverPhysicalParentData>()->offset);
}

bool RenderViewport::hitTestChildren(HitTestResult& result, Offset position) {
    // Backwards, because later slivers are painted over earlier ones and should be hit first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        RenderSliver& c = **it;
        if (!c.geometry().visible)
            continue;
        Offset at = c.parentDataAs<SliverPhysicalParentData>()->offset;
        result.pushOffset(-at);
        bool hit = c.hitTest(result, position - at);
        // Popped on a miss as well, so the next sliver is tested with the transforms it expects.
        result.popTransform();
        if (hit)
            return true;
    }
    return false;
}

// With 600 of height at pixels 200, a target from 500 to 600 gives 700 for alignment 0 and 700 -
// 500 = 200 for alignment 1, where it already sits at the bottom. The answer may lie outside the
// scroll range.
RevealedOffset RenderViewport::getOffsetToReveal(const RenderObject& target, double alignment,
                                                 std::optional<Rect> rect) const {
    Rect local = rect.value_or(target.paintBounds());
    Rect inViewport = target.getTransformTo(this).mapRect(local);
    // Slivers move linearly with the offset, so the rect's place in scroll coordinates is its
    // place in the viewport (from the edge the slivers start at) plus the current offset.
    const double pixels = offset_->pixels();
    const double leading = reversed_ ? size().height() - inViewport.bottom() : inViewport.top();
    // Distances run from the bottom when reversed, so the alignment is flipped to keep 0 at the
    // top.
    const double along = reversed_ ? 1 - alignment : alignment;
    double target_ = leading + pixels - (size().height() - inViewport.height()) * along;
    return {target_, inViewport.translated(0, reversed_ ? target_ - pixels : pixels - target_)};
}

// ---- RenderSliverPadding ----

void RenderSliverPadding::setPadding(EdgeInsets p) {
    if (p == padding_)
        return;
    padding_ = p;
    markNeedsLayout();
}

void RenderSliverPadding::setChildObject(RenderObjectPtr c) {
    if (child_)
        dropChild(*child_);
    // Cast without a check, so the child passed in must be a sliver.
    child_ = std::static_pointer_cast<RenderSliver>(std::move(c));
    if (child_)
        adoptChild(*child_);
}

void RenderSliverPadding::attach(PipelineOwner* o) {
    RenderSliver::attach(o);
    if (child_)
        child_->attach(o);
}

void RenderSliverPadding::detach() {
    RenderSliver::detach();
    if (child_)
        child_->detach();
}

void RenderSliverPadding::setupParentData(RenderObject& child) {
    if (!dynamic_cast<SliverPhysicalParentData*>(child.parentData()))
        setParentData(child, std::make_unique<SliverPhysicalParentData>());
}

void RenderSliverPadding::performLayout() {
    // Takes the leading padding out of the constraints, lays out the child in the rest, and adds
    // both paddings to the child's geometry.
    const SliverConstraints& c = constraints();
    double before = leadingPadding(), after = c.reversed ? padding_.top : padding_.bottom,
           mainPad = before + after;
    // With no child, the two paddings act as one empty strip.
    if (!child_) {
        double paint = calculatePaintOffset(c, 0, mainPad);
        setGeometry(SliverGeometry::of(
            mainPad, paint, mainPad,
            std::min(calculateCacheOffset(c, 0, mainPad), c.remainingCacheExtent)));
        return;
    }
    double beforePaint = calculatePaintOffset(c, 0, before);
    SliverConstraints cc = c;
    // With 20 of leading padding, a scroll offset of 5 leaves the child at 0 and takes 15 of paint
    // space; an offset of 50 leaves the child scrolled by 30 and takes none.
    cc.scrollOffset = std::max(0.0, c.scrollOffset - before);
    cc.cacheOrigin = std::min(0.0, c.cacheOrigin + before);
    // The leading padding absorbs an overlap from above first; a negative one is passed on as it
    // is.
    cc.overlap = c.overlap > 0 ? std::max(0.0, c.overlap - beforePaint) : c.overlap;
    cc.remainingPaintExtent = c.remainingPaintExtent - beforePaint;
    cc.remainingCacheExtent = c.remainingCacheExtent - calculateCacheOffset(c, 0, before);
    cc.crossAxisExtent = std::max(0.0, c.crossAxisExtent - padding_.horizontal());
    cc.precedingScrollExtent = before + c.precedingScrollExtent;
    child_->layout(cc);
    const SliverGeometry& g = child_->geometry();
    // A correction goes up unchanged. The viewport will lay out again, so the rest of the geometry
    // is not worked out.
    if (g.scrollOffsetCorrection && *g.scrollOffsetCorrection != 0) {
        setGeometry(SliverGeometry::correction(*g.scrollOffsetCorrection));
        return;
    }
    // The trailing padding lies behind the child's scroll extent: with 20 before, a child of 500
    // and 10 after, it covers 520 to 530.
    double afterPaint = calculatePaintOffset(c, before + g.scrollExtent, mainPad + g.scrollExtent);
    double padPaint = beforePaint + afterPaint;
    double padCache = calculateCacheOffset(c, 0, before) +
                      calculateCacheOffset(c, before + g.scrollExtent, mainPad + g.scrollExtent);
    // The larger of what the child paints and of its layout extent with the trailing padding, as a
    // child may paint further than it takes up; never more than the space offered.
    double paintExtent = std::min(
        beforePaint + std::max(g.paintExtent, g.layoutExtent + afterPaint), c.remainingPaintExtent);
    SliverGeometry out;
    out.paintOrigin = g.paintOrigin;
    out.scrollExtent = mainPad + g.scrollExtent;
    out.paintExtent = paintExtent;
    // Held to the paint extent, so the next sliver does not start beyond what was painted here.
    out.layoutExtent = std::min(padPaint + g.layoutExtent, paintExtent);
    out.cacheExtent = std::min(padCache + g.cacheExtent, c.remainingCacheExtent);
    out.maxPaintExtent = mainPad + g.maxPaintExtent;
    out.hitTestExtent = std::max(padPaint + g.paintExtent, beforePaint + g.hitTestExtent);
    out.visible = paintExtent > 0;
    out.hasVisualOverflow = g.hasVisualOverflow;
    setGeometry(out);
    // The child starts after the part of the leading padding still in view, which is 0 once that
    // has scrolled away.
    child_->parentDataAs<SliverPhysicalParentData>()->offset =
        childPaintOffset(padding_.left, beforePaint, g.paintExtent);
}

void RenderSliverPadding::paint(PaintingContext& context, Offset offset) {
    if (child_ && child_->geometry().visible)
        context.paintChild(*child_,
                           offset + child_->parentDataAs<SliverPhysicalParentData>()->offset);
}

bool RenderSliverPadding::hitTestChildren(HitTestResult& result, Offset position) {
    // An invisible child is neither painted nor hit.
    if (!child_ || !child_->geometry().visible)
        return false;
    Offset at = child_->parentDataAs<SliverPhysicalParentData>()->offset;
    result.pushOffset(-at);
    bool hit = child_->hitTest(result, position - at);
    result.popTransform();
    return hit;
}

double RenderSliverPadding::childMainAxisPosition(const RenderObject&) const {
    return calculatePaintOffset(constraints(), 0, leadingPadding());
}

// ---- RenderSliverToBoxAdapter ----

void RenderSliverToBoxAdapter::setChildObject(RenderObjectPtr c) {
    if (child_)
        dropChild(*child_);
    child_ = std::static_pointer_cast<RenderBox>(std::move(c));
    if (child_)
        adoptChild(*child_);
}

void RenderSliverToBoxAdapter::attach(PipelineOwner* o) {
    RenderSliver::attach(o);
    if (child_)
        child_->attach(o);
}

void RenderSliverToBoxAdapter::detach() {
    RenderSliver::detach();
    if (child_)
        child_->detach();
}

void RenderSliverToBoxAdapter::setupParentData(RenderObject& child) {
    if (!dynamic_cast<SliverPhysicalParentData*>(child.parentData()))
        setParentData(child, std::make_unique<SliverPhysicalParentData>());
}

// The box is laid out whole, however little of it shows. A child of 400 at scroll offset 150 with
// 600 to paint in paints 250, and its offset of -150 puts the scrolled part above the start.
void RenderSliverToBoxAdapter::performLayout() {
    const SliverConstraints& c = constraints();
    if (!child_) {
        setGeometry({});
        return;
    }
    child_->layout(c.asBoxConstraints(), true);
    double extent = child_->size().height();
    double painted = calculatePaintOffset(c, 0, extent);
    // The overflow flag is what makes the viewport clip: the box is painted whole, so it may stick
    // out at either end.
    setGeometry(SliverGeometry::of(extent, painted, extent, calculateCacheOffset(c, 0, extent),
                                   extent > c.remainingPaintExtent || c.scrollOffset > 0));
    child_->parentDataAs<SliverPhysicalParentData>()->offset =
        childPaintOffset(0, -c.scrollOffset, extent);
}

void RenderSliverToBoxAdapter::paint(PaintingContext& context, Offset offset) {
    if (child_ && geometry().visible)
        context.paintChild(*child_,
                           offset + child_->parentDataAs<SliverPhysicalParentData>()->offset);
}

bool RenderSliverToBoxAdapter::hitTestChildren(HitTestResult& result, Offset position) {
    return child_ &&
           RenderBox::hitTestChildAt(*child_, result, position,
                                     child_->parentDataAs<SliverPhysicalParentData>()->offset);
}

double RenderSliverToBoxAdapter::childMainAxisPosition(const RenderObject&) const {
    return -constraints().scrollOffset;
}

// ---- SliverChildManager ----

double SliverChildManager::estimateMaxScrollOffset(const SliverConstraints&, int firstIndex,
                                                   int lastIndex, double leadingScrollOffset,
                                                   double trailingScrollOffset) {
    // An unknown count means an endless list for the scroll range.
    std::optional<int> count = childCount();
    if (!count)
        return kInfinity;
    // The last row is built, so its end is the true end and no estimate is needed.
    if (lastIndex >= *count - 1)
        return trailingScrollOffset;
    // Rows 5 to 9 spanning 250 to 500 average 50; with 20 rows in all, 10 are left, which gives
    // 500 + 10 * 50 = 1000. lastIndex must not be below firstIndex, or the division could be by
    // zero.
    double average = (trailingScrollOffset - leadingScrollOffset) / (lastIndex - firstIndex + 1);
    return trailingScrollOffset + average * (*count - lastIndex - 1);
}

// ---- RenderSliverMultiBoxAdaptor ----

RenderBox* RenderSliverMultiBoxAdaptor::childAfter(const RenderBox& child) const {
    // Finds the neighbour in the list, which may have a gap in its indices, so callers that need
    // the very next row compare indexOf. The last row, and a row not in the active list, give
    // null.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RenderBoxPtr& c) { return c.get() == &child; });
    if (it == children_.end() || ++it == children_.end())
        return nullptr;
    return it->get();
}

RenderBox* RenderSliverMultiBoxAdaptor::childBefore(const RenderBox& child) const {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RenderBoxPtr& c) { return c.get() == &child; });
    if (it == children_.end() || it == children_.begin())
        return nullptr;
    return (--it)->get();
}

int RenderSliverMultiBoxAdaptor::indexOf(const RenderBox& child) {
    return dataOf(child).index;
}

void RenderSliverMultiBoxAdaptor::setupParentData(RenderObject& child) {
    if (!dynamic_cast<SliverMultiBoxAdaptorParentData*>(child.parentData()))
        setParentData(child, std::make_unique<SliverMultiBoxAdaptorParentData>());
}

void RenderSliverMultiBoxAdaptor::insertChild(RenderBoxPtr box, int index) {
    // Adoption comes first, because the index is stored in the parent data it sets up.
    adoptChild(*box);
    dataOf(*box).index = index;
    // Keeps children_ sorted by index, which the binary searches here and in createOrObtainChild
    // depend on.
    auto at = std::lower_bound(children_.begin(), children_.end(), index,
                               [](const RenderBoxPtr& c, int i) { return indexOf(*c) < i; });
    children_.insert(at, std::move(box));
}

void RenderSliverMultiBoxAdaptor::moveChild(RenderBox& child, int index) {
    auto& pd = dataOf(child);
    if (pd.keptAlive) {
        // A row set aside is filed under its index, so it is filed again under the new one. The
        // identity check leaves the entry alone if another row holds it.
        auto it = keepAlive_.find(pd.index);
        if (it != keepAlive_.end() && it->second.get() == &child) {
            RenderBoxPtr keep = it->second;
            keepAlive_.erase(it);
            keepAlive_[index] = keep;
        }
    }
    pd.index = index;
    // Stable, so children briefly sharing an index mid-update keep their order.
    std::stable_sort(
        children_.begin(), children_.end(),
        [](const RenderBoxPtr& a, const RenderBoxPtr& b) { return indexOf(*a) < indexOf(*b); });
    markNeedsLayout();
}

void RenderSliverMultiBoxAdaptor::removeChildObject(RenderObject& child) {
    // The set-aside rows are searched by identity, then the active ones. In both cases a local
    // pointer keeps the row alive until dropChild is done.
    for (auto it = keepAlive_.begin(); it != keepAlive_.end(); ++it)
        if (it->second.get() == &child) {
            RenderBoxPtr keep = it->second;
            keepAlive_.erase(it);
            dropChild(child);
            return;
        }
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RenderBoxPtr& c) { return c.get() == &child; });
    if (it == children_.end())
        return;
    RenderBoxPtr keep = *it;
    children_.erase(it);
    dropChild(child);
}

// Rows set aside still belong to the tree: they are visited, attached and detached with the rest,
// but painting and hit testing pass over them.
void RenderSliverMultiBoxAdaptor::visitChildren(
    const std::function<void(RenderObject&)>& fn) const {
    for (auto& c : children_)
        fn(*c);
    for (auto& [i, c] : keepAlive_)
        fn(*c);
}

void RenderSliverMultiBoxAdaptor::attach(PipelineOwner* o) {
    RenderSliver::attach(o);
    for (auto& c : children_)
        c->attach(o);
    for (auto& [i, c] : keepAlive_)
        c->attach(o);
}

void RenderSliverMultiBoxAdaptor::detach() {
    RenderSliver::detach();
    for (auto& c : children_)
        c->detach();
    for (auto& [i, c] : keepAlive_)
        c->detach();
}

// Brings back a row set aside for this index, or has the manager build one. Null means that there
// is no such row. A row that was set aside returns without a layout offset, so the caller has to
// set one.
RenderBox* RenderSliverMultiBoxAdaptor::createOrObtainChild(int index, RenderBox* after) {
    if (auto it = keepAlive_.find(index); it != keepAlive_.end()) {
        RenderBoxPtr child = it->second;
        keepAlive_.erase(it);
        dataOf(*child).keptAlive = false;
        auto at = std::lower_bound(children_.begin(), children_.end(), index,
                                   [](const RenderBoxPtr& c, int i) { return indexOf(*c) < i; });
        children_.insert(at, child);
        return child.get();
    }
    // Turns down a negative index, which is how walking up from row 0 ends.
    if (auto count = manager_->childCount(); index < 0 || (count && index >= *count))
        return nullptr;
    // Children are changed during layout here, which the callback wrapper allows for. The manager
    // returns nothing, so the new row is then looked up by its index.
    invokeLayoutCallback([&] { manager_->createChild(index, after); });
    auto at = std::lower_bound(children_.begin(), children_.end(), index,
                               [](const RenderBoxPtr& c, int i) { return indexOf(*c) < i; });
    return at != children_.end() && indexOf(**at) == index ? at->get() : nullptr;
}

void RenderSliverMultiBoxAdaptor::destroyOrCacheChild(RenderBox& child) {
    auto& pd = dataOf(child);
    // keepAlive is the row's wish, keptAlive records that it has been set aside.
    if (pd.keepAlive) {
        auto it = std::find_if(children_.begin(), children_.end(),
                               [&](const RenderBoxPtr& c) { return c.get() == &child; });
        if (it == children_.end())
            return;
        pd.keptAlive = true;
        // The old place means nothing by the time the row returns.
        pd.layoutOffset.reset();
        // Stored in the map before it leaves the list, so an owner remains throughout.
        keepAlive_[pd.index] = *it;
        children_.erase(it);
        return;
    }
    invokeLayoutCallback([&] { manager_->removeChild(child); });
}

// Gives the row a place but does not lay it out; that is left to the caller.
bool RenderSliverMultiBoxAdaptor::addInitialChild(int index, double layoutOffset) {
    RenderBox* child = createOrObtainChild(index, nullptr);
    if (!child)
        return false;
    dataOf(*child).layoutOffset = layoutOffset;
    return true;
}

// Builds the row above the first one, or row 0 in an empty list. The row gets its size here, and
// the caller derives its offset from that.
RenderBox* RenderSliverMultiBoxAdaptor::insertAndLayoutLeadingChild(const BoxConstraints& c) {
    RenderBox* first = firstChild();
    int index = first ? indexOf(*first) - 1 : 0;
    RenderBox* child = createOrObtainChild(index, nullptr);
    if (!child || child == first)
        return nullptr;
    child->layout(c, true);
    return child;
}

RenderBox* RenderSliverMultiBoxAdaptor::insertAndLayoutChild(const BoxConstraints& c,
                                                             RenderBox* after) {
    int index = after ? indexOf(*after) + 1 : 0;
    RenderBox* child = createOrObtainChild(index, after);
    if (!child)
        return nullptr;
    child->layout(c, true);
    return child;
}

void RenderSliverMultiBoxAdaptor::collectGarbage(int leading, int trailing) {
    // Keeps the two ends from overlapping: of 5 rows, 4 leading and 3 trailing become 4 and 1.
    leading = std::min<int>(leading, int(children_.size()));
    trailing = std::min<int>(trailing, int(children_.size()) - leading);
    // The rows are gathered first, since dropping one shifts the positions in children_.
    std::vector<RenderBox*> drop;
    for (int i = 0; i < leading; ++i)
        drop.push_back(children_[size_t(i)].get());
    for (int i = 0; i < trailing; ++i)
        drop.push_back(children_[children_.size() - 1 - size_t(i)].get());
    for (RenderBox* c : drop)
        destroyOrCacheChild(*c);
    purgeReleasedKeepAlives();
}

// Removes rows set aside earlier that no longer ask to be kept. They are collected first because a
// removal may change the map being walked.
void RenderSliverMultiBoxAdaptor::purgeReleasedKeepAlives() {
    std::vector<RenderBox*> released;
    for (auto& [i, c] : keepAlive_)
        if (!dataOf(*c).keepAlive)
            released.push_back(c.get());
    for (RenderBox* c : released)
        invokeLayoutCallback([&] { manager_->removeChild(*c); });
}

void RenderSliverMultiBoxAdaptor::placeChildren() {
    double scroll = constraints().scrollOffset;
    for (auto& c : children_) {
        auto& pd = dataOf(*c);
        // From scroll to paint coordinates: a row at 500 with the scroll offset at 450 starts at
        // 50. The height is read, so the rows must have been laid out.
        pd.offset = childPaintOffset(0, pd.layoutOffset.value_or(0) - scroll, c->size().height());
    }
}

void RenderSliverMultiBoxAdaptor::finishWithZeroGeometry() {
    setGeometry({});
    // Pairs with the didStartLayout call at the top of the lists' layouts.
    manager_->didFinishLayout();
}

void RenderSliverMultiBoxAdaptor::paint(PaintingContext& context, Offset offset) {
    double paintExtent = geometry().paintExtent;
    for (auto& c : children_) {
        auto& pd = dataOf(*c);
        // A row without a layout offset has no valid place in this layout.
        if (!pd.layoutOffset)
            continue;
        double y = pd.offset.y();
        // Rows built for the cache lie outside the painted part and are skipped.
        if (y < paintExtent && y + c->size().height() > 0)
            context.paintChild(*c, offset + pd.offset);
    }
}

bool RenderSliverMultiBoxAdaptor::hitTestChildren(HitTestResult& result, Offset position) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (dataOf(**it).layoutOffset &&
            RenderBox::hitTestChildAt(**it, result, position, dataOf(**it).offset))
            return true;
    return false;
}

double RenderSliverMultiBoxAdaptor::childScrollOffset(const RenderObject& child) const {
    return child.parentDataAs<SliverMultiBoxAdaptorParentData>()->layoutOffset.value_or(0);
}

double RenderSliverMultiBoxAdaptor::childMainAxisPosition(const RenderObject& child) const {
    return childScrollOffset(child) - constraints().scrollOffset;
}

// ---- RenderSliverList ----

void RenderSliverList::performLayout() {
    // Row heights are known only after layout, so the list works outwards from the rows it has: up
    // to the start of the cached window, then down to its end, then it drops what lies outside.
    // Offsets are stacked from measured heights, and if they contradict the scroll offset it asks
    // for a correction.
    const SliverConstraints& c = constraints();
    SliverChildManager& m = childManager();
    m.didStartLayout();
    m.setDidUnderflow(false);
    purgeReleasedKeepAlives();
    // The window includes the cache: scroll offset 300 with origin -250 starts at 50.
    double scrollOffset = c.scrollOffset + c.cacheOrigin;
    double targetEnd = scrollOffset + c.remainingCacheExtent;
    BoxConstraints cc = c.asBoxConstraints();
    int leadingGarbage = 0, trailingGarbage = 0;
    bool reachedEnd = false;

    if (!firstChild() && !addInitialChild()) {
        finishWithZeroGeometry();
        return;
    }
    // Children without a layout offset at the start are left over from a jump.
    if (!dataOf(*firstChild()).layoutOffset) {
        // Counts just the unplaced rows at the front and stops at the first placed one, which can
        // serve as an anchor.
        int without = 0;
        for (auto& ch : children())
            if (!dataOf(*ch).layoutOffset)
                ++without;
            else
                break;
        collectGarbage(without, 0);
        if (!firstChild() && !addInitialChild()) {
            finishWithZeroGeometry();
            return;
        }
    }
    RenderBox* leadingWithLayout = nullptr;
    RenderBox* trailingWithLayout = nullptr;
    RenderBox* earliest = firstChild();
    // Adds rows above until the first one starts at or before the window.
    for (double earliestOffset = *dataOf(*earliest).layoutOffset; earliestOffset > scrollOffset;
         earliestOffset = *dataOf(*earliest).layoutOffset) {
        earliest = insertAndLayoutLeadingChild(cc);
        if (!earliest) {
            // No row lies above, so this one is the first and belongs at 0, whatever offset it
            // had. If the window starts at 0 the walk is done; otherwise the scroll offset is
            // pulled back and the pass is repeated.
            dataOf(*firstChild()).layoutOffset = 0.0;
            if (scrollOffset == 0) {
                firstChild()->layout(cc, true);
                earliest = firstChild();
                leadingWithLayout = earliest;
                if (!trailingWithLayout)
                    trailingWithLayout = earliest;
                break;
            }
            setGeometry(SliverGeometry::correction(-scrollOffset));
            return;
        }
        // firstChild is by now the new row: above a row at 100, a height of 40 puts it at 60. A
        // height of 130 would give -30, so the row goes to 0 and the scroll offset is corrected by
        // +30, which keeps the visible rows where they were.
        double firstOffset = earliestOffset - paintExtentOf(*firstChild());
        if (firstOffset < -kPrecision) {
            // The rows above turned out taller than the offset allowed for.
            setGeometry(SliverGeometry::correction(-firstOffset));
            dataOf(*firstChild()).layoutOffset = 0.0;
            return;
        }
        dataOf(*earliest).layoutOffset = firstOffset;
        leadingWithLayout = earliest;
        if (!trailingWithLayout)
            trailingWithLayout = earliest;
    }
    // The window starts at 0 but rows are still missing above, as happens when their heights had
    // been guessed too small. With row 3 first at 0, a row 2 of 40 takes its place and the offset
    // is corrected by 40.
    if (scrollOffset < kPrecision) {
        while (indexOf(*firstChild()) > 0) {
            double earliestOffset = *dataOf(*firstChild()).layoutOffset;
            earliest = insertAndLayoutLeadingChild(cc);
            if (!earliest)
                break;
            // One row at a time: the rest are corrected when the offset reaches 0 again.
            double firstOffset = earliestOffset - paintExtentOf(*firstChild());
            dataOf(*earliest).layoutOffset = 0.0;
            if (firstOffset < -kPrecision) {
                setGeometry(SliverGeometry::correction(-firstOffset));
                return;
            }
        }
        // The walk may have ended with a null row, so the first one is read again.
        earliest = firstChild();
    }
    // No row was added above, so the anchor has not been laid out in this pass yet.
    if (!leadingWithLayout) {
        earliest->layout(cc, true);
        leadingWithLayout = trailingWithLayout = earliest;
    }

    bool inLayoutRange = true;
    RenderBox* child = earliest;
    int index = indexOf(*child);
    double endScrollOffset = *dataOf(*child).layoutOffset + paintExtentOf(*child);
    // Steps to the next row and stacks it under the last: a row at 100 with a height of 40 puts
    // the next at 140. Rows up to trailingWithLayout already have their size from this pass;
    // beyond it, a row in the list is laid out again and a missing one is built. False means that
    // the rows have run out.
    auto advance = [&]() -> bool {
        if (child == trailingWithLayout)
            inLayoutRange = false;
        child = childAfter(*child);
        if (!child)
            inLayoutRange = false;
        index += 1;
        if (!inLayoutRange) {
            // The following child may carry a later index after a jump, in which case the row
            // between is built first.
            if (!child || indexOf(*child) != index) {
                child = insertAndLayoutChild(cc, trailingWithLayout);
                if (!child)
                    return false;
            } else {
                child->layout(cc, true);
            }
            trailingWithLayout = child;
        }
        dataOf(*child).layoutOffset = endScrollOffset;
        endScrollOffset = *dataOf(*child).layoutOffset + paintExtentOf(*child);
        return true;
    };
    // Rows that end above the window are passed over and counted for removal.
    while (endScrollOffset < scrollOffset) {
        ++leadingGarbage;
        if (!advance()) {
            // The list ended before the window began. The last row is kept for its offset and
            // height, which give the true content length; the shorter extent lets the viewport's
            // offset come back into range.
            collectGarbage(leadingGarbage - 1, 0);
            double extent = *dataOf(*lastChild()).layoutOffset + paintExtentOf(*lastChild());
            setGeometry(SliverGeometry::of(extent, 0, extent, 0));
            placeChildren();
            m.didFinishLayout();
            return;
        }
    }
    while (endScrollOffset < targetEnd) {
        if (!advance()) {
            reachedEnd = true;
            break;
        }
    }
    // Without a current row the end was reached, and nothing can follow it.
    if (child)
        for (RenderBox* after = childAfter(*child); after; after = childAfter(*after))
            ++trailingGarbage;
    collectGarbage(leadingGarbage, trailingGarbage);

    // Read after the removal, so it belongs to the first row that stayed.
    double leadingOffset = *dataOf(*firstChild()).layoutOffset;
    double estimatedMax =
        reachedEnd ? endScrollOffset
                   : m.estimateMaxScrollOffset(c, indexOf(*firstChild()), indexOf(*lastChild()),
                                               leadingOffset, endScrollOffset);
    double paintExtent = calculatePaintOffset(c, leadingOffset, endScrollOffset);
    double cacheExtent = calculateCacheOffset(c, leadingOffset, endScrollOffset);
    double paintEnd = c.scrollOffset + c.remainingPaintExtent;
    setGeometry(SliverGeometry::of(estimatedMax, paintExtent, estimatedMax, cacheExtent,
                                   endScrollOffset > paintEnd || c.scrollOffset > 0));
    // The built rows reach the end of the content, so the manager is told that no more follow.
    if (estimatedMax == endScrollOffset)
        m.setDidUnderflow(true);
    placeChildren();
    m.didFinishLayout();
}

// ---- RenderSliverFixedExtentList ----

void RenderSliverFixedExtentList::setItemExtent(double e) {
    if (e == itemExtent_)
        return;
    itemExtent_ = e;
    markNeedsLayout();
}

void RenderSliverFixedExtentList::performLayout() {
    // With one height for all rows, a row's place is its index times the extent. The needed range
    // is computed straight from the scroll offset, so a jump builds only rows near its target and
    // no offset ever needs correcting.
    const SliverConstraints& c = constraints();
    SliverChildManager& m = childManager();
    m.didStartLayout();
    m.setDidUnderflow(false);
    purgeReleasedKeepAlives();
    double extent = itemExtent_;
    double scrollOffset = c.scrollOffset + c.cacheOrigin;
    double targetEnd = scrollOffset + c.remainingCacheExtent;
    // A tight height, so a row cannot differ from the extent that the arithmetic relies on.
    BoxConstraints cc = c.asBoxConstraints(extent, extent);
    std::optional<int> count = m.childCount();
    if (extent <= 0 || (count && *count == 0)) {
        collectGarbage(int(children().size()), 0);
        m.setDidUnderflow(true);
        finishWithZeroGeometry();
        return;
    }
    auto indexAt = [&](double offset) {
        // A quotient such as 2.9999999999999996 counts as 3; rounding it down would name a row
        // that ends where the window starts.
        double i = offset / extent;
        double r = std::round(i);
        return std::abs(i - r) < 1e-9 ? r : std::floor(i);
    };
    double firstD = std::max(0.0, indexAt(scrollOffset));
    // A window ending at 500 with rows of 50 stops at row 9, as row 10 only begins there; one
    // ending at 510 takes row 10. An endless window uses a limit one below the int maximum, so
    // that adding 1 cannot overflow.
    double lastD = std::isfinite(targetEnd) ? std::max(0.0, std::ceil(targetEnd / extent) - 1)
                                            : double(std::numeric_limits<int>::max() - 1);
    // The count is at least 1 here. A scroll offset beyond the end still selects the last row.
    if (count) {
        firstD = std::min(firstD, double(*count - 1));
        lastD = std::min(lastD, double(*count - 1));
    }
    int firstIndex = int(firstD), targetLastIndex = int(lastD);

    int leading = 0, trailing = 0;
    for (auto& ch : children()) {
        if (indexOf(*ch) < firstIndex)
            ++leading;
        else if (indexOf(*ch) > targetLastIndex)
            ++trailing;
    }
    collectGarbage(leading, trailing);
    // Starts at the wanted row with its offset computed: row 1000 at an extent of 50 begins at
    // 50000, with no row above it built.
    if (!firstChild() && !addInitialChild(firstIndex, firstIndex * extent)) {
        // Nothing at that index: the list ended before it.
        double max = count ? *count * extent : firstIndex * extent;
        setGeometry(SliverGeometry::of(max, 0, max, 0));
        m.setDidUnderflow(true);
        m.didFinishLayout();
        return;
    }
    // Goes down one index at a time, because the helper adds the row just above the current first.
    for (int i = indexOf(*firstChild()) - 1; i >= firstIndex; --i) {
        RenderBox* ch = insertAndLayoutLeadingChild(cc);
        if (!ch)
            break;
    }
    // Rows between the built ones (after a jump that kept a few) are built too.
    for (RenderBox* ch = firstChild(); ch; ch = childAfter(*ch)) {
        // The new row becomes the next one visited, so a wider gap fills step by step: between 3
        // and 7 come 4, 5 and 6.
        RenderBox* next = childAfter(*ch);
        if (next && indexOf(*next) != indexOf(*ch) + 1)
            insertAndLayoutChild(cc, ch);
    }
    for (auto& ch : children()) {
        ch->layout(cc, true);
        // Computed from the index and not added up, so rounding does not build up along the list.
        dataOf(*ch).layoutOffset = indexOf(*ch) * extent;
    }
    bool reachedEnd = false;
    RenderBox* trailingChild = lastChild();
    while (indexOf(*trailingChild) < targetLastIndex) {
        RenderBox* ch = insertAndLayoutChild(cc, trailingChild);
        // With an unknown count, this is how the end of the list is found.
        if (!ch) {
            reachedEnd = true;
            break;
        }
        dataOf(*ch).layoutOffset = indexOf(*ch) * extent;
        trailingChild = ch;
    }
    int first = indexOf(*firstChild()), last = indexOf(*lastChild());
    double leadingOffset = first * extent, trailingOffset = (last + 1) * extent;
    // The last row can also have been there before the loop, which then had nothing to do.
    if (count && last >= *count - 1)
        reachedEnd = true;
    // The end of the built rows when the list is done, the exact product when the count is known,
    // and the manager's estimate otherwise. 20 rows of 50 give 1000 however few are built.
    double estimatedMax =
        reachedEnd ? trailingOffset
        : count    ? *count * extent
                   : m.estimateMaxScrollOffset(c, first, last, leadingOffset, trailingOffset);
    double paintExtent = calculatePaintOffset(c, leadingOffset, trailingOffset);
    double cacheExtent = calculateCacheOffset(c, leadingOffset, trailingOffset);
    setGeometry(SliverGeometry::of(
        estimatedMax, paintExtent, estimatedMax, cacheExtent,
        trailingOffset > c.scrollOffset + c.remainingPaintExtent || c.scrollOffset > 0));
    if (estimatedMax == trailingOffset)
        m.setDidUnderflow(true);
    placeChildren();
    m.didFinishLayout();
}

}  // namespace engine
