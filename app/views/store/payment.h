#pragma once
// The page that confirms and pays one order of the signed-in account: a plan and a billing
// period, and the trade number when an existing order is continued.

#include <optional>
#include <string>

#include "app/common/platform_plan_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class StorePaymentPage final : public reactive::ConsumerView {
public:
    StorePaymentPage(PlatformPlan plan, PlatformPlanPeriod period,
                     std::optional<std::string> tradeNo = std::nullopt,
                     engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)),
          plan(std::move(plan)),
          period(period),
          tradeNo(std::move(tradeNo)) {}
    PlatformPlan plan;
    PlatformPlanPeriod period;
    std::optional<std::string> tradeNo;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
