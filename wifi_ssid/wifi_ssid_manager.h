#pragma once
// The app-side half of the Wi-Fi name plug-in: the channel "wifi_ssid", whose three methods
// are each sent without arguments. Reading the name may need the operating system's location
// permission; its state travels as an integer code.

#include <optional>
#include <string>

#include "base/json.h"
#include "base/task.h"
#include "engine/services/method_channel.h"

namespace velquin {

enum class WifiSsidPermission { granted, denied, permanentlyDenied };

// "WifiSsidPermission.granted"
std::string toString(WifiSsidPermission permission);

// 0 granted; 1 or nothing denied; 2 permanently denied. Anything else throws the channel error
// "INVALID_PERMISSION_STATE" with the received value as its details.
WifiSsidPermission decodePermission(const base::Json& code);

class WifiSsidManager {
public:
    static constexpr const char* kChannel = "wifi_ssid";

    // The process's one instance, on ChannelMessenger::instance().
    static WifiSsidManager& instance();

    explicit WifiSsidManager(engine::ChannelMessenger& messenger);

    // Whether a native half serves the channel.
    bool registered() const;

    // The current Wi-Fi network's name as the native half gives it, or nothing.
    base::Task<std::optional<std::string>> getSsid() const;
    base::Task<WifiSsidPermission> checkPermission() const;
    // The native half may ask the user.
    base::Task<WifiSsidPermission> requestPermission() const;

private:
    engine::MethodChannel channel_;
};

inline WifiSsidManager& wifiSsidManager() {
    return WifiSsidManager::instance();
}

}  // namespace velquin
