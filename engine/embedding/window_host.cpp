#include "engine/embedding/window_host.h"

#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>

namespace engine {

WindowHost::WindowHost(Size logicalSize, QWindow* parent) : QWindow(parent), store_(this) {
    clock_.start();
    setSurfaceType(QSurface::RasterSurface);
    resize(int(logicalSize.width()), int(logicalSize.height()));
    host_ = std::make_unique<FrameHost>(static_cast<FrameDriver&>(*this),
                                        ViewConfiguration{logicalSize, devicePixelRatio()});
    if (QScreen* s = screen())
        host_->scheduler().setFrameInterval(fromMillis(1000.0 / s->refreshRate()));
    connect(this, &QWindow::screenChanged, this, [this](QScreen* s) {
        if (s)
            host_->scheduler().setFrameInterval(fromMillis(1000.0 / s->refreshRate()));
        syncConfiguration();
    });
}

WindowHost::~WindowHost() {
    host_.reset();
}

void WindowHost::setRootView(ViewPtr view) {
    host_->setRootView(std::move(view));
}

Duration WindowHost::now() const {
    return Duration(clock_.nsecsElapsed() / 1000);
}

void WindowHost::requestFrame() {
    requestUpdate();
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
    return QWindow::event(e);
}

void WindowHost::renderFrame() {
    if (!isExposed())
        return;
    syncConfiguration();
    host_->scheduler().handleFrame(now());
    ContainerLayer* root = host_->renderView().rootLayer();
    // Raster only when the layer tree changed since the last presented frame.
    if (root && (!hasFrame_ || root->version() != rasterizedVersion_ ||
                 frame_.size() != QSize(int(std::ceil(width() * devicePixelRatio())),
                                        int(std::ceil(height() * devicePixelRatio()))))) {
        frame_ = host_->rasterize(&frame_);
        rasterizedVersion_ = root->version();
        hasFrame_ = true;
    }
    present();
}

void WindowHost::present() {
    if (!hasFrame_ || !isExposed())
        return;
    QRect area(0, 0, width(), height());
    store_.resize(size());
    store_.beginPaint(area);
    if (QPaintDevice* device = store_.paintDevice()) {
        QPainter p(device);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QImage img = frame_;
        img.setDevicePixelRatio(devicePixelRatio());
        p.drawImage(QPointF(0, 0), img);
    }
    store_.endPaint();
    store_.flush(area);
}

void WindowHost::exposeEvent(QExposeEvent*) {
    if (!isExposed())
        return;
    syncConfiguration();
    if (hasFrame_)
        present();
    host_->scheduler().scheduleFrame();
}

void WindowHost::resizeEvent(QResizeEvent*) {
    store_.resize(size());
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
