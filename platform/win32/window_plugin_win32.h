#pragma once
// The native half of the "window" channel on the host's main window (an HWND), Win32 API only:
// bounds in logical pixels (scaled by the window's DPI), states, stays-on-top, the hidden
// title bar (the client area takes the caption's place), native dragging, the DWM backdrops
// and rounded corners of Windows 11, the taskbar button, and close interception once
// prevent-close is set. Window messages become "onEvent" calls.

#include <windows.h>

#include <memory>
#include <optional>

#include "engine/services/method_channel.h"

namespace platform {

class Win32WindowPlugin final : public engine::NativeMethodHandler {
public:
    static constexpr const char* kChannel = "window";

    // Subclasses `window` and installs the half on the messenger's "window" channel. Both must
    // outlive it.
    static std::shared_ptr<Win32WindowPlugin> install(engine::ChannelMessenger& messenger,
                                                      HWND window);
    // The same without the subclass: the window's messages come through windowMessage (from
    // the engine's top-level message handling).
    static std::shared_ptr<Win32WindowPlugin> attach(engine::ChannelMessenger& messenger,
                                                     HWND window);
    // A value when the half handled the message.
    std::optional<LRESULT> windowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND window() const { return window_; }
    ~Win32WindowPlugin() override;

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;

    // A second launch asked for the running window.
    void activate();

private:
    Win32WindowPlugin(engine::ChannelMessenger& messenger, HWND window);
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    base::Json call(const std::string& method, const base::Json& arguments);
    void sendEvent(const char* name);
    double scale() const;
    void setFullScreen(bool on);
    void setSkipTaskbar(bool skip);

    engine::ChannelMessenger& messenger_;
    HWND window_;
    bool preventClose_ = false;
    bool closing_ = false;
    bool titleBarHidden_ = false;
    bool fullScreen_ = false;
    bool maximized_ = false;
    bool minimized_ = false;
    double minWidth_ = 0;
    double minHeight_ = 0;
    LONG_PTR savedStyle_ = 0;
    WINDOWPLACEMENT savedPlacement_{};
};

}  // namespace platform
