#pragma once
// The Store tab: the plans on sale as tiers and billing periods, the benefits of the chosen
// plan and the checkout that hands the plan and period to the payment page. It reloads the
// plans each time it becomes the current home page.

#include <cstdint>
#include <functional>
#include <optional>

#include "app/common/platform_plan_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class SimpleStoreView final : public engine::StatefulView {
public:
    explicit SimpleStoreView(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The tiers, offers and checkout over one plan list; keeps the user's choice across reloads.
class StorePlanList final : public engine::StatefulView {
public:
    using Buy = std::function<void(const PlatformPlan&, PlatformPlanPeriod)>;
    StorePlanList(PlatformPlanList plans, Buy onBuy, std::optional<int64_t> requestedPlanId,
                  std::function<void()> clearRequest, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          plans(std::move(plans)),
          onBuy(std::move(onBuy)),
          requestedPlanId(requestedPlanId),
          clearRequest(std::move(clearRequest)) {}
    PlatformPlanList plans;
    Buy onBuy;  // none: buying is not allowed
    std::optional<int64_t> requestedPlanId;
    std::function<void()> clearRequest;
    std::shared_ptr<engine::StateBase> createState() const override;

    // Compact below this width over the text scale.
    static constexpr double kCompactWidth = 780;
    static constexpr double kMaxWidth = 1064;
};

}  // namespace velquin
