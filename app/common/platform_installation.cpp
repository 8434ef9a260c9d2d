/*
 * Finds or creates the identity an installation signs in with and gathers the device description
 * sent beside it. The store's load reads the id and key, checks both by shape, and makes a fresh
 * pair when either fails. The fingerprint is asked for anew on each load and is not written to
 * storage. platformInstallationFields then joins identity and description into one flat JSON
 * object.
 */
#include "app/common/platform_installation.h"

#include <QString>
#include <QSysInfo>

#include "app/common/platform_crypto.h"

namespace velquin {
namespace {

constexpr std::string_view kFingerprintPrefix = "velquin-vpn:windows:fp-v1:";
static_assert(kFingerprintPrefix.size() == 26);

// Accepts lowercase digits only. Empty text passes, so callers must check the length themselves.
bool isHex(std::string_view s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace

bool isInstallationId(std::string_view t) {
    // The length test comes first because the fixed indexes after it need 36 characters.
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        if (!isHex(t.substr(i, 1)))
            return false;
    }
    // Position 14 holds the version, 4, and position 19 the variant, whose top bits 10 leave only
    // 8, 9, a or b.
    return t[14] == '4' && (t[19] == '8' || t[19] == '9' || t[19] == 'a' || t[19] == 'b');
}

bool isInstallationKey(std::string_view t) {
    return t.size() == 64 && isHex(t);
}

PlatformInstallationStore::PlatformInstallationStore(platform::SecureStorage& storage,
                                                     FingerprintReader reader)
    : storage_(storage), reader_(std::move(reader)) {}

base::Task<PlatformInstallation> PlatformInstallationStore::load() {
    PlatformInstallation out;
    out.deviceFingerprint = reader_ ? reader_() : std::nullopt;
    const auto id = co_await storage_.read(kIdKey);
    const auto key = co_await storage_.read(kKeyKey);
    // Id and key are valid only as a pair: if one is missing or malformed, both are replaced.
    if (id && key && isInstallationId(*id) && isInstallationKey(*key)) {
        out.id = *id;
        out.key = *key;
        co_return out;
    }
    std::string b = secureRandomBytes(16);
    // Sets the version and variant that isInstallationId checks: a byte 6 of 0xAB becomes 0x4B,
    // and a byte 8 of 0xFF becomes 0xBF.
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    out.id = uuidText(b);
    out.key = toHex(secureRandomBytes(32));
    co_await storage_.write(kIdKey, out.id);
    co_await storage_.write(kKeyKey, out.key);
    co_return out;
}

std::string desktopFingerprintOf(std::string_view identifier) {
    return sha256Hex(std::string(kFingerprintPrefix) + std::string(identifier));
}

std::optional<std::string> readDesktopDeviceFingerprint() {
    try {
        const auto identifier = readDeviceIdentifier();
        if (!identifier)
            return std::nullopt;
        return desktopFingerprintOf(*identifier);
    } catch (...) {
        // An exception becomes an absent fingerprint, the same result as having no identifier.
        return std::nullopt;
    }
}

std::string clipDeviceText(const std::string& text, int limit, const std::string& fallback) {
    const QString q = QString::fromStdString(text);
    if (q.isEmpty())
        return fallback;
    return q.left(limit).toStdString();
}

PlatformDeviceProfile readPlatformDeviceProfile(const std::string& appVersion) {
    PlatformDeviceProfile p;
    // Trimming first makes a host name of only spaces empty, which then selects the fallback.
    p.model = clipDeviceText(QSysInfo::machineHostName().trimmed().toStdString(), 120, "windows");
    p.osVersion =
        clipDeviceText(QSysInfo::prettyProductName().trimmed().toStdString(), 64, "windows");
    p.appVersion = clipDeviceText(appVersion, 64, "1.0.0");
    return p;
}

base::Json PlatformDeviceProfile::fields() const {
    base::Json f = base::Json::object();
    f["platform"] = platform;
    f["model"] = model;
    f["os_version"] = osVersion;
    f["app_version"] = appVersion;
    return f;
}

base::Json platformInstallationFields(const PlatformInstallation& i,
                                      const PlatformDeviceProfile& profile) {
    base::Json f = base::Json::object();
    f["installation_id"] = i.id;
    f["installation_key"] = i.key;
    // An absent fingerprint leaves the key out altogether rather than sending null.
    if (i.deviceFingerprint)
        f["device_fingerprint"] = *i.deviceFingerprint;
    const base::Json device = profile.fields();
    for (auto it = device.begin(); it != device.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

}  // namespace velquin
