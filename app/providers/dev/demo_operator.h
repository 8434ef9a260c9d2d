#pragma once
// The demo account's own operator for the velquin-dev commands: the double over real HTTPS,
// secure storage in memory, the service over both, and state containers whose profiles live
// in memory.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"

namespace velquin::dev {

class DemoOperator {
public:
    // Discovery keeps its cache in discoveryFolder. Loads the English texts.
    explicit DemoOperator(const std::filesystem::path& discoveryFolder);

    // A container over the service and the storage, with the extra overrides, its profile
    // actions already made.
    std::unique_ptr<reactive::Container> container(std::vector<reactive::Override> extra = {});
    const OperatorProcess& fake() const { return *fake_; }
    // The client that trusts the double.
    const std::shared_ptr<net::HttpClient>& http() const { return http_; }
    void close() { service_->close(); }

private:
    std::unique_ptr<OperatorProcess> fake_;
    std::shared_ptr<platform::SecureStorage> storage_;
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
};

// Signs the demo account (or another of the double's accounts, same password) in, replacing
// a device when the limit asks; throws when it stays signed out.
void signInDemoAccount(reactive::Container& container,
                       const std::string& email = "demo@velquin.test");
// The same for a shot over the running app: false instead of throwing, and the account's
// follow-ups (its first sync) given half a second.
bool signedInDemoAccount(reactive::Container& container,
                         const std::string& email = "demo@velquin.test");

}  // namespace velquin::dev
