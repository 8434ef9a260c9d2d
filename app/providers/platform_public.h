#pragma once
// What the sign-in, registration and about screens need before an account exists: the
// service's public options (loaded once per service client, refreshed on demand, no automatic
// retry) and the operator's contact channels.

#include <memory>
#include <optional>

#include "app/common/platform_account_records.h"
#include "base/shared.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformPublicConfig : public reactive::Notifier<reactive::AsyncValue<base::Json>>,
                             public std::enable_shared_from_this<PlatformPublicConfig> {
public:
    reactive::AsyncValue<base::Json> build(reactive::Ref& ref) override;
    // The running load joined, or a new one; a failure keeps earlier options on screen.
    base::Task<base::Json> refresh();

private:
    using Self = std::shared_ptr<PlatformPublicConfig>;
    static base::Task<base::Json> load(Self self);
    static base::Task<base::Json> initial(Self self, int64_t generation);
    static base::Task<base::Json> refreshRun(Self self);

    int64_t generation_ = 0;
    std::optional<base::Shared<base::Json>> building_;
    std::optional<base::Shared<base::Json>> refreshing_;
};
extern const reactive::NotifierProvider<PlatformPublicConfig> platformPublicConfigProvider;

// The contact channels of the about page; fetched while watched, the request cancelled when
// nothing watches any more.
extern const reactive::AsyncProvider<std::vector<PlatformAboutChannel>>
    platformAboutChannelsProvider;

// Starts the public-options and plan loads at start-up when the service is configured and
// completes when both have settled; never fails.
base::Task<void> preloadPlatformData(reactive::Container& container);

}  // namespace velquin
