// This system's connectivity, Wi-Fi name and file dialogs. Made on first use and kept until
// the process ends: their D-Bus threads must not be torn down after Qt's own globals.

#include "platform/connectivity.h"
#include "platform/file_dialogs.h"
#include "platform/posix/desktop_portal.h"
#include "platform/posix/network_manager.h"

namespace platform {

namespace {

std::shared_ptr<NetworkManagerClient> systemNetworkManager() {
    static auto* client =
        new std::shared_ptr<NetworkManagerClient>(std::make_shared<NetworkManagerClient>());
    return *client;
}

std::shared_ptr<DesktopPortalFileDialogs> systemPortal() {
    static auto* portal =
        new std::shared_ptr<DesktopPortalFileDialogs>(std::make_shared<DesktopPortalFileDialogs>());
    return *portal;
}

}  // namespace

std::shared_ptr<ConnectivityNative> systemConnectivity() {
    return systemNetworkManager();
}

std::shared_ptr<WifiSsidNative> systemWifiSsid() {
    return systemNetworkManager();
}

std::shared_ptr<ImagePicker> systemImagePicker() {
    return systemPortal();
}

std::shared_ptr<SaveDialog> systemSaveDialog() {
    return systemPortal();
}

}  // namespace platform
