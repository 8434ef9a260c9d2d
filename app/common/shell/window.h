#pragma once
// The app's facade over its one top-level window: its preparation at start-up (URL schemes,
// hidden title bar, saved or fitted size, minimum size, saved or centred position, close
// interception), show, hide and toggle through one serial queue, close, the backdrop blur,
// the geometry to save, and the small window of the start-up failure page.

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/config.h"
#include "base/completer.h"
#include "base/task.h"
#include "window/desktop_window.h"

namespace velquin {

class Protocol;

// Runs show, hide and toggle one after another: a job starts when the previous one has ended
// however it ended; its caller gets the job's own outcome.
class WindowVisibilityController {
public:
    using Action = std::function<base::Task<void>()>;
    using Query = std::function<base::Task<bool>()>;
    using TaskbarAction = std::function<base::Task<void>(bool skip)>;

    WindowVisibilityController(Action show, Action hide, Query isVisible, TaskbarAction taskbar);

    base::Task<void> show();
    base::Task<void> hide();
    base::Task<void> toggle();
    bool idle() const { return pending_ == 0; }

private:
    base::Task<void> enqueue(std::function<base::Task<void>()> job);
    base::Task<void> showSteps();
    base::Task<void> hideSteps();

    Action show_;
    Action hide_;
    Query isVisible_;
    TaskbarAction taskbar_;
    base::Completer<void> tail_;
    int pending_ = 0;
};

class Window {
public:
    // The process's one window (on DesktopWindow::instance() and the registered protocol),
    // made on first use.
    static Window& instance();
    Window(DesktopWindow& desktop, Protocol& protocol);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Prepares the window; fails with the first failing window call.
    base::Task<void> init(WindowProps props);
    base::Task<void> show();
    base::Task<void> hide();
    base::Task<void> toggle();
    base::Task<void> close();
    // The caption opacity in force: 0.5 while a backdrop is on, nothing otherwise.
    base::Task<std::optional<double>> setBlur(WindowBrightness brightness, bool enabled,
                                              QColor tint);
    // The props with the window's normal geometry, or nothing while it is maximized, full
    // screen or minimized.
    base::Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps props);
    // The start-up failure page's window; `exitAction` runs when the system ends the session.
    // Never fails (failures are logged).
    base::Task<void> showInitFailure(std::function<void()> exitAction);
    // Until endStartupTermination (or showInitFailure), the end of the session runs
    // `exitAction`: nothing else listens while start-up runs.
    void exitOnTerminateDuringStartup(std::function<void()> exitAction);
    // The root's window manager listens from now on.
    void endStartupTermination();

    bool initialized() const { return initialized_; }
    // The device-pixel ratio of the app's main view (1 until the host sets a source).
    void setScaleSource(std::function<double()> source) { scale_ = std::move(source); }
    double windowScale() const;

private:
    class InitFailureListener;
    WindowVisibilityController& visibility();
    base::Task<WindowEffect> resolveBlurEffect();
    base::Task<void> showInitFailureSteps();
    Size defaultSize();

    DesktopWindow& desktop_;
    Protocol& protocol_;
    bool initialized_ = false;
    std::optional<WindowEffect> blurEffect_;
    std::unique_ptr<WindowVisibilityController> visibility_;
    std::function<double()> scale_;
    std::vector<std::unique_ptr<InitFailureListener>> failureListeners_;
    std::unique_ptr<InitFailureListener> startupListener_;
};

// Window::instance(), or the one installed for tests; callers treat it as optional.
Window* window();
// Tests put their own in (nullptr: back to the instance); returns the previous one.
Window* setWindowForTesting(Window* window);

// The window size for a display work area: at most 1280 by 880, at most 90 % of the area.
Size fittedWindowSize(Size workArea);
// Where a saved window goes back to, in logical pixels: nothing when neither its top-left nor
// its bottom-right corner lies on a display any more.
std::optional<WindowPosition> restoredWindowPosition(const WindowProps& props,
                                                     const std::vector<platform::Display>& displays,
                                                     double currentScale);

}  // namespace velquin
