#pragma once
// Connectivity and the Wi-Fi name from NetworkManager over D-Bus. The kinds come from the
// types of the activated connections; the Wi-Fi name from the active access point. Linux
// needs no permission to read the name: both permission calls answer granted.

#include <memory>
#include <string>

#include "platform/connectivity.h"

namespace platform {

class NetworkManagerClient final : public ConnectivityNative, public WifiSsidNative {
public:
    // `busAddress` names the bus on which NetworkManager is looked for ("unix:path=…");
    // empty means the system bus. Needs a QCoreApplication. A bus that cannot be reached
    // makes every read fail with NetworkInfoUnavailable and leaves the reports silent.
    explicit NetworkManagerClient(const std::string& busAddress = {});
    ~NetworkManagerClient() override;
    NetworkManagerClient(const NetworkManagerClient&) = delete;
    NetworkManagerClient& operator=(const NetworkManagerClient&) = delete;

    void listen(std::function<void(ConnectivityResults)> onResults) override;
    ConnectivityResults check() override;
    std::optional<std::string> ssid() override;
    int checkPermission() override { return 0; }
    int requestPermission() override { return 0; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
