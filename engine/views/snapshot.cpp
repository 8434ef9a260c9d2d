#include "engine/views/snapshot.h"

#include <cmath>

#include "engine/painting/layer.h"
#include "engine/rendering/view.h"

namespace engine {

namespace {

bool isOpaque(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return !image.hasAlphaChannel();
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void SnapshotController::setAllowSnapshotting(bool allow) {
    if (allow == allowSnapshotting_) {
        return;
    }
    allowSnapshotting_ = allow;
    notifyListeners();
}

RenderSnapshot::RenderSnapshot(SnapshotControllerPtr controller)
    : controller_(std::move(controller)) {}

RenderSnapshot::~RenderSnapshot() {
    unlisten();
}

void RenderSnapshot::listen() {
    if (!controller_ || listener_ != 0) {
        return;
    }
    listener_ = controller_->addListener([this] {
        if (!allowed()) {
            drop();
        }
        markNeedsPaint();
    });
}

void RenderSnapshot::unlisten() {
    if (controller_ && listener_ != 0) {
        controller_->removeListener(listener_);
    }
    listener_ = 0;
}

void RenderSnapshot::drop() {
    image_.reset();
    imageSize_ = {};
}

void RenderSnapshot::setController(SnapshotControllerPtr controller) {
    if (controller == controller_) {
        return;
    }
    const bool listening = listener_ != 0;
    const bool was = allowed();
    unlisten();
    controller_ = std::move(controller);
    if (listening) {
        listen();
    }
    if (!allowed()) {
        drop();
    }
    if (was != allowed()) {
        markNeedsPaint();
    }
}

void RenderSnapshot::attach(PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
}

void RenderSnapshot::detach() {
    unlisten();
    drop();
    RenderProxyBox::detach();
}

double RenderSnapshot::devicePixelRatio() const {
    for (const RenderObject* r = this; r; r = r->parent()) {
        if (auto* view = dynamic_cast<const RenderView*>(r)) {
            return view->configuration().devicePixelRatio;
        }
    }
    return 1.0;
}

void RenderSnapshot::paint(PaintingContext& context, Offset offset) {
    RenderBox* c = child();
    if (!c) {
        return;
    }
    if (!allowed() || !hasSize() || size().isEmpty()) {
        drop();
        context.paintChild(*c, offset);
        return;
    }
    if (image_ && imageSize_ != size()) {
        drop();  // resized with its child: an old image is never stretched
    }
    if (!image_) {
        // The child paints into a layer of its own, so that what it drew can be looked at
        // before it is rastered.
        auto layer = std::make_shared<OffsetLayer>();
        {
            PaintingContext own(layer.get(), Rect(Offset(), size()));
            own.paintChild(*c, Offset());
        }
        if (layer->readsBackdrop()) {
            // It cannot be captured on its own: paint it live, where it is.
            layer->setOffset(offset);
            context.addLayer(layer);
            return;
        }
        const double ratio = devicePixelRatio();
        image_ = layer->toImage(Rect(Offset(), size()), ratio > 0 ? ratio : 1.0);
        if (isOpaque(*image_)) {
            // Same bits; drawn as a plain copy instead of a blend on every frame.
            image_->reinterpretAsFormat(QImage::Format_RGB32);
        }
        imageSize_ = size();
        ++captures_;
        layer->removeAllChildren();
    }
    const Rect source(0, 0, image_->width(), image_->height());
    context.canvas().drawImageRect(*image_, source, Rect(offset, size()));
}

}  // namespace engine
