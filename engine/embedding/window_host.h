// Hosts a view tree in a QWindow: frames on demand from the display (requestUpdate),
// raster presentation through a QBackingStore, Qt input translated to engine events, and
// the window's device pixel ratio followed. Its visibility and focus become the app's
// lifecycle state, the palette its brightness. The first frame runs while the window is still
// hidden (the app shows it afterwards); then frames run only while it can be seen.
#pragma once

#include <QBackingStore>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "engine/views/host.h"

namespace engine {

class AccessibilityBridge;
class ContainerLayer;
class FocusManager;
class SharedSurfaceFence;
class X11Presenter;

class WindowHost final : public QWindow, private FrameDriver {
public:
    explicit WindowHost(Size logicalSize = {800, 600}, QWindow* parent = nullptr);
    ~WindowHost() override;
    void setRootView(ViewPtr view);
    FrameHost& host() { return *host_; }
    FocusManager& focusManager() { return *focus_; }
    // Called after each frame reached the window's surface.
    std::function<void()> onPresented;
    AccessibilityBridge& accessibility() { return *accessibility_; }
    // The window's node in the application's accessible tree.
    QAccessibleInterface* accessibleRoot() const override;
    // Frames drawn into the window's surface without waiting for the window system, which had
    // read the last one already.
    int unwaitedFrames() const { return unwaitedFrames_; }
    // Waits until the window system has read every frame presented (for reading the window
    // back over another connection to it).
    void waitUntilShown();

protected:
    bool event(QEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    Duration now() const override;
    void requestFrame() override;
    void armFrame(int64_t delayMs);
    bool keepsFramePace() const;
    void renderFrame();
    void drawFrame();
    // Draws the frame straight into the window's surface when that is an opaque image of
    // ours; false (nothing done) otherwise.
    bool drawIntoStore(ContainerLayer& root, bool changed, QSize px);
    // Draws the frame into an X11 window's own shared image and shows it over the presenter's
    // connection; false (nothing shown) where that cannot be done.
    bool drawIntoOwnSurface(ContainerLayer& root, bool changed, QSize px);
    QBackingStore& store();
    QRect logicalArea(QRect device) const;
    // Copies the device pixels `area` of the frame to the window (all of it when empty).
    void present(QRect area);
    // Shows the logical pixels `logical` of the surface, as drawn.
    void flush(QRect logical);
    void syncConfiguration();
    void followScreen(QScreen* s);
    void followLifecycle();
    void followBrightness();
    PointerEvent pointerFrom(QMouseEvent* e, PointerEventType type) const;

    // Made when a frame goes through Qt's backing store, and dropped with its image while the
    // presenter shows the frames.
    std::unique_ptr<QBackingStore> store_;
    std::unique_ptr<X11Presenter> presenter_;
    // The window the presenter was last made for (none is made again for it once it failed).
    WId presenterWindow_ = 0;
    // The presenter's image holds the last frame.
    bool presenterHoldsFrame_ = false;
    // The frame after a resize goes through Qt's backing store, whose flush tells a window
    // manager that asked when the new size is drawn.
    bool qtPresentsNext_ = true;
    std::unique_ptr<FrameHost> host_;
    std::unique_ptr<FocusManager> focus_;
    std::unique_ptr<AccessibilityBridge> accessibility_;
    // The host's frame, copied to a surface that cannot be drawn into directly.
    QImage frame_;
    uint64_t rasterizedVersion_ = 0;
    QSize framePixels_;
    bool hasFrame_ = false;
    // The surface holds the last frame, drawn there directly (at storeBits_).
    bool storeHoldsFrame_ = false;
    const uchar* storeBits_ = nullptr;
    // The surface's pixels as the frame is drawn into them.
    QImage storeTarget_;
    // Whether the surface at checkedBits_ is memory shared with the window system, and what
    // tells when that has read it.
    const uchar* checkedBits_ = nullptr;
    bool sharedStore_ = false;
    std::unique_ptr<SharedSurfaceFence> fence_;
    int unwaitedFrames_ = 0;
    // The window's surface lost what it showed (first show, resize, expose): the next
    // presentation copies the whole frame, not only what changed.
    bool presentAll_ = true;
    QTimer frameTimer_;
    bool framePending_ = false;
    bool inFrame_ = false;
    bool drewRootFrame_ = false;
    int pointer_ = 0;
    bool pressed_ = false;
    Offset lastPosition_;
};

}  // namespace engine
