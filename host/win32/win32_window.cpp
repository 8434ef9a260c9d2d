/*
 * Ties a Win32 window to a C++ object. Create passes the object as the creation parameter, WndProc
 * stores it in the window's user data at WM_NCCREATE, and later messages go from there to the
 * virtual MessageHandler. Destruction can start on either side, from Destroy or from WM_DESTROY,
 * and both paths meet in Destroy. The count of live objects is shared by the whole process and
 * decides there when the window class is given up.
 */
#include "host/win32/win32_window.h"

#include <dwmapi.h>

#include "host/win32/engine_embedding.h"
#include "platform/win32/window_identity.h"

namespace velquin {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE, missing from older SDK headers.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr const wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
constexpr int kAppIconResource = 101;

// Window objects alive in this process; the class goes when the last one does.
int g_active_window_count = 0;

using EnableNonClientDpiScaling = BOOL __stdcall(HWND hwnd);

// Drops the fraction: 333 at a factor of 1.25 is 416.25 and becomes 416.
int Scale(int source, double scale_factor) {
    return static_cast<int>(source * scale_factor);
}

// Lets the title bar follow the monitor's DPI where the system offers it.
void EnableFullDpiSupportIfAvailable(HWND hwnd) {
    // The function is looked up at run time, because a static import would keep the program from
    // starting on systems whose User32 lacks it.
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32) {
        return;
    }
    auto* enable = reinterpret_cast<EnableNonClientDpiScaling*>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(hwnd);
    }
    ::FreeLibrary(user32);
}

}  // namespace

// Registers the window class on first use and unregisters it when no window object is left.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar* GetInstance() {
        if (!instance_) {
            instance_ = new WindowClassRegistrar();
        }
        return instance_;
    }

    const wchar_t* GetWindowClass() {
        if (!class_registered_) {
            WNDCLASSW window_class{};
            window_class.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
            window_class.lpszClassName = platform::kWindowClassName;
            window_class.style = CS_HREDRAW | CS_VREDRAW;
            window_class.cbClsExtra = 0;
            window_class.cbWndExtra = 0;
            window_class.hInstance = ::GetModuleHandle(nullptr);
            window_class.hIcon =
                ::LoadIcon(window_class.hInstance, MAKEINTRESOURCE(kAppIconResource));
            // Without a brush the system does not erase the client area, so the child content has
            // to paint all of it.
            window_class.hbrBackground = nullptr;
            window_class.lpszMenuName = nullptr;
            window_class.lpfnWndProc = Win32Window::WndProc;
            ::RegisterClassW(&window_class);
            class_registered_ = true;
        }
        return platform::kWindowClassName;
    }

    void UnregisterWindowClass() {
        ::UnregisterClassW(platform::kWindowClassName, nullptr);
        // Makes the next GetWindowClass call register the class again, for a window created after
        // the last one went.
        class_registered_ = false;
    }

private:
    WindowClassRegistrar() = default;
    static WindowClassRegistrar* instance_;
    bool class_registered_ = false;
};

WindowClassRegistrar* WindowClassRegistrar::instance_ = nullptr;

Win32Window::Win32Window() {
    ++g_active_window_count;
}

Win32Window::~Win32Window() {
    // The count drops before Destroy, which reads it: the last object has to find 0 there for the
    // class to be unregistered. Destroy runs the empty base OnDestroy here, since the derived part
    // is already gone; a subclass with its own cleanup has to call Destroy earlier.
    --g_active_window_count;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
    // A second Create replaces the earlier window.
    Destroy();
    const wchar_t* window_class = WindowClassRegistrar::GetInstance()->GetWindowClass();

    // The unscaled origin picks the monitor, as the scale is known only once the monitor is.
    const POINT target_point = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
    UINT dpi = embedding::dpiForMonitor(monitor);
    // 96 DPI is 100 percent: at 144 the factor is 1.5, and a width of 800 becomes 1200.
    double scale_factor = dpi / 96.0;

    HWND window = ::CreateWindowW(window_class, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
                                  Scale(size.width, scale_factor), Scale(size.height, scale_factor),
                                  nullptr, nullptr, ::GetModuleHandle(nullptr), this);
    if (!window) {
        return false;
    }
    UpdateTheme(window);
    // When OnCreate returns false, Create does too, but the window exists until Destroy.
    return OnCreate();
}

LRESULT CALLBACK Win32Window::WndProc(HWND const window, UINT const message, WPARAM const wparam,
                                      LPARAM const lparam) noexcept {
    // This message arrives while CreateWindowW is still running, so window_handle_ is set before
    // Create sees the returned handle. Messages sent even earlier, such as WM_GETMINMAXINFO, find
    // no stored object and get the default handling.
    if (message == WM_NCCREATE) {
        auto* create_struct = reinterpret_cast<CREATESTRUCT*>(lparam);
        ::SetWindowLongPtr(window, GWLP_USERDATA,
                           reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));
        auto* that = static_cast<Win32Window*>(create_struct->lpCreateParams);
        // The system accepts this call only during WM_NCCREATE.
        EnableFullDpiSupportIfAvailable(window);
        that->window_handle_ = window;
    } else if (Win32Window* that = GetThisFromHandle(window)) {
        return that->MessageHandler(window, message, wparam, lparam);
    }
    return ::DefWindowProc(window, message, wparam, lparam);
}

LRESULT Win32Window::MessageHandler(HWND hwnd, UINT const message, WPARAM const wparam,
                                    LPARAM const lparam) noexcept {
    switch (message) {
        case WM_DESTROY:
            // The window is already being destroyed; clearing the handle first keeps Destroy from
            // calling DestroyWindow on it again.
            window_handle_ = nullptr;
            Destroy();
            if (quit_on_close_) {
                ::PostQuitMessage(0);
            }
            return 0;
        case WM_DPICHANGED: {
            // The system suggests a rectangle for the new DPI; taking it over keeps the window's
            // apparent size.
            auto* rect = reinterpret_cast<RECT*>(lparam);
            LONG width = rect->right - rect->left;
            LONG height = rect->bottom - rect->top;
            ::SetWindowPos(hwnd, nullptr, rect->left, rect->top, width, height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE: {
            RECT rect = GetClientArea();
            if (child_content_ != nullptr) {
                ::MoveWindow(child_content_, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, TRUE);
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (child_content_ != nullptr) {
                ::SetFocus(child_content_);
            }
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // This message serves as the cue to read the theme setting again.
            UpdateTheme(hwnd);
            return 0;
    }
    return ::DefWindowProc(window_handle_, message, wparam, lparam);
}

void Win32Window::Destroy() {
    // Runs even without a window, and twice when Destroy closes one, because DestroyWindow sends
    // WM_DESTROY, which calls Destroy again. Overrides must bear repeated calls.
    OnDestroy();
    if (window_handle_) {
        ::DestroyWindow(window_handle_);
        window_handle_ = nullptr;
    }
    // Comes after DestroyWindow, since a class cannot be unregistered while one of its windows
    // exists.
    if (g_active_window_count == 0) {
        WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
    }
}

Win32Window* Win32Window::GetThisFromHandle(HWND const window) noexcept {
    return reinterpret_cast<Win32Window*>(::GetWindowLongPtr(window, GWLP_USERDATA));
}

void Win32Window::SetChildContent(HWND content) {
    // Kept for WM_SIZE and WM_ACTIVATE, which resize and focus the content later. Call this only
    // after Create: with a null window handle SetParent would attach the content to the desktop.
    child_content_ = content;
    ::SetParent(content, window_handle_);
    RECT frame = GetClientArea();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 true);
    ::SetFocus(child_content_);
}

RECT Win32Window::GetClientArea() {
    RECT frame;
    ::GetClientRect(window_handle_, &frame);
    return frame;
}

bool Win32Window::OnCreate() {
    return true;
}

void Win32Window::OnDestroy() {}

void Win32Window::UpdateTheme(HWND const window) {
    DWORD light_mode = 0;
    DWORD light_mode_size = sizeof(light_mode);
    LSTATUS result = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue,
                                    RRF_RT_REG_DWORD, nullptr, &light_mode, &light_mode_size);
    if (result == ERROR_SUCCESS) {
        // A stored 0 means dark apps and gives TRUE; a 1 gives FALSE and the light title bar.
        BOOL enable_dark_mode = light_mode == 0;
        ::DwmSetWindowAttribute(window, kImmersiveDarkMode, &enable_dark_mode,
                                sizeof(enable_dark_mode));
    }
}

}  // namespace velquin
