// The base of the host's top-level window: class registration (once per process), DPI-scaled
// creation without visibility, the window procedure, child content that fills the client
// area, the title bar's dark mode and quit-on-close.
#pragma once

#include <windows.h>

#include <string>

namespace velquin {

class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
        Point(unsigned int x, unsigned int y) : x(x), y(y) {}
    };
    struct Size {
        unsigned int width;
        unsigned int height;
        Size(unsigned int width, unsigned int height) : width(width), height(height) {}
    };

    Win32Window();
    virtual ~Win32Window();

    // Title, origin and size in logical pixels, scaled by the DPI of the monitor nearest
    // the origin. The window stays hidden.
    bool Create(const std::wstring& title, const Point& origin, const Size& size);
    void Destroy();
    void SetChildContent(HWND content);
    HWND GetHandle() const { return window_handle_; }
    void SetQuitOnClose(bool quit_on_close) { quit_on_close_ = quit_on_close; }
    RECT GetClientArea();

protected:
    virtual LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                                   LPARAM const lparam) noexcept;
    virtual bool OnCreate();
    virtual void OnDestroy();

private:
    friend class WindowClassRegistrar;

    static LRESULT CALLBACK WndProc(HWND const window, UINT const message, WPARAM const wparam,
                                    LPARAM const lparam) noexcept;
    static Win32Window* GetThisFromHandle(HWND const window) noexcept;
    // Dark title bar when the user's apps use the dark theme; unchanged when unreadable.
    static void UpdateTheme(HWND const window);

    bool quit_on_close_ = false;
    HWND window_handle_ = nullptr;
    HWND child_content_ = nullptr;
};

}  // namespace velquin
