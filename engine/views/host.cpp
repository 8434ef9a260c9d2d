/*
 * Runs a view tree frame by frame and routes input into it. Setting a root or a configuration only
 * requests a frame; the scheduler then calls drawFrame, which builds, lays out and paints, and
 * afterwards the mouse regions are refreshed. Rasterising is a separate step that the caller
 * starts, and it redraws only damaged areas when the target still holds the previous output.
 * Pointer events follow the path found when the pointer went down, stored per pointer until up or
 * cancel.
 */
#include "engine/views/host.h"

#include <chrono>

#include "engine/painting/image_buffers.h"
#include "engine/painting/underlay.h"

namespace engine {

namespace {

// The root: a render object element whose render object is the host's RenderView.
class RootView final : public SingleChildRenderObjectView {
public:
    RootView(std::shared_ptr<RenderView> rv, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), renderView(std::move(rv)) {}
    std::shared_ptr<RenderView> renderView;
    // Hands out the host's existing object instead of a new one, so the pipeline's root stays the
    // same when the root view is replaced.
    RenderObjectPtr createRenderObject(BuildContext&) const override { return renderView; }
};

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// Both owners get a callback that requests a frame, so a dirty element or render object leads to a
// drawFrame without the caller's doing.
FrameHost::FrameHost(FrameDriver& driver, ViewConfiguration config)
    : driver_(driver),
      scheduler_(&driver),
      scopedScheduler_(&scheduler_),
      buildOwner_([this] { scheduler_.scheduleFrame(); }),
      pipeline_([this] { scheduler_.scheduleFrame(); }),
      renderView_(std::make_shared<RenderView>(config)) {
    buildOwner_.scheduler = &scheduler_;
    buildOwner_.platformEvents = &platformEvents_;
    buildOwner_.pipelineOwner = &pipeline_;
    buildOwner_.cancelPointer = [this](int pointer) { cancelPointer(pointer); };
    platformEvents_.setMetrics({config.logicalSize, config.devicePixelRatio});
    pipeline_.setRoot(renderView_.get());
    // Told before the views, so that what they ask for on a change already sees the new rule.
    lifecycleFrames_.host = this;
    platformEvents_.addObserver(&lifecycleFrames_);
    scheduler_.addPersistentFrameCallback([this](Duration) {
        drawFrame();
        // Regions may have moved under a still mouse, but only where the frame changed
        // something: a mouse resting elsewhere is not tested again.
        if (mouseTracker_.mouseIsConnected())
            mouseTracker_.refresh([this](Offset p) { return hitTest(p); },
                                  pipeline_.takeHitTestChanges());
        else
            pipeline_.forgetHitTestChanges();
    });
}

void FrameHost::LifecycleFrames::didChangeAppLifecycleState(AppLifecycleState state) {
    lifecycleAllows = state == AppLifecycleState::resumed || state == AppLifecycleState::inactive;
    apply();
}

// Both conditions must hold: a resumed app with a covered surface gets no frames, nor does a
// visible surface while the app is paused.
void FrameHost::LifecycleFrames::apply() {
    host->scheduler_.setFramesEnabled(lifecycleAllows && surfaceVisible);
}

void FrameHost::setSurfaceVisible(bool visible) {
    lifecycleFrames_.surfaceVisible = visible;
    lifecycleFrames_.apply();
}

// Unmounts depth first, children before their parent, then finalizes the tree while the pipeline
// still has its root, and only then detaches the render view.
FrameHost::~FrameHost() {
    if (root_) {
        std::function<void(Element&)> unmountTree = [&](Element& e) {
            e.visitChildren([&](Element& c) { unmountTree(c); });
            e.unmount();
        };
        unmountTree(*root_);
        root_.reset();
    }
    buildOwner_.finalizeTree();
    pipeline_.setRoot(nullptr);
}

// Calling this twice before a frame mounts only the later view, as the pending one is overwritten.
void FrameHost::setRootView(ViewPtr view) {
    // Mounted in the next frame's build phase.
    pendingRoot_ = make<RootView>(renderView_, std::move(view));
    scheduler_.scheduleFrame();
}

void FrameHost::setConfiguration(const ViewConfiguration& c) {
    renderView_->setConfiguration(c);
    scheduler_.scheduleFrame();
    platformEvents_.setMetrics({c.logicalSize, c.devicePixelRatio});
}

void FrameHost::drawFrame() {
    auto t0 = std::chrono::steady_clock::now();
    buildOwner_.buildScope([this] {
        if (!pendingRoot_)
            return;
        // Taken out before mounting, so a setRootView call made during this build is kept for a
        // later frame and not cleared here.
        ViewPtr next = std::move(pendingRoot_);
        pendingRoot_.reset();
        if (!root_) {
            root_ = next->createElement();
            buildOwner_.adoptRoot(*root_);
            root_->mount(nullptr, 0);
        } else {
            // The new root is a RootView again, so the element is updated in place and the tree
            // below can keep its state.
            root_->update(next);
        }
    });
    timings_.buildMs = msSince(t0);
    auto t1 = std::chrono::steady_clock::now();
    // Each phase uses the result of the one before: layout needs the built tree, and paint needs
    // final sizes and compositing bits.
    pipeline_.flushLayout();
    timings_.layoutMs = msSince(t1);
    auto t2 = std::chrono::steady_clock::now();
    pipeline_.flushCompositingBits();
    pipeline_.flushPaint();
    timings_.paintMs = msSince(t2);
    totals_.buildMs += timings_.buildMs;
    totals_.layoutMs += timings_.layoutMs;
    totals_.paintMs += timings_.paintMs;
    // Semantics and finalizing come after the last measurement, so the timings don't include them.
    pipeline_.flushSemantics();
    buildOwner_.finalizeTree();
}

// Can pass true for holdsLastFrame because rasterizeOnto still compares size and pixel address,
// and redraws everything if frame_ was dropped or resized.
QImage FrameHost::rasterize() {
    rasterizeOnto(nullptr, true);
    return frame_;
}

QRect FrameHost::rasterizeInto(QImage& target, bool holdsLastFrame) {
    return rasterizeOnto(&target, holdsLastFrame);
}

QRect FrameHost::rasterizeOnto(QImage* given, bool holdsLastFrame) {
    auto t0 = std::chrono::steady_clock::now();
    const ViewConfiguration& c = renderView_->configuration();
    // Rounded up so that a fractional edge still gets a pixel: a width of 100.5 at ratio 1.5 is
    // 150.75, giving 151.
    QSize px(int(std::ceil(c.logicalSize.width() * c.devicePixelRatio)),
             int(std::ceil(c.logicalSize.height() * c.devicePixelRatio)));
    // No value means the whole target must be drawn; an empty list means nothing changed, which
    // leaves the pixels alone and the returned area empty.
    std::optional<std::vector<Rect>> damage = pipeline_.takeDamageAreas();
    ContainerLayer* root = renderView_->rootLayer();
    // A layer that reads its backdrop can change outside the damaged area when what lies behind it
    // changes, so each area is widened first.
    if (damage && root && !damage->empty() && root->readsBackdrop())
        for (Rect& area : *damage)
            area = expandDamageForBackdrop(*root, area);
    rasterStats_ = {};
    rasterArea_ = QRect();
    QImage& target = given ? *given : frame_;
    // Only pixels this host drew last time can be drawn over in part.
    const bool whole =
        !damage || target.size() != px || !holdsLastFrame || target.constBits() != drawnInto_;
    if (whole) {
        if (given)
            target.fill(0u);
        else
            frame_ = transparentImage(px);
        rasterArea_ = target.rect();
        if (root)
            rasterizeTree(*root, target, c.devicePixelRatio, &shapeCache_, &rasterStats_);
    } else if (!damage->empty() && root) {
        // Only the changed areas; a pixel of margin for anti-aliased edges.
        std::vector<QRect> clips;
        for (const Rect& area : *damage) {
            // At ratio 1.5, an area at (10, 10) of 5 by 5 becomes (15, 15) of 7.5 by 7.5, is
            // aligned outwards to 8 by 8, and with the margin ends up at (14, 14), 10 by 10.
            const Rect dev(area.topLeft() * c.devicePixelRatio, area.size() * c.devicePixelRatio);
            clips.push_back(dev.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target.rect()));
        }
        rasterArea_ =
            rasterizeDamage(*root, target, c.devicePixelRatio, &shapeCache_, &rasterStats_, clips);
    }
    // Read after drawing, because writing to a QImage that shares its pixels with a copy, such as
    // one returned by rasterize(), moves it to a new buffer.
    drawnInto_ = target.constBits();
    // The host's own image is now out of date; dropping it makes the next rasterize() start from a
    // full redraw.
    if (given)
        frame_ = QImage();
    timings_.rasterMs = msSince(t0);
    totals_.rasterMs += timings_.rasterMs;
    return rasterArea_;
}

HitTestResult FrameHost::hitTest(Offset position) {
    HitTestResult r;
    renderView_->hitTest(r, position);
    return r;
}

void FrameHost::dispatchPointer(PointerEvent e) {
    HitTestResult path;
    switch (e.type) {
        case PointerEventType::down:
            // The path is fixed here, so later moves and the up reach the same targets even when
            // the pointer has left them.
            path = hitTest(e.position);
            downPaths_[e.pointer] = path;
            lastEvents_[e.pointer] = e;
            break;
        case PointerEventType::move:
        case PointerEventType::up:
        case PointerEventType::cancel: {
            auto it = downPaths_.find(e.pointer);
            // Without a recorded down there is no sequence to continue, and the event is dropped
            // before anything sees it.
            if (it == downPaths_.end())
                return;
            path = it->second;
            if (e.type != PointerEventType::move) {
                // Forgotten before dispatch, so a handler that calls cancelPointer during the up
                // or cancel finds nothing and sends no second cancel.
                downPaths_.erase(it);
                lastEvents_.erase(e.pointer);
            } else {
                lastEvents_[e.pointer] = e;
            }
            break;
        }
        default:
            path = hitTest(e.position);
            break;
    }
    // Mouse regions follow what is under the mouse now, not the path of the press. Hover and exit
    // have just been hit tested, so their path is reused.
    if (e.kind == PointerDeviceKind::mouse && e.type != PointerEventType::scroll)
        mouseTracker_.update(e,
                             e.type == PointerEventType::hover || e.type == PointerEventType::exit
                                 ? path
                                 : hitTest(e.position));
    GestureBinding::Scope scope(&gestures_);
    if (pointerRoute)
        pointerRoute(e, path);
    // Targets come first: on a down, RawGestureDetector adds the pointer to its recognisers here,
    // before the gesture binding handles the same event.
    dispatchToPath(e, path);
    gestures_.handleEvent(e);
}

void FrameHost::cancelPointer(int pointer) {
    auto it = lastEvents_.find(pointer);
    if (it == lastEvents_.end())
        return;
    // A copy, since dispatchPointer erases the stored entry while handling the cancel.
    PointerEvent e = it->second;
    e.type = PointerEventType::cancel;
    e.delta = {};
    e.buttons = 0;
    e.timeStamp = scheduler_.now();
    dispatchPointer(e);
}

bool FrameHost::dispatchKey(const KeyEvent& e) {
    return keyHandler ? keyHandler(e) : false;
}

}  // namespace engine
