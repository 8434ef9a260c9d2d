#include "wifi_ssid/wifi_ssid_manager.h"

#include <stdexcept>

namespace velquin {

std::string toString(WifiSsidPermission permission) {
    switch (permission) {
        case WifiSsidPermission::granted:
            return "WifiSsidPermission.granted";
        case WifiSsidPermission::denied:
            return "WifiSsidPermission.denied";
        case WifiSsidPermission::permanentlyDenied:
            return "WifiSsidPermission.permanentlyDenied";
    }
    return "WifiSsidPermission.denied";
}

WifiSsidPermission decodePermission(const base::Json& code) {
    if (code.is_null())
        return WifiSsidPermission::denied;
    if (code.is_number_integer()) {
        switch (code.get<int64_t>()) {
            case 0:
                return WifiSsidPermission::granted;
            case 1:
                return WifiSsidPermission::denied;
            case 2:
                return WifiSsidPermission::permanentlyDenied;
            default:
                break;
        }
    }
    throw engine::PlatformException("INVALID_PERMISSION_STATE",
                                    "Native wifi_ssid returned an invalid permission state.", code);
}

WifiSsidManager& WifiSsidManager::instance() {
    static WifiSsidManager manager(engine::ChannelMessenger::instance());
    return manager;
}

WifiSsidManager::WifiSsidManager(engine::ChannelMessenger& messenger)
    : channel_(kChannel, messenger) {}

bool WifiSsidManager::registered() const {
    return channel_.messenger().hasNativeHandler(kChannel);
}

base::Task<std::optional<std::string>> WifiSsidManager::getSsid() const {
    const base::Json answer = co_await channel_.invokeMethod("getSsid");
    if (answer.is_null())
        co_return std::nullopt;
    if (!answer.is_string())
        throw std::runtime_error("Native wifi_ssid returned a name that is not text.");
    co_return answer.get<std::string>();
}

base::Task<WifiSsidPermission> WifiSsidManager::checkPermission() const {
    const base::Json answer = co_await channel_.invokeMethod("checkPermission");
    co_return decodePermission(answer);
}

base::Task<WifiSsidPermission> WifiSsidManager::requestPermission() const {
    const base::Json answer = co_await channel_.invokeMethod("requestPermission");
    co_return decodePermission(answer);
}

}  // namespace velquin
