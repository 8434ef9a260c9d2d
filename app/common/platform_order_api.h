#pragma once
// The plan and order calls of the operator's service, over PlatformApi's transport and
// envelope. Every reader failure reaches the caller as the generic service error. Keep this
// object alive until the calls finish (a local of the awaiting coroutine).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_api.h"
#include "app/common/platform_order_records.h"

namespace velquin {

class PlatformOrderApi {
public:
    explicit PlatformOrderApi(PlatformApi& api, std::shared_ptr<void> keeper = nullptr)
        : api_(api), keeper_(std::move(keeper)) {}

    using Cancel = base::CancellationToken;

    // The account's list with a token, the guest list without one.
    base::Task<PlatformPlanList> plans(std::optional<std::string> token);
    base::Task<PlatformOrderQuote> previewOrder(std::string token, int64_t planId,
                                                PlatformPlanPeriod period, std::string couponCode);
    base::Task<std::string> createOrder(std::string token, int64_t planId,
                                        PlatformPlanPeriod period, PlatformOrderQuote quote,
                                        std::string couponCode);
    base::Task<void> cancelOrder(std::string token, std::string tradeNumber);
    base::Task<std::vector<PlatformOrder>> orders(std::string token);
    base::Task<PlatformOrder> orderDetail(std::string token, std::string tradeNumber);
    base::Task<int64_t> orderStatus(std::string token, std::string tradeNumber, Cancel cancel = {});
    base::Task<std::vector<PlatformPaymentMethod>> paymentMethods(std::string token,
                                                                  Cancel cancel = {});
    base::Task<PlatformCheckout> checkout(std::string token, std::string tradeNumber,
                                          int64_t methodId);

private:
    PlatformApi& api_;
    std::shared_ptr<void> keeper_;
};

}  // namespace velquin
