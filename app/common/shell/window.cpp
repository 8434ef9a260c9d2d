/*
 * Turns the app's window operations into ordered, awaited calls on a shared DesktopWindow. Show,
 * hide and toggle go through one WindowVisibilityController, which chains its jobs so that no two
 * overlap. The geometry functions form a pair: captureNormalGeometry stores a position with its
 * scale, and restoredWindowPosition turns both back into logical pixels at the next init. The end
 * of the session is caught by listeners that Window owns and DesktopWindow only points to, first
 * during start-up, then for the failure page.
 */
#include "app/common/shell/window.h"

#include <cmath>
#include <exception>

#include "app/common/shell/protocol.h"
#include "app/common/util/print.h"

namespace velquin {
namespace {

constexpr Size kFallbackSize{1280, 880};
constexpr WindowSize kMinimumSize{380, 400};
constexpr WindowSize kInitFailureSize{680, 580};

// Not owned: whoever installs a test window must keep it alive until it is replaced.
Window* testWindow = nullptr;

}  // namespace

// The window listener of start-up and of its failure page: only the end of the session
// matters there.
class Window::InitFailureListener final : public WindowListener {
public:
    explicit InitFailureListener(std::function<void()> exit) : exit_(std::move(exit)) {}
    void onWindowShouldTerminate() override {
        if (exit_) {
            exit_();
        }
    }

private:
    std::function<void()> exit_;
};

WindowVisibilityController::WindowVisibilityController(Action show, Action hide, Query isVisible,
                                                       TaskbarAction taskbar)
    : show_(std::move(show)),
      hide_(std::move(hide)),
      isVisible_(std::move(isVisible)),
      taskbar_(std::move(taskbar)) {
    // The first job awaits this tail; left open, it would hold up the whole queue for good.
    tail_.complete();
}

// Queues by chaining completers: a job waits for the tail it found and leaves its own as the new
// tail. With A running, B waits for A's completer and C for B's. The job is taken by value so that
// its closure, which toggle's coroutine lambda still reads after suspending, lives in this frame
// until it has ended.
base::Task<void> WindowVisibilityController::enqueue(std::function<base::Task<void>()> job) {
    // No co_await may come between reading the tail and replacing it, or two callers could wait
    // for the same predecessor and run together.
    base::Completer<void> previous = tail_;
    base::Completer<void> mine;
    tail_ = mine;
    ++pending_;
    co_await previous;
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        // Held back so that the completion below runs after a failure too; otherwise later jobs
        // would wait forever.
        failure = std::current_exception();
    }
    --pending_;
    mine.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

base::Task<void> WindowVisibilityController::showSteps() {
    co_await show_();
    co_await taskbar_(false);
}

base::Task<void> WindowVisibilityController::hideSteps() {
    co_await hide_();
    co_await taskbar_(true);
}

base::Task<void> WindowVisibilityController::show() {
    return enqueue([this] { return showSteps(); });
}

base::Task<void> WindowVisibilityController::hide() {
    return enqueue([this] { return hideSteps(); });
}

base::Task<void> WindowVisibilityController::toggle() {
    return enqueue([this]() -> base::Task<void> {
        // Asked inside the job, once earlier jobs have ended: two quick toggles on a hidden window
        // show it and then hide it.
        bool visible = co_await isVisible_();
        if (visible) {
            // Runs the steps directly: awaiting hide() here would wait for this very job and never
            // end.
            co_await hideSteps();
        } else {
            co_await showSteps();
        }
    });
}

Window& Window::instance() {
    static Window w(DesktopWindow::instance(), Protocol::instance());
    return w;
}

Window* window() {
    return testWindow != nullptr ? testWindow : &Window::instance();
}

Window* setWindowForTesting(Window* window) {
    return std::exchange(testWindow, window);
}

Window::Window(DesktopWindow& desktop, Protocol& protocol)
    : desktop_(desktop), protocol_(protocol) {}

Window::~Window() {
    endStartupTermination();
    // DesktopWindow was given bare pointers, so the listeners are removed before their owners free
    // them.
    for (auto& listener : failureListeners_) {
        desktop_.removeListener(listener.get());
    }
}

void Window::exitOnTerminateDuringStartup(std::function<void()> exitAction) {
    // Removes the listener of an earlier call first; the assignment below would free it while
    // still registered.
    endStartupTermination();
    startupListener_ = std::make_unique<InitFailureListener>(std::move(exitAction));
    desktop_.addListener(startupListener_.get());
}

void Window::endStartupTermination() {
    if (startupListener_) {
        desktop_.removeListener(startupListener_.get());
        startupListener_.reset();
    }
}

double Window::windowScale() const {
    return scale_ ? scale_() : 1.0;
}

WindowVisibilityController& Window::visibility() {
    if (!visibility_) {
        DesktopWindow* d = &desktop_;
        visibility_ = std::make_unique<WindowVisibilityController>(
            [d]() -> base::Task<void> {
                co_await d->show();
                co_await d->focus();
            },
            [d] { return d->hide(); }, [d] { return d->isVisible(); },
            [d](bool skip) { return d->setSkipTaskbar(skip); });
    }
    return *visibility_;
}

Size Window::defaultSize() {
    try {
        platform::Display primary = desktop_.displays().primaryDisplay();
        platform::DisplaySize area = primary.visibleSize.value_or(primary.size);
        return fittedWindowSize({area.width, area.height});
    } catch (...) {
        return kFallbackSize;
    }
}

base::Task<void> Window::init(WindowProps props) {
    for (const char* scheme : {"clash", "clashmeta", "velquin"}) {
        protocol_.registerScheme(scheme);
    }
    co_await desktop_.ensureInitialized();
    // Set before the remaining steps, so it stays true even if one of them fails;
    // captureNormalGeometry stores a position only from here on.
    initialized_ = true;
    co_await desktop_.setTitleBarStyle(TitleBarStyle::hidden);
    Size size = props.savedSize().value_or(defaultSize());
    co_await desktop_.setBounds(std::nullopt, WindowSize{size.width, size.height});
    co_await desktop_.setMinimumSize(kMinimumSize);
    std::optional<WindowPosition> position;
    if (props.left && props.top) {
        position = restoredWindowPosition(props, desktop_.displays().allDisplays(), windowScale());
    }
    if (position) {
        co_await desktop_.setBounds(position, std::nullopt);
    } else {
        co_await desktop_.setAlignment();
    }
    co_await desktop_.setPreventClose(true);
}

base::Task<void> Window::show() {
    return visibility().show();
}

base::Task<void> Window::hide() {
    return visibility().hide();
}

base::Task<void> Window::toggle() {
    return visibility().toggle();
}

base::Task<void> Window::close() {
    return desktop_.close();
}

base::Task<WindowEffect> Window::resolveBlurEffect() {
    if (blurEffect_) {
        co_return *blurEffect_;
    }
    // Mica is preferred to blur. The first supported effect is remembered, so later calls ask
    // nothing.
    for (WindowEffect effect : {WindowEffect::mica, WindowEffect::blur}) {
        bool supported = co_await desktop_.isEffectSupported(effect);
        if (supported) {
            blurEffect_ = effect;
            co_return effect;
        }
    }
    // Not cached: the next request asks again.
    co_return WindowEffect::none;
}

base::Task<std::optional<double>> Window::setBlur(WindowBrightness brightness, bool enabled,
                                                  QColor tint) {
    WindowEffect effect = WindowEffect::none;
    if (enabled) {
        effect = co_await resolveBlurEffect();
    }
    // Keeps red, green and blue and replaces the alpha with 0x80, about half: 0xFF102030 becomes
    // 0x80102030.
    uint32_t argb = (static_cast<uint32_t>(tint.rgba()) & 0x00FFFFFFu) | 0x80000000u;
    co_await desktop_.setEffect(effect, brightness, argb);
    if (effect == WindowEffect::none) {
        co_return std::nullopt;
    }
    co_return 0.5;
}

base::Task<std::optional<WindowProps>> Window::captureNormalGeometry(WindowProps props) {
    // Asked together, awaited in turn.
    auto maximized = desktop_.isMaximized();
    auto fullScreen = desktop_.isFullScreen();
    auto minimized = desktop_.isMinimized();
    bool isMaximized = co_await maximized;
    bool isFullScreen = co_await fullScreen;
    bool isMinimized = co_await minimized;
    if (isMaximized || isFullScreen || isMinimized) {
        co_return std::nullopt;
    }
    WindowRect bounds = co_await desktop_.getBounds();
    double width = bounds.width();
    double height = bounds.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        co_return std::nullopt;
    }
    WindowProps out = props;
    out.width = width;
    out.height = height;
    // Position and scale change together because restoredWindowPosition multiplies one by the
    // other. When this is skipped, the props keep their earlier position and scale while the size
    // is new.
    if (std::isfinite(bounds.left) && std::isfinite(bounds.top) && initialized_) {
        out.left = bounds.left;
        out.top = bounds.top;
        out.scale = windowScale();
    }
    co_return out;
}

base::Task<void> Window::showInitFailureSteps() {
    co_await desktop_.ensureInitialized();
    co_await desktop_.setPreventClose(true);
    // Undoes the hidden title bar of init, which may have got that far before start-up failed.
    co_await desktop_.setTitleBarStyle(TitleBarStyle::normal);
    bool visible = co_await desktop_.isVisible();
    if (visible) {
        co_return;
    }
    co_await desktop_.setBounds(std::nullopt, kInitFailureSize);
    co_await desktop_.setAlignment();
    co_await desktop_.show();
    co_await desktop_.focus();
}

base::Task<void> Window::showInitFailure(std::function<void()> exitAction) {
    auto listener = std::make_unique<InitFailureListener>(std::move(exitAction));
    // Registered before the start-up listener goes, so that the end of the session finds a
    // listener at every moment. It stays registered until the Window is destroyed.
    desktop_.addListener(listener.get());
    failureListeners_.push_back(std::move(listener));
    endStartupTermination();
    std::exception_ptr failure;
    try {
        co_await showInitFailureSteps();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint.log("show init failure window failed " + compactError(failure),
                        base::LogLevel::warning);
    }
}

// A work area of 1920 by 1080 gives the full 1280 by 880; 1000 by 800 gives 900 by 720.
Size fittedWindowSize(Size workArea) {
    return {std::min(1280.0, 0.9 * workArea.width), std::min(880.0, 0.9 * workArea.height)};
}

std::optional<WindowPosition> restoredWindowPosition(const WindowProps& props,
                                                     const std::vector<platform::Display>& displays,
                                                     double currentScale) {
    if (!props.left || !props.top) {
        return std::nullopt;
    }
    double savedScale = props.scale.value_or(currentScale);
    Size size = props.size();
    double left = *props.left * savedScale;
    double top = *props.top * savedScale;
    double right = left + size.width * savedScale;
    double bottom = top + size.height * savedScale;
    // Right and bottom edges are exclusive: x = 1920 lies outside a display spanning 0 to 1920 and
    // belongs to a neighbour starting there.
    auto contains = [](double l, double t, double r, double b, double x, double y) {
        return x >= l && x < r && y >= t && y < b;
    };
    for (const auto& d : displays) {
        if (!d.visiblePosition) {
            continue;
        }
        double f = d.scaleFactor.value_or(1.0);
        double l = d.visiblePosition->x * f;
        double t = d.visiblePosition->y * f;
        double r = l + d.size.width * f;
        double b = t + d.size.height * f;
        if (contains(l, t, r, b, left, top) || contains(l, t, r, b, right, bottom)) {
            // A left of 300 saved at scale 1.5 is 450 device pixels; at a current scale of 2 it
            // comes back as 225.
            return WindowPosition{left / currentScale, top / currentScale};
        }
    }
    return std::nullopt;
}

}  // namespace velquin
