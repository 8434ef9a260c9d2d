#pragma once
// Releases of the app: the update target of the running build, the service's release record,
// asset names, the "SHA256SUMS" checksum file, file digests, installer arguments and the
// clean-up of old downloads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/common/platform_api.h"
#include "base/json.h"
#include "base/task.h"

namespace velquin {

struct PlatformUpdateTarget {
    std::string platform = "windows";
    std::string arch = "x64";
    std::string packageType = "portable";  // "setup" when installed by the setup program
    bool operator==(const PlatformUpdateTarget&) const = default;
};

PlatformUpdateTarget platformUpdateTarget(bool installed);
// "unins000.exe" beside the running executable.
bool isInstalledWindowsBuild(const std::filesystem::path& executableDir);

// The asset suffix of an installer the app can run itself: none on a portable build.
extern std::function<std::optional<std::string>(bool installed)> resolveSelfUpdateSuffix;
std::optional<std::string> selfUpdateSuffix(bool installed);

struct PlatformUpdate {
    std::string version;
    int64_t buildNumber = 0;
    std::string releaseNotes;
    std::string filename;
    std::string sha256;
    std::string downloadUrl;
    bool forceUpdate = false;
    bool operator==(const PlatformUpdate&) const = default;

    // PlatformFormatError "Invalid platform update metadata" for any violation.
    static PlatformUpdate fromJson(const base::Json& release, bool forceUpdate);
};

// What the check hands to the update dialog.
struct ReleaseInfo {
    std::string tagName;
    std::optional<std::string> body;
    std::optional<PlatformUpdate> platformUpdate;
    bool operator==(const ReleaseInfo&) const = default;
};

// "client/app/checkUpdate": the answer's "data" object as it is.
base::Task<base::Json> checkPlatformUpdate(PlatformApi& api, const PlatformUpdateTarget& target,
                                           const std::string& version,
                                           const std::string& buildNumber);

// "Velquin VPN-1.4.0-windows-x64-setup.exe" for the tag v1.4.0.
std::string releaseAssetName(const std::string& tag, const std::string& suffix);
// The digest of `fileName` in a "SHA256SUMS" text, lower case; none when it is not listed.
std::optional<std::string> releaseChecksum(const std::string& text, const std::string& fileName);
// SHA-256 of the file's content, streamed on a worker, lower-case hex.
base::Task<std::string> fileSha256(std::filesystem::path path);
std::string windowsUpdateArguments(int64_t processId);
// Deletes the update folder; file-system errors are logged, not passed on.
base::Task<void> clearUpdateDownloads(std::filesystem::path updateDir);

}  // namespace velquin
