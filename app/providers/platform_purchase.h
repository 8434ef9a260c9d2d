#pragma once
// Buying a plan for the signed-in account: quotes, orders, checkout and the payment methods
// (cached per session token for 300 s). Every operation needs a session and fails before any
// request without one.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/common/platform_order_records.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

class PlatformOrderApi;

class PlatformPurchase : public reactive::Notifier<std::monostate>,
                         public std::enable_shared_from_this<PlatformPurchase> {
public:
    std::monostate build(reactive::Ref& ref) override;

    base::Task<int64_t> status(std::string tradeNumber, base::CancellationToken cancel = {});
    base::Task<PlatformOrderQuote> preview(int64_t planId, PlatformPlanPeriod period,
                                           std::string couponCode = {});
    // Refuses while another order is unpaid or activating; gives the trade number.
    base::Task<std::string> create(int64_t planId, PlatformPlanPeriod period,
                                   std::string couponCode, PlatformOrderQuote accepted);
    // methodId 0 when none is chosen.
    base::Task<PlatformCheckout> resume(std::string tradeNumber, int64_t methodId = 0);
    base::Task<void> cancel(std::string tradeNumber);
    base::Task<std::vector<PlatformOrder>> orders();
    base::Task<PlatformOrder> detail(std::string tradeNumber);
    base::Task<std::vector<PlatformPaymentMethod>> paymentMethods();
    base::Task<std::vector<PlatformPaymentMethod>> reloadPaymentMethods();

private:
    struct MethodsCache {
        base::TimePoint validUntil;
        std::string token;
        std::shared_ptr<const std::vector<PlatformPaymentMethod>> methods;
    };

    std::string requireToken();
    std::unique_ptr<PlatformOrderApi> api();
    void clearMethods();

    int64_t generation_ = 0;
    std::optional<MethodsCache> methodsCache_;
    std::unique_ptr<base::Timer> methodsTimer_;
};
extern const reactive::NotifierProvider<PlatformPurchase> platformPurchaseProvider;

// The plan the store should show next (set by the line list, cleared by the store).
class StorePlanRequest : public reactive::Notifier<std::optional<int64_t>> {
public:
    std::optional<int64_t> build(reactive::Ref&) override { return std::nullopt; }
    using reactive::Notifier<std::optional<int64_t>>::setState;
};
extern const reactive::NotifierProvider<StorePlanRequest> storePlanRequestProvider;

}  // namespace velquin
