/*
 * Hosts the engine's view as the child of a Win32 window. OnCreate makes the view controller at
 * the client area's size, registers the plug-ins on its engine and then adopts the view's native
 * window. MessageHandler offers messages to the controller first and leaves the rest to the base
 * class. OnDestroy ends the controller before the base class's own OnDestroy runs, so the handler
 * checks for null.
 */
#include "host/win32/engine_window.h"

#include <optional>

#include "host/win32/plugin_exports.h"

namespace velquin {

void RegisterPlugins(embedding::Engine* engine) {
    struct Plugin {
        const char* name;
        void (*registerWith)(embedding::PluginRegistrar*);
    };
    // Each row ties the name a registrar is requested under to the function that receives it; row
    // order is registration order.
    static const Plugin plugins[] = {
        {"DeepLinksPlugin", DeepLinksPluginRegisterWithRegistrar},
        {"ConnectivityPlugin", ConnectivityPluginRegisterWithRegistrar},
        {"AccentColorPlugin", AccentColorPluginRegisterWithRegistrar},
        {"FileDialogsPlugin", FileDialogsPluginRegisterWithRegistrar},
        {"WebViewPlugin", WebViewPluginRegisterWithRegistrar},
        {"SecureStoragePlugin", SecureStoragePluginRegisterWithRegistrar},
        {"ProxyPluginCApi", ProxyPluginCApiRegisterWithRegistrar},
        {"DisplayInfoPlugin", DisplayInfoPluginRegisterWithRegistrar},
        {"SharePlugin", SharePluginRegisterWithRegistrar},
        {"TrayPluginCApi", TrayPluginCApiRegisterWithRegistrar},
        {"UrlLauncherPlugin", UrlLauncherPluginRegisterWithRegistrar},
        {"WifiSsidPluginCApi", WifiSsidPluginCApiRegisterWithRegistrar},
        {"WindowPluginCApi", WindowPluginCApiRegisterWithRegistrar},
    };
    for (const Plugin& p : plugins) {
        p.registerWith(engine->registrarForPlugin(p.name));
    }
}

EngineWindow::EngineWindow(const embedding::EngineProject& project) : project_(project) {}

EngineWindow::~EngineWindow() {
    view_controller_.reset();
}

bool EngineWindow::OnCreate() {
    if (!Win32Window::OnCreate()) {
        return false;
    }
    RECT frame = GetClientArea();
    view_controller_ = embedding::ViewController::create(frame.right - frame.left,
                                                         frame.bottom - frame.top, project_);
    // Has to come before RegisterPlugins, which uses the engine pointer unchecked.
    if (!view_controller_->engine() || !view_controller_->view()) {
        return false;
    }
    RegisterPlugins(view_controller_->engine());
    SetChildContent(view_controller_->view()->nativeWindow());
    // The app shows the window itself once it is ready (or keeps it hidden).
    view_controller_->engine()->setNextFrameCallback([] {});
    view_controller_->forceRedraw();
    return true;
}

void EngineWindow::OnDestroy() {
    // Assigning null clears the member before the controller is deleted, so a message arriving
    // during the teardown finds none and goes to the base class.
    if (view_controller_) {
        view_controller_ = nullptr;
    }
    Win32Window::OnDestroy();
}

LRESULT EngineWindow::MessageHandler(HWND hwnd, UINT const message, WPARAM const wparam,
                                     LPARAM const lparam) noexcept {
    if (view_controller_) {
        // The engine's answer is dropped, so these two messages still take the ordinary path
        // below.
        if (message == WM_SHOWWINDOW || message == WM_SIZE) {
            view_controller_->engine()->processExternalWindowMessage(
                view_controller_->view()->nativeWindow(), message, wparam, lparam);
        }
        std::optional<LRESULT> result =
            view_controller_->handleTopLevelWindowProc(hwnd, message, wparam, lparam);
        // Tests for presence, not for the number: a handled message whose result is 0 also ends
        // here.
        if (result) {
            return *result;
        }
    }
    // Reached only if nothing above handled the message; the base class still gets it afterwards.
    if (message == WM_FONTCHANGE && view_controller_) {
        view_controller_->engine()->reloadSystemFonts();
    }
    return Win32Window::MessageHandler(hwnd, message, wparam, lparam);
}

}  // namespace velquin
