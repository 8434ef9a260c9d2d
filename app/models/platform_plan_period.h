#pragma once
// The billing periods of the operator's plans.

namespace velquin {

enum class PlatformPlanPeriod {
    month,
    quarter,
    halfYear,
    year,
    twoYear,
    threeYear,
    onetime,
    resetTraffic,
};

}  // namespace velquin
