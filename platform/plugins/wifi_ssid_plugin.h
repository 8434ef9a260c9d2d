#pragma once
// The native half of the "wifi_ssid" channel over the system's Wi-Fi name interface
// (NetworkManager on Linux, the WLAN API on Windows): "getSsid" answers the current Wi-Fi
// network's name or null, "checkPermission" and "requestPermission" the permission code (0
// granted, 1 denied, 2 permanently denied). The system's calls block, so each runs on a worker
// and is answered from there. When the system cannot tell, the answer is the error
// "unavailable" with the reason; the name itself never appears in an error or a log line.

#include <memory>
#include <string>

#include "engine/services/method_channel.h"
#include "platform/connectivity.h"

namespace platform {

class WifiSsidPlugin final : public engine::NativeMethodHandler {
public:
    static constexpr const char* kChannel = "wifi_ssid";

    // Makes the half over `native` (this system's when none is given) and installs it on the
    // messenger's "wifi_ssid" channel.
    static std::shared_ptr<WifiSsidPlugin> install(engine::ChannelMessenger& messenger,
                                                   std::shared_ptr<WifiSsidNative> native = {});

    explicit WifiSsidPlugin(std::shared_ptr<WifiSsidNative> native);

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;

private:
    std::shared_ptr<WifiSsidNative> native_;
};

}  // namespace platform
