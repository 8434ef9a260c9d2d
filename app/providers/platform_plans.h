#pragma once
// The operator's plan list as the start-up preload loads it: the guest list while signed out,
// the account's list while signed in, reloaded when the signed-in account changes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/platform_plan_period.h"
#include "base/json.h"
#include "base/shared.h"
#include "reactive/reactive.h"

namespace velquin {

// The key of the period's price, of its purchase restriction and of its orders.
const char* priceKey(PlatformPlanPeriod period);

struct PlatformPlan {
    int64_t id = 0;
    std::string name;
    std::vector<std::string> benefits;
    std::map<PlatformPlanPeriod, int64_t> prices;  // cents
    std::optional<int64_t> trafficGb;
    std::optional<int64_t> speedMbps;
    std::optional<int64_t> maxDevices;
    std::optional<int64_t> trafficReset;
    bool onSale = false;
    std::map<PlatformPlanPeriod, std::string> restrictions;

    // Throws on a missing id or a wrongly typed member.
    static PlatformPlan fromJson(const base::Json& json);
    bool operator==(const PlatformPlan&) const = default;
};

// The benefit lines of a plan's content: its HTML list items, else its plain-text lines.
std::vector<std::string> parsePlanBenefits(const std::optional<std::string>& content);

using PlatformPlanList = std::vector<PlatformPlan>;

class PlatformPlans : public reactive::Notifier<reactive::AsyncValue<PlatformPlanList>>,
                      public std::enable_shared_from_this<PlatformPlans> {
public:
    reactive::AsyncValue<PlatformPlanList> build(reactive::Ref& ref) override;

private:
    using Self = std::shared_ptr<PlatformPlans>;
    static base::Task<void> load(Self self, int64_t generation);

    int64_t generation_ = 0;
};
// Lives for the whole run; a failed load is not retried until the account changes.
extern const reactive::NotifierProvider<PlatformPlans> platformPlansProvider;

}  // namespace velquin
