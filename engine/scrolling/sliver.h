// Slivers: render objects laid out along a scrolling main axis by a viewport. A sliver gets
// SliverConstraints (how far the viewport is scrolled into it, how much paint and cache area
// is left) and answers SliverGeometry (its scroll extent, what it paints, or a scroll-offset
// correction that makes the viewport lay out again). Vertical, growing downwards, or upwards in
// a reversed viewport (a list that grows from its end: scroll offset 0 shows the bottom).
#pragma once

#include <map>
#include <optional>

#include "engine/foundation/listenable.h"
#include "engine/rendering/box.h"

namespace engine {

enum class ScrollDirection { idle, forward, reverse };

struct SliverConstraints final : Constraints {
    ScrollDirection userScrollDirection = ScrollDirection::idle;
    double scrollOffset = 0;
    double precedingScrollExtent = 0;
    double overlap = 0;
    double remainingPaintExtent = 0;
    double crossAxisExtent = 0;
    double viewportMainAxisExtent = 0;
    double cacheOrigin = 0;  // zero or negative: where the cache area starts
    double remainingCacheExtent = 0;
    // The main axis grows upwards: scroll offsets count from the viewport's bottom edge.
    bool reversed = false;

    bool isTight() const override { return false; }
    bool equals(const Constraints& o) const override {
        auto* s = dynamic_cast<const SliverConstraints*>(&o);
        return s && *s == *this;
    }
    std::unique_ptr<Constraints> clone() const override {
        return std::make_unique<SliverConstraints>(*this);
    }
    bool operator==(const SliverConstraints& o) const {
        return userScrollDirection == o.userScrollDirection && scrollOffset == o.scrollOffset &&
               precedingScrollExtent == o.precedingScrollExtent && overlap == o.overlap &&
               remainingPaintExtent == o.remainingPaintExtent &&
               crossAxisExtent == o.crossAxisExtent &&
               viewportMainAxisExtent == o.viewportMainAxisExtent && cacheOrigin == o.cacheOrigin &&
               remainingCacheExtent == o.remainingCacheExtent && reversed == o.reversed;
    }
    // Box constraints for a child that fills the cross axis.
    BoxConstraints asBoxConstraints(double minExtent = 0, double maxExtent = kInfinity) const {
        return {crossAxisExtent, crossAxisExtent, minExtent, maxExtent};
    }
};

struct SliverGeometry {
    double scrollExtent = 0;
    double paintExtent = 0;
    double paintOrigin = 0;
    double layoutExtent = 0;
    double maxPaintExtent = 0;
    double hitTestExtent = 0;
    double cacheExtent = 0;
    bool visible = false;
    bool hasVisualOverflow = false;
    std::optional<double> scrollOffsetCorrection;

    // Layout, hit-test and cache extents default to the paint extent; visible to paint > 0.
    static SliverGeometry of(double scrollExtent, double paintExtent, double maxPaintExtent,
                             double cacheExtent, bool hasVisualOverflow = false);
    static SliverGeometry correction(double by) {
        SliverGeometry g;
        g.scrollOffsetCorrection = by;
        return g;
    }
};

// Where a sliver sits in its viewport (in `offset`, so the box helpers apply).
struct SliverPhysicalParentData : BoxParentData {};

class RenderSliver : public RenderObject {
public:
    const SliverConstraints& constraints() const {
        return *static_cast<const SliverConstraints*>(constraintsBase());
    }
    const SliverGeometry& geometry() const { return geometry_; }
    void layout(const SliverConstraints& c) { RenderObject::layout(c, true); }
    Rect paintBounds() const override;
    // Children keep their paint offset in BoxParentData::offset.
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;

    // Hit testing at `position` (x across, y along the main axis from the sliver's paint start).
    bool hitTest(HitTestResult& result, Offset position);
    virtual bool hitTestChildren(HitTestResult& result, Offset position) {
        (void)result;
        (void)position;
        return false;
    }
    virtual bool hitTestSelf(Offset position) {
        (void)position;
        return false;
    }

    // The visible part of [from, to) (in this sliver's scroll coordinates).
    double calculatePaintOffset(const SliverConstraints& c, double from, double to) const;
    double calculateCacheOffset(const SliverConstraints& c, double from, double to) const;
    // Where a child begins along the main axis, in this sliver's scroll coordinates.
    virtual double childScrollOffset(const RenderObject& child) const {
        (void)child;
        return 0;
    }
    // A child's main-axis paint position relative to this sliver's paint start.
    virtual double childMainAxisPosition(const RenderObject& child) const {
        (void)child;
        return 0;
    }

protected:
    void setGeometry(SliverGeometry g) { geometry_ = g; }
    // The physical offset of a child that begins `main` along the growth direction from this
    // sliver's paint start and spans `extent`; call after setGeometry.
    Offset childPaintOffset(double cross, double main, double extent) const {
        return constraints().reversed ? Offset(cross, geometry_.paintExtent - main - extent)
                                      : Offset(cross, main);
    }

private:
    SliverGeometry geometry_;
};
using RenderSliverPtr = std::shared_ptr<RenderSliver>;

// What a viewport scrolls by: the scroll position, or a fixed offset.
class ViewportOffset : public ChangeNotifier {
public:
    virtual double pixels() const = 0;
    virtual bool hasPixels() const { return true; }
    // The viewport's extent; returns whether the position accepted it as is.
    virtual bool applyViewportDimension(double viewportDimension) = 0;
    // Content bounds after layout; false makes the viewport lay out again.
    virtual bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) = 0;
    // Moves the offset without notifying, during layout.
    virtual void correctBy(double correction) = 0;
    virtual ScrollDirection userScrollDirection() const { return ScrollDirection::idle; }
};
using ViewportOffsetPtr = std::shared_ptr<ViewportOffset>;

class FixedViewportOffset final : public ViewportOffset {
public:
    explicit FixedViewportOffset(double pixels = 0) : pixels_(pixels) {}
    double pixels() const override { return pixels_; }
    bool applyViewportDimension(double) override { return true; }
    bool applyContentDimensions(double, double) override { return true; }
    void correctBy(double c) override { pixels_ += c; }

private:
    double pixels_;
};

// How far to scroll so that a target rect (in `target`'s coordinates) shows at `alignment`
// (0 leading edge, 1 trailing edge).
struct RevealedOffset {
    double offset = 0;
    Rect rect;
};

// What ensureVisible needs of a viewport: its offset and where a target would show.
class RenderAbstractViewport {
public:
    virtual ~RenderAbstractViewport() = default;
    virtual const ViewportOffsetPtr& viewportOffset() const = 0;
    // The scroll offset that puts `rect` (in `target`'s coordinates, default its paint bounds)
    // at `alignment` of the viewport (0 top or leading edge, 1 bottom or trailing edge).
    virtual RevealedOffset getOffsetToReveal(const RenderObject& target, double alignment,
                                             std::optional<Rect> rect = std::nullopt) const = 0;
};

// A vertical viewport: lays out its slivers in sequence, applies their scroll-offset
// corrections (re-laying out, up to ten times), reports the content extent to its offset and
// lays out a cache area beyond both edges. Reversed, the slivers start at the bottom edge and
// grow upwards. Shrink-wrapping, it is as tall as its content up to the height it may take
// (which then lays out every sliver in full).
class RenderViewport final : public RenderBox,
                             public MultiChildHost,
                             public RenderAbstractViewport {
public:
    static constexpr double kDefaultCacheExtent = 250;
    static constexpr int kMaxLayoutCycles = 10;

    explicit RenderViewport(ViewportOffsetPtr offset, double cacheExtent = kDefaultCacheExtent,
                            Clip clip = Clip::hardEdge);
    ~RenderViewport() override;
    const ViewportOffsetPtr& offset() const { return offset_; }
    void setOffset(ViewportOffsetPtr o);
    double cacheExtent() const { return cacheExtent_; }
    void setCacheExtent(double e);
    void setClip(Clip c);
    bool reversed() const { return reversed_; }
    void setReversed(bool r);
    bool shrinkWrap() const { return shrinkWrap_; }
    void setShrinkWrap(bool s);
    const ViewportOffsetPtr& viewportOffset() const override { return offset_; }
    std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

    const std::vector<RenderSliverPtr>& children() const { return children_; }
    void insert(RenderSliverPtr child, int index = -1);
    void remove(RenderSliver& child);
    void setChildOrder(const std::vector<RenderObject*>& order);
    void insertChildObject(RenderObjectPtr c) override {
        insert(std::static_pointer_cast<RenderSliver>(std::move(c)));
    }
    void removeChildObject(RenderObject& c) override { remove(static_cast<RenderSliver&>(c)); }
    MultiChildHost* asMultiChildHost() override { return this; }
    void setChildObjectOrder(const std::vector<RenderObject*>& order) override {
        setChildOrder(order);
    }
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override;
    void attach(PipelineOwner* o) override;
    void detach() override;
    void setupParentData(RenderObject& child) override;

    bool sizedByParent() const override { return !shrinkWrap_; }
    void performResize() override;
    void performLayout() override;
    // A scroll repaints the viewport alone, not the page around it; it changes on every
    // scrolled frame, so its layer is not kept as an image (its rows keep theirs).
    bool isRepaintBoundary() const override { return true; }
    bool keepsLayerImage() const override { return false; }
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    bool hitTestSelf(Offset) override { return true; }

    double minScrollExtent() const { return minScrollExtent_; }
    double maxScrollExtent() const { return maxScrollExtent_; }
    RevealedOffset getOffsetToReveal(const RenderObject& target, double alignment,
                                     std::optional<Rect> rect = std::nullopt) const override;
    // Layout cycles the last layout took (corrections included).
    int lastLayoutCycles() const { return lastCycles_; }

protected:
    Size computeDryLayout(const BoxConstraints& c) override;

private:
    double attemptLayout(double mainAxisExtent, double crossAxisExtent, double pixels);
    // Lays out until no sliver asks for a correction; with `report`, until the offset also
    // accepts the content dimensions. Returns the cycles taken.
    int layoutCycles(double mainAxisExtent, double crossAxisExtent, bool report);
    void paintContents(PaintingContext& context, Offset offset);
    ViewportOffsetPtr offset_;
    ListenerId listener_ = 0;
    double cacheExtent_;
    Clip clip_;
    bool reversed_ = false, shrinkWrap_ = false;
    std::vector<RenderSliverPtr> children_;
    double minScrollExtent_ = 0, maxScrollExtent_ = 0;
    bool hasVisualOverflow_ = false;
    int lastCycles_ = 0;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

// Insets a child sliver along both axes.
class RenderSliverPadding final : public RenderSliver, public SingleChildHost {
public:
    explicit RenderSliverPadding(EdgeInsets p) : padding_(p) {}
    void setPadding(EdgeInsets p);
    RenderSliver* child() const { return child_.get(); }
    SingleChildHost* asSingleChildHost() override { return this; }
    void setChildObject(RenderObjectPtr c) override;
    RenderObject* childObject() const override { return child_.get(); }
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void attach(PipelineOwner* o) override;
    void detach() override;
    void setupParentData(RenderObject& child) override;
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    double childScrollOffset(const RenderObject&) const override { return leadingPadding(); }
    double childMainAxisPosition(const RenderObject& child) const override;

private:
    // The padding before the child along the growth direction.
    double leadingPadding() const {
        return constraints().reversed ? padding_.bottom : padding_.top;
    }
    EdgeInsets padding_;
    RenderSliverPtr child_;
};

// One box as a sliver.
class RenderSliverToBoxAdapter final : public RenderSliver, public SingleChildHost {
public:
    RenderBox* child() const { return child_.get(); }
    SingleChildHost* asSingleChildHost() override { return this; }
    void setChildObject(RenderObjectPtr c) override;
    RenderObject* childObject() const override { return child_.get(); }
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void attach(PipelineOwner* o) override;
    void detach() override;
    void setupParentData(RenderObject& child) override;
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    double childMainAxisPosition(const RenderObject& child) const override;

private:
    RenderBoxPtr child_;
};

// ---- Lazily built box lists ----

struct SliverMultiBoxAdaptorParentData : BoxParentData {
    int index = 0;
    std::optional<double> layoutOffset;  // where the child begins in the list
    bool keepAlive = false;              // stays built (unpainted) when out of the cache area
    bool keptAlive = false;              // currently out of the list, kept
};

class RenderSliverMultiBoxAdaptor;

// Creates and removes the list's children by index; the views layer implements it.
class SliverChildManager {
public:
    virtual ~SliverChildManager() = default;
    // Builds the child for `index` and inserts it after `after` (first when null). Leaves the
    // list unchanged when there is no child for that index.
    virtual void createChild(int index, RenderBox* after) = 0;
    virtual void removeChild(RenderBox& child) = 0;
    virtual std::optional<int> childCount() const = 0;
    virtual double estimateMaxScrollOffset(const SliverConstraints& c, int firstIndex,
                                           int lastIndex, double leadingScrollOffset,
                                           double trailingScrollOffset);
    virtual void didStartLayout() {}
    virtual void didFinishLayout() {}
    virtual void setDidUnderflow(bool value) { (void)value; }
};

// The lazily built list: keeps its children in index order, creates them through the child
// manager as layout asks, and removes (or keeps alive) the ones layout no longer needs. The
// operations below are the ones list layouts, here and in the kit, are made of.
class RenderSliverMultiBoxAdaptor : public RenderSliver, public MultiChildHost {
public:
    explicit RenderSliverMultiBoxAdaptor(SliverChildManager* manager) : manager_(manager) {}
    SliverChildManager& childManager() const { return *manager_; }
    void setChildManager(SliverChildManager* m) { manager_ = m; }

    // Children in index order (kept-alive ones are not among them).
    const std::vector<RenderBoxPtr>& children() const { return children_; }
    RenderBox* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    RenderBox* lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    RenderBox* childAfter(const RenderBox& child) const;
    RenderBox* childBefore(const RenderBox& child) const;
    static int indexOf(const RenderBox& child);
    static SliverMultiBoxAdaptorParentData& dataOf(const RenderBox& child) {
        return *child.parentDataAs<SliverMultiBoxAdaptorParentData>();
    }
    double paintExtentOf(const RenderBox& child) const { return child.size().height(); }
    int keepAliveCount() const { return int(keepAlive_.size()); }
    bool isKeptAlive(int index) const { return keepAlive_.count(index) != 0; }

    // Child management driven by the child manager.
    // Adds a built child for `index` in index order.
    void insertChild(RenderBoxPtr child, int index);
    // Gives a child another index and keeps the children in index order.
    void moveChild(RenderBox& child, int index);
    void insertChildObject(RenderObjectPtr child) override {
        insertChild(std::static_pointer_cast<RenderBox>(std::move(child)), 0);
    }
    void removeChildObject(RenderObject& child) override;
    MultiChildHost* asMultiChildHost() override { return this; }
    void setChildObjectOrder(const std::vector<RenderObject*>&) override {}
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override;
    void attach(PipelineOwner* o) override;
    void detach() override;
    void setupParentData(RenderObject& child) override;

    // Layout operations.
    // Places the first child at `index` with `layoutOffset`; false when there is none.
    bool addInitialChild(int index = 0, double layoutOffset = 0);
    // Creates (or brings back) the child before the first one and lays it out.
    RenderBox* insertAndLayoutLeadingChild(const BoxConstraints& c);
    // Creates (or brings back) the child after `after` and lays it out.
    RenderBox* insertAndLayoutChild(const BoxConstraints& c, RenderBox* after);
    // Removes `leading` children from the start and `trailing` from the end; kept-alive
    // children leave the list but stay built.
    void collectGarbage(int leading, int trailing);

    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    double childScrollOffset(const RenderObject& child) const override;
    double childMainAxisPosition(const RenderObject& child) const override;

protected:
    // Called from performLayout: lets go of kept-alive children that no longer ask for it.
    void purgeReleasedKeepAlives();
    // Sets each child's paint offset from its layout offset.
    void placeChildren();
    void finishWithZeroGeometry();

private:
    RenderBox* createOrObtainChild(int index, RenderBox* after);
    void destroyOrCacheChild(RenderBox& child);
    SliverChildManager* manager_;
    std::vector<RenderBoxPtr> children_;
    std::map<int, RenderBoxPtr> keepAlive_;
};

// Rows of any height, laid out in sequence from the first built one.
class RenderSliverList final : public RenderSliverMultiBoxAdaptor {
public:
    using RenderSliverMultiBoxAdaptor::RenderSliverMultiBoxAdaptor;
    void performLayout() override;
};

// Rows of one height: the first row of any scroll offset is known without building the rows
// before it.
class RenderSliverFixedExtentList final : public RenderSliverMultiBoxAdaptor {
public:
    RenderSliverFixedExtentList(SliverChildManager* m, double itemExtent)
        : RenderSliverMultiBoxAdaptor(m), itemExtent_(itemExtent) {}
    double itemExtent() const { return itemExtent_; }
    void setItemExtent(double e);
    void performLayout() override;

private:
    double itemExtent_;
};

}  // namespace engine
