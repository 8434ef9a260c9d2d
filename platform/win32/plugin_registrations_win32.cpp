#include "platform/win32/plugin_registrations_win32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/file_dialogs.h"
#include "platform/plugins/wifi_ssid_plugin.h"
#include "platform/system_proxy.h"
#include "platform/win32/hand_over_win32.h"
#include "platform/win32/proxy_plugin_win32.h"
#include "platform/win32/tray_plugin_win32.h"
#include "platform/win32/window_plugin_win32.h"

namespace platform {
namespace {

// The window half, attached to the main window once that exists: the view is placed in it only
// after the plug-ins are registered. Its messages come through the registrar's delegate.
class WindowHalf final : public engine::NativeMethodHandler {
public:
    explicit WindowHalf(PluginRegistrar& registrar) : registrar_(registrar) {}

    // Null while there is no main window.
    Win32WindowPlugin* plugin(HWND window) {
        if (!plugin_ && window != nullptr) {
            // Takes the channel over from here on.
            plugin_ = Win32WindowPlugin::attach(registrar_.messenger(), window);
        }
        return plugin_.get();
    }

    // A second start asked for the window.
    void activate() {
        if (Win32WindowPlugin* half = plugin(hostWindowOf(registrar_))) {
            half->activate();
        }
    }

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override {
        if (Win32WindowPlugin* half = plugin(hostWindowOf(registrar_))) {
            half->onMethodCall(method, arguments, std::move(reply));
        } else {
            reply(engine::MethodResult::error("no_window", "the main window does not exist yet"));
        }
    }

private:
    PluginRegistrar& registrar_;
    std::shared_ptr<Win32WindowPlugin> plugin_;
};

// The window half of the engine last registered: a second start's activate request brings its
// window forward.
std::weak_ptr<WindowHalf> activeWindow;

void onHandOver(const HandOverRequest& request) {
    if (request.kind == HandOverRequest::Kind::link) {
        DeepLinks::instance().deliver(request.link);
        return;
    }
    if (auto half = activeWindow.lock()) {
        half->activate();
    }
}

// The app's per-user data folder, as the app names it: the local application data of the user,
// then the application's name.
std::optional<std::filesystem::path> appDataFolder() {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) {
        CoTaskMemFree(path);
        return std::nullopt;
    }
    std::filesystem::path folder = std::filesystem::path(path) / L"Velquin";
    CoTaskMemFree(path);
    return folder;
}

// The record of the setting found before the first change, in the app's data folder.
void useAppRecord() {
    if (auto folder = appDataFolder()) {
        setSystemProxyRecordFile(*folder / kSystemProxyRecordName);
    }
}

}  // namespace
}  // namespace platform

using platform::PluginRegistrar;

// Behind the host's "--clear-stale-proxy" switch: a run that left its record gets the user's
// setting back; without one, a proxy at 127.0.0.1 is switched off.
extern "C" bool ProxyPluginClearStaleProxy() {
    platform::useAppRecord();
    return platform::clearStaleSystemProxy();
}

extern "C" void DeepLinksPluginRegisterWithRegistrar(PluginRegistrar* registrar) {
    if (auto link = platform::deepLinkOf(platform::processArguments())) {
        platform::DeepLinks::instance().deliver(std::move(*link));
    }
    // Later starts hand their links over to the main window.
    registrar->addWindowProcDelegate([](HWND, UINT message, WPARAM, LPARAM lParam) {
        return platform::Win32HandOverReceiver::receive(message, lParam, &platform::onHandOver);
    });
}

extern "C" void ConnectivityPluginRegisterWithRegistrar(PluginRegistrar* registrar) {
    // The app listens through platform::ConnectivityMonitor; the adapter watch lives as long as
    // the engine.
    registrar->keep(platform::systemConnectivity());
}

extern "C" void AccentColorPluginRegisterWithRegistrar(PluginRegistrar*) {
    // No channel: the app's start-up asks for the accent through its own services, and keeps its
    // own colours on this build.
}

extern "C" void FileDialogsPluginRegisterWithRegistrar(PluginRegistrar* registrar) {
    registrar->keep(platform::systemImagePicker());
    registrar->keep(platform::systemSaveDialog());
}

extern "C" void WebViewPluginRegisterWithRegistrar(PluginRegistrar*) {
    // No WebView2 in this build: platform::systemWebEngine() answers that no engine is there.
}

extern "C" void SecureStoragePluginRegisterWithRegistrar(PluginRegistrar*) {
    // No channel: the app opens its storage per service through platform/secure_storage.h.
}

extern "C" void ProxyPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar) {
    // A run that ended without restoring the user's proxy left a record: put it back before this
    // run can change anything.
    platform::useAppRecord();
    platform::restoreRecordedSystemProxy();
    registrar->keep(platform::Win32ProxyPlugin::install(registrar->messenger()));
}

extern "C" void DisplayInfoPluginRegisterWithRegistrar(PluginRegistrar*) {
    // No channel: the app reads the displays through platform/display_info.h.
}

extern "C" void SharePluginRegisterWithRegistrar(PluginRegistrar*) {
    // No channel: the app shares through platform/share_sheet.h.
}

extern "C" void TrayPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar) {
    registrar->keep(
        platform::Win32TrayPlugin::install(registrar->messenger(), GetModuleHandleW(nullptr)));
}

extern "C" void UrlLauncherPluginRegisterWithRegistrar(PluginRegistrar*) {
    // No channel: the app opens links through the UI toolkit's URL handling.
}

extern "C" void WifiSsidPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar) {
    registrar->keep(platform::WifiSsidPlugin::install(registrar->messenger()));
}

extern "C" void WindowPluginCApiRegisterWithRegistrar(PluginRegistrar* registrar) {
    auto half = std::make_shared<platform::WindowHalf>(*registrar);
    registrar->keep(half);
    registrar->messenger().setNativeHandler(platform::Win32WindowPlugin::kChannel, half);
    registrar->addWindowProcDelegate(
        [half](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            return half->plugin(window)->windowMessage(message, wParam, lParam);
        });
    platform::activeWindow = half;
}
