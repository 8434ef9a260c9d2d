#include "engine/views/snapshot.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <variant>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/painting/image_buffers.h"
#include "engine/painting/layer.h"
#include "engine/painting/picture.h"
#include "engine/rendering/view.h"

namespace engine {

namespace {

bool isOpaque(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return !image.hasAlphaChannel();
    }
    // A row is opaque when the AND of its pixels keeps every alpha bit. Sixteen pixels a step
    // the scan costs well under an instruction per pixel; it runs on every capture of a page,
    // and a page is a million of them.
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb rest = 0xFFFFFFFFu;
        int x = 0;
#if defined(__SSE2__)
        __m128i a = _mm_set1_epi32(-1), b = a, c = a, d = a;
        for (; x + 16 <= width; x += 16) {
            a = _mm_and_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)));
            b = _mm_and_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 4)));
            c = _mm_and_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 8)));
            d = _mm_and_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 12)));
        }
        const __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
        // The alpha is the top byte of each pixel: bits 3, 7, 11 and 15 of the byte mask.
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi32(-1))) & 0x8888) != 0x8888) {
            return false;
        }
#endif
        for (; x < width; ++x) {
            rest &= line[x];
        }
        if (qAlpha(rest) != 255) {
            return false;
        }
    }
    return true;
}

// Same bits, drawn as a plain copy instead of a blend on every frame where nothing shows through.
void plainIfOpaque(QImage& image) {
    if (isOpaque(image)) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
}

// Whether the first thing `layer` draws writes every pixel of `area` (device pixels from its
// origin at `dpr`) with opaque paint that does not read what lies beneath: a page's fill. A
// capture of it need not clear its image first. Only plain containers are followed down to
// the first picture; a layer that may draw a kept image of itself instead ends the search.
bool firstDrawCovers(const Layer& layer, const QRectF& area, double dpr) {
    const Layer* l = &layer;
    Offset at;
    while (true) {
        const auto& type = typeid(*l);
        if (type == typeid(OffsetLayer)) {
            const auto& offset = static_cast<const OffsetLayer&>(*l);
            if (offset.mayRasterFromImage()) {
                return false;
            }
            at += offset.offset();
        } else if (type != typeid(ContainerLayer)) {
            break;
        }
        const auto& children = static_cast<const ContainerLayer&>(*l).children();
        if (children.empty()) {
            return false;
        }
        l = children.front().get();
    }
    const auto* picture = typeid(*l) == typeid(PictureLayer)
                              ? static_cast<const PictureLayer&>(*l).picture().get()
                              : nullptr;
    if (!picture || picture->ops().empty()) {
        return false;
    }
    const DrawOp& first = picture->ops().front();
    const Paint* paint = nullptr;
    Rect rect;
    if (const auto* r = std::get_if<op::DrawRect>(&first)) {
        paint = &r->paint;
        rect = r->rect;
    } else if (const auto* rr = std::get_if<op::DrawRRect>(&first); rr && rr->rrect.isRect()) {
        paint = &rr->paint;
        rect = rr->rrect.rect;
    }
    if (!paint || paint->style != PaintingStyle::fill || paint->color.alpha() != 255 ||
        paint->shader || paint->colorFilter || paint->imageFilter || paint->maskBlurSigma > 0 ||
        (paint->blendMode != QPainter::CompositionMode_SourceOver &&
         paint->blendMode != QPainter::CompositionMode_Source)) {
        return false;
    }
    const QRectF device(rect.left() * dpr + at.x() * dpr, rect.top() * dpr + at.y() * dpr,
                        rect.width() * dpr, rect.height() * dpr);
    return device.contains(area);
}

// The layer's content from its origin, through a kept shape cache: a page captured again
// draws its shadows and corners from the tiles of the last capture.
QImage rasterOf(OffsetLayer& layer, Size size, double dpr, ShapeCache& shapes) {
    const QSize pixels(std::max(1, int(std::ceil(size.width() * dpr))),
                       std::max(1, int(std::ceil(size.height() * dpr))));
    QImage image = firstDrawCovers(layer, QRectF(QPointF(), QSizeF(pixels)), dpr)
                       ? imageToCover(pixels)
                       : transparentImage(pixels);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(dpr, dpr);
        RasterContext ctx(p, dpr, &shapes);
        layer.raster(ctx);
    }
    shapes.trim();
    image.setDevicePixelRatio(dpr);
    return image;
}

}  // namespace

std::optional<QImage> cachedImageOf(const OffsetLayer& layer, const Rect& rect, double dpr) {
    std::optional<OffsetLayer::CachedImage> cached = layer.cachedImage();
    if (!cached || cached->image.isNull() || cached->rect.isEmpty()) {
        return std::nullopt;
    }
    const double sx = cached->image.width() / cached->rect.width();
    const double sy = cached->image.height() / cached->rect.height();
    const QPointF at = (rect.topLeft() - cached->rect.topLeft()) * dpr;
    const QRect source(
        QPoint(int(std::lround(at.x())), int(std::lround(at.y()))),
        QSize(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr))));
    if (std::abs(sx - dpr) > 1e-6 || std::abs(sy - dpr) > 1e-6 ||
        std::abs(at.x() - source.x()) > 1e-6 || std::abs(at.y() - source.y()) > 1e-6 ||
        !cached->image.rect().contains(source)) {
        return std::nullopt;
    }
    QImage image = source == cached->image.rect() ? cached->image : cached->image.copy(source);
    image.setDevicePixelRatio(dpr);
    return image;
}

void SnapshotController::setAllowSnapshotting(bool allow) {
    if (allow == allowSnapshotting_) {
        return;
    }
    allowSnapshotting_ = allow;
    notifyListeners();
}

void SnapshotController::expectSnapshot() {
    ++expectations_;
    asLastDrawn_ = false;
    notifyListeners();
}

void SnapshotController::expectSnapshotAsLastDrawn() {
    ++expectations_;
    asLastDrawn_ = true;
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
    expectations_ = controller_->expectations();
    listener_ = controller_->addListener([this] {
        if (controller_->expectations() != expectations_) {
            // Nothing drawn changes yet.
            expectations_ = controller_->expectations();
            pending_.reset();
            if (!allowed() || !image_) {
                if (controller_->lastExpectationAsLastDrawn()) {
                    pending_ = lastDrawnChild();
                    if (pending_) {
                        plainIfOpaque(*pending_);
                    }
                }
                if (!pending_) {
                    keepNextChildRaster();
                }
            }
            return;
        }
        if (!allowed()) {
            drop();
            pending_.reset();
        }
        markNeedsPaint();
    });
}

OffsetLayer* RenderSnapshot::childBoundaryLayer() const {
    const RenderBox* c = child();
    return c && c->isRepaintBoundary() ? dynamic_cast<OffsetLayer*>(c->layer().get()) : nullptr;
}

void RenderSnapshot::keepNextChildRaster() {
    if (OffsetLayer* layer = childBoundaryLayer()) {
        layer->keepNextRaster();
    }
}

namespace {

// Whether anything below `r` waits to be laid out or painted again: a subtree that is not drawn
// (a page off screen) keeps its last raster while it changes. A change to be painted marks
// every object up to its repaint boundary, so the boundaries tell it; an object below one
// that is not marked was left out of the last paint (under a zero opacity, say) and stays
// marked without waiting for anything.
bool waitsForAFrame(const RenderObject& r) {
    if (r.needsLayout() || (r.needsPaint() && r.isRepaintBoundary())) {
        return true;
    }
    bool waits = false;
    r.visitChildren([&waits](RenderObject& c) { waits = waits || waitsForAFrame(c); });
    return waits;
}

}  // namespace

std::optional<QImage> RenderSnapshot::lastDrawnChild() const {
    const OffsetLayer* layer = childBoundaryLayer();
    if (!layer || !hasSize() || size().isEmpty() || waitsForAFrame(*child())) {
        return std::nullopt;
    }
    const double ratio = devicePixelRatio();
    return cachedImageOf(*layer, Rect(Offset(), size()), ratio > 0 ? ratio : 1.0);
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

void RenderSnapshot::setOpacity(double opacity) {
    const int alpha = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (alpha == alpha_) {
        return;
    }
    const bool wasComposited = alwaysNeedsCompositing();
    alpha_ = alpha;
    if (wasComposited != alwaysNeedsCompositing()) {
        markNeedsCompositingBitsUpdate();
    }
    markNeedsPaint();
}

void RenderSnapshot::attach(PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
}

void RenderSnapshot::detach() {
    unlisten();
    drop();
    pending_.reset();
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

void RenderSnapshot::paintLive(PaintingContext& context, Offset offset,
                               const std::function<void(PaintingContext&, Offset)>& paint) {
    if (alpha_ == 255) {
        pushed_.reset();
        paint(context, offset);
        return;
    }
    pushed_ = context.pushOpacity(offset, alpha_, paint, pushed_);
}

void RenderSnapshot::paint(PaintingContext& context, Offset offset) {
    RenderBox* c = child();
    if (!c) {
        return;
    }
    if (!allowed() || !hasSize() || size().isEmpty()) {
        drop();
        if (alpha_ > 0) {
            paintLive(context, offset,
                      [c](PaintingContext& ctx, Offset o) { ctx.paintChild(*c, o); });
        }
        return;
    }
    if (alpha_ == 0) {
        pushed_.reset();
        return;  // invisible: an image taken now would wait for nothing
    }
    if (image_ && imageSize_ != size()) {
        drop();  // resized with its child: an old image is never stretched
    }
    if (!image_ && pending_) {
        image_ = std::move(pending_);
        pending_.reset();
        ++captures_;
        imageSize_ = size();
    }
    if (!image_) {
        // The child paints into a layer of its own, so that what it drew can be looked at
        // before it is rastered.
        auto layer = std::make_shared<OffsetLayer>();
        {
            PaintingContext own(layer.get(), Rect(Offset(), size()));
            own.paintChild(*c, Offset());
        }
        // Asked in place: whether a layer reads its backdrop may hang on what lies above it.
        context.addLayer(layer);
        const bool readsBackdrop = layer->readsBackdrop();
        layer->remove();
        if (readsBackdrop) {
            // It cannot be captured on its own: paint it live, where it is.
            paintLive(context, offset, [&layer](PaintingContext& ctx, Offset o) {
                layer->setOffset(o);
                ctx.addLayer(layer);
            });
            return;
        }
        const double ratio = devicePixelRatio();
        image_ = rasterOf(*layer, size(), ratio > 0 ? ratio : 1.0, shapes_);
        plainIfOpaque(*image_);
        ++captures_;
        imageSize_ = size();
        layer->removeAllChildren();
    }
    // The faded image is drawn straight onto the canvas: one image needs no layer of its own
    // to fade as one.
    pushed_.reset();
    Paint paint;
    paint.color = QColor(0, 0, 0, alpha_);
    const Rect source(0, 0, image_->width(), image_->height());
    context.canvas().drawImageRect(*image_, source, Rect(offset, size()), paint);
}

}  // namespace engine
