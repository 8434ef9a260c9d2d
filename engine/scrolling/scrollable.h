// Scrolling views: the viewport and its slivers, lazily built lists with keep-alive, and
// Scrollable, which owns a scroll position and moves it by drags, flings, wheels and
// trackpads. ListView and CustomScrollView put them together.
#pragma once

#include <map>

#include "engine/scrolling/scroll_behavior.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"

namespace engine {

// ---- Viewport and slivers ----

class Viewport final : public MultiChildRenderObjectView {
public:
    Viewport(ViewportOffsetPtr offset, std::vector<ViewPtr> slivers,
             double cacheExtent = RenderViewport::kDefaultCacheExtent, Clip clip = Clip::hardEdge,
             KeyPtr key = nullptr)
        : MultiChildRenderObjectView(std::move(slivers), std::move(key)),
          offset(std::move(offset)),
          cacheExtent(cacheExtent),
          clip(clip) {}
    ViewportOffsetPtr offset;
    double cacheExtent;
    Clip clip;
    // Grows upwards from the bottom edge.
    bool reverse = false;
    // As tall as the content, up to the height allowed.
    bool shrinkWrap = false;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

class SliverPadding final : public SingleChildRenderObjectView {
public:
    SliverPadding(EdgeInsets padding, ViewPtr sliver, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(sliver), std::move(key)), padding(padding) {}
    EdgeInsets padding;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

class SliverToBoxAdapter final : public SingleChildRenderObjectView {
public:
    explicit SliverToBoxAdapter(ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderSliverToBoxAdapter>();
    }
};

// Keeps a lazily built list's child (and its state) when it scrolls out of the cache area.
class KeepAlive final : public ParentDataViewBase {
public:
    KeepAlive(bool keepAlive, ViewPtr child, KeyPtr key = nullptr)
        : ParentDataViewBase(std::move(child), std::move(key)), keepAlive(keepAlive) {}
    bool keepAlive;
    void applyParentData(RenderObject& ro) const override;
};

// A request, from anywhere inside a lazily built list's child, to keep that child built; it
// holds while the handle is not released.
class KeepAliveHandle final : public ChangeNotifier {
public:
    // Idempotent.
    void release() {
        if (!released_) {
            released_ = true;
            notifyListeners();
        }
    }
    bool released() const { return released_; }

private:
    bool released_ = false;
};
using KeepAliveHandlePtr = std::shared_ptr<KeepAliveHandle>;

class KeepAliveNotification final : public Notification {
public:
    explicit KeepAliveNotification(KeepAliveHandlePtr handle) : handle(std::move(handle)) {}
    KeepAliveHandlePtr handle;
};

// Keeps its child alive (a KeepAlive right above it) while any request from below holds.
class AutomaticKeepAlive final : public StatefulView {
public:
    explicit AutomaticKeepAlive(ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

// Builds a list's children by index; null past the end (when the count is not known).
struct SliverChildBuilderDelegate {
    std::function<ViewPtr(BuildContext&, int index)> builder;
    std::optional<int> childCount;
    // Each child paints into its own layer, so scrolling repaints none of them.
    bool addRepaintBoundaries = true;
    // Each child listens for keep-alive requests from inside it (AutomaticKeepAlive).
    bool addAutomaticKeepAlives = true;
};

// The lazily built list views share their element, which is their child manager.
class SliverMultiBoxAdaptorView : public RenderObjectView {
public:
    SliverMultiBoxAdaptorView(SliverChildBuilderDelegate delegate, KeyPtr key)
        : RenderObjectView(std::move(key)), delegate(std::move(delegate)) {}
    SliverChildBuilderDelegate delegate;
    ElementPtr createElement() const override;
};

// Creates children by index when the render object asks, keeps them by index, and removes them
// when it lets go of them. On a rebuild a child whose key turns up at another built index
// moves there (state and render object kept) instead of being built again.
class SliverMultiBoxAdaptorElement : public RenderObjectElement, public SliverChildManager {
public:
    using RenderObjectElement::RenderObjectElement;
    void update(ViewPtr newView) override;
    void visitChildren(const std::function<void(Element&)>& fn) const override;
    void forgetChild(Element& child) override;
    void insertRenderObjectChild(RenderObjectPtr child, int slot) override;
    void moveRenderObjectChild(RenderObject& child, int slot) override;
    void removeRenderObjectChild(RenderObject& child, int slot) override;

    // SliverChildManager.
    void createChild(int index, RenderBox* after) override;
    void removeChild(RenderBox& child) override;
    std::optional<int> childCount() const override;
    void didStartLayout() override {}
    void didFinishLayout() override {}
    void setDidUnderflow(bool value) override { underflow_ = value; }
    bool didUnderflow() const { return underflow_; }

    // Built children by index (kept-alive ones included).
    const std::map<int, ElementPtr>& builtChildren() const { return children_; }

protected:
    void performRebuild() override;
    ViewPtr buildChild(int index);
    RenderSliverMultiBoxAdaptor& ro() const {
        return static_cast<RenderSliverMultiBoxAdaptor&>(*renderObject_);
    }

private:
    void rebuildChildren();
    std::map<int, ElementPtr> children_;
    bool underflow_ = false;
};

class SliverList final : public SliverMultiBoxAdaptorView {
public:
    explicit SliverList(SliverChildBuilderDelegate delegate, KeyPtr key = nullptr)
        : SliverMultiBoxAdaptorView(std::move(delegate), std::move(key)) {}
    RenderObjectPtr createRenderObject(BuildContext& context) const override;
};

class SliverFixedExtentList final : public SliverMultiBoxAdaptorView {
public:
    SliverFixedExtentList(double itemExtent, SliverChildBuilderDelegate delegate,
                          KeyPtr key = nullptr)
        : SliverMultiBoxAdaptorView(std::move(delegate), std::move(key)), itemExtent(itemExtent) {}
    double itemExtent;
    RenderObjectPtr createRenderObject(BuildContext& context) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

// ---- Scrollable ----

class ScrollableState;

class Scrollable final : public StatefulView {
public:
    using ViewportBuilder = std::function<ViewPtr(BuildContext&, const ScrollPositionPtr&)>;
    Scrollable(ViewportBuilder viewportBuilder, ScrollControllerPtr controller = nullptr,
               ScrollPhysicsPtr physics = nullptr, KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          viewportBuilder(std::move(viewportBuilder)),
          controller(std::move(controller)),
          physics(std::move(physics)) {}
    ViewportBuilder viewportBuilder;
    ScrollControllerPtr controller;
    // Chained in front of the default (clamping) physics.
    ScrollPhysicsPtr physics;
    // The axis drags and wheels move along; the viewport must lay out along the same one.
    ScrollAxis axis = ScrollAxis::vertical;
    // The viewport grows upwards (or leftwards): offset 0 shows its bottom (or right) end, and
    // drags and wheels are turned around.
    bool reverse = false;
    std::shared_ptr<StateBase> createState() const override;

    // The nearest enclosing scrollable (registers a dependency), or null.
    static ScrollableState* of(BuildContext& context);
    // The same without a dependency.
    static ScrollableState* maybeOf(const BuildContext& context);
    // Scrolls every enclosing scrollable so `context`'s render object shows at `alignment`.
    static void ensureVisible(BuildContext& context, double alignment = 0,
                              Duration duration = Duration(0), CurvePtr curve = curves::ease);
};

class ScrollableState final : public TickerProviderState<Scrollable>, public ScrollContext {
public:
    const ScrollPositionPtr& position() const { return position_; }
    ScrollPhysicsPtr effectivePhysics() const;

    void initState() override;
    void didUpdateView(const Scrollable& old) override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

    // ScrollContext.
    BuildContext* notificationContext() override { return mounted() ? &context() : nullptr; }
    BuildContext* notificationOrigin() override;
    TickerProvider& vsync() override { return *this; }

    // Input, as the gesture callbacks deliver it (public for the kit's own recognisers).
    void handleDragDown();
    void handleDragStart(const DragStartDetails& d);
    void handleDragUpdate(const DragUpdateDetails& d);
    void handleDragEnd(const DragEndDetails& d);
    void handleDragCancel();
    // Returns whether this scrollable offered to take the scroll.
    bool handlePointerScroll(const PointerEvent& e);

private:
    ScrollController& controller() const;
    void attachPosition(const ScrollPosition* old);
    ScrollControllerPtr fallback_;
    ScrollControllerPtr attachedTo_;
    ScrollPositionPtr position_;
    std::shared_ptr<ScrollDrag> drag_;
    bool holding_ = false;
    // Marks the viewport's place under the overscroll indicator.
    std::shared_ptr<const GlobalKey<>> origin_ = globalKey();
};

// The controller that primary scroll views below it use when given none.
class PrimaryScrollController final : public InheritedView {
public:
    PrimaryScrollController(ScrollControllerPtr controller, ViewPtr child, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), controller(std::move(controller)) {}
    ScrollControllerPtr controller;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const PrimaryScrollController&>(old).controller != controller;
    }
    static ScrollControllerPtr of(BuildContext& context);
};

struct ScrollViewOptions {
    ScrollControllerPtr controller;
    ScrollPhysicsPtr physics;
    // Uses the primary scroll controller when no controller is given.
    bool primary = false;
    double cacheExtent = RenderViewport::kDefaultCacheExtent;
    Clip clip = Clip::hardEdge;
    // The list grows from its end: the first sliver sits at the bottom and offset 0 shows it.
    bool reverse = false;
    // The view is as tall as its content (up to the height it may take), laying out every
    // sliver in full; for short lists inside other layouts.
    bool shrinkWrap = false;
};

class CustomScrollView final : public StatelessView {
public:
    CustomScrollView(std::vector<ViewPtr> slivers, ScrollViewOptions options = {},
                     KeyPtr key = nullptr)
        : StatelessView(std::move(key)), slivers(std::move(slivers)), options(std::move(options)) {}
    std::vector<ViewPtr> slivers;
    ScrollViewOptions options;
    ViewPtr build(BuildContext& context) const override;
};

// A lazily built list: rows of one height when `itemExtent` is given, else any height.
class ListView final : public StatelessView {
public:
    ListView(SliverChildBuilderDelegate delegate, std::optional<double> itemExtent = {},
             std::optional<EdgeInsets> padding = {}, ScrollViewOptions options = {},
             KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          delegate(std::move(delegate)),
          itemExtent(itemExtent),
          padding(padding),
          options(std::move(options)) {}
    SliverChildBuilderDelegate delegate;
    std::optional<double> itemExtent;
    std::optional<EdgeInsets> padding;
    ScrollViewOptions options;
    ViewPtr build(BuildContext& context) const override;
};

}  // namespace engine
