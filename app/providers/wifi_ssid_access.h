#pragma once
// How the app reads the Wi-Fi name and asks for the permission that reading it needs. The
// container's wifiSsidAccessProvider holds the way in: by default the "wifi_ssid" plug-in
// channel (WifiSsidManager), whose native half the host registers. Failures of the plug-in
// arrive as engine::PlatformException.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/task.h"
#include "platform/connectivity.h"
#include "reactive/reactive.h"
#include "wifi_ssid/wifi_ssid_manager.h"

namespace velquin {

class WifiSsidAccess {
public:
    virtual ~WifiSsidAccess() = default;
    // The current Wi-Fi network's name, or nothing.
    virtual base::Task<std::optional<std::string>> getSsid() = 0;
    virtual base::Task<WifiSsidPermission> checkPermission() = 0;
    // May ask the user.
    virtual base::Task<WifiSsidPermission> requestPermission() = 0;
};

// The system's half (platform::WifiSsidNative) asked directly, on a worker (its calls block).
// It fails as the plug-in's native half answers: the error "unavailable" when the system
// cannot tell.
class NativeWifiSsidAccess final : public WifiSsidAccess {
public:
    explicit NativeWifiSsidAccess(std::shared_ptr<platform::WifiSsidNative> native);
    base::Task<std::optional<std::string>> getSsid() override;
    base::Task<WifiSsidPermission> checkPermission() override;
    base::Task<WifiSsidPermission> requestPermission() override;

private:
    std::shared_ptr<platform::WifiSsidNative> native_;
};

// The plug-in channel. Where nothing registered the channel's native half (velquin-dev, a run
// without the host), it asks the system's half directly instead, so the name is still read.
class ChannelWifiSsidAccess final : public WifiSsidAccess {
public:
    using Fallback = std::function<std::shared_ptr<WifiSsidAccess>()>;

    // No manager means WifiSsidManager::instance(), taken on first use (the provider's
    // default is made before main). `fallback` gives the direct way when it is needed; by
    // default the system's half.
    explicit ChannelWifiSsidAccess(WifiSsidManager* manager = nullptr, Fallback fallback = {});
    base::Task<std::optional<std::string>> getSsid() override;
    base::Task<WifiSsidPermission> checkPermission() override;
    base::Task<WifiSsidPermission> requestPermission() override;

private:
    // Nothing while the channel has a native half.
    std::shared_ptr<WifiSsidAccess> direct();

    WifiSsidManager& manager();

    WifiSsidManager* manager_;
    Fallback fallback_;
};

// Holds ChannelWifiSsidAccess over WifiSsidManager::instance(); tests install their own.
extern const reactive::StateProvider<std::shared_ptr<WifiSsidAccess>> wifiSsidAccessProvider;

// The installed access. Hold it while a call runs.
std::shared_ptr<WifiSsidAccess> wifiSsidOf(reactive::Container& container);

}  // namespace velquin
