// Pages side by side along the horizontal axis, each as wide as a fraction of the viewport,
// moved by a PageController: jumps, animations, and drags that snap to a page on release.
// Every page is built and laid out (so each keeps its state); only those on screen paint and
// take pointers.
#pragma once

#include <optional>

#include "engine/scrolling/scrollable.h"

namespace engine {

// Settles a released drag on a page: the nearest one, or the next one in the direction of a
// fling fast enough to count.
class PageScrollPhysics final : public ScrollPhysics {
public:
    explicit PageScrollPhysics(double viewportFraction = 1, ScrollPhysicsPtr parent = nullptr)
        : ScrollPhysics(std::move(parent)), viewportFraction(viewportFraction) {}
    double viewportFraction;
    ScrollPhysicsPtr withParent(ScrollPhysicsPtr parent) const override {
        return std::make_shared<const PageScrollPhysics>(viewportFraction, std::move(parent));
    }
    SimulationPtr createBallisticSimulation(const ScrollMetrics& m, double velocity) const override;
    bool allowImplicitScrolling() const override { return false; }
};

// A scroll position that measures itself in pages.
class PagePosition final : public ScrollPosition {
public:
    PagePosition(ScrollPhysicsPtr physics, ScrollContext* context, int initialPage, bool keepPage,
                 double viewportFraction, const ScrollPosition* oldPosition);
    const int initialPage;
    const bool keepPage;
    double viewportFraction() const { return viewportFraction_; }
    void setViewportFraction(double fraction);

    // The page under the leading edge (fractional while moving); null until laid out.
    std::optional<double> page() const;
    double pixelsForPage(double page) const;
    double pageForPixels(double pixels) const;

    // A new viewport size keeps the page that was shown (or the initial one before the first
    // layout), so resizing never leaves the view between pages.
    bool applyViewportDimension(double viewportDimension) override;

private:
    double pageExtent() const { return std::max(viewportDimension() * viewportFraction_, 0.0); }
    double viewportFraction_;
    std::optional<double> pageToRestore_;
};

class PageController final : public ScrollController {
public:
    explicit PageController(int initialPage = 0, bool keepPage = true,
                            double viewportFraction = 1.0)
        : initialPage(initialPage), keepPage(keepPage), viewportFraction(viewportFraction) {}
    const int initialPage;
    const bool keepPage;
    const double viewportFraction;

    // The attached view's page (fractional while moving); null without one or before layout.
    std::optional<double> page() const;
    void jumpToPage(int page);
    void animateToPage(int page, Duration duration, CurvePtr curve = curves::ease);
    void nextPage(Duration duration, CurvePtr curve = curves::ease);
    void previousPage(Duration duration, CurvePtr curve = curves::ease);
    PagePosition* pagePosition() const { return static_cast<PagePosition*>(position()); }

    ScrollPositionPtr createScrollPosition(ScrollPhysicsPtr physics, ScrollContext* context,
                                           const ScrollPosition* oldPosition) override;
};
using PageControllerPtr = std::shared_ptr<PageController>;

// Lays the pages out side by side at the viewport's height, the first page centred when the
// fraction is below 1; paints and hit-tests only the pages inside the viewport.
class RenderPageViewport final : public RenderBoxContainer {
public:
    RenderPageViewport(ViewportOffsetPtr offset, double viewportFraction);
    ~RenderPageViewport() override;
    void setOffset(ViewportOffsetPtr offset);
    void setViewportFraction(double fraction);
    bool sizedByParent() const override { return true; }
    void performResize() override { setSize(constraints().biggest()); }
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    bool hitTestSelf(Offset) override { return true; }
    // Whether child `index` overlaps the viewport after the last layout.
    bool isShown(int index) const;

protected:
    Size computeDryLayout(const BoxConstraints& c) override { return c.biggest(); }

private:
    bool shown(const RenderBox& child) const;
    ViewportOffsetPtr offset_;
    ListenerId listener_ = 0;
    double viewportFraction_;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

class PageView final : public StatefulView {
public:
    PageView(std::vector<ViewPtr> pages, PageControllerPtr controller = nullptr,
             KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          pages(std::move(pages)),
          controller(std::move(controller)) {}
    std::vector<ViewPtr> pages;
    // Null: the view keeps a controller of its own at page 0.
    PageControllerPtr controller;
    // Off: only the controller moves the pages (drags and wheels pass through).
    bool userScrolling = true;
    // Pointer kinds that drag the pages come from the scroll behaviour in scope (all kinds
    // without one); `physics` is chained in front of the page snapping.
    ScrollPhysicsPtr physics;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
