#pragma once
// The operator's plan records: a plan with its prices per billing period and its benefit
// lines, and the text of a price. Prices are integers in cents of the yuan.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/platform_plan_period.h"
#include "base/json.h"

namespace velquin {

// The key of the period's price, of its purchase restriction and of its orders.
const char* priceKey(PlatformPlanPeriod period);
// The period whose price key is `key`, none for any other text.
std::optional<PlatformPlanPeriod> periodOfPriceKey(const std::string& key);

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

using PlatformPlanList = std::vector<PlatformPlan>;

// The benefit lines of a plan's content: its HTML list items, else its plain-text lines.
std::vector<std::string> parsePlanBenefits(const std::optional<std::string>& content);

// "¥19.90" for 1990 cents, "¥20" for 2000.
std::string formatPlatformPrice(int64_t cents);

}  // namespace velquin
