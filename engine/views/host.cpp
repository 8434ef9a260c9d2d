#include "engine/views/host.h"

#include <chrono>

namespace engine {

namespace {

// The root: a render object element whose render object is the host's RenderView.
class RootView final : public SingleChildRenderObjectView {
public:
    RootView(std::shared_ptr<RenderView> rv, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), renderView(std::move(rv)) {}
    std::shared_ptr<RenderView> renderView;
    RenderObjectPtr createRenderObject(BuildContext&) const override { return renderView; }
};

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

FrameHost::FrameHost(FrameDriver& driver, ViewConfiguration config)
    : driver_(driver),
      scheduler_(&driver),
      scopedScheduler_(&scheduler_),
      buildOwner_([this] { scheduler_.scheduleFrame(); }),
      pipeline_([this] { scheduler_.scheduleFrame(); }),
      renderView_(std::make_shared<RenderView>(config)) {
    buildOwner_.scheduler = &scheduler_;
    pipeline_.setRoot(renderView_.get());
    scheduler_.addPersistentFrameCallback([this](Duration) { drawFrame(); });
}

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

void FrameHost::setRootView(ViewPtr view) {
    auto rootView = make<RootView>(renderView_, std::move(view));
    buildOwner_.buildScope([&] {
        if (!root_) {
            root_ = rootView->createElement();
            buildOwner_.adoptRoot(*root_);
            root_->mount(nullptr, 0);
        } else {
            root_->update(rootView);
        }
    });
    scheduler_.scheduleFrame();
}

void FrameHost::setConfiguration(const ViewConfiguration& c) {
    renderView_->setConfiguration(c);
    scheduler_.scheduleFrame();
}

void FrameHost::drawFrame() {
    auto t0 = std::chrono::steady_clock::now();
    buildOwner_.buildScope();
    timings_.buildMs = msSince(t0);
    auto t1 = std::chrono::steady_clock::now();
    pipeline_.flushLayout();
    timings_.layoutMs = msSince(t1);
    auto t2 = std::chrono::steady_clock::now();
    pipeline_.flushCompositingBits();
    pipeline_.flushPaint();
    timings_.paintMs = msSince(t2);
    pipeline_.flushSemantics();
    buildOwner_.finalizeTree();
}

QImage FrameHost::rasterize(QImage* reuse) {
    auto t0 = std::chrono::steady_clock::now();
    const ViewConfiguration& c = renderView_->configuration();
    QSize px(int(std::ceil(c.logicalSize.width() * c.devicePixelRatio)),
             int(std::ceil(c.logicalSize.height() * c.devicePixelRatio)));
    QImage img;
    if (reuse && reuse->size() == px && reuse->format() == QImage::Format_ARGB32_Premultiplied)
        img = *reuse;
    else
        img = QImage(px, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(1.0);
    img.fill(Qt::transparent);
    if (ContainerLayer* root = renderView_->rootLayer())
        rasterizeTree(*root, img, c.devicePixelRatio, &shapeCache_, &rasterStats_);
    timings_.rasterMs = msSince(t0);
    return img;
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
            path = hitTest(e.position);
            downPaths_[e.pointer] = path;
            break;
        case PointerEventType::move:
        case PointerEventType::up:
        case PointerEventType::cancel: {
            auto it = downPaths_.find(e.pointer);
            if (it == downPaths_.end())
                return;
            path = it->second;
            if (e.type != PointerEventType::move)
                downPaths_.erase(it);
            break;
        }
        default:
            path = hitTest(e.position);
            break;
    }
    if (pointerRoute)
        pointerRoute(e, path);
    dispatchToPath(e, path);
}

bool FrameHost::dispatchKey(const KeyEvent& e) {
    return keyHandler ? keyHandler(e) : false;
}

}  // namespace engine
