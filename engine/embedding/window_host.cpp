#include "engine/embedding/window_host.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/executor.h"
#include "engine/embedding/accessibility_bridge.h"
#include "engine/embedding/shared_surface_fence.h"
#include "engine/embedding/x11_presenter.h"
#include "engine/focus/focus_manager.h"
#include "engine/services/text_input.h"

namespace engine {

namespace {
// The least time the event loop gets between two frames.
constexpr int64_t kMinFrameGapMs = 2;
}  // namespace

WindowHost::WindowHost(Size logicalSize, QWindow* parent) : QWindow(parent) {
    setSurfaceType(QSurface::RasterSurface);
    resize(int(logicalSize.width()), int(logicalSize.height()));
    // Qt converts and scales large images on its global pool, a thread per core; at rest a
    // window holds none of them (each keeps a stack) once they have waited a few seconds.
    QThreadPool::globalInstance()->setExpiryTimeout(3000);
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        if (framePending_)
            renderFrame();
    });
    host_ = std::make_unique<FrameHost>(static_cast<FrameDriver&>(*this),
                                        ViewConfiguration{logicalSize, devicePixelRatio()});
    focus_ = std::make_unique<FocusManager>(*host_);
    accessibility_ = std::make_unique<AccessibilityBridge>(*this, host_->pipeline());
    host_->mouseTracker().onCursorChanged = [this](MouseCursor c) { setCursor(toQtCursor(c)); };
    followScreen(screen());
    connect(this, &QWindow::screenChanged, this, [this](QScreen* s) {
        followScreen(s);
        syncConfiguration();
    });
    connect(this, &QWindow::visibleChanged, this, [this] { followLifecycle(); });
    connect(this, &QWindow::activeChanged, this, [this] { followLifecycle(); });
    connect(this, &QWindow::windowStateChanged, this, [this] { followLifecycle(); });
    followBrightness();
}

void WindowHost::followLifecycle() {
    // Shown and focused: resumed; shown without focus: inactive; hidden or minimized: hidden.
    AppLifecycleState state = AppLifecycleState::hidden;
    if (isVisible() && !(windowStates() & Qt::WindowMinimized)) {
        state = isActive() ? AppLifecycleState::resumed : AppLifecycleState::inactive;
    }
    host_->platformEvents().setLifecycleState(state);
}

void WindowHost::followBrightness() {
    // Qt 6.4 has no colour-scheme hint; a dark window colour in the palette means dark.
    QColor window = QGuiApplication::palette().color(QPalette::Window);
    host_->platformEvents().setPlatformBrightness(
        window.lightness() < 128 ? PlatformBrightness::dark : PlatformBrightness::light);
}

WindowHost::~WindowHost() {
    // ~QWindow hides the window and emits its signals after this part is gone.
    QObject::disconnect(this, nullptr, this, nullptr);
    accessibility_.reset();
    host_.reset();
}

QAccessibleInterface* WindowHost::accessibleRoot() const {
    // Through Qt's cache, which then holds the one interface the bridge makes for the window.
    return QAccessible::queryAccessibleInterface(const_cast<WindowHost*>(this));
}

void WindowHost::followScreen(QScreen* s) {
    // Virtual displays may report no refresh rate; assume 60 Hz then.
    double hz = s && s->refreshRate() >= 1.0 ? s->refreshRate() : 60.0;
    host_->scheduler().setFrameInterval(fromMillis(1000.0 / hz));
}

void WindowHost::setRootView(ViewPtr view) {
    host_->setRootView(std::move(view));
}

Duration WindowHost::now() const {
    // The frame clock is the app's clock, so animations and app timers agree.
    base::Executor* e = base::Executor::currentOrNull();
    base::Clock& c = e ? e->clock() : base::SystemClock::instance();
    return std::chrono::duration_cast<Duration>(c.now().time_since_epoch());
}

void WindowHost::requestFrame() {
    if (framePending_)
        return;
    framePending_ = true;
    // Asked for while a frame is drawn (an animation's next tick): armed once it ends.
    if (inFrame_)
        return;
    armFrame(-1);
}

void WindowHost::armFrame(int64_t delayMs) {
    // Some platforms (X11 without a compositor) never deliver the update request; a timer
    // at the frame interval stands in. Whichever comes first draws the frame.
    // (Called from the FrameHost constructor too, before host_ is set.)
    auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(
        host_ ? host_->scheduler().frameInterval() : Duration(16667));
    if (delayMs < 0)
        requestUpdate();
    int64_t delay = delayMs >= 0 ? delayMs : std::max<int64_t>(1, interval.count());
    // The view's first frame runs while the window is still hidden, where no update request
    // comes: it is drawn on the next turn of the event loop, not a frame interval later.
    if (delayMs < 0 && !keepsFramePace())
        delay = 0;
    frameTimer_.start(int(delay));
}

bool WindowHost::keepsFramePace() const {
    // Unseen before the view's first frame, there is nothing to keep pace with.
    return drewRootFrame_ || isExposed();
}

void WindowHost::syncConfiguration() {
    ViewConfiguration c{Size(width(), height()), devicePixelRatio()};
    if (!(c == host_->configuration()))
        host_->setConfiguration(c);
}

bool WindowHost::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest) {
        renderFrame();
        return true;
    }
    if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::ThemeChange)
        followBrightness();
    // Input methods talk to the attached text field; the candidate window goes to its caret.
    if (e->type() == QEvent::InputMethodQuery &&
        TextInput::instance().handleQuery(static_cast<QInputMethodQueryEvent*>(e)))
        return true;
    if (e->type() == QEvent::InputMethod &&
        TextInput::instance().handleEvent(static_cast<QInputMethodEvent*>(e))) {
        return true;
    }
    if (e->type() == QEvent::Leave && !pressed_) {
        PointerEvent p;
        p.type = PointerEventType::exit;
        p.position = lastPosition_;
        p.timeStamp = now();
        host_->dispatchPointer(p);
    }
    return QWindow::event(e);
}

void WindowHost::renderFrame() {
    if (inFrame_)
        return;
    framePending_ = false;
    inFrame_ = true;
    const auto started = std::chrono::steady_clock::now();
    drawFrame();
    inFrame_ = false;
    if (!drewRootFrame_ && host_->rootElement()) {
        // The view's first frame ran unseen, for the app to show the window after it; from now
        // on frames wait for the window to be on the screen (a silent start keeps it hidden).
        drewRootFrame_ = true;
        host_->setSurfaceVisible(isExposed());
    }
    if (framePending_) {
        // The next frame keeps to the frame interval from this one's start, and is armed on
        // a timer only: an update request made while drawing comes due at once, so frames
        // slower than the interval followed each other with no turn of the event loop in
        // between, and the keyring's and D-Bus's answers waited for minutes.
        const auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(
            host_->scheduler().frameInterval());
        armFrame(keepsFramePace() ? std::max<int64_t>(kMinFrameGapMs, (interval - cost).count())
                                  : kMinFrameGapMs);
    }
}

void WindowHost::drawFrame() {
    syncConfiguration();
    // The first frame is built and laid out while the window is hidden (the app shows it
    // after that frame); raster and presentation wait for the window to be seen.
    host_->scheduler().handleFrame(now());
    accessibility_->frameDone();
    if (!isExposed())
        return;
    ContainerLayer* root = host_->renderView().rootLayer();
    const QSize px(int(std::ceil(width() * devicePixelRatio())),
                   int(std::ceil(height() * devicePixelRatio())));
    // Raster only when the layer tree changed since the last presented frame, and present
    // only what the raster drew again: an animation in a corner copies that corner.
    const bool changed =
        root && (!hasFrame_ || root->version() != rasterizedVersion_ || framePixels_ != px);
    if (root && drawIntoOwnSurface(*root, changed, px))
        return;
    if (presenter_ && presenterHoldsFrame_) {
        // The server handles the two connections' requests in any order: the presenter's last
        // frame goes before Qt's first.
        presenter_->wait();
        presenterHoldsFrame_ = false;
    }
    if (store().size() != size()) {
        storeTarget_ = QImage();
        store_->resize(size());
        storeHoldsFrame_ = false;
    }
    if (root && drawIntoStore(*root, changed, px))
        return;
    storeHoldsFrame_ = false;
    QRect drawn;
    if (root && (changed || frame_.size() != px)) {
        frame_ = QImage();  // not shared while the host draws into its frame
        frame_ = host_->rasterize();
        rasterizedVersion_ = root->version();
        framePixels_ = px;
        hasFrame_ = true;
        drawn = host_->lastRasterArea();
    }
    if (presentAll_)
        present(QRect());
    else if (!drawn.isEmpty())
        present(drawn);
}

QBackingStore& WindowHost::store() {
    if (!store_) {
        store_ = std::make_unique<QBackingStore>(this);
        storeHoldsFrame_ = false;
        storeTarget_ = QImage();
        checkedBits_ = nullptr;
    }
    return *store_;
}

bool WindowHost::drawIntoOwnSurface(ContainerLayer& root, bool changed, QSize px) {
    static const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!xcb || qtPresentsNext_ || requestedFormat().alphaBufferSize() > 0)
        return false;
    const WId id = winId();
    if (!presenter_ || presenter_->window() != id) {
        presenter_.reset();
        presenterHoldsFrame_ = false;
        if (presenterWindow_ == id)
            return false;
        presenterWindow_ = id;
        presenter_ = X11Presenter::create(uint32_t(id));
        if (!presenter_)
            return false;
    }
    const bool holds = presenterHoldsFrame_ && presenter_->size() == px;
    if (!changed && !presentAll_ && holds)
        return true;
    // Qt's last frame, sent over the application's connection, goes before the presenter's first.
    if (!presenterHoldsFrame_ && store_)
        X11Presenter::syncApplication();
    const bool unwaited = presenter_->ready();
    QImage* image = presenter_->image(px);
    if (image) {
        QRect drawn;
        if (changed || !holds) {
            drawn = host_->rasterizeInto(*image, holds);
            rasterizedVersion_ = root.version();
            framePixels_ = px;
            hasFrame_ = true;
            frame_ = QImage();
        }
        presenterHoldsFrame_ = true;
        storeHoldsFrame_ = false;
        if (unwaited && holds)
            ++unwaitedFrames_;
        const QRect area = presentAll_ || !holds ? image->rect() : drawn;
        if (presenter_->present(area)) {
            if (!area.isEmpty()) {
                presentAll_ = false;
                if (onPresented)
                    onPresented();
            }
            // Qt's image of the window is not shown any more.
            store_.reset();
            return true;
        }
    }
    // The connection or the server failed: Qt's backing store shows the frames from now on.
    presenter_.reset();
    presenterHoldsFrame_ = false;
    presentAll_ = true;
    return false;
}

void WindowHost::waitUntilShown() {
    if (presenter_)
        presenter_->wait();
}

bool WindowHost::drawIntoStore(ContainerLayer& root, bool changed, QSize px) {
    // A surface that is one image of ours, kept from frame to frame and never cleared by Qt
    // (an opaque window on X11, Windows or offscreen): the frame is drawn straight into it as
    // premultiplied pixels, whose alpha the window system does not read. Qt draws an opaque X11
    // window into an image with alpha of the same depth, and clears only a translucent
    // window's. Other surfaces (Wayland's alternate between buffers) take a copy of the host's
    // own frame.
    static const QString platform = QGuiApplication::platformName();
    static const bool keptSurface = platform == QLatin1String("xcb") ||
                                    platform == QLatin1String("windows") ||
                                    platform == QLatin1String("offscreen");
    const bool opaqueImage =
        platform == QLatin1String("xcb") && requestedFormat().alphaBufferSize() <= 0;
    const auto usable = [&](QPaintDevice* device) {
        auto* image = dynamic_cast<QImage*>(device);
        const bool format =
            image && (image->format() == QImage::Format_RGB32 ||
                      (opaqueImage && image->format() == QImage::Format_ARGB32_Premultiplied));
        return format && image->size() == px ? image : nullptr;
    };
    if (!keptSurface)
        return false;
    QImage* current = usable(store_->paintDevice());
    if (!current)
        return false;
    const bool kept = storeHoldsFrame_ && current->constBits() == storeBits_;
    if (!changed && !presentAll_ && kept)
        return true;
    if (current->constBits() != checkedBits_) {
        checkedBits_ = current->constBits();
        sharedStore_ = SharedSurfaceFence::isShared(*current);
        if (sharedStore_ && !fence_ && platform == QLatin1String("xcb"))
            fence_ = SharedSurfaceFence::forX11();
    }
    // Where the window system has read all it was shown (the X server, from the image it
    // shares with us), the frame is drawn into the surface without Qt's wait for it.
    const bool read = !presentAll_ && kept && sharedStore_ && fence_ && fence_->read();
    const QRect all(QPoint(), size());
    QImage* surface = current;
    if (!read) {
        // The whole window: Qt waits there for the window system to finish reading it, and a
        // damage raster may draw a little more than what changed.
        store_->beginPaint(all);
        if (fence_)
            fence_->forget();
        surface = usable(store_->paintDevice());
        if (!surface) {
            store_->endPaint();
            return false;
        }
    }
    const bool holds = storeHoldsFrame_ && surface->constBits() == storeBits_;
    QRect drawn;
    if (changed || !holds) {
        // The same image over the same pixels from frame to frame: Qt keeps its paint engine
        // with the image, and builds one again for every new image.
        if (storeTarget_.constBits() != surface->constBits() ||
            storeTarget_.size() != surface->size() ||
            storeTarget_.bytesPerLine() != surface->bytesPerLine()) {
            storeTarget_ = QImage(surface->bits(), surface->width(), surface->height(),
                                  surface->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
        }
        drawn = host_->rasterizeInto(storeTarget_, holds);
        rasterizedVersion_ = root.version();
        framePixels_ = px;
        hasFrame_ = true;
        frame_ = QImage();
    }
    storeHoldsFrame_ = true;
    storeBits_ = surface->constBits();
    if (read)
        ++unwaitedFrames_;
    else
        store_->endPaint();
    const QRect logical = presentAll_ || !holds ? all : logicalArea(drawn);
    if (!logical.isEmpty()) {
        flush(logical);
        if (sharedStore_ && fence_)
            fence_->shown();
    }
    return true;
}

void WindowHost::flush(QRect logical) {
    store_->flush(logical);
    presentAll_ = false;
    qtPresentsNext_ = false;
    if (onPresented)
        onPresented();
}

QRect WindowHost::logicalArea(QRect device) const {
    // The backing store counts in logical pixels; a device area grows to whole ones.
    const double dpr = devicePixelRatio();
    const QRect all(0, 0, width(), height());
    if (device.isEmpty())
        return {};
    return QRectF(device.x() / dpr, device.y() / dpr, device.width() / dpr, device.height() / dpr)
        .toAlignedRect()
        .intersected(all);
}

namespace {

// Copies a row of pixels with `fill` set in each. The window's pixels are read by the window
// system, not by us: stored past the caches, they neither wait for their old contents nor push
// the frame's out.
void copyRow(const uint32_t* from, uint32_t* to, int n, uint32_t fill) {
    int x = 0;
#ifdef __SSE2__
    for (; x < n && (reinterpret_cast<uintptr_t>(to + x) & 15) != 0; ++x)
        to[x] = from[x] | fill;
    const __m128i set = _mm_set1_epi32(int(fill));
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(v, set));
    }
#endif
    for (; x < n; ++x)
        to[x] = from[x] | fill;
}

// Copies `area` of `frame` (premultiplied) into the same pixels of `target`, as a source
// composition would, without Qt's conversion path (which fans a tall area out to its thread
// pool even on one core). False when the formats need Qt's.
bool copyPixels(const QImage& frame, QImage& target, const QRect& area) {
    const QImage::Format f = target.format();
    const bool opaque = f == QImage::Format_RGB32;
    if (frame.format() != QImage::Format_ARGB32_Premultiplied ||
        (!opaque && f != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QRect r = area.intersected(frame.rect()).intersected(target.rect());
    // Over black, as Qt converts to RGB32.
    const uint32_t fill = opaque ? 0xff000000u : 0u;
    const uchar* from = frame.constBits();
    uchar* to = target.bits();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        copyRow(reinterpret_cast<const uint32_t*>(from + frame.bytesPerLine() * y) + r.left(),
                reinterpret_cast<uint32_t*>(to + target.bytesPerLine() * y) + r.left(), r.width(),
                fill);
    }
#ifdef __SSE2__
    _mm_sfence();
#endif
    return true;
}

}  // namespace

void WindowHost::present(QRect area) {
    if (!hasFrame_ || !isExposed())
        return;
    if (store().size() != size()) {
        storeTarget_ = QImage();
        store_->resize(size());
        area = QRect();
    }
    const double dpr = devicePixelRatio();
    const QRect logical = area.isEmpty() ? QRect(0, 0, width(), height()) : logicalArea(area);
    if (logical.isEmpty())
        return;
    const QRect device =
        QRectF(logical.x() * dpr, logical.y() * dpr, logical.width() * dpr, logical.height() * dpr)
            .toAlignedRect()
            .intersected(frame_.rect());
    store_->beginPaint(logical);
    if (QPaintDevice* surface = store_->paintDevice()) {
        auto* image = dynamic_cast<QImage*>(surface);
        if (!image || !copyPixels(frame_, *image, device)) {
            QPainter p(surface);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            QImage img = frame_;
            img.setDevicePixelRatio(dpr);
            p.drawImage(QPointF(logical.topLeft()), img, QRectF(device));
        }
    }
    store_->endPaint();
    flush(logical);
}

void WindowHost::exposeEvent(QExposeEvent*) {
    if (drewRootFrame_)
        host_->setSurfaceVisible(isExposed());
    if (!isExposed()) {
        presentAll_ = true;
        return;
    }
    // Draw at once: a frame requested while the window was hidden went nowhere, and the
    // surface shows nothing of ours until the whole frame is copied.
    presentAll_ = true;
    renderFrame();
}

void WindowHost::resizeEvent(QResizeEvent*) {
    storeTarget_ = QImage();
    if (store_)
        store_->resize(size());
    storeHoldsFrame_ = false;
    presentAll_ = true;
    qtPresentsNext_ = true;
    syncConfiguration();
}

PointerEvent WindowHost::pointerFrom(QMouseEvent* e, PointerEventType type) const {
    PointerEvent p;
    p.type = type;
    p.pointer = pointer_;
    p.kind =
        e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen
            ? PointerDeviceKind::touch
            : PointerDeviceKind::mouse;
    p.position = e->position();
    p.delta = e->position() - lastPosition_;
    int b = 0;
    if (e->buttons() & Qt::LeftButton)
        b |= kPrimaryButton;
    if (e->buttons() & Qt::RightButton)
        b |= kSecondaryButton;
    if (e->buttons() & Qt::MiddleButton)
        b |= kMiddleButton;
    p.buttons = b;
    p.modifiers = e->modifiers();
    p.timeStamp = now();
    return p;
}

void WindowHost::mousePressEvent(QMouseEvent* e) {
    if (!pressed_) {
        ++pointer_;
        pressed_ = true;
        host_->dispatchPointer(pointerFrom(e, PointerEventType::down));
    }
    lastPosition_ = e->position();
}

void WindowHost::mouseMoveEvent(QMouseEvent* e) {
    host_->dispatchPointer(
        pointerFrom(e, pressed_ ? PointerEventType::move : PointerEventType::hover));
    lastPosition_ = e->position();
}

void WindowHost::mouseReleaseEvent(QMouseEvent* e) {
    if (pressed_ && e->buttons() == Qt::NoButton) {
        pressed_ = false;
        host_->dispatchPointer(pointerFrom(e, PointerEventType::up));
    }
    lastPosition_ = e->position();
}

void WindowHost::wheelEvent(QWheelEvent* e) {
    PointerEvent p;
    p.type = PointerEventType::scroll;
    p.position = e->position();
    // Prefer exact pixel deltas (trackpads); a wheel notch (120 units) scrolls 50 pixels.
    QPointF d = !e->pixelDelta().isNull() ? QPointF(e->pixelDelta())
                                          : QPointF(e->angleDelta()) * (50.0 / 120.0);
    p.scrollDelta = -d;
    p.kind = e->pixelDelta().isNull() ? PointerDeviceKind::mouse : PointerDeviceKind::trackpad;
    p.modifiers = e->modifiers();
    p.timeStamp = now();
    host_->dispatchPointer(p);
}

void WindowHost::keyPressEvent(QKeyEvent* e) {
    KeyEvent k{e->isAutoRepeat() ? KeyEventType::repeat : KeyEventType::down, e->key(), e->text(),
               e->modifiers(), now()};
    if (!host_->dispatchKey(k))
        QWindow::keyPressEvent(e);
}

void WindowHost::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat())
        return;
    KeyEvent k{KeyEventType::up, e->key(), e->text(), e->modifiers(), now()};
    if (!host_->dispatchKey(k))
        QWindow::keyReleaseEvent(e);
}

}  // namespace engine
