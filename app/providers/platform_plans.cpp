/*
 * Fetches the plan list and publishes it as an async value, once for each build and again on
 * request. Both paths go through load() and compare the generation they started with against the
 * current one before they set the state, so an outdated answer is dropped. Calls to reload() that
 * arrive during a run await its shared handle instead of sending another request.
 */
#include "app/providers/platform_plans.h"

#include "app/common/platform_api.h"
#include "app/common/platform_order_api.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"

namespace velquin {
namespace {

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 misreads the empty optional of an error without earlier data as uninitialised
// (goes with GCC 12).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
reactive::AsyncValue<PlatformPlanList> errorValue(std::exception_ptr error) {
    return reactive::AsyncValue<PlatformPlanList>::error(std::move(error), std::nullopt);
}
reactive::AsyncValue<PlatformPlanList> loadingValue() {
    return reactive::AsyncValue<PlatformPlanList>::loading(std::nullopt);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

const reactive::NotifierProvider<PlatformPlans> platformPlansProvider("platformPlansProvider");

reactive::AsyncValue<PlatformPlanList> PlatformPlans::build(reactive::Ref& ref) {
    // Another signed-in account (or none) has another list.
    ref.watch(platformAccountProvider,
              [](const PlatformAccountState& s) -> std::optional<std::string> {
                  return s.subscription ? std::optional<std::string>(s.subscription->email)
                                        : std::nullopt;
              });
    // Outdates the runs still in flight and forgets the earlier reload, so a later reload() cannot
    // join it. Example: the first build takes 1, a reload 2, an account change 3; the reload's
    // answer compares 2 with 3 and is dropped.
    const int64_t g = ++generation_;
    reloading_ = {};
    building_ = base::Shared<void>(runBuild(shared_from_this(), g));
    return loadingValue();
}

base::Task<PlatformPlanList> PlatformPlans::load(Self self) {
    std::shared_ptr<PlatformService> service = self->ref().read(platformApiProvider);
    const std::optional<std::string> token = self->ref().notifier(platformAccountProvider).token();
    PlatformOrderApi api(service->api(), service);
    co_return co_await api.plans(token);
}

base::Task<void> PlatformPlans::runBuild(Self self, int64_t g) {
    // Let the build finish before the answer may set the state.
    co_await base::delay(base::Millis(0));
    if (!self->mounted() || self->generation_ != g)
        co_return;
    std::exception_ptr failure;
    PlatformPlanList plans;
    try {
        plans = co_await load(self);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->mounted() && self->generation_ == g)
        self->setState(failure ? errorValue(failure)
                               : reactive::AsyncValue<PlatformPlanList>::data(std::move(plans)));
}

base::Task<void> PlatformPlans::reload() {
    Self self = shared_from_this();
    if (!self->mounted())
        co_return;
    // The build's run puts a failure in the state instead of throwing it, so joining it cannot
    // throw a load error here.
    if (self->state().isLoading() && self->building_.valid()) {
        const base::Shared<void> building = self->building_;
        co_await building.get();
        co_return;
    }
    base::Shared<void> reloading = self->reloading_;
    if (!reloading.valid()) {
        reloading = base::Shared<void>(runReload(self));
        // A run that ended without suspending has already cleared reloading_; storing it now would
        // make later calls join a finished run.
        if (!reloading.done())
            self->reloading_ = reloading;
    }
    co_await reloading.get();
}

base::Task<void> PlatformPlans::runReload(Self self) {
    const bool hadList = self->state().valueOrNull().has_value();
    const int64_t g = ++self->generation_;
    std::exception_ptr failure;
    PlatformPlanList plans;
    try {
        plans = co_await load(self);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated run leaves reloading_ alone: the build that replaced it has cleared the handle,
    // which may by now belong to a newer reload.
    if (!self->mounted() || self->generation_ != g)
        co_return;
    // With no list to keep, a failure is shown, replacing any earlier error.
    if (!failure || !hadList)
        self->setState(failure ? errorValue(failure)
                               : reactive::AsyncValue<PlatformPlanList>::data(std::move(plans)));
    self->reloading_ = {};
}

}  // namespace velquin
