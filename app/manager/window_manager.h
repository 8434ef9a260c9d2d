#pragma once
// WindowManager: the manager view that turns the window's events into commands (close, exit,
// saving, geometry capture, rounded corners), applies the window backdrop whenever the
// requested blur changes and keeps start at login in step with the auto-launch setting. It
// shows its child unchanged. AppMediaQuery caps an oversized top inset for the views below.

#include <functional>
#include <memory>
#include <optional>

#include "app/models/config.h"
#include "app/providers/state/view.h"
#include "base/clock.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "window/desktop_window.h"

namespace velquin {

// The window calls the manager makes; the app's window by default, tests put in their own.
struct WindowManagerWindow {
    // None: no window on this platform.
    std::function<bool()> exists;
    std::function<base::Task<std::optional<double>>(const WindowBlurRequest&)> setBlur;
    std::function<base::Task<std::optional<WindowProps>>(WindowProps)> captureNormalGeometry;
    std::function<void(bool)> setRoundedCorners;
    // The start-at-login update; none without a wrapper.
    std::function<void(bool)> updateAutoLaunch;
    std::function<void(WindowListener*)> addListener;
    std::function<void(WindowListener*)> removeListener;

    static WindowManagerWindow app();
};

class WindowManager final : public engine::StatefulView {
public:
    static constexpr base::Millis kGeometryCaptureDelay{120};

    explicit WindowManager(engine::ViewPtr child,
                           WindowManagerWindow window = WindowManagerWindow::app(),
                           engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), window(std::move(window)) {}
    engine::ViewPtr child;
    WindowManagerWindow window;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The media of the views below, with a top inset greater than 0.3 of the view's height
// replaced by 20.
class AppMediaQuery final : public engine::StatelessView {
public:
    explicit AppMediaQuery(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
