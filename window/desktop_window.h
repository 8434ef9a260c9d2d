#pragma once
// The app-side half of the window plug-in: calls on the app's one top-level window become
// messages on the channel "window", and the events the native half sends back become calls on
// the registered listeners. calcWindowPosition centres a window on the display under the
// pointer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "engine/services/method_channel.h"
#include "platform/display_info.h"

namespace velquin {

enum class WindowEvent {
    close,
    focus,
    blur,
    show,
    hide,
    maximize,
    unmaximize,
    minimize,
    restore,
    geometryChanged,
    enterFullScreen,
    leaveFullScreen,
    shouldTerminate,
    activate,
};
inline constexpr int kWindowEventCount = 14;

// The text the native half sends ("geometry-changed" for geometryChanged…).
std::string_view wireName(WindowEvent event);
// The member with that wire name, or nothing.
std::optional<WindowEvent> windowEventFromWireName(std::string_view name);

// One callback per event; each does nothing unless overridden.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowClose() {}
    virtual void onWindowFocus() {}
    virtual void onWindowBlur() {}
    virtual void onWindowShow() {}
    virtual void onWindowHide() {}
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowGeometryChanged() {}
    virtual void onWindowEnterFullScreen() {}
    virtual void onWindowLeaveFullScreen() {}
    virtual void onWindowShouldTerminate() {}
    virtual void onWindowActivate() {}
};

enum class TitleBarStyle { hidden, normal };
enum class WindowEffect { mica, blur, none };
enum class WindowBrightness { light, dark };

std::string_view nameOf(TitleBarStyle style);
std::string_view nameOf(WindowEffect effect);
std::string_view nameOf(WindowBrightness brightness);

// Logical pixels.
struct WindowSize {
    double width = 0;
    double height = 0;
    bool operator==(const WindowSize&) const = default;
};
struct WindowPosition {
    double x = 0;
    double y = 0;
    bool operator==(const WindowPosition&) const = default;
};
struct WindowRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

class DesktopWindow {
public:
    static constexpr const char* kChannel = "window";

    // The process's one instance (the channel of ChannelMessenger::instance(), the system's
    // display information), made on first use.
    static DesktopWindow& instance();

    // Installs the "window" event handler on `messenger`; tests make their own.
    explicit DesktopWindow(engine::ChannelMessenger& messenger,
                           std::shared_ptr<platform::DisplayInfo> displays);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    base::Task<void> ensureInitialized();
    base::Task<void> setTitleBarStyle(TitleBarStyle style);
    // Keys whose value is absent are left out.
    base::Task<void> setBounds(std::optional<WindowPosition> position,
                               std::optional<WindowSize> size);
    base::Task<WindowRect> getBounds();
    base::Task<WindowSize> getSize();
    base::Task<void> setMinimumSize(WindowSize size);
    // Centres the window on the display under the pointer (moves it; keeps its size).
    base::Task<void> setAlignment();
    base::Task<void> setPreventClose(bool value);
    base::Task<bool> isVisible();
    base::Task<void> show();
    base::Task<void> focus();
    base::Task<void> hide();
    base::Task<void> close();
    base::Task<void> setSkipTaskbar(bool value);
    base::Task<bool> isMaximized();
    base::Task<bool> isMinimized();
    base::Task<bool> isFullScreen();
    base::Task<void> setFullScreen(bool value);
    base::Task<void> maximize();
    base::Task<void> unmaximize();
    base::Task<void> minimize();
    base::Task<void> setAlwaysOnTop(bool value);
    base::Task<bool> isAlwaysOnTop();
    base::Task<void> startDragging();
    base::Task<void> setRoundedCorners(bool value);
    // `tint` is 32-bit ARGB, alpha in the top byte.
    base::Task<void> setEffect(WindowEffect effect, WindowBrightness brightness, uint32_t tint);
    base::Task<bool> isEffectSupported(WindowEffect effect);

    // Listeners are called in registration order; removal takes out one occurrence. The
    // caller keeps the listener alive while it is registered.
    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);

    platform::DisplayInfo& displays() { return *displays_; }
    // Expires with the window: a listener that outlives it (kept by a reply still in flight)
    // then has nothing to unregister from.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

private:
    base::Task<void> call(std::string method, base::Json arguments = nullptr);
    // Fails with "bad_result" when the answer is null.
    base::Task<base::Json> invoke(std::string method, base::Json arguments = nullptr);
    base::Task<bool> invokeBool(std::string method, base::Json arguments = nullptr);
    void dispatch(const base::Json& arguments);

    engine::MethodChannel channel_;
    std::shared_ptr<platform::DisplayInfo> displays_;
    std::vector<WindowListener*> listeners_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// DesktopWindow::instance().
DesktopWindow& desktopWindow();

// Where a window of `size` is placed when centred on the work area of the display under the
// pointer (the primary display when the pointer is on none). Not clamped: a window larger
// than the area gets a negative offset.
WindowPosition calcWindowPosition(WindowSize size, platform::DisplayInfo& displays);

}  // namespace velquin
