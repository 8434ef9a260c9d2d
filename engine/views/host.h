// Ties a view tree to a frame pipeline: scheduler, build owner, pipeline owner, render
// view and input dispatch. The window host and the offscreen tester each own one.
#pragma once

#include <QImage>
#include <map>

#include "engine/gestures/binding.h"
#include "engine/gestures/mouse_tracker.h"
#include "engine/rendering/view.h"
#include "engine/views/framework.h"
#include "engine/views/platform_events.h"

namespace engine {

struct FrameTimings {
    double buildMs = 0, layoutMs = 0, paintMs = 0, rasterMs = 0;
};

class FrameHost {
public:
    FrameHost(FrameDriver& driver, ViewConfiguration config);
    ~FrameHost();
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    Scheduler& scheduler() { return scheduler_; }
    BuildOwner& buildOwner() { return buildOwner_; }
    PipelineOwner& pipeline() { return pipeline_; }
    RenderView& renderView() { return *renderView_; }
    Element* rootElement() const { return root_.get(); }

    void setRootView(ViewPtr view);
    void setConfiguration(const ViewConfiguration& c);
    const ViewConfiguration& configuration() const { return renderView_->configuration(); }

    // The pipeline part of a frame (build, layout, compositing bits, paint, semantics,
    // finalize); the scheduler runs it after the transient callbacks.
    void drawFrame();
    // Rasterises the current layer tree at the device pixel ratio into the host's frame
    // image, redrawing only the area that changed since the previous call.
    QImage rasterize();
    // The same into `target` (ARGB32 premultiplied, device pixels, the pixels of a window's
    // surface say), which the host then does not keep. `holdsLastFrame`: the target still holds
    // what the last call drew into it, so only what changed is drawn again; otherwise (and for
    // another or a resized target) all of it is. Returns the device pixels drawn.
    QRect rasterizeInto(QImage& target, bool holdsLastFrame);
    // The device pixels the last rasterize() drew again (empty when nothing changed).
    QRect lastRasterArea() const { return rasterArea_; }
    ShapeCache& shapeCache() { return shapeCache_; }
    const RasterStats& lastRasterStats() const { return rasterStats_; }
    const FrameTimings& lastTimings() const { return timings_; }
    // Every frame's phases added up since the host was made (benchmarks take differences).
    const FrameTimings& totalTimings() const { return totals_; }

    // Input, in logical pixels of the root view.
    void dispatchPointer(PointerEvent event);
    // Keys go to the handler (the focus system, when present); returns whether handled.
    bool dispatchKey(const KeyEvent& event);
    std::function<bool(const KeyEvent&)> keyHandler;
    // Called with every pointer event and its hit path before the targets see it (gesture
    // arena hook).
    std::function<void(const PointerEvent&, const HitTestResult&)> pointerRoute;
    HitTestResult hitTest(Offset position);
    // Ends a press sequence as if the system cancelled it: a cancel event at the last known
    // position goes to its targets and routes, and its arena is emptied.
    void cancelPointer(int pointer);
    GestureBinding& gestures() { return gestures_; }
    // Mouse regions; the window host maps its cursor changes to the window's cursor.
    MouseTracker& mouseTracker() { return mouseTracker_; }
    // Lifecycle, brightness and metrics, as the host reports them.
    PlatformEvents& platformEvents() { return platformEvents_; }
    // Whether the host's surface can be seen at all (a window on the screen, not covered up
    // by the window system). Frames run only while it can and the lifecycle is resumed or
    // inactive; before any lifecycle state is reported, only the surface counts.
    void setSurfaceVisible(bool visible);

private:
    QRect rasterizeOnto(QImage* target, bool holdsLastFrame);

    FrameDriver& driver_;
    Scheduler scheduler_;
    ScopedScheduler scopedScheduler_;
    BuildOwner buildOwner_;
    PipelineOwner pipeline_;
    std::shared_ptr<RenderView> renderView_;
    ElementPtr root_;
    ViewPtr pendingRoot_;
    QImage frame_;
    // The pixels the last raster drew into (the frame's or a given target's).
    const uchar* drawnInto_ = nullptr;
    QRect rasterArea_;
    ShapeCache shapeCache_;
    RasterStats rasterStats_;
    FrameTimings timings_;
    FrameTimings totals_;
    std::map<int, HitTestResult> downPaths_;
    std::map<int, PointerEvent> lastEvents_;
    GestureBinding gestures_;
    MouseTracker mouseTracker_;
    PlatformEvents platformEvents_;
    // Frames follow the lifecycle: none while the app is hidden, paused or detached.
    struct LifecycleFrames final : PlatformObserver {
        FrameHost* host = nullptr;
        bool lifecycleAllows = true;
        bool surfaceVisible = true;
        void didChangeAppLifecycleState(AppLifecycleState state) override;
        void apply();
    } lifecycleFrames_;
};

}  // namespace engine
