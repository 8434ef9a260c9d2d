#pragma once
// The records of buying a plan: the quote of a plan and period, the order with its payment
// deadline, the payment methods with their handling fees and the checkout answer. Amounts are
// integers in cents; times from the service are whole seconds since the Unix epoch.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_plan_records.h"
#include "base/json.h"

namespace velquin {

struct PlatformOrderQuote {
    int64_t totalCents = 0;
    int64_t discountCents = 0;
    int64_t balanceCents = 0;
    int64_t surplusCents = 0;
    int64_t surplusCreditCents = 0;
    std::string operation;  // "new", "renewal", "change", "reset" or the service's word
    std::optional<int64_t> currentExpiry;
    std::optional<int64_t> newExpiry;

    static PlatformOrderQuote fromJson(const base::Json& json);

    // The five amounts under their JSON names, as order creation sends them back.
    std::vector<std::pair<std::string, int64_t>> expected() const;
    base::Json expectedJson() const;
    // The price before deductions.
    int64_t original() const;
    // Same amounts, operation and current expiry (the new expiry is not compared).
    bool sameAmounts(const PlatformOrderQuote& other) const;
    bool operator==(const PlatformOrderQuote&) const = default;
};

struct PlatformOrder {
    std::string tradeNumber;
    int64_t status = 0;  // 0 unpaid, 1 activating, 2 cancelled, 3 completed, 4 credited
    PlatformPlan plan;
    PlatformPlanPeriod period = PlatformPlanPeriod::month;
    PlatformOrderQuote quote;
    int64_t handlingCents = 0;
    std::optional<int64_t> paymentMethodId;
    std::optional<std::string> paymentMethodName;
    std::optional<int64_t> createdSec;
    std::optional<int64_t> expiresSec;
    std::optional<int64_t> serverSec;
    int64_t receivedMs = 0;
    std::optional<int64_t> paidSec;

    // receivedAtMs: wall-clock milliseconds when the answer arrived, the clock's now by default.
    static PlatformOrder fromJson(const base::Json& json,
                                  std::optional<int64_t> receivedAtMs = std::nullopt);

    bool unfinished() const { return status == 0 || status == 1; }
    // Whole seconds left to pay (rounded up, never below 0) on the service's clock; none when
    // the order is not unpaid, has no deadline or the arithmetic overflows.
    std::optional<int64_t> paymentSecondsRemaining(
        std::optional<int64_t> nowMs = std::nullopt) const;
    bool operator==(const PlatformOrder&) const = default;
};

struct PlatformPaymentMethod {
    int64_t id = 0;
    std::string name;
    std::string icon;
    std::optional<int64_t> fixedFeeCents;
    std::optional<double> feePercent;

    static PlatformPaymentMethod fromJson(const base::Json& json);

    int64_t handlingFeeInCents(int64_t amountCents) const;
    int64_t totalInCents(int64_t amountCents) const;
    bool operator==(const PlatformPaymentMethod&) const = default;
};

struct PlatformCheckout {
    int64_t type = 0;
    base::Json data;

    // Paid from the balance: no payment step.
    bool settled() const { return type == -1 && data.is_boolean() && data.get<bool>(); }
};

}  // namespace velquin
