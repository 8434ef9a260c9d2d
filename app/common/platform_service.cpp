/*
 * Wires the service client to its configuration and, when that names discovery sources or keys, to
 * a lazily made PlatformDiscovery that supplies the API origins. The two suppliers capture this
 * object, so it has to outlive the endpoints' use of them; close() ends the client first and the
 * discovery after it.
 */
#include "app/common/platform_service.h"

namespace velquin {
namespace {

base::Task<std::optional<PlatformEndpointSnapshot>> toEndpoints(
    base::Task<std::optional<PlatformDiscoverySnapshot>> task) {
    auto s = co_await std::move(task);
    if (!s)
        co_return std::nullopt;
    co_return PlatformEndpointSnapshot{s->origins, s->expiresAtMillis};
}

}  // namespace

PlatformService::PlatformService(PlatformConfigPtr config, std::filesystem::path discoveryFolder,
                                 platform::SecureStorage& storage,
                                 std::shared_ptr<net::HttpClient> apiHttp,
                                 std::shared_ptr<net::HttpClient> discoveryHttp)
    : config_(config ? std::move(config) : globalPlatformConfig()),
      folder_(std::move(discoveryFolder)),
      storage_(storage),
      discoveryHttp_(std::move(discoveryHttp)) {
    std::shared_ptr<PlatformEndpoints> endpoints;
    // Otherwise endpoints stays null and PlatformApi is built without a discovery-backed list.
    if (config_ && (!config_->discoverySources.empty() || !config_->discoveryKeys.empty())) {
        endpoints = PlatformEndpoints::create(
            config_->apiOrigins, [this] { return toEndpoints(discovery()->loadCached()); },
            [this] { return toEndpoints(discovery()->refresh()); });
    }
    api_ = std::make_unique<PlatformApi>(std::move(apiHttp), config_, std::move(endpoints));
}

PlatformService::~PlatformService() {
    close();
}

std::shared_ptr<PlatformDiscovery> PlatformService::discovery() {
    if (!discovery_)
        discovery_ = PlatformDiscovery::create(folder_, config_, storage_, discoveryHttp_);
    return discovery_;
}

void PlatformService::close() {
    // The destructor calls close() again after an explicit close, so the second run must do
    // nothing.
    if (closed_)
        return;
    closed_ = true;
    api_->close();
    if (discovery_)
        discovery_->close();
}

}  // namespace velquin
