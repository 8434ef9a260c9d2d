#pragma once
// The operator's plan list as the start-up preload and the store load it: the guest list while
// signed out, the account's list while signed in, reloaded when the signed-in account changes.

#include <memory>
#include <optional>

#include "app/common/platform_plan_records.h"
#include "base/shared.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformPlans : public reactive::Notifier<reactive::AsyncValue<PlatformPlanList>>,
                      public std::enable_shared_from_this<PlatformPlans> {
public:
    reactive::AsyncValue<PlatformPlanList> build(reactive::Ref& ref) override;

    // Refreshes the list in place: the old list stays until the new one arrives, and a failed
    // reload keeps it. Joins a running load or reload; never fails.
    base::Task<void> reload();

private:
    using Self = std::shared_ptr<PlatformPlans>;
    static base::Task<void> runBuild(Self self, int64_t generation);
    static base::Task<void> runReload(Self self);
    static base::Task<PlatformPlanList> load(Self self);

    int64_t generation_ = 0;
    base::Shared<void> building_;
    base::Shared<void> reloading_;
};
// Lives for the whole run; a failed load is not retried until the account changes.
extern const reactive::NotifierProvider<PlatformPlans> platformPlansProvider;

}  // namespace velquin
