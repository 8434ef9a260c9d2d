/*
 * Shows a still image of the old theme's last frame over the live view and fades it out. The state
 * notices a new theme object, has the render object read its own layer into an image, stores image
 * and size, and runs the controller from 0. The next build hands these to the render object, which
 * listens to the controller and repaints itself on each tick. When the controller completes, the
 * state drops the image and paint is a plain proxy again. The capture has to come before the new
 * theme is painted, since the layer then still holds the old frame.
 */
#include "orlith_ui/theme_cross_fade.h"

#include <QPainter>

#include "engine/rendering/view.h"
#include "engine/views/basic.h"
#include "engine/views/snapshot.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

class ThemeCrossFadeLayer final : public engine::SingleChildRenderObjectView {
public:
    ThemeCrossFadeLayer(std::optional<QImage> snapshot, std::optional<engine::Size> snapshotSize,
                        engine::AnimationControllerPtr progress, engine::ViewPtr child,
                        engine::KeyPtr key)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          snapshot(std::move(snapshot)),
          snapshotSize(snapshotSize),
          progress(std::move(progress)) {}
    std::optional<QImage> snapshot;
    std::optional<engine::Size> snapshotSize;
    engine::AnimationControllerPtr progress;

    // The first build passes the same three values that later builds push through
    // updateRenderObject, so a fade survives rebuilds: the render object stays and only compares
    // what it gets.
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderThemeCrossFade>(snapshot, snapshotSize, progress);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderThemeCrossFade&>(ro);
        r.setSnapshot(snapshot);
        r.snapshotSize = snapshotSize;
        r.setProgress(progress);
    }
};

class ThemeCrossFadeState final : public engine::TickerProviderState<ThemeCrossFade> {
public:
    // Theme::of registers the dependency, so a theme change leads here. Other dependencies lead
    // here too, which is why the pointer is compared with the last one. On the first call
    // lastTheme_ is null and there is no earlier frame to fade from, so nothing is captured.
    void didChangeDependencies() override {
        ThemeDataPtr theme = Theme::of(context());
        if (lastTheme_ && theme != lastTheme_) {
            capture();
        }
        lastTheme_ = std::move(theme);
    }

    // key_ sits on the layer view so that capture() can find its render object. The child gets a
    // repaint boundary of its own, so a tick of the fade repaints the overlay without painting the
    // whole content again.
    engine::ViewPtr build(engine::BuildContext&) override {
        return engine::make<ThemeCrossFadeLayer>(
            snapshot_, snapshotSize_, controller(),
            engine::make<engine::RepaintBoundary>(view().child), key_);
    }

    void dispose() override {
        controller_.reset();
        drop();
    }

private:
    // Created on first use and kept for later fades. The listener holds the state weakly, because
    // the controller is owned by the state and a strong reference would keep both alive in a
    // cycle.
    const engine::AnimationControllerPtr& controller() {
        if (!controller_) {
            engine::AnimationController::Options o;
            o.duration = view().duration;
            controller_ = std::make_shared<engine::AnimationController>(*this, o);
            auto weak = this->weak(this);
            controller_->addStatusListener([weak](engine::AnimationStatus status) {
                auto* self = weak.get();
                if (self && self->mounted() && status == engine::AnimationStatus::completed) {
                    // Dropping inside setState triggers the build that passes an empty snapshot
                    // down, which also frees the render object's copy and its scaled buffers.
                    self->setState([self] { self->drop(); });
                }
            });
        }
        return controller_;
    }

    // Starts a fade from what the layer shows now. Each early return comes before drop(), so a
    // change that can't be captured simply shows the new theme and leaves the stored state as it
    // was. A change in the middle of a fade captures the blended frame, old image included, so the
    // new fade goes on from what was on screen.
    void capture() {
        engine::BuildContext& ctx = context();
        if (BuildContextExtension::disableAnimations(ctx)) {
            return;
        }
        const MediaQueryData* media = MediaQuery::maybeOf(ctx, MediaQueryAspect::lifecycle);
        if (media && (media->lifecycle == AppLifecycleState::hidden ||
                      media->lifecycle == AppLifecycleState::paused ||
                      media->lifecycle == AppLifecycleState::detached)) {
            return;
        }
        engine::BuildContext* held = key_->currentContext();
        auto* render =
            held ? dynamic_cast<RenderThemeCrossFade*>(held->findRenderObject()) : nullptr;
        if (!render) {
            return;
        }
        std::optional<QImage> image = render->capture(devicePixelRatioOf(ctx, *render));
        if (!image) {
            return;
        }
        drop();
        snapshot_ = std::move(image);
        // The size is kept in logical units beside the image, so paint can tell whether the box
        // still has the size it had at the capture.
        snapshotSize_ = render->size();
        controller()->forward(0.0);
    }

    // The ratio of the window that shows the view; the media's when no window is above.
    static double devicePixelRatioOf(engine::BuildContext& ctx, engine::RenderObject& render) {
        for (engine::RenderObject* r = &render; r; r = r->parent()) {
            if (auto* view = dynamic_cast<engine::RenderView*>(r)) {
                return view->configuration().devicePixelRatio;
            }
        }
        const MediaQueryData* media = MediaQuery::maybeOf(ctx, MediaQueryAspect::devicePixelRatio);
        return media ? media->devicePixelRatio : 1.0;
    }

    void drop() {
        snapshot_.reset();
        snapshotSize_.reset();
    }

    std::shared_ptr<const engine::GlobalKey<>> key_ = engine::globalKey<>();
    engine::AnimationControllerPtr controller_;
    ThemeDataPtr lastTheme_;
    std::optional<QImage> snapshot_;
    std::optional<engine::Size> snapshotSize_;
};

}  // namespace

std::shared_ptr<engine::StateBase> ThemeCrossFade::createState() const {
    return std::make_shared<ThemeCrossFadeState>();
}

RenderThemeCrossFade::RenderThemeCrossFade(std::optional<QImage> snapshot,
                                           std::optional<engine::Size> snapshotSize,
                                           engine::AnimationControllerPtr progress)
    : snapshotSize(snapshotSize), snapshot_(std::move(snapshot)), progress_(std::move(progress)) {}

RenderThemeCrossFade::~RenderThemeCrossFade() {
    unlisten();
}

// A listener_ of 0 means not registered. The check keeps a second call from registering twice,
// which would leave one registration that unlisten() can't remove.
void RenderThemeCrossFade::listen() {
    if (progress_ && listener_ == 0) {
        listener_ = progress_->addListener([this] { markNeedsPaint(); });
    }
}

void RenderThemeCrossFade::unlisten() {
    if (progress_ && listener_ != 0) {
        progress_->removeListener(listener_);
    }
    listener_ = 0;
}

void RenderThemeCrossFade::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
}

// The callback captures a bare this, so it is taken off on detach and again in the destructor; a
// tick after that must not reach this object.
void RenderThemeCrossFade::detach() {
    unlisten();
    RenderProxyBox::detach();
}

void RenderThemeCrossFade::setProgress(engine::AnimationControllerPtr progress) {
    if (progress == progress_) {
        return;
    }
    const bool wasListening = listener_ != 0;
    // Has to run before progress_ is replaced, since the listener id belongs to the old
    // controller.
    unlisten();
    progress_ = std::move(progress);
    if (wasListening || attached()) {
        listen();
    }
    markNeedsPaint();
}

void RenderThemeCrossFade::setSnapshot(std::optional<QImage> snapshot) {
    // Copies of a QImage that share their pixels have the same cacheKey, so a rebuild that passes
    // the stored snapshot again ends here without a repaint and without comparing pixels.
    const bool same = snapshot.has_value() == snapshot_.has_value() &&
                      (!snapshot || snapshot->cacheKey() == snapshot_->cacheKey());
    if (same) {
        return;
    }
    snapshot_ = std::move(snapshot);
    // The end of the fade: the two scaled buffers are as large as the snapshot and are released
    // with it.
    if (!snapshot_) {
        faded_[0] = QImage();
        faded_[1] = QImage();
    }
    markNeedsPaint();
}

std::optional<QImage> RenderThemeCrossFade::capture(double pixelRatio) {
    auto* offsetLayer = dynamic_cast<engine::OffsetLayer*>(layer().get());
    if (!attached() || !hasSize() || !offsetLayer) {
        return std::nullopt;
    }
    // The layer draws itself at its offset; the image covers this box from its origin.
    const engine::Rect box(offsetLayer->offset(), size());
    // The frame on screen, when the layer has not changed since it was last rastered.
    if (std::optional<QImage> shown = engine::cachedImageOf(*offsetLayer, box, pixelRatio)) {
        return shown;
    }
    return offsetLayer->toImage(box, pixelRatio);
}

// Returns a buffer of the given size whose old content is undefined to the caller. isDetached() is
// true only when no other QImage shares the pixels, so a buffer still held elsewhere is not drawn
// into.
QImage& RenderThemeCrossFade::fadedBuffer(QSize size) {
    for (QImage& buffer : faded_) {
        if (buffer.size() == size && buffer.isDetached()) {
            return buffer;
        }
    }
    // Neither buffer fits, so the slot whose turn it is gets a new image. Assigning gives up only
    // this reference; another holder keeps its pixels. The exclusive or flips the turn between 0
    // and 1.
    QImage& buffer = faded_[fadedTurn_];
    fadedTurn_ ^= 1;
    buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return buffer;
}

void RenderThemeCrossFade::paint(engine::PaintingContext& context, engine::Offset offset) {
    // The weight of the old frame. With progress at 0.25 it is 0.75, and the steps below give live
    // × 0.25 + old × 0.75. Without a snapshot or a controller it is 0 and only the child is
    // painted.
    const double a = snapshot_ && progress_ ? 1.0 - progress_->value() : 0.0;
    // Resized: the old frame is never stretched.
    const bool laid = a > 0.0 && snapshotSize && *snapshotSize == size();
    // Where the old frame lies at full strength it hides the live content wholly, so the
    // content waits for the next frame: the frame that starts the fade draws one image.
    if (!laid || a < 1.0) {
        RenderProxyBox::paint(context, offset);
    }
    if (!laid) {
        return;
    }
    const engine::Rect r(offset, size());
    engine::Canvas& canvas = context.canvas();
    if (a >= 1.0) {
        // Cleared and added back at full strength is the old frame copied in.
        engine::Paint copy;
        copy.blendMode = QPainter::CompositionMode_Source;
        canvas.drawImageRect(*snapshot_,
                             engine::Rect(0, 0, snapshot_->width(), snapshot_->height()), r, copy);
        return;
    }

    // DestinationOut multiplies what is already drawn by 1 − a, so only the alpha of this paint
    // counts and its black never shows. This makes room for the old frame that is added
    // afterwards.
    engine::Paint clear;
    clear.color = QColor(0, 0, 0);
    clear.color.setAlphaF(float(a));
    clear.blendMode = QPainter::CompositionMode_DestinationOut;
    canvas.drawRect(r, clear);

    // Qt weights the plus mode's saturated sum by the paint's opacity, which loses coverage;
    // adding a copy scaled by a at full opacity gives old × a exactly.
    const QImage* scaled = &*snapshot_;
    {
        QImage& buffer = fadedBuffer(snapshot_->size());
        // A reused buffer still holds the previous tick's pixels, and Source with an opacity below
        // 1 mixes with what is there, so it has to start out transparent.
        buffer.fill(Qt::transparent);
        {
            QPainter p(&buffer);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setOpacity(a);
            const QRectF pixels(0, 0, snapshot_->width(), snapshot_->height());
            p.drawImage(pixels, *snapshot_, pixels);
        }
        buffer.setDevicePixelRatio(snapshot_->devicePixelRatio());
        scaled = &buffer;
    }
    engine::Paint plus;
    plus.blendMode = QPainter::CompositionMode_Plus;
    canvas.drawImageRect(*scaled, engine::Rect(0, 0, scaled->width(), scaled->height()), r, plus);
}

}  // namespace orlith
