#pragma once
// One ordered list of the operator's API origins and the choice of origin for each call:
// the origin that answered last first, failed origins left out for 60 s, a probe-confirmed
// origin for calls with a body. A signed discovery document may replace the list until it
// expires; refreshes run daily and after failures with a randomised back-off.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/shared.h"
#include "base/task.h"

namespace velquin {

struct PlatformEndpointSnapshot {
    std::vector<std::string> origins;
    int64_t expiresAtMillis = 0;  // wall clock
};

// No origin can be used; the transport turns it into a service error that names the cause.
class PlatformEndpointsUnavailable : public std::runtime_error {
public:
    enum class Cause {
        unreachable,
        refusedUpdate,  // discovery offered only documents that the floor refuses
    };
    explicit PlatformEndpointsUnavailable(Cause cause = Cause::unreachable)
        : std::runtime_error("Platform endpoints unavailable"), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

class PlatformEndpoints : public std::enable_shared_from_this<PlatformEndpoints> {
public:
    using SnapshotSupplier = std::function<base::Task<std::optional<PlatformEndpointSnapshot>>()>;
    using Probe = std::function<base::Task<bool>(std::string origin)>;
    using Random = std::function<double()>;  // uniform in [0, 1)

    static std::shared_ptr<PlatformEndpoints> create(std::vector<std::string> origins,
                                                     SnapshotSupplier loadCached = {},
                                                     SnapshotSupplier discover = {},
                                                     Random random = {});

    std::optional<std::string> current() const;
    const std::vector<std::string>& origins() const { return origins_; }
    bool hasDiscovery() const { return static_cast<bool>(discover_); }

    // Throws PlatformEndpointsUnavailable when the list cannot be used.
    base::Task<void> prepare();
    std::vector<std::string> candidates(const std::set<std::string>& excluding = {}) const;
    base::Task<bool> refresh();
    base::Task<std::string> select(Probe probe);
    void succeeded(const std::string& origin);
    void failed(const std::string& origin);
    void close();

    // Whether the last refresh failed on documents that the floor refused.
    bool updateRefused() const { return updateRefused_; }
    PlatformEndpointsUnavailable unavailable() const;

    // For tests and diagnostics.
    std::optional<int64_t> retryAfterMillis() const { return retryAfter_; }

private:
    PlatformEndpoints(std::vector<std::string> origins, SnapshotSupplier loadCached,
                      SnapshotSupplier discover, Random random);

    int64_t now() const;
    bool valid() const;
    bool usable() const;
    bool contains(const std::string& origin) const;
    void accept(const PlatformEndpointSnapshot& snapshot);
    void discoveryFailed();
    base::Task<void> initialize();
    base::Task<bool> runRefresh();
    base::Task<std::string> runSelect(Probe probe);

    std::vector<std::string> origins_;
    SnapshotSupplier loadCached_;
    SnapshotSupplier discover_;
    Random random_;
    std::optional<std::string> preferred_;
    std::optional<std::string> confirmed_;
    std::optional<int64_t> confirmedAt_;
    std::map<std::string, int64_t> penalties_;
    std::optional<int64_t> validUntil_;
    std::optional<int64_t> lastDiscovery_;
    std::optional<int64_t> retryAfter_;
    int failures_ = 0;
    bool cacheRejected_ = false;
    bool updateRefused_ = false;
    bool closed_ = false;
    base::Shared<void> init_;
    base::Shared<bool> refresh_;
    base::Shared<std::string> select_;
};

}  // namespace velquin
