#include "window/desktop_window.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velquin {
namespace {

using base::Json;

constexpr std::array<std::string_view, kWindowEventCount> kWireNames = {
    "close",
    "focus",
    "blur",
    "show",
    "hide",
    "maximize",
    "unmaximize",
    "minimize",
    "restore",
    "geometry-changed",
    "enter-full-screen",
    "leave-full-screen",
    "should-terminate",
    "activate",
};

void callBack(WindowListener& l, WindowEvent event) {
    switch (event) {
        case WindowEvent::close:
            return l.onWindowClose();
        case WindowEvent::focus:
            return l.onWindowFocus();
        case WindowEvent::blur:
            return l.onWindowBlur();
        case WindowEvent::show:
            return l.onWindowShow();
        case WindowEvent::hide:
            return l.onWindowHide();
        case WindowEvent::maximize:
            return l.onWindowMaximize();
        case WindowEvent::unmaximize:
            return l.onWindowUnmaximize();
        case WindowEvent::minimize:
            return l.onWindowMinimize();
        case WindowEvent::restore:
            return l.onWindowRestore();
        case WindowEvent::geometryChanged:
            return l.onWindowGeometryChanged();
        case WindowEvent::enterFullScreen:
            return l.onWindowEnterFullScreen();
        case WindowEvent::leaveFullScreen:
            return l.onWindowLeaveFullScreen();
        case WindowEvent::shouldTerminate:
            return l.onWindowShouldTerminate();
        case WindowEvent::activate:
            return l.onWindowActivate();
    }
}

engine::PlatformException badResult(const std::string& method, const std::string& what) {
    return engine::PlatformException("bad_result", method + " " + what);
}

double boundsNumber(const Json& answer, const char* key) {
    auto v = base::getDouble(answer, key);
    if (!v) {
        throw badResult("getBounds", std::string("answered without a number \"") + key + "\"");
    }
    return *v;
}

}  // namespace

std::string_view wireName(WindowEvent event) {
    return kWireNames[static_cast<size_t>(event)];
}

std::optional<WindowEvent> windowEventFromWireName(std::string_view name) {
    for (int i = 0; i < kWindowEventCount; ++i) {
        if (kWireNames[static_cast<size_t>(i)] == name) {
            return static_cast<WindowEvent>(i);
        }
    }
    return std::nullopt;
}

std::string_view nameOf(TitleBarStyle style) {
    return style == TitleBarStyle::hidden ? "hidden" : "normal";
}

std::string_view nameOf(WindowEffect effect) {
    switch (effect) {
        case WindowEffect::mica:
            return "mica";
        case WindowEffect::blur:
            return "blur";
        case WindowEffect::none:
            return "none";
    }
    return "none";
}

std::string_view nameOf(WindowBrightness brightness) {
    return brightness == WindowBrightness::light ? "light" : "dark";
}

DesktopWindow& DesktopWindow::instance() {
    static DesktopWindow window(engine::ChannelMessenger::instance(),
                                platform::systemDisplayInfo());
    return window;
}

DesktopWindow& desktopWindow() {
    return DesktopWindow::instance();
}

DesktopWindow::DesktopWindow(engine::ChannelMessenger& messenger,
                             std::shared_ptr<platform::DisplayInfo> displays)
    : channel_(kChannel, messenger), displays_(std::move(displays)) {
    channel_.setMethodCallHandler(
        [this](const std::string& method, const Json& arguments) -> base::Task<Json> {
            if (method != "onEvent") {
                throw engine::MissingPluginException(method + " is not an event");
            }
            dispatch(arguments);
            co_return nullptr;
        });
}

DesktopWindow::~DesktopWindow() {
    channel_.setMethodCallHandler(nullptr);
}

void DesktopWindow::dispatch(const Json& arguments) {
    std::optional<std::string> name;
    if (arguments.is_object()) {
        name = base::getString(arguments, "name");
    }
    if (!name) {
        return;
    }
    auto event = windowEventFromWireName(*name);
    if (!event) {
        return;
    }
    // A listener removed by an earlier callback is skipped; one added is not called for this
    // event. A failing callback ends the dispatch.
    auto snapshot = listeners_;
    for (WindowListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
            continue;
        }
        callBack(*listener, *event);
    }
}

void DesktopWindow::addListener(WindowListener* listener) {
    listeners_.push_back(listener);
}

void DesktopWindow::removeListener(WindowListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) {
        listeners_.erase(it);
    }
}

base::Task<void> DesktopWindow::call(std::string method, Json arguments) {
    co_await channel_.invokeMethod(std::move(method), std::move(arguments));
}

base::Task<Json> DesktopWindow::invoke(std::string method, Json arguments) {
    Json answer = co_await channel_.invokeMethod(method, std::move(arguments));
    if (answer.is_null()) {
        throw badResult(method, "answered null");
    }
    co_return answer;
}

base::Task<bool> DesktopWindow::invokeBool(std::string method, Json arguments) {
    Json answer = co_await invoke(method, std::move(arguments));
    if (!answer.is_boolean()) {
        throw badResult(method, "answered " + answer.dump() + " instead of a truth value");
    }
    co_return answer.get<bool>();
}

base::Task<void> DesktopWindow::ensureInitialized() {
    return call("ensureInitialized");
}

base::Task<void> DesktopWindow::setTitleBarStyle(TitleBarStyle style) {
    return call("setTitleBarStyle",
                Json::object({{"style", nameOf(style)}, {"windowButtonVisibility", true}}));
}

base::Task<void> DesktopWindow::setBounds(std::optional<WindowPosition> position,
                                          std::optional<WindowSize> size) {
    Json args = Json::object();
    if (position) {
        args["x"] = position->x;
        args["y"] = position->y;
    }
    if (size) {
        args["width"] = size->width;
        args["height"] = size->height;
    }
    return call("setBounds", std::move(args));
}

base::Task<WindowRect> DesktopWindow::getBounds() {
    Json answer = co_await invoke("getBounds");
    double x = boundsNumber(answer, "x");
    double y = boundsNumber(answer, "y");
    double width = boundsNumber(answer, "width");
    double height = boundsNumber(answer, "height");
    co_return WindowRect{x, y, x + width, y + height};
}

base::Task<WindowSize> DesktopWindow::getSize() {
    WindowRect bounds = co_await getBounds();
    co_return WindowSize{bounds.width(), bounds.height()};
}

base::Task<void> DesktopWindow::setMinimumSize(WindowSize size) {
    return call("setMinimumSize", Json::object({{"width", size.width}, {"height", size.height}}));
}

base::Task<void> DesktopWindow::setAlignment() {
    WindowSize size = co_await getSize();
    WindowPosition position = calcWindowPosition(size, *displays_);
    co_await setBounds(position, std::nullopt);
}

base::Task<void> DesktopWindow::setPreventClose(bool value) {
    return call("setPreventClose", Json::object({{"value", value}}));
}

base::Task<bool> DesktopWindow::isVisible() {
    return invokeBool("isVisible");
}

base::Task<void> DesktopWindow::show() {
    return call("show", Json::object({{"inactive", false}}));
}

base::Task<void> DesktopWindow::focus() {
    return call("focus");
}

base::Task<void> DesktopWindow::hide() {
    return call("hide");
}

base::Task<void> DesktopWindow::close() {
    return call("close");
}

base::Task<void> DesktopWindow::setSkipTaskbar(bool value) {
    return call("setSkipTaskbar", Json::object({{"value", value}}));
}

base::Task<bool> DesktopWindow::isMaximized() {
    return invokeBool("isMaximized");
}

base::Task<bool> DesktopWindow::isMinimized() {
    return invokeBool("isMinimized");
}

base::Task<bool> DesktopWindow::isFullScreen() {
    return invokeBool("isFullScreen");
}

base::Task<void> DesktopWindow::setFullScreen(bool value) {
    return call("setFullScreen", Json::object({{"value", value}}));
}

base::Task<void> DesktopWindow::maximize() {
    return call("maximize");
}

base::Task<void> DesktopWindow::unmaximize() {
    return call("unmaximize");
}

base::Task<void> DesktopWindow::minimize() {
    return call("minimize");
}

base::Task<void> DesktopWindow::setAlwaysOnTop(bool value) {
    return call("setAlwaysOnTop", Json::object({{"value", value}}));
}

base::Task<bool> DesktopWindow::isAlwaysOnTop() {
    return invokeBool("isAlwaysOnTop");
}

base::Task<void> DesktopWindow::startDragging() {
    return call("startDragging");
}

base::Task<void> DesktopWindow::setRoundedCorners(bool value) {
    return call("setRoundedCorners", Json::object({{"value", value}}));
}

base::Task<void> DesktopWindow::setEffect(WindowEffect effect, WindowBrightness brightness,
                                          uint32_t tint) {
    return call("setEffect", Json::object({{"effect", nameOf(effect)},
                                           {"tint", tint},
                                           {"brightness", nameOf(brightness)}}));
}

base::Task<bool> DesktopWindow::isEffectSupported(WindowEffect effect) {
    return invokeBool("isEffectSupported", Json::object({{"effect", nameOf(effect)}}));
}

WindowPosition calcWindowPosition(WindowSize size, platform::DisplayInfo& displays) {
    platform::Display primary = displays.primaryDisplay();
    std::vector<platform::Display> all = displays.allDisplays();
    platform::DisplayPoint pointer = displays.cursorScreenPoint();

    const platform::Display* picked = &primary;
    for (const auto& d : all) {
        if (!d.visiblePosition) {
            continue;
        }
        double left = d.visiblePosition->x;
        double top = d.visiblePosition->y;
        if (pointer.x >= left && pointer.x < left + d.size.width && pointer.y >= top &&
            pointer.y < top + d.size.height) {
            picked = &d;
            break;
        }
    }
    platform::DisplaySize area = picked->visibleSize.value_or(picked->size);
    platform::DisplayPoint origin = picked->visiblePosition.value_or(platform::DisplayPoint{});
    return {origin.x + (area.width - size.width) / 2, origin.y + (area.height - size.height) / 2};
}

}  // namespace velquin
