#pragma once
// The installation identity (a random id and key kept in secure storage), the device
// fingerprint derived from the machine's firmware UUID or machine identifier, and the device
// description that sign-in requests carry.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/common/device_identifier.h"
#include "base/json.h"
#include "base/task.h"
#include "platform/secure_storage.h"

namespace velquin {

struct PlatformInstallation {
    std::string id;
    std::string key;
    std::optional<std::string> deviceFingerprint;
    bool operator==(const PlatformInstallation&) const = default;
};

struct PlatformDeviceProfile {
    std::string platform = "windows";
    std::string model;
    std::string osVersion;
    std::string appVersion;

    base::Json fields() const;
};

class PlatformInstallationStore {
public:
    using FingerprintReader = std::function<std::optional<std::string>()>;
    PlatformInstallationStore(platform::SecureStorage& storage, FingerprintReader reader);

    base::Task<PlatformInstallation> load();

    static constexpr const char* kIdKey = "pobbi.platform.installation.id";
    static constexpr const char* kKeyKey = "pobbi.platform.installation.key";

private:
    platform::SecureStorage& storage_;
    FingerprintReader reader_;
};

bool isInstallationId(std::string_view text);
bool isInstallationKey(std::string_view text);

std::optional<std::string> readDesktopDeviceFingerprint();
std::string desktopFingerprintOf(std::string_view identifier);

PlatformDeviceProfile readPlatformDeviceProfile(const std::string& appVersion);
// Empty becomes the fallback; longer than `limit` UTF-16 units is cut.
std::string clipDeviceText(const std::string& text, int limit, const std::string& fallback);

// The sign-in installation fields in their wire order.
base::Json platformInstallationFields(const PlatformInstallation& installation,
                                      const PlatformDeviceProfile& profile);

}  // namespace velquin
