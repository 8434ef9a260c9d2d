#include "app/common/platform_installation.h"

#include <QString>
#include <QSysInfo>

#include <fstream>
#include <sstream>

#include "app/common/platform_crypto.h"

namespace velquin {
namespace {

constexpr std::string_view kFingerprintPrefix = "velquin-vpn:windows:fp-v1:";
static_assert(kFingerprintPrefix.size() == 26);

bool isHex(std::string_view s) {
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string uuidText(const std::string& b) {
    const std::string hex = toHex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Linux stand-in of the firmware-table call: the DMI table with the header Windows puts
// in front of it (version from the entry point).
std::optional<std::string> systemUuidFromFirmware() {
    const auto table = readFile("/sys/firmware/dmi/tables/DMI");
    const auto entry = readFile("/sys/firmware/dmi/tables/smbios_entry_point");
    if (!table || !entry || table->empty())
        return std::nullopt;
    char major = 0;
    char minor = 0;
    if (entry->rfind("_SM3_", 0) == 0 && entry->size() > 8) {
        major = (*entry)[7];
        minor = (*entry)[8];
    } else if (entry->rfind("_SM_", 0) == 0 && entry->size() > 7) {
        major = (*entry)[6];
        minor = (*entry)[7];
    }
    std::string raw(8, '\0');
    raw[1] = major;
    raw[2] = minor;
    const auto n = static_cast<uint32_t>(table->size());
    for (int i = 0; i < 4; ++i)
        raw[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return smbiosSystemUuid(raw + *table);
}

}  // namespace

bool isInstallationId(std::string_view t) {
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        if (!isHex(t.substr(i, 1)))
            return false;
    }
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
    if (id && key && isInstallationId(*id) && isInstallationKey(*key)) {
        out.id = *id;
        out.key = *key;
        co_return out;
    }
    std::string b = secureRandomBytes(16);
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    out.id = uuidText(b);
    out.key = toHex(secureRandomBytes(32));
    co_await storage_.write(kIdKey, out.id);
    co_await storage_.write(kKeyKey, out.key);
    co_return out;
}

std::optional<std::string> usableMachineIdentifier(std::optional<std::string> text) {
    if (!text)
        return std::nullopt;
    const std::string v = QString::fromStdString(*text).trimmed().toLower().toStdString();
    if (v.empty() || v == "00000000-0000-0000-0000-000000000000" ||
        v == "ffffffff-ffff-ffff-ffff-ffffffffffff" ||
        v == "03000200-0400-0500-0006-000700080009" || v == "00020003-0004-0005-0006-000700080009")
        return std::nullopt;
    return v;
}

std::string desktopFingerprintOf(std::string_view identifier) {
    return sha256Hex(std::string(kFingerprintPrefix) + std::string(identifier));
}

std::optional<std::string> smbiosSystemUuid(std::string_view data) {
    if (data.size() < 8)
        return std::nullopt;
    const auto u = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    const int major = u(1);
    const int minor = u(2);
    const uint64_t length = u(4) | (u(5) << 8) | (u(6) << 16) | (uint64_t(u(7)) << 24);
    const size_t end =
        static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(8 + length, 8), data.size()));
    size_t offset = 8;
    while (offset + 4 <= end) {
        const int type = u(offset);
        const size_t formatted = u(offset + 1);
        if (formatted < 4)
            break;
        if (type == 1 && formatted >= 24 && offset + formatted <= end) {
            std::string b(data.substr(offset + 8, 16));
            if (major > 2 || (major == 2 && minor > 5)) {
                std::swap(b[0], b[3]);
                std::swap(b[1], b[2]);
                std::swap(b[4], b[5]);
                std::swap(b[6], b[7]);
            }
            return uuidText(b);
        }
        if (type == 127)
            break;
        offset += formatted;
        while (offset + 1 < end && !(data[offset] == 0 && data[offset + 1] == 0))
            ++offset;
        offset += 2;
    }
    return std::nullopt;
}

std::optional<std::string> readDesktopDeviceFingerprint() {
    try {
        auto identifier = usableMachineIdentifier(systemUuidFromFirmware());
        if (!identifier) {
            auto machineId = readFile("/etc/machine-id");
            identifier = usableMachineIdentifier(machineId);
        }
        if (!identifier)
            return std::nullopt;
        return desktopFingerprintOf(*identifier);
    } catch (...) {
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
    if (i.deviceFingerprint)
        f["device_fingerprint"] = *i.deviceFingerprint;
    for (auto& [k, v] : profile.fields().items())
        f[k] = v;
    return f;
}

}  // namespace velquin
