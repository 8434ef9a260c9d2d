#pragma once
// Signed, optionally encrypted discovery documents that replace the API origin list for a
// limited time. The newest valid document is cached in the home folder; a floor in secure
// storage keeps older or altered documents from being trusted again.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/common/net/http_client.h"
#include "app/common/platform_config.h"
#include "base/file_ops.h"
#include "base/shared.h"
#include "base/task.h"
#include "platform/secure_storage.h"

namespace velquin {

struct PlatformDiscoverySnapshot {
    std::vector<std::string> origins;
    int64_t version = 0;
    int64_t expiresAtMillis = 0;  // wall clock
    std::string digest;           // of the payload bytes
};

class PlatformDiscoveryUnavailableException : public std::runtime_error {
public:
    // refused: a source did answer, with a document older than the floor or one that
    // contradicts it, so the cause is the update rather than the network.
    explicit PlatformDiscoveryUnavailableException(bool refused = false)
        : std::runtime_error("Trusted platform discovery requires a refresh"), refused_(refused) {}
    bool refused() const { return refused_; }

private:
    bool refused_;
};

// Verifies (and decrypts) an envelope; returns the payload bytes.
std::string openPlatformDiscovery(std::string_view text, const PlatformConfig& config);

class PlatformDiscovery : public std::enable_shared_from_this<PlatformDiscovery> {
public:
    static std::shared_ptr<PlatformDiscovery> create(
        std::filesystem::path folder, PlatformConfigPtr config, platform::SecureStorage& storage,
        std::shared_ptr<net::HttpClient> http,
        base::FileOps& files = base::RealFileOps::instance());

    base::Task<std::optional<PlatformDiscoverySnapshot>> loadCached();
    base::Task<std::optional<PlatformDiscoverySnapshot>> refresh();
    void close();

    std::filesystem::path cacheFile() const;
    std::string floorKey() const;

private:
    struct Floor {
        int64_t version;
        std::string digest;
    };
    PlatformDiscovery(std::filesystem::path folder, PlatformConfigPtr config,
                      platform::SecureStorage& storage, std::shared_ptr<net::HttpClient> http,
                      base::FileOps& files);

    base::Task<std::optional<Floor>> readFloor();
    base::Task<void> writeFloor(const PlatformDiscoverySnapshot& snapshot);
    PlatformDiscoverySnapshot parse(std::string_view text) const;
    static void checkFloor(const PlatformDiscoverySnapshot& snapshot,
                           const std::optional<Floor>& floor);
    base::Task<std::optional<PlatformDiscoverySnapshot>> runRefresh();
    base::Task<std::string> download(std::string source, int64_t remainingMs);

    std::filesystem::path folder_;
    PlatformConfigPtr config_;
    platform::SecureStorage& storage_;
    std::shared_ptr<net::HttpClient> http_;
    base::FileOps& files_;
    base::Shared<std::optional<PlatformDiscoverySnapshot>> refresh_;
};

}  // namespace velquin
