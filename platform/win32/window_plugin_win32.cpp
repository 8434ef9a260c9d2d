/*
 * Carries out the app's commands on one window and turns that window's messages into events.
 * Commands enter through onMethodCall, which passes them to call; messages enter through
 * handleMessage, from the subclass procedure or from windowMessage. The two paths share fields:
 * setPreventClose or setTitleBarStyle sets a flag that handleMessage reads when a later message
 * comes. Maximize, minimize, show and hide are reported from the messages, so it makes no
 * difference whether the user or the app caused them. The app counts in logical pixels and Win32
 * in physical ones, with scale() between them.
 */
#include "platform/win32/window_plugin_win32.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <shobjidl.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

using base::Json;

// DWM attributes of Windows 11 that older SDK headers lack.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmWindowCornerPreference = 33;
constexpr DWORD kDwmSystemBackdropType = 38;
constexpr int kCornerDoNotRound = 1;
constexpr int kCornerRound = 2;
constexpr int kBackdropNone = 1;
constexpr int kBackdropMica = 2;
constexpr int kBackdropAcrylic = 3;
// A subclass is known by its procedure together with this number, so installing and removing must
// use the same pair.
constexpr UINT_PTR kSubclassId = 0x56514C57;  // "VQLW"

// Marks a mistake in the caller's arguments. onMethodCall catches this type alone and answers
// "bad_arguments"; other exceptions pass through it.
class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool flagOf(const Json& args, const char* key) {
    auto v = base::getBool(args, key);
    if (!v) {
        throw BadArguments(std::string("\"") + key + "\" must be a truth value");
    }
    return *v;
}

// Infinity and NaN are refused because the results go through lround, which has no meaningful
// integer for them.
double numberOf(const Json& args, const char* key) {
    auto v = base::getDouble(args, key);
    if (!v || !std::isfinite(*v)) {
        throw BadArguments(std::string("\"") + key + "\" must be a finite number");
    }
    return *v;
}

// The build number of the running Windows (RtlGetVersion does not lie about it).
DWORD windowsBuild() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Each failure here ends in build 0, which backdropsSupported takes as too old.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return 0;
    }
    auto fn = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (fn == nullptr || fn(&info) != 0) {
        return 0;
    }
    return info.dwBuildNumber;
}

// System backdrops came with Windows 11 22H2.
bool backdropsSupported() {
    // Build 22621 and later pass; 22000, the first Windows 11, does not.
    return windowsBuild() >= 22621;
}

}  // namespace

// For a window whose procedure belongs to someone else: the subclass lets the plug-in see each
// message first. It holds only a raw pointer to the plug-in, which the destructor takes out again.
std::shared_ptr<Win32WindowPlugin> Win32WindowPlugin::install(engine::ChannelMessenger& messenger,
                                                              HWND window) {
    auto plugin = attach(messenger, window);
    SetWindowSubclass(window, &Win32WindowPlugin::subclassProc, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(plugin.get()));
    return plugin;
}

// Registers the handler without touching the window procedure. A host that uses this has to pass
// its messages to windowMessage itself, or no events are sent and close, minimum size and title
// bar settings have no effect.
std::shared_ptr<Win32WindowPlugin> Win32WindowPlugin::attach(engine::ChannelMessenger& messenger,
                                                             HWND window) {
    std::shared_ptr<Win32WindowPlugin> plugin(new Win32WindowPlugin(messenger, window));
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

// A value means the message is finished and is the host's result to return; nullopt means the host
// goes on with its own handling, even if an event was sent.
std::optional<LRESULT> Win32WindowPlugin::windowMessage(UINT message, WPARAM wParam,
                                                        LPARAM lParam) {
    LRESULT result = 0;
    if (handleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return std::nullopt;
}

Win32WindowPlugin::Win32WindowPlugin(engine::ChannelMessenger& messenger, HWND window)
    : messenger_(messenger), window_(window) {
    // Taken from the window as it is now, so that one already maximized or minimized does not
    // report that state as new at its next WM_SIZE.
    maximized_ = IsZoomed(window) != FALSE;
    minimized_ = IsIconic(window) != FALSE;
}

Win32WindowPlugin::~Win32WindowPlugin() {
    // Also runs after attach, where no such subclass exists and the call simply fails.
    RemoveWindowSubclass(window_, &Win32WindowPlugin::subclassProc, kSubclassId);
}

LRESULT CALLBACK Win32WindowPlugin::subclassProc(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32WindowPlugin*>(data);
    LRESULT result = 0;
    if (self != nullptr && self->handleMessage(message, wParam, lParam, result)) {
        return result;
    }
    // Passes the message on to the procedures below this one; the window's own procedure still
    // runs for what the plug-in only watches.
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Win32WindowPlugin::sendEvent(const char* name) {
    messenger_.invokeApp(kChannel, "onEvent", Json::object({{"name", name}}));
}

double Win32WindowPlugin::scale() const {
    UINT dpi = GetDpiForWindow(window_);
    // 96 DPI is a scale of 1.0 and 120 DPI is 1.25. GetDpiForWindow gives 0 for an invalid window,
    // which counts as 1.0 and keeps divisions by the scale valid.
    return dpi == 0 ? 1.0 : dpi / 96.0;
}

// Returns true only when the message is finished with result as its answer. Cases that merely
// report an event return false, so the default handling still takes place.
bool Win32WindowPlugin::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_CLOSE:
            // The flag closing_ is set by the app's own "close" command, which is how that close
            // gets through while the user's becomes an event.
            if (preventClose_ && !closing_) {
                sendEvent("close");
                result = 0;
                return true;
            }
            return false;
        case WM_NCCALCSIZE:
            // The client area takes the caption's place; a maximized window keeps its frame
            // inset so that its edges stay on the screen.
            if (titleBarHidden_ && wParam == TRUE) {
                // On entry the first rectangle is the whole window, and what is left in it becomes
                // the client area. Leaving it unchanged therefore removes caption and borders.
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                if (IsZoomed(window_)) {
                    UINT dpi = GetDpiForWindow(window_);
                    // A maximized window reaches beyond the screen by its sizing border plus the
                    // padding, so this sum is taken off on each side.
                    int frame = GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                                GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
                    params->rgrc[0].left += frame;
                    params->rgrc[0].top += frame;
                    params->rgrc[0].right -= frame;
                    params->rgrc[0].bottom -= frame;
                }
                result = 0;
                return true;
            }
            return false;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // Until both values are positive the system's own minimum stays. The scale is read at
            // each message, so the limit follows the window to a monitor with another DPI: 420
            // becomes 525 at 120 DPI.
            if (minWidth_ > 0 && minHeight_ > 0) {
                info->ptMinTrackSize.x = static_cast<LONG>(std::lround(minWidth_ * scale()));
                info->ptMinTrackSize.y = static_cast<LONG>(std::lround(minHeight_ * scale()));
            }
            return false;
        }
        case WM_SIZE:
            // WM_SIZE comes with each change of size, so the remembered flags make sure that a
            // state is reported on entering it and not again while it lasts.
            if (wParam == SIZE_MAXIMIZED && !maximized_) {
                maximized_ = true;
                minimized_ = false;
                sendEvent("maximize");
            } else if (wParam == SIZE_MINIMIZED && !minimized_) {
                minimized_ = true;
                sendEvent("minimize");
            } else if (wParam == SIZE_RESTORED) {
                // SIZE_RESTORED also comes with ordinary resizing. The flags tell which state was
                // left; when neither is set, only the geometry change below is sent.
                if (minimized_) {
                    minimized_ = false;
                    sendEvent("restore");
                } else if (maximized_) {
                    maximized_ = false;
                    sendEvent("unmaximize");
                }
            }
            sendEvent("geometry-changed");
            return false;
        case WM_MOVE:
            sendEvent("geometry-changed");
            return false;
        case WM_ACTIVATE:
            // The low word holds the activation state; the high word tells whether the window is
            // minimized and must not enter the comparison.
            sendEvent(LOWORD(wParam) == WA_INACTIVE ? "blur" : "focus");
            return false;
        case WM_SHOWWINDOW:
            sendEvent(wParam ? "show" : "hide");
            return false;
        case WM_QUERYENDSESSION:
            // Agrees at once, without asking the app and whatever setPreventClose says.
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            // False here means that the session goes on after all, so the app is not told to end.
            if (wParam) {
                sendEvent("should-terminate");
            }
            return false;
        default:
            return false;
    }
}

void Win32WindowPlugin::activate() {
    // SW_SHOW would leave a minimized window minimized, so that case needs SW_RESTORE.
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    } else {
        ShowWindow(window_, SW_SHOW);
    }
    SetForegroundWindow(window_);
    sendEvent("activate");
}

void Win32WindowPlugin::setFullScreen(bool on) {
    // Without this check a second "on" would save the borderless style and full-screen placement
    // over the real ones, and leaving could not bring the window back.
    if (on == fullScreen_) {
        return;
    }
    if (on) {
        savedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
        savedPlacement_.length = sizeof(savedPlacement_);
        GetWindowPlacement(window_, &savedPlacement_);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
        // Drops caption, borders and the caption's buttons, and keeps the other style bits such as
        // visibility.
        SetWindowLongPtrW(window_, GWL_STYLE, savedStyle_ & ~WS_OVERLAPPEDWINDOW);
        // rcMonitor is the full monitor, including the part the taskbar takes up, which rcWork
        // would leave out.
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen_ = true;
        sendEvent("enter-full-screen");
    } else {
        SetWindowLongPtrW(window_, GWL_STYLE, savedStyle_);
        // The placement holds the normal position and also the show state, so a window that was
        // maximized before becomes maximized again.
        SetWindowPlacement(window_, &savedPlacement_);
        // Moves and resizes nothing; SWP_FRAMECHANGED makes Windows work out the frame anew for
        // the style just put back.
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen_ = false;
        sendEvent("leave-full-screen");
    }
}

void Win32WindowPlugin::setSkipTaskbar(bool skip) {
    // Needs COM initialized on the calling thread; without it the object cannot be created and the
    // call throws.
    ITaskbarList* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                reinterpret_cast<void**>(&taskbar)))) {
        throw std::runtime_error("the taskbar is not available");
    }
    // HrInit has to succeed before the other methods of ITaskbarList may be used. Release follows
    // in either case.
    if (SUCCEEDED(taskbar->HrInit())) {
        if (skip) {
            taskbar->DeleteTab(window_);
        } else {
            taskbar->AddTab(window_);
        }
    }
    taskbar->Release();
}

void Win32WindowPlugin::onMethodCall(const std::string& method, const Json& arguments,
                                     engine::MethodReply reply) {
    // The window can be destroyed while the plug-in lives on, so each command checks for it before
    // using the handle.
    if (!IsWindow(window_)) {
        reply(engine::MethodResult::error("no_window", "the window is gone"));
        return;
    }
    try {
        Json answer = call(method, arguments);
        // A discarded value is call's sign for an unknown method. It differs from null, which is
        // the normal answer of a command with nothing to return.
        if (answer.is_discarded()) {
            reply(engine::MethodResult::notImplemented());
        } else {
            reply(engine::MethodResult::success(std::move(answer)));
        }
    } catch (const BadArguments& e) {
        reply(engine::MethodResult::error("bad_arguments", method + ": " + e.what()));
    }
}

Json Win32WindowPlugin::call(const std::string& method, const Json& args) {
    if (method == "ensureInitialized") {
        return nullptr;
    }
    if (method == "setTitleBarStyle") {
        auto style = base::getString(args, "style");
        if (!style || (*style != "hidden" && *style != "normal")) {
            throw BadArguments("\"style\" must be \"hidden\" or \"normal\"");
        }
        // Set before SetWindowPos, because SWP_FRAMECHANGED sends WM_NCCALCSIZE straight away and
        // handleMessage reads the flag there.
        titleBarHidden_ = *style == "hidden";
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return nullptr;
    }
    if (method == "setBounds") {
        RECT r{};
        GetWindowRect(window_, &r);
        double s = scale();
        // One of a pair is enough: with only "x" given, the window moves and keeps its current
        // top. With neither, SWP_NOMOVE leaves the position alone, and width and height work the
        // same way.
        bool move =
            base::findMember(args, "x") != nullptr || base::findMember(args, "y") != nullptr;
        bool size = base::findMember(args, "width") != nullptr ||
                    base::findMember(args, "height") != nullptr;
        // Logical to physical: x = 40 at 120 DPI becomes 50. A value of the wrong kind throws
        // before SetWindowPos, so the window is not changed by half.
        int x = base::findMember(args, "x") ? static_cast<int>(std::lround(numberOf(args, "x") * s))
                                            : r.left;
        int y = base::findMember(args, "y") ? static_cast<int>(std::lround(numberOf(args, "y") * s))
                                            : r.top;
        int w = base::findMember(args, "width")
                    ? static_cast<int>(std::lround(numberOf(args, "width") * s))
                    : r.right - r.left;
        int h = base::findMember(args, "height")
                    ? static_cast<int>(std::lround(numberOf(args, "height") * s))
                    : r.bottom - r.top;
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (!move) {
            flags |= SWP_NOMOVE;
        }
        if (!size) {
            flags |= SWP_NOSIZE;
        }
        SetWindowPos(window_, nullptr, x, y, w, h, flags);
        return nullptr;
    }
    if (method == "getBounds") {
        RECT r{};
        GetWindowRect(window_, &r);
        // Physical pixels are whole, so a value may come back slightly different: 101 at 120 DPI
        // is set as 126 and read as 100.8.
        double s = scale();
        return Json::object({{"x", r.left / s},
                             {"y", r.top / s},
                             {"width", (r.right - r.left) / s},
                             {"height", (r.bottom - r.top) / s}});
    }
    if (method == "setMinimumSize") {
        minWidth_ = numberOf(args, "width");
        minHeight_ = numberOf(args, "height");
        return nullptr;
    }
    if (method == "setPreventClose") {
        preventClose_ = flagOf(args, "value");
        return nullptr;
    }
    if (method == "isVisible") {
        return IsWindowVisible(window_) != FALSE;
    }
    if (method == "show") {
        bool inactive = base::getBool(args, "inactive").value_or(false);
        if (inactive) {
            // SW_SHOWNA shows the window without activating it, so the program the user is working
            // in keeps the focus.
            ShowWindow(window_, SW_SHOWNA);
        } else {
            ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(window_);
        }
        return nullptr;
    }
    if (method == "focus") {
        SetForegroundWindow(window_);
        SetFocus(window_);
        return nullptr;
    }
    if (method == "hide") {
        ShowWindow(window_, SW_HIDE);
        return nullptr;
    }
    if (method == "close") {
        // Set before posting, so that handleMessage lets this WM_CLOSE through. Posting instead of
        // sending lets the command be answered before the window is destroyed.
        closing_ = true;
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return nullptr;
    }
    if (method == "setSkipTaskbar") {
        setSkipTaskbar(flagOf(args, "value"));
        return nullptr;
    }
    if (method == "isMaximized") {
        return IsZoomed(window_) != FALSE;
    }
    if (method == "isMinimized") {
        return IsIconic(window_) != FALSE;
    }
    if (method == "isFullScreen") {
        return fullScreen_;
    }
    if (method == "setFullScreen") {
        setFullScreen(flagOf(args, "value"));
        return nullptr;
    }
    if (method == "maximize") {
        ShowWindow(window_, SW_MAXIMIZE);
        return nullptr;
    }
    if (method == "unmaximize") {
        // SW_RESTORE would also bring back a minimized window, so it is used only when the window
        // really is maximized.
        if (IsZoomed(window_)) {
            ShowWindow(window_, SW_RESTORE);
        }
        return nullptr;
    }
    if (method == "minimize") {
        ShowWindow(window_, SW_MINIMIZE);
        return nullptr;
    }
    if (method == "setAlwaysOnTop") {
        SetWindowPos(window_, flagOf(args, "value") ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return nullptr;
    }
    if (method == "isAlwaysOnTop") {
        return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }
    if (method == "startDragging") {
        // The mouse capture must be given up first, or the window's move loop would not receive
        // the mouse. SendMessageW then returns when the drag is over.
        ReleaseCapture();
        SendMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return nullptr;
    }
    if (method == "setRoundedCorners") {
        int preference = flagOf(args, "value") ? kCornerRound : kCornerDoNotRound;
        // The result is not read: a Windows that does not know the attribute leaves the corners as
        // they are, and the command still succeeds.
        DwmSetWindowAttribute(window_, kDwmWindowCornerPreference, &preference, sizeof(preference));
        return nullptr;
    }
    if (method == "setEffect") {
        auto effect = base::getString(args, "effect").value_or("none");
        BOOL dark = base::getString(args, "brightness").value_or("dark") == "dark" ? TRUE : FALSE;
        DwmSetWindowAttribute(window_, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
        // A name other than "mica" or "blur" counts as no backdrop, and so does a missing one.
        int backdrop = effect == "mica"   ? kBackdropMica
                       : effect == "blur" ? kBackdropAcrylic
                                          : kBackdropNone;
        // A backdrop shows only through a frame that reaches into the client area.
        MARGINS margins{};
        // Margins of -1 extend the frame over the whole client area. For no backdrop they stay 0,
        // which undoes an earlier extension.
        if (backdrop != kBackdropNone) {
            margins = {-1, -1, -1, -1};
        }
        DwmExtendFrameIntoClientArea(window_, &margins);
        DwmSetWindowAttribute(window_, kDwmSystemBackdropType, &backdrop, sizeof(backdrop));
        return nullptr;
    }
    if (method == "isEffectSupported") {
        auto effect = base::getString(args, "effect").value_or("");
        // Only the two real backdrops can be supported; "none" and unknown names give false on
        // each system.
        return (effect == "mica" || effect == "blur") && backdropsSupported();
    }
    return Json(Json::value_t::discarded);
}

}  // namespace platform
