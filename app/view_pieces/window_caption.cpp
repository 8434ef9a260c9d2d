/*
 * Mirrors the window's pinned, maximized and full-screen flags and turns caption presses into
 * window calls. After one first read of all three, maximized and full screen follow the window's
 * events, while the pin is read back after each toggle. Presses run as detached coroutines that
 * own the controller through a shared pointer, so it lives until they end. Everything they or the
 * events bring goes through set, which drops it after dispose.
 */
#include "app/view_pieces/window_caption.h"

#include <utility>

namespace velquin {

std::shared_ptr<WindowCaptionController> WindowCaptionController::create(DesktopWindow& window) {
    auto controller = std::make_shared<WindowCaptionController>(window);
    // The window gets a plain pointer that owns nothing, so the controller must be taken off
    // again, by dispose or at the latest by the destructor.
    window.addListener(controller.get());
    syncFromWindow(controller).detach();
    return controller;
}

WindowCaptionController::WindowCaptionController(DesktopWindow& window)
    : ValueNotifier(WindowCaptionState{}), window_(window), windowAlive_(window.lifetime()) {}

WindowCaptionController::~WindowCaptionController() {
    // Covers a controller dropped without dispose. The weak pointer is checked first because
    // window_ is a plain reference, which must not be used once the window is gone.
    if (!disposed_ && !windowAlive_.expired()) {
        window_.removeListener(this);
    }
}

base::Task<void> WindowCaptionController::syncFromWindow(
    std::shared_ptr<WindowCaptionController> self) {
    // The three questions go out together.
    base::Task<bool> pinned = self->window_.isAlwaysOnTop();
    base::Task<bool> maximized = self->window_.isMaximized();
    base::Task<bool> fullScreen = self->window_.isFullScreen();
    // Awaiting one after another costs no extra round trip, as the calls are already under way.
    // The state is stored once at the end, so listeners never see half of the read.
    const bool p = co_await std::move(pinned);
    const bool m = co_await std::move(maximized);
    const bool f = co_await std::move(fullScreen);
    self->set({p, m, f});
}

base::Task<void> WindowCaptionController::togglePinSteps(
    std::shared_ptr<WindowCaptionController> self) {
    const bool pinned = co_await self->window_.isAlwaysOnTop();
    co_await self->window_.setAlwaysOnTop(!pinned);
    const bool now = co_await self->window_.isAlwaysOnTop();
    // The value is taken after the last await, so a maximize event that came in while the calls
    // were running is kept and only the pin changes.
    WindowCaptionState next = self->value();
    next.isPinned = now;
    self->set(next);
}

base::Task<void> WindowCaptionController::toggleMaximizedSteps(
    std::shared_ptr<WindowCaptionController> self) {
    DesktopWindow& window = self->window_;
    const bool fullScreen = co_await window.isFullScreen();
    if (fullScreen) {
        co_await window.setFullScreen(false);
        // Ends here even if the window is also maximized, so one press undoes one step.
        co_return;
    }
    const bool maximized = co_await window.isMaximized();
    if (maximized) {
        co_await window.unmaximize();
    } else {
        co_await window.maximize();
    }
}

void WindowCaptionController::togglePin() {
    if (!disposed_) {
        togglePinSteps(shared_from_this()).detach();
    }
}

void WindowCaptionController::toggleMaximized() {
    if (!disposed_) {
        toggleMaximizedSteps(shared_from_this()).detach();
    }
}

void WindowCaptionController::set(WindowCaptionState state) {
    if (!disposed_) {
        setValue(state);
    }
}

void WindowCaptionController::dispose() {
    if (disposed_) {
        return;
    }
    // Set before anything else, so a second dispose returns early and the listener is removed only
    // once.
    disposed_ = true;
    window_.removeListener(this);
}

void WindowCaptionController::onWindowMaximize() {
    WindowCaptionState next = value();
    next.isMaximized = true;
    set(next);
}

void WindowCaptionController::onWindowUnmaximize() {
    WindowCaptionState next = value();
    next.isMaximized = false;
    set(next);
}

void WindowCaptionController::onWindowEnterFullScreen() {
    WindowCaptionState next = value();
    next.isFullScreen = true;
    set(next);
}

void WindowCaptionController::onWindowLeaveFullScreen() {
    WindowCaptionState next = value();
    next.isFullScreen = false;
    set(next);
}

engine::Size getCaptionButtonSize() {
    return {46, 32};
}

const orlith::GlyphPtr& pinGlyph() {
    using orlith::GlyphRole;
    // Built on the first call and shared from then on, so callers can compare the pointer. The
    // open line starts at (9.7, 14.3), the middle of the body's edge between (14.94, 19.55) and
    // (4.45, 9.06), so the two shapes meet there.
    static const orlith::GlyphPtr glyph =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<orlith::GlyphPolyline>(GlyphRole::body, false,
                                                    std::vector<orlith::GlyphVertex>{
                                                        {15.42, 3.5, 1.5},
                                                        {20.5, 8.58, 1.5},
                                                        {15.73, 13.35, 1.4},
                                                        {14.94, 19.55, 1.0},
                                                        {4.45, 9.06, 1.0},
                                                        {10.65, 8.27, 1.4},
                                                    },
                                                    true),
            std::make_shared<orlith::GlyphPolyline>(
                GlyphRole::line, false,
                std::vector<orlith::GlyphVertex>{{9.7, 14.3, 0}, {3.5, 20.5, 0}}, false),
        });
    return glyph;
}

}  // namespace velquin
