/*
 * Lays pages out in a row and scrolls them so that they come to rest on a page. PageViewState
 * picks the controller and chains the physics, then builds a Scrollable whose position is a
 * PagePosition made by the controller. That position converts between pixels and pages and is also
 * the offset RenderPageViewport listens to, so each scroll step causes a new layout that moves the
 * children. In layout the viewport size goes to the position before the content range, because the
 * size may move the offset to keep its page. On release, PageScrollPhysics chooses the page to
 * settle on.
 */
#include "engine/scrolling/page_view.h"

#include <cmath>

#include "engine/scrolling/scroll_behavior.h"

namespace engine {

// ---- physics ----

SimulationPtr PageScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                           double velocity) const {
    // At an end and not heading back inside, or already out of range, there is no page to snap to,
    // so the parent physics decides, or nothing runs without one.
    const bool pastStart = velocity <= 0 && m.pixels <= m.minScrollExtent;
    const bool pastEnd = velocity >= 0 && m.pixels >= m.maxScrollExtent;
    if (m.outOfRange() || pastStart || pastEnd)
        return ScrollPhysics::createBallisticSimulation(m, velocity);
    const double extent = m.viewportDimension * viewportFraction;
    if (extent <= 0)
        return ScrollPhysics::createBallisticSimulation(m, velocity);
    double page = m.pixels / extent;
    // Half a page in the direction of the fling makes rounding pick the page ahead. With pages of
    // 400 and an offset of 500 (page 1.25), a slow release settles on page 1, a fast forward fling
    // gives 1.75 and so page 2, and a fast backward one gives 0.75 and so page 1.
    if (std::abs(velocity) >= minFlingVelocity())
        page += velocity > 0 ? 0.5 : -0.5;
    const double target =
        std::clamp(std::round(page) * extent, m.minScrollExtent, m.maxScrollExtent);
    // Already on the page. The null makes goBallistic() go idle, which also ends the chain when a
    // finished snap asks for another simulation at velocity 0.
    if (std::abs(target - m.pixels) < tolerance().distance)
        return nullptr;
    return std::make_shared<SpringSimulation>(SpringDescription::withDampingRatio(0.5, 100, 1.1),
                                              m.pixels, target, velocity, tolerance());
}

// ---- position ----

PagePosition::PagePosition(ScrollPhysicsPtr physics, ScrollContext* context, int initialPage,
                           bool keepPage, double viewportFraction,
                           const ScrollPosition* oldPosition)
    : ScrollPosition(std::move(physics), context, 0, oldPosition),
      initialPage(initialPage),
      keepPage(keepPage),
      viewportFraction_(viewportFraction) {
    // A replaced position hands on its page, not its pixels, since the new one may have another
    // fraction. An old position without dimensions has no page, and the initial one is used.
    if (auto* old = dynamic_cast<const PagePosition*>(oldPosition)) {
        pageToRestore_ = old->page();
    }
    if (!pageToRestore_) {
        pageToRestore_ = static_cast<double>(initialPage);
    }
}

void PagePosition::setViewportFraction(double fraction) {
    if (fraction == viewportFraction_)
        return;
    // Read before the fraction changes, because page() divides by the current page extent. Page 2
    // in a viewport of 400 moves from pixel 800 to 400 when the fraction goes from 1 to 0.5.
    const std::optional<double> before = page();
    viewportFraction_ = fraction;
    if (before)
        correctPixels(pixelsForPage(*before));
}

std::optional<double> PagePosition::page() const {
    if (!haveDimensions() || pageExtent() <= 0)
        return std::nullopt;
    // An offset dragged past an end reports the page at that end.
    return pageForPixels(std::clamp(pixels(), minScrollExtent(), maxScrollExtent()));
}

double PagePosition::pixelsForPage(double page) const {
    return page * pageExtent();
}

double PagePosition::pageForPixels(double value) const {
    const double extent = pageExtent();
    return extent > 0 ? value / extent : 0;
}

// Returns false when the offset was moved to keep a page. With keepPage off, the first layout
// still restores a page, but later resizes leave the pixel offset as it is.
bool PagePosition::applyViewportDimension(double d) {
    if (haveDimensions() && viewportDimension() == d)
        return true;
    std::optional<double> keep;
    if (!haveDimensions()) {
        keep = pageToRestore_;
    } else if (keepPage) {
        // Has to be asked before the base class stores the new size: at page 2, going from 400 to
        // 600 moves the offset from 800 to 1200.
        keep = page();
    }
    ScrollPosition::applyViewportDimension(d);
    if (keep) {
        const double target = pixelsForPage(*keep);
        if (target != pixels()) {
            correctPixels(target);
            return false;
        }
    }
    return true;
}

// ---- controller ----

std::optional<double> PageController::page() const {
    PagePosition* p = pagePosition();
    return p ? p->page() : std::nullopt;
}

void PageController::jumpToPage(int page) {
    // Iterates over a copy, since a jump runs listeners that may attach or detach positions. Each
    // position converts the page with its own extent.
    for (auto& p : std::vector<ScrollPositionPtr>(positions()))
        if (auto* pp = dynamic_cast<PagePosition*>(p.get()))
            pp->jumpTo(pp->pixelsForPage(page));
}

void PageController::animateToPage(int page, Duration duration, CurvePtr curve) {
    // The curve is passed by copy because several positions may need it.
    for (auto& p : std::vector<ScrollPositionPtr>(positions()))
        if (auto* pp = dynamic_cast<PagePosition*>(p.get()))
            pp->animateTo(pp->pixelsForPage(page), duration, curve);
}

void PageController::nextPage(Duration duration, CurvePtr curve) {
    // Counts from the nearest page: at 1.4 the next page is 2, at 1.6 it is 3. Does nothing while
    // there is no page yet.
    if (auto p = page())
        animateToPage(static_cast<int>(std::round(*p)) + 1, duration, std::move(curve));
}

void PageController::previousPage(Duration duration, CurvePtr curve) {
    if (auto p = page())
        animateToPage(static_cast<int>(std::round(*p)) - 1, duration, std::move(curve));
}

ScrollPositionPtr PageController::createScrollPosition(ScrollPhysicsPtr physics,
                                                       ScrollContext* context,
                                                       const ScrollPosition* oldPosition) {
    return std::make_shared<PagePosition>(std::move(physics), context, initialPage, keepPage,
                                          viewportFraction, oldPosition);
}

// ---- render object ----

RenderPageViewport::RenderPageViewport(ViewportOffsetPtr offset, double viewportFraction)
    : viewportFraction_(viewportFraction) {
    setOffset(std::move(offset));
}

RenderPageViewport::~RenderPageViewport() {
    if (offset_ && listener_)
        offset_->removeListener(listener_);
}

void RenderPageViewport::setOffset(ViewportOffsetPtr o) {
    if (o == offset_)
        return;
    // The id belongs to the old offset, so it must be removed before offset_ is replaced.
    if (offset_ && listener_)
        offset_->removeListener(listener_);
    offset_ = o ? std::move(o) : std::make_shared<FixedViewportOffset>();
    // Raw `this`: the listener is removed in the destructor and on every offset change.
    listener_ = offset_->addListener([this] { markNeedsLayout(); });
    markNeedsLayout();
}

void RenderPageViewport::setViewportFraction(double fraction) {
    if (fraction == viewportFraction_)
        return;
    viewportFraction_ = fraction;
    // A PagePosition needs the new fraction as well, so that it keeps its page; other offsets are
    // just laid out again.
    if (auto* p = dynamic_cast<PagePosition*>(offset_.get()))
        p->setViewportFraction(fraction);
    markNeedsLayout();
}

void RenderPageViewport::performLayout() {
    const double extent = size().width();
    const double page = std::max(extent * viewportFraction_, 0.0);
    // Without pages, count - 1 is negative and the range below is held at 0.
    const double count = static_cast<double>(children_.size());
    offset_->applyViewportDimension(extent);
    // A false answer took the offset back into range; the extents are taken on the second.
    if (!offset_->applyContentDimensions(0, std::max(0.0, (count - 1) * page)))
        offset_->applyContentDimensions(0, std::max(0.0, (count - 1) * page));
    // Read after both calls above, as either may move the offset.
    const double pixels = offset_->pixels();
    // Centres the current page. With a width of 400, a fraction of 0.8 and three pages, a page is
    // 320 wide, the lead is 40 and the range ends at 640; at offset 320 the pages start at -280,
    // 40 and 360, so 40 of each neighbour shows.
    const double lead = (extent - page) / 2;
    const BoxConstraints tight = BoxConstraints::tight(Size(page, size().height()));
    double x = lead - pixels;
    for (auto& c : children_) {
        c->layout(tight, true);
        c->parentDataAs<BoxParentData>()->offset = Offset(x, 0);
        x += page;
    }
}

// Uses the offsets and sizes of the last layout. A page that just touches an edge does not count:
// at offset 0 and full width, page 1 starts exactly at the right edge and is skipped.
bool RenderPageViewport::shown(const RenderBox& c) const {
    const double left = c.parentDataAs<BoxParentData>()->offset.x();
    const double right = left + c.size().width();
    return right > 0 && left < size().width() && c.size().width() > 0;
}

bool RenderPageViewport::isShown(int index) const {
    return index >= 0 && index < static_cast<int>(children_.size()) && shown(*children_[index]);
}

void RenderPageViewport::paint(PaintingContext& context, Offset offset) {
    auto paintShown = [this](PaintingContext& c, Offset o) {
        for (auto& child : children_)
            if (shown(*child))
                c.paintChild(*child, o + child->parentDataAs<BoxParentData>()->offset);
    };
    // The previous layer is passed back in so it can be reused from one paint to the next.
    clipLayer_ = context.pushClipRect(needsCompositing(), offset, Rect(Offset(), size()),
                                      paintShown, Clip::hardEdge, clipLayer_);
}

bool RenderPageViewport::hitTestChildren(HitTestResult& result, Offset position) {
    // Reverse of the paint order, so the page painted last is asked first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        RenderBox& c = **it;
        if (shown(c) &&
            hitTestChildAt(c, result, position, c.parentDataAs<BoxParentData>()->offset))
            return true;
    }
    return false;
}

// ---- views ----

namespace {

class PageViewport final : public MultiChildRenderObjectView {
public:
    PageViewport(ViewportOffsetPtr offset, double viewportFraction, std::vector<ViewPtr> pages)
        : MultiChildRenderObjectView(std::move(pages)),
          offset(std::move(offset)),
          viewportFraction(viewportFraction) {}
    ViewportOffsetPtr offset;
    double viewportFraction;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderPageViewport>(offset, viewportFraction);
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        auto& v = static_cast<RenderPageViewport&>(ro);
        // The offset goes first, so that a changed fraction reaches the new position and not the
        // one being replaced.
        v.setOffset(offset);
        v.setViewportFraction(viewportFraction);
    }
};

class PageViewState final : public State<PageView> {
public:
    void initState() override { syncController(); }
    void didUpdateView(const PageView&) override { syncController(); }

    ViewPtr build(BuildContext&) override {
        const double fraction = controller_->viewportFraction;
        // The chain is built from the inside out: page snapping, then the block on user scrolling,
        // then the view's own physics in front. Whatever an outer link does not answer itself
        // passes down to the snapping.
        ScrollPhysicsPtr physics = std::make_shared<const PageScrollPhysics>(fraction);
        if (!view().userScrolling)
            physics = std::make_shared<const NeverScrollableScrollPhysics>(physics);
        if (view().physics)
            physics = view().physics->applyTo(physics);
        std::vector<ViewPtr> pages = view().pages;
        // The builder owns copies of the fraction and the pages, so it does not depend on this
        // call's locals when it runs later.
        auto scrollable = std::make_shared<Scrollable>(
            [fraction, pages](BuildContext&, const ScrollPositionPtr& position) -> ViewPtr {
                return make<PageViewport>(position, fraction, pages);
            },
            controller_, physics);
        scrollable->axis = ScrollAxis::horizontal;
        return scrollable;
    }

private:
    // The view's controller wins. Otherwise the state's own one is used, created on first need and
    // kept, so going to an outside controller and back returns to the same object.
    void syncController() {
        if (view().controller)
            controller_ = view().controller;
        else if (!controller_ || controller_ != own_)
            controller_ = own_ ? own_ : (own_ = std::make_shared<PageController>());
    }
    PageControllerPtr controller_;
    PageControllerPtr own_;
};

}  // namespace

std::shared_ptr<StateBase> PageView::createState() const {
    return std::make_shared<PageViewState>();
}

}  // namespace engine
