#pragma once
// Applying one coupon code to the order being prepared: a code is handed back only after the
// service priced the order with it. The page closes with a StoreCouponResult; dismissing it
// gives nothing, which the caller reads as no change.

#include <QMetaType>
#include <optional>
#include <string>

#include "app/common/platform_plan_records.h"
#include "engine/views/framework.h"

namespace velquin {

struct StoreCouponResult {
    std::optional<std::string> code;  // none: no coupon
};

class StoreCouponsPage final : public engine::StatefulView {
public:
    StoreCouponsPage(PlatformPlan plan, PlatformPlanPeriod period,
                     std::optional<std::string> currentCode, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          plan(std::move(plan)),
          period(period),
          currentCode(std::move(currentCode)) {}
    PlatformPlan plan;
    PlatformPlanPeriod period;
    std::optional<std::string> currentCode;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin

Q_DECLARE_METATYPE(velquin::StoreCouponResult)
