#pragma once
// Builds the service client: the API origin list is discovery-backed when the configuration
// has discovery sources or keys; both suppliers share one PlatformDiscovery made on first use.

#include <filesystem>
#include <memory>

#include "app/common/platform_api.h"
#include "app/common/platform_discovery.h"

namespace velquin {

class PlatformService {
public:
    // `folder`: the home folder's "platform-discovery".
    PlatformService(PlatformConfigPtr config, std::filesystem::path discoveryFolder,
                    platform::SecureStorage& storage, std::shared_ptr<net::HttpClient> apiHttp,
                    std::shared_ptr<net::HttpClient> discoveryHttp);
    ~PlatformService();

    PlatformApi& api() { return *api_; }
    // Closes the client and, when it was made, the discovery.
    void close();

private:
    std::shared_ptr<PlatformDiscovery> discovery();

    PlatformConfigPtr config_;
    std::filesystem::path folder_;
    platform::SecureStorage& storage_;
    std::shared_ptr<net::HttpClient> discoveryHttp_;
    std::shared_ptr<PlatformDiscovery> discovery_;
    std::unique_ptr<PlatformApi> api_;
    bool closed_ = false;
};

}  // namespace velquin
