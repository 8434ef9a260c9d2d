#pragma once
// A plug-in's handle on the engine that hosts the app on Windows, passed to its registration
// function: the channels to the app, the engine's view window, the top-level window's messages
// (offered to the plug-ins before the engine sees them) and a place that keeps the plug-in's
// native half alive as long as the engine. Win32 types and the standard library only.

#include <windows.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <optional>

#include "engine/services/method_channel.h"
#include "platform/win32/window_identity.h"

namespace platform {

class PluginRegistrar {
public:
    // A top-level window message; a value when the plug-in handled it.
    using WindowProcDelegate =
        std::function<std::optional<LRESULT>(HWND window, UINT message, WPARAM, LPARAM)>;

    virtual ~PluginRegistrar() = default;

    virtual engine::ChannelMessenger& messenger() = 0;
    // The engine's view window; a child of the top-level window once the host has placed it.
    virtual HWND viewWindow() = 0;
    virtual void addWindowProcDelegate(WindowProcDelegate delegate) = 0;
    // Kept until the engine ends.
    virtual void keep(std::shared_ptr<void> plugin) = 0;
};

// The host's main window that holds the registrar's view; null while the view is not placed.
inline HWND hostWindowOf(PluginRegistrar& registrar) {
    HWND view = registrar.viewWindow();
    HWND root = view != nullptr ? GetAncestor(view, GA_ROOT) : nullptr;
    wchar_t name[64]{};
    if (root == nullptr || root == view || GetClassNameW(root, name, 64) == 0 ||
        std::wcscmp(name, kWindowClassName) != 0) {
        return nullptr;
    }
    return root;
}

}  // namespace platform
