#pragma once
// The native half of the "tray" channel on Shell_NotifyIcon, Win32 API only: a hidden message
// window receives the icon's clicks, the context menu is a popup menu built from the item maps
// of "show", and the icon comes back when Explorer restarts ("TaskbarCreated").

#include <windows.h>

// After windows.h, whose types it needs.
#include <shellapi.h>

#include <memory>
#include <string>

#include "engine/services/method_channel.h"

namespace platform {

class Win32TrayPlugin final : public engine::NativeMethodHandler {
public:
    static constexpr const char* kChannel = "tray";

    static std::shared_ptr<Win32TrayPlugin> install(engine::ChannelMessenger& messenger,
                                                    HINSTANCE instance);
    ~Win32TrayPlugin() override;

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;

private:
    Win32TrayPlugin(engine::ChannelMessenger& messenger, HINSTANCE instance);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    engine::MethodResult show(const base::Json& arguments);
    void hide();
    void openMenu();
    bool addOrModify();
    void send(std::string method, base::Json arguments = nullptr);

    engine::ChannelMessenger& messenger_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;
    NOTIFYICONDATAW data_{};
    HICON icon_ = nullptr;
    HMENU menu_ = nullptr;
    bool added_ = false;
};

}  // namespace platform
