#include "app/providers/wifi_ssid_access.h"

#include "base/worker.h"

namespace velquin {

const reactive::StateProvider<std::shared_ptr<WifiSsidAccess>> wifiSsidAccessProvider(
    "wifiSsidAccessProvider", nullptr);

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

InvalidPermissionState::InvalidPermissionState(base::Json value)
    : std::runtime_error("Native wifi_ssid returned an invalid permission state."),
      details_(std::move(value)) {}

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
    throw InvalidPermissionState(code);
}

NativeWifiSsidAccess::NativeWifiSsidAccess(std::shared_ptr<platform::WifiSsidNative> native)
    : native_(std::move(native)) {}

base::Task<std::optional<std::string>> NativeWifiSsidAccess::getSsid() {
    auto job = [native = native_] { return native->ssid(); };
    co_return co_await base::onWorker(std::move(job));
}

base::Task<WifiSsidPermission> NativeWifiSsidAccess::checkPermission() {
    auto job = [native = native_] { return native->checkPermission(); };
    const int code = co_await base::onWorker(std::move(job));
    co_return decodePermission(code);
}

base::Task<WifiSsidPermission> NativeWifiSsidAccess::requestPermission() {
    auto job = [native = native_] { return native->requestPermission(); };
    const int code = co_await base::onWorker(std::move(job));
    co_return decodePermission(code);
}

std::shared_ptr<WifiSsidAccess> wifiSsidOf(reactive::Container& container) {
    if (const auto& installed = container.read(wifiSsidAccessProvider))
        return installed;
    // Kept until the process ends, like the system's half it asks.
    static auto* system = new std::shared_ptr<WifiSsidAccess>(
        std::make_shared<NativeWifiSsidAccess>(platform::systemWifiSsid()));
    return *system;
}

}  // namespace velquin
