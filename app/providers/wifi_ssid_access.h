#pragma once
// How the app reads the Wi-Fi name and asks for the permission that reading it needs. The
// container's wifiSsidAccessProvider holds the way in; without one installed the system's
// own half is asked directly, on a worker (its calls block).

#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/task.h"
#include "platform/connectivity.h"
#include "reactive/reactive.h"

namespace velquin {

enum class WifiSsidPermission { granted, denied, permanentlyDenied };

// "WifiSsidPermission.granted"
std::string toString(WifiSsidPermission permission);

// A permission code that is none of 0, 1, 2 (nor nothing).
class InvalidPermissionState : public std::runtime_error {
public:
    explicit InvalidPermissionState(base::Json value);
    const std::string& code() const { return code_; }
    const base::Json& details() const { return details_; }

private:
    std::string code_ = "INVALID_PERMISSION_STATE";
    base::Json details_;
};

// 0 granted; 1 or nothing denied; 2 permanently denied; anything else throws
// InvalidPermissionState with the value as its details.
WifiSsidPermission decodePermission(const base::Json& code);

class WifiSsidAccess {
public:
    virtual ~WifiSsidAccess() = default;
    // The current Wi-Fi network's name, or nothing.
    virtual base::Task<std::optional<std::string>> getSsid() = 0;
    virtual base::Task<WifiSsidPermission> checkPermission() = 0;
    // May ask the user.
    virtual base::Task<WifiSsidPermission> requestPermission() = 0;
};

// The system's half (platform::WifiSsidNative), asked on a worker.
class NativeWifiSsidAccess final : public WifiSsidAccess {
public:
    explicit NativeWifiSsidAccess(std::shared_ptr<platform::WifiSsidNative> native);
    base::Task<std::optional<std::string>> getSsid() override;
    base::Task<WifiSsidPermission> checkPermission() override;
    base::Task<WifiSsidPermission> requestPermission() override;

private:
    std::shared_ptr<platform::WifiSsidNative> native_;
};

extern const reactive::StateProvider<std::shared_ptr<WifiSsidAccess>> wifiSsidAccessProvider;

// The installed access, else the system's (made on first use). Hold it while a call runs.
std::shared_ptr<WifiSsidAccess> wifiSsidOf(reactive::Container& container);

}  // namespace velquin
