#pragma once
// The signed-in account's domain routes: kept in secure storage per account and platform,
// allowed only on a paid, active plan, and handed to the build only while the account's own
// subscription profile is the current one.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/common/util/background_tasks.h"
#include "app/models/domain_routing.h"
#include "base/timer.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"

namespace velquin {

// A save that the account, its plan or the routes do not allow; nothing was written.
class DomainRoutingUnavailable : public std::runtime_error {
public:
    DomainRoutingUnavailable() : std::runtime_error("Domain routing is unavailable") {}
};

// The account's secure-storage key for its routes; none while signed out.
extern const reactive::Provider<std::optional<std::string>> domainRoutingAccountKeyProvider;

// The account's route map: empty without a key or with nothing stored; an error when the
// stored text is no JSON object.
class DomainRouting : public reactive::Notifier<reactive::AsyncValue<DomainRoutes>>,
                      public std::enable_shared_from_this<DomainRouting> {
public:
    reactive::AsyncValue<DomainRoutes> build(reactive::Ref& ref) override;
    // Stores the complete new map under `accountKey` (the key the caller read), after the
    // saves before it. Fails with DomainRoutingUnavailable when, once its turn comes, the key
    // is no longer the account's, routing is not allowed, or the map is too long or not
    // canonical.
    base::Task<void> save(std::string accountKey, DomainRoutes routes);
    // Reads the stored value again (after a failed read), loading meanwhile.
    void reload();

private:
    using Self = std::shared_ptr<DomainRouting>;
    static base::Task<void> load(Self self, std::string key, int64_t generation);
    static base::Task<void> saveStep(Self self, std::shared_ptr<platform::SecureStorage> storage,
                                     std::string key, DomainRoutes routes);

    int64_t generation_ = 0;
    SerialTaskScheduler saves_;
};
extern const reactive::NotifierProvider<DomainRouting> domainRoutingProvider;

// True while the account has a session and a paid, active subscription; turns false by
// itself when the subscription's expiry passes.
class DomainRoutingAllowed : public reactive::Notifier<bool> {
public:
    bool build(reactive::Ref& ref) override;

private:
    void expire();
    std::unique_ptr<base::Timer> expiry_;
};
extern const reactive::NotifierProvider<DomainRoutingAllowed> domainRoutingAllowedProvider;

// The routes for the build: empty unless the current profile is the account's, routing is
// allowed and the routes are loaded.
extern const reactive::Provider<DomainRoutingPatch> domainRoutingPatchProvider;

}  // namespace velquin
