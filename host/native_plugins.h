#pragma once
// The native halves the host registers on its main window: the window and tray plug-ins and
// the Wi-Fi name, and the receiving end of the hand-over socket, whose links go into the deep-link
// stream and whose activate requests bring the window forward.

#include <filesystem>
#include <memory>

#include "engine/embedding/window_host.h"
#include "engine/services/method_channel.h"
#include "platform/plugins/hand_over.h"
#include "platform/plugins/tray_plugin.h"
#include "platform/plugins/wifi_ssid_plugin.h"
#include "platform/plugins/window_plugin.h"

namespace velquin::host {

struct NativePlugins {
    std::shared_ptr<platform::WindowPlugin> window;
    std::shared_ptr<platform::TrayPlugin> tray;
    std::shared_ptr<platform::WifiSsidPlugin> wifiSsid;
    std::unique_ptr<platform::HandOverServer> handOver;
};

// Registers the halves on `messenger` for `window`; the hand-over listens at `socket` unless
// it is empty. `othersListening` is set when another start already listens there.
NativePlugins registerPlugins(engine::ChannelMessenger& messenger, engine::WindowHost& window,
                              const std::filesystem::path& socket, bool* othersListening);

// From here on SIGTERM and an interrupt no longer end the process: they are kept until
// routeTerminationToTheApp hands them on, so one that comes while the window is set up still
// takes the ordered exit.
void holdTermination();

// SIGTERM, an interrupt and the session's end become the window's "should-terminate", so the app
// runs its ordered exit; with no app to hear it the process just ends.
void routeTerminationToTheApp(QObject* context);

}  // namespace velquin::host
