#pragma once
// Releases of the app: the update target of the running build, the service's release record,
// asset names, the "SHA256SUMS" checksum file, file digests, the file a release is downloaded
// into, installer arguments and the clean-up of old downloads.

#include <openssl/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// A release on its way to the disk: written to "<name>.part" beside its target and hashed as
// it arrives, moved onto the target only once its digest is known to match. Whatever ends the
// download early (an error, a cancel, a wrong digest) deletes the partial file. write() runs
// on the HTTP client's I/O thread, the rest on a worker, one step after another.
class ReleaseDownloadFile {
public:
    explicit ReleaseDownloadFile(std::filesystem::path target);
    ~ReleaseDownloadFile();
    ReleaseDownloadFile(const ReleaseDownloadFile&) = delete;
    ReleaseDownloadFile& operator=(const ReleaseDownloadFile&) = delete;

    // Creates the folder and the partial file; an older file of the target's name is removed.
    void open();
    // False when the bytes could not be written (a full disk): the download must stop.
    bool write(std::string_view bytes);
    uint64_t received() const { return received_; }
    // Closes the file; the SHA-256 of what was written, lower-case hex.
    std::string finish();
    // Moves the partial file onto the target.
    void keep();
    // Closes and deletes the partial file, once: a later download may already own its name.
    void discard();

    const std::filesystem::path& partialPath() const { return partial_; }
    // The length last handed to a progress callback (kept here for the transfer's sink).
    uint64_t reported = 0;

private:
    bool close();

    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::FILE* file_ = nullptr;
    EVP_MD_CTX* digest_ = nullptr;
    uint64_t received_ = 0;
    bool settled_ = false;
};

std::string windowsUpdateArguments(int64_t processId);
// Deletes the update folder; file-system errors are logged, not passed on.
base::Task<void> clearUpdateDownloads(std::filesystem::path updateDir);

}  // namespace velquin
