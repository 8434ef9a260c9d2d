#pragma once
// The container transform: the route an open container pushes when its page should grow out
// of the closed container's place on screen and shrink back into it. The one closed subtree
// moves from the source page into the route while the route moves, and back once it is gone.

#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/animation/simulation.h"
#include "engine/foundation/listenable.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "engine/views/inherited_theme.h"
#include "engine/views/snapshot.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/shape.h"

namespace orlith {

// 340 ms, no bounce; and 340 ms with bounce 0.08 for the way back.
const SpringDescription& containerOpenSpring();
const SpringDescription& containerCloseSpring();
// The open spring's stiffness × 0.016, per second.
double containerOpenSpeed();
// settlingTimeOf(open spring, open speed): 513 ms; settlingTimeOf(close spring, 0): 405 ms.
std::chrono::milliseconds containerOpenDuration();
std::chrono::milliseconds containerCloseDuration();

// One frame of the container's motion. The corner radius is a factor of the closed radius (the
// open page's corners are square, so every frame's corners are the closed ones scaled).
struct ZoomFrame {
    engine::Rect rect;
    double radiusScale = 0;
    double blur = 0;
    double drop = 0;
};

// The frames between the closed rect c and the open rect o at progress t (unclamped but for the
// radius of the closing frame). `radiusScale` of c is 1, of o 0.
ZoomFrame closingFrame(const engine::Rect& c, const engine::Rect& o, double t);
// Zooms uniformly while the aspect changes from the container's to the page's.
ZoomFrame openingFrame(const engine::Rect& c, const engine::Rect& o, double t);
// `frame` moved by (to − from) × k, edge by edge.
ZoomFrame movedBy(const ZoomFrame& frame, const ZoomFrame& from, const ZoomFrame& to, double k);

class OpenContainerRoute;

// A drag let go into a dismissal, driving the route's value back to 0 on a morph spring while
// the dragged page's scale and centre chase, each on a spring of its own, the closed
// container's rectangle at the present value: the page keeps the pointer's momentum and still
// lands exactly on the container. Stepped at 1/480 s.
class DragDismiss final : public engine::Simulation {
public:
    struct Pose {
        double scale = 1;
        engine::Offset centre;
    };
    // Where the page should be at a route value.
    using Target = std::function<Pose(double value)>;
    DragDismiss(Pose from, Pose velocity, double value, Target target);

    double x(double time) const override;
    double dx(double time) const override;
    bool isDone(double time) const override;
    // The page's scale and centre as of the last time asked about.
    Pose pose() const { return {scale_, place_}; }

private:
    void advance(double time) const;
    engine::SpringSimulation morph_;
    Target target_;
    mutable double scale_, scaleVelocity_;
    mutable engine::Offset place_, placeVelocity_;
    mutable double elapsed_ = 0;
};

// Holds the closed container in the source page: an empty box of the placeholder size while
// the route has borrowed the closed content, the content hidden (but alive) while invisible.
class Hideable final : public engine::StatefulView {
public:
    Hideable(engine::ViewPtr child, engine::KeyPtr key)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class HideableState final : public engine::State<Hideable> {
public:
    std::optional<engine::Size> placeholderSize() const { return placeholderSize_; }
    void setPlaceholderSize(std::optional<engine::Size> size);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    engine::ViewPtr build(engine::BuildContext& context) override;

private:
    std::optional<engine::Size> placeholderSize_;
    bool visible_ = true;
};

class OpenContainerRoute final
    : public CardLayer<DeferredPushLayer<DragBackLayer<engine::ModalRoute>>> {
public:
    using CloseAction = std::function<void(QVariant returnValue)>;
    using ClosedBuilder =
        std::function<engine::ViewPtr(engine::BuildContext&, std::function<void()> open)>;
    using OpenBuilder = std::function<engine::ViewPtr(engine::BuildContext&, CloseAction close)>;

    OpenContainerRoute(ClosedBuilder closedBuilder, OpenBuilder openBuilder,
                       std::shared_ptr<const engine::GlobalKey<HideableState>> hideableKey,
                       std::shared_ptr<const engine::GlobalKeyBase> closedKey,
                       BorderRadius closedRadius);

    ClosedBuilder closedBuilder;
    OpenBuilder openBuilder;
    std::shared_ptr<const engine::GlobalKey<HideableState>> hideableKey;
    std::shared_ptr<const engine::GlobalKeyBase> closedKey;
    BorderRadius closedRadius;

    bool recedesBelow() const override { return true; }
    // While the page follows a drag its bar items fade out over the first 60 % of the drag and
    // those of the page below come back over the last 60 %.
    BarItems computeBarItems() const override;
    std::optional<double> barItemsUncovering() const override;
    void changedInternalState() override;
    bool dragBackAllowed() const override { return true; }
    bool dragBackDismisses() const override { return true; }
    bool opaque() const override { return true; }
    engine::Duration transitionDuration() const override { return containerOpenDuration(); }
    engine::Duration reverseTransitionDuration() const override { return containerCloseDuration(); }

    engine::Route* sourceRoute() const;
    bool sourceRecedes() const { return sourceRecedes_; }
    const std::shared_ptr<engine::ValueNotifier<engine::Offset>>& dragOffset() const {
        return dragOffset_;
    }
    // The closed container's rect in the navigator, as if the source page were at rest.
    const std::shared_ptr<engine::ValueNotifier<std::optional<engine::Rect>>>& closedRect() const {
        return closedRect_;
    }
    // Whether the route currently holds the closed content.
    const std::shared_ptr<engine::ValueNotifier<bool>>& measured() const { return measured_; }
    const engine::SnapshotControllerPtr& openSnapshot() const { return openSnapshot_; }

    // The source route's covered amount.
    double sourceCovered() const;
    // The closed rect, receded with the source when it recedes; none before a measurement.
    std::optional<engine::Rect> closedRectIn(engine::Size size) const;
    // The drag along its axis over 0.6 of the page's extent along it, within 0..1.
    double dragProgress(engine::Size size) const;
    // The dragged page's scale and centre.
    std::pair<double, engine::Offset> draggedTransform(engine::Size size,
                                                       engine::TextDirection direction) const;
    double openOpacity() const;
    double closedOpacity() const;
    bool settled() const;

    void closeContainer(QVariant returnValue = {});
    void takeMeasurements(bool delayForSourceRoute = false);

    void install() override;
    void didPush() override;
    bool didPop(const QVariant& result) override;
    void dispose() override;
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
    engine::ViewPtr buildTransitions(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr& animation,
                                     const engine::DoubleAnimationPtr& secondary,
                                     engine::ViewPtr child) override;

    // Drag-back: the page follows the pointer on both axes and shrinks as it goes; it moves
    // freely along the axis up to 0.6 of its extent, rubber-banded beyond and across.
    engine::Offset dragBackTargetOf(engine::Offset offset) const override;
    const engine::SpringDescription& dragBackFollowSpring(bool first) const override;
    void didFollowDragBack(engine::Offset position) override;
    // Released 150 along the axis, or heading there within a tenth of a second.
    bool dragBackPops(engine::Offset offset, engine::Offset velocity) const override;
    // The dismissal a pop during a drag runs, none otherwise.
    const std::shared_ptr<DragDismiss>& dismissal() const { return dismiss_; }
    // The closed rect at a route value (the page when unmeasured), receded with the source.
    engine::Rect closedRectAt(engine::Size size, double value) const;

protected:
    void settleTo(engine::TransitionRoute& route, double target,
                  std::optional<double> velocity = std::nullopt) override;

    void runEntry() override { settleTo(*this, 1); }
    std::optional<base::Task<void>> settleDragBack(bool pops, engine::Offset velocity) override;

private:
    // A drag holds the page and it has not been let go into a dismissal.
    bool followsDrag() const;
    void dismissFromDrag();
    void measureNow();
    void returnClosedChild();
    void updateOpenSnapshot();
    engine::ViewPtr closedChild();

    std::weak_ptr<engine::Route> source_;
    bool sourceRecedes_ = false;
    std::shared_ptr<engine::ValueNotifier<engine::Offset>> dragOffset_ =
        std::make_shared<engine::ValueNotifier<engine::Offset>>(engine::Offset());
    std::shared_ptr<engine::ValueNotifier<std::optional<engine::Rect>>> closedRect_ =
        std::make_shared<engine::ValueNotifier<std::optional<engine::Rect>>>(std::nullopt);
    std::shared_ptr<engine::ValueNotifier<bool>> measured_ =
        std::make_shared<engine::ValueNotifier<bool>>(false);
    std::shared_ptr<engine::ValueNotifier<int>> themesChanged_ =
        std::make_shared<engine::ValueNotifier<int>>(0);
    engine::CapturedThemes themes_;
    std::shared_ptr<engine::Listenable> closedChanges_;
    engine::ViewPtr closedChild_;
    engine::SnapshotControllerPtr openSnapshot_ =
        std::make_shared<engine::SnapshotController>(false);
    engine::SnapshotControllerPtr closedSnapshot_ =
        std::make_shared<engine::SnapshotController>(true);
    engine::ListenerId statusId_ = 0, dragId_ = 0;
    std::shared_ptr<DragDismiss> dismiss_;
};

// Draws the container's motion: the closed copy and the open page inside one growing frame.
class RenderContainerTransition final : public engine::RenderBoxContainer {
public:
    RenderContainerTransition() = default;
    ~RenderContainerTransition() override;

    void setRoute(OpenContainerRoute* route, std::weak_ptr<engine::Route> ref);
    void setColors(engine::Color pageFill, engine::Color settled);
    void setLight(bool light);
    void setTextDirection(engine::TextDirection direction);
    void setHasClosed(bool hasClosed);

    // The present frame; none at rest.
    std::optional<ZoomFrame> frame() const;
    bool hasCut() const { return cut_.has_value(); }
    bool hasLayers() const {
        return clip_ || openTransform_ || openOpacity_ || closedTransform_ || closedOpacity_;
    }

    void attach(engine::PipelineOwner* o) override;
    void detach() override;
    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    void applyPaintTransform(const engine::RenderObject& child,
                             engine::Matrix& transform) const override;

private:
    struct Cut {
        double t0;
        ZoomFrame closing, from;
    };
    OpenContainerRoute* route() const { return ref_.expired() ? nullptr : route_; }
    engine::RenderBox* closedChild() const;
    engine::RenderBox* openChild() const;
    void listen();
    void unlisten();
    void onStatus(engine::AnimationStatus status);
    void changed();
    std::pair<engine::Rect, engine::Rect> ends() const;
    ZoomFrame draggedFrame() const;
    ZoomFrame dismissingFrame(const DragDismiss& dismiss, double value) const;
    std::optional<engine::Matrix> closedTransform(const ZoomFrame& f) const;
    engine::Matrix openTransform(const ZoomFrame& f) const;
    bool openCoversFrame(const ZoomFrame& f) const;
    double devicePixelRatio() const;
    // False where the frame is too small to be drawn in pieces.
    bool paintShadowPieces(engine::Canvas& canvas, const ZoomFrame& f,
                           const engine::RSuperellipse& outline, engine::Color color,
                           const engine::Rect& box) const;
    void releaseLayers();

    OpenContainerRoute* route_ = nullptr;
    std::weak_ptr<engine::Route> ref_;
    engine::Color pageFill_, settled_;
    bool light_ = true;
    bool hasClosed_ = false;
    engine::TextDirection direction_ = engine::TextDirection::ltr;
    std::optional<Cut> cut_;
    bool openInSemantics_ = true;
    engine::DoubleAnimationPtr listened_;
    std::shared_ptr<engine::ValueNotifier<engine::Offset>> listenedDrag_;
    engine::ListenerId valueId_ = 0, statusId_ = 0, dragId_ = 0;
    std::shared_ptr<engine::ContainerLayer> clip_;
    std::shared_ptr<engine::TransformLayer> openTransform_, closedTransform_;
    std::shared_ptr<engine::OpacityLayer> openOpacity_, closedOpacity_;
};

}  // namespace orlith
