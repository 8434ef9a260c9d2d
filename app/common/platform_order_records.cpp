/*
 * Reads quotes, orders and payment methods from the service's JSON and does the money and
 * countdown arithmetic on them. An order takes its quote from its own JSON object, and the time it
 * was received is kept so that the countdown can later follow the service's clock. Missing
 * required fields throw, while optional ones become zero, an empty text or an empty optional. Sums
 * of cents stop at the int64_t limits instead of wrapping; time arithmetic that overflows gives no
 * result.
 */
#include "app/common/platform_order_records.h"

#include <QString>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"
#include "base/executor.h"

namespace velquin {
namespace {

using base::Json;

int64_t requiredNumber(const Json& json, const char* key) {
    const auto n = platformNumber(json, key);
    if (!n)
        throw std::invalid_argument(key);
    return *n;
}

// A fee: none when absent or null, a number as it is, a text holding a number parsed.
std::optional<double> feeOf(const Json& json, const char* key) {
    const Json* v = base::findMember(json, key);
    if (!v || v->is_null())
        return std::nullopt;
    double d = 0;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        const std::string text =
            QString::fromStdString(v->get<std::string>()).trimmed().toStdString();
        char* end = nullptr;
        // strtod stops at the first character it can't use, so "2.5%" leaves end before the "%"
        // and is refused. Empty text needs its own test, because there end already equals the end
        // of the string.
        d = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size())
            throw std::invalid_argument(key);
    } else {
        throw std::invalid_argument(key);
    }
    // Text such as "inf", "nan" or "1e999" gets through strtod and is stopped here.
    if (!std::isfinite(d))
        throw PlatformFormatError("Invalid payment fee");
    return d;
}

int64_t saturated(double d) {
    // NaN must be handled first: it is not below zero, so the last line would turn it into the
    // maximum.
    if (std::isnan(d))
        return 0;
    if (const auto n = platformRounded(d))
        return *n;
    return d < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

int64_t saturatedSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // An addition overflows only when both operands have the same sign, so the sign of b alone
    // tells which limit was passed.
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

PlatformOrderQuote PlatformOrderQuote::fromJson(const Json& json) {
    if (!json.is_object())
        throw std::invalid_argument("quote");
    PlatformOrderQuote q;
    // The total is the one amount a quote can't do without; the others fall back to 0.
    q.totalCents = requiredNumber(json, "total_amount");
    q.discountCents = platformNumber(json, "discount_amount").value_or(0);
    q.balanceCents = platformNumber(json, "balance_amount").value_or(0);
    q.surplusCents = platformNumber(json, "surplus_amount").value_or(0);
    q.surplusCreditCents = platformNumber(json, "surplus_credit").value_or(0);
    if (const auto operation = platformText(json, "operation")) {
        q.operation = *operation;
    } else {
        const Json* type = base::findMember(json, "type");
        const auto code = type ? platformInteger(*type) : std::nullopt;
        // The numeric code is used only when there is no operation text. An empty optional equals
        // none of these numbers, so a missing or other code becomes "new".
        q.operation = code == 2 ? "renewal" : code == 3 ? "change" : code == 4 ? "reset" : "new";
    }
    q.currentExpiry = platformNumber(json, "current_expired_at");
    q.newExpiry = platformNumber(json, "expired_at");
    return q;
}

// The one list of amounts that is both sent with an order and compared by sameAmounts; an entry
// added here affects both.
std::vector<std::pair<std::string, int64_t>> PlatformOrderQuote::expected() const {
    return {{"total_amount", totalCents},
            {"discount_amount", discountCents},
            {"balance_amount", balanceCents},
            {"surplus_amount", surplusCents},
            {"surplus_credit", surplusCreditCents}};
}

Json PlatformOrderQuote::expectedJson() const {
    Json j = Json::object();
    for (const auto& [key, value] : expected())
        j[key] = value;
    return j;
}

// Rebuilds the price before deductions by adding back balance, discount and the part of the
// surplus that was not credited. With total 700, balance 200, discount 100, surplus 500 and credit
// 300 the result is 1200. A credit larger than the surplus adds nothing.
int64_t PlatformOrderQuote::original() const {
    int64_t surplus = 0;
    if (__builtin_sub_overflow(surplusCents, surplusCreditCents, &surplus))
        surplus = surplusCents > 0 ? std::numeric_limits<int64_t>::max() : 0;
    return saturatedSum(saturatedSum(saturatedSum(totalCents, balanceCents), discountCents),
                        std::max<int64_t>(0, surplus));
}

// newExpiry is not compared, so quotes that differ only there count as the same.
bool PlatformOrderQuote::sameAmounts(const PlatformOrderQuote& other) const {
    return expected() == other.expected() && operation == other.operation &&
           currentExpiry == other.currentExpiry;
}

PlatformOrder PlatformOrder::fromJson(const Json& json, std::optional<int64_t> receivedAtMs) {
    if (!json.is_object())
        throw std::invalid_argument("order");
    PlatformOrder o;
    const auto trade = platformText(json, "trade_no");
    if (!trade)
        throw std::invalid_argument("trade_no");
    o.tradeNumber = *trade;
    o.status = requiredNumber(json, "status");
    const Json* plan = base::findMember(json, "plan");
    if (!plan || !plan->is_object())
        throw std::invalid_argument("plan");
    o.plan = PlatformPlan::fromJson(*plan);
    const auto period = periodOfPriceKey(platformText(json, "period").value_or(""));
    if (!period)
        throw std::invalid_argument("period");
    o.period = *period;
    // The amounts lie directly in the order object, so an order without "total_amount" is refused
    // too.
    o.quote = PlatformOrderQuote::fromJson(json);
    o.handlingCents = platformNumber(json, "handling_amount").value_or(0);
    o.paymentMethodId = platformNumber(json, "payment_id");
    // An absent or null payment leaves the method name empty; any other value that is not an
    // object is an error.
    if (const Json* payment = base::findMember(json, "payment"); payment && !payment->is_null()) {
        if (!payment->is_object())
            throw std::invalid_argument("payment");
        o.paymentMethodName = platformText(*payment, "name");
    }
    o.createdSec = platformNumber(json, "created_at");
    o.expiresSec = platformNumber(json, "expires_at");
    o.serverSec = platformNumber(json, "server_time");
    o.paidSec = platformNumber(json, "paid_at");
    // This must be close to the arrival of the reply, since paymentSecondsRemaining treats it as
    // the local moment at which server_time was true.
    o.receivedMs = receivedAtMs ? *receivedAtMs : base::Executor::current().clock().wallMillis();
    return o;
}

// None means there is no countdown to show (status not 0, no usable deadline or an overflow),
// while 0 means that the deadline has passed.
std::optional<int64_t> PlatformOrder::paymentSecondsRemaining(std::optional<int64_t> nowMs) const {
    if (status != 0)
        return std::nullopt;
    int64_t deadline = 0;
    if (expiresSec) {
        deadline = *expiresSec;
    } else if (createdSec && *createdSec > 0) {
        // Without an explicit expiry the deadline is 900 seconds after creation, so an order
        // created at 1000 ends at 1900.
        if (__builtin_add_overflow(*createdSec, int64_t(900), &deadline))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    int64_t now = nowMs ? *nowMs : base::Executor::current().clock().wallMillis();
    // Moves now onto the service's clock, which cancels a wrong local clock. With server_time
    // 1000, receipt at 5000000 ms and now at 5060000 ms, now becomes 1060000 ms; a deadline of
    // 1900 then leaves 840 seconds. Without server_time the local clock is used as it is.
    if (serverSec) {
        int64_t serverMs = 0;
        if (__builtin_mul_overflow(*serverSec, int64_t(1000), &serverMs) ||
            __builtin_add_overflow(now, serverMs, &now) ||
            __builtin_sub_overflow(now, receivedMs, &now))
            return std::nullopt;
    }
    int64_t deadlineMs = 0;
    int64_t left = 0;
    if (__builtin_mul_overflow(deadline, int64_t(1000), &deadlineMs) ||
        __builtin_sub_overflow(deadlineMs, now, &left))
        return std::nullopt;
    if (left <= 0)
        return 0;
    // Rounds up, so 1500 ms shows as 2 and the last millisecond still as 1. Adding 999 before
    // dividing could overflow for very large values.
    return left / 1000 + (left % 1000 != 0 ? 1 : 0);
}

PlatformPaymentMethod PlatformPaymentMethod::fromJson(const Json& json) {
    if (!json.is_object())
        throw std::invalid_argument("payment method");
    PlatformPaymentMethod m;
    m.id = requiredNumber(json, "id");
    m.name = platformText(json, "name").value_or("");
    m.icon = platformText(json, "icon").value_or("");
    if (const auto fixed = feeOf(json, "handling_fee_fixed")) {
        // The fixed fee is rounded to whole cents, and a value that can't be converted is an error
        // rather than no fee. The percentage below keeps its fraction.
        m.fixedFeeCents = platformRounded(*fixed);
        if (!m.fixedFeeCents)
            throw std::invalid_argument("handling_fee_fixed");
    }
    m.feePercent = feeOf(json, "handling_fee_percent");
    return m;
}

int64_t PlatformPaymentMethod::handlingFeeInCents(int64_t amountCents) const {
    // The percentage applies to the amount alone, not to the fixed fee. For 1000 cents at 2.5
    // percent plus 30 fixed the fee is 25 + 30 = 55, and totalInCents gives 1055.
    const double percent = double(amountCents) * feePercent.value_or(0) / 100;
    return saturatedSum(saturated(percent), fixedFeeCents.value_or(0));
}

int64_t PlatformPaymentMethod::totalInCents(int64_t amountCents) const {
    return saturatedSum(amountCents, handlingFeeInCents(amountCents));
}

}  // namespace velquin
