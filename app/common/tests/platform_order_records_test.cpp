/*
 * Checks how order, quote, payment method and checkout payloads are read and what is computed from
 * them. Small JSON payloads go through the fromJson functions, and the results are compared as
 * whole cents, seconds or milliseconds. The cases gather around the points where money and time go
 * wrong: rounding, values beyond 64 bits, and fields that are missing or of another type.
 */
#include "app/common/platform_order_records.h"

#include <gtest/gtest.h>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;
using base::parseJson;

// Starts from an order that can be read and replaces top-level keys, so a case names only what it
// changes. Nested objects are replaced whole and not merged: passing a plan with only a name also
// removes its id.
base::Json order(base::Json extra) {
    Json j = {{"trade_no", "T1"},
              {"status", 0},
              {"plan", {{"id", 3}}},
              {"period", "month_price"},
              {"total_amount", 1990}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

TEST(PlatformOrderRecordsTest, QuoteOperationAmountsAndComparison) {
    struct Op {
        const char* json;
        const char* operation;
    };
    // The numeric type is only a fallback: an "operation" text wins over it, as in the last row.
    // Types that are unknown, missing or not numbers mean "new".
    for (const Op& c :
         {Op{R"({"total_amount": 1, "type": 3})", "change"},
          Op{R"({"total_amount": 1, "type": 2})", "renewal"},
          Op{R"({"total_amount": 1, "type": 4})", "reset"},
          Op{R"({"total_amount": 1, "type": 7})", "new"},
          Op{R"({"total_amount": 1, "type": "2"})", "new"}, Op{R"({"total_amount": 1})", "new"},
          Op{R"({"total_amount": 1, "type": 3, "operation": "upgrade"})", "upgrade"}})
        EXPECT_EQ(PlatformOrderQuote::fromJson(parseJson(c.json)).operation, c.operation) << c.json;

    PlatformOrderQuote q = PlatformOrderQuote::fromJson(
        parseJson(R"({"total_amount": 1000.9, "balance_amount": 200, "discount_amount": 100,
                      "surplus_amount": 50, "surplus_credit": 80, "expired_at": 5})"));
    EXPECT_EQ(q.totalCents, 1000);
    // The original price is total plus balance plus discount, here 1000 + 200 + 100 = 1300.
    // Surplus adds only what exceeds the surplus credit: 50 against 80 adds nothing, while 120
    // against 80 below adds 40 and gives 1340.
    EXPECT_EQ(q.original(), 1300);
    const std::vector<std::pair<std::string, int64_t>> expected = {{"total_amount", 1000},
                                                                   {"discount_amount", 100},
                                                                   {"balance_amount", 200},
                                                                   {"surplus_amount", 50},
                                                                   {"surplus_credit", 80}};
    EXPECT_EQ(q.expected(), expected);
    EXPECT_EQ(q.expectedJson(), parseJson(R"({"total_amount": 1000, "discount_amount": 100,
        "balance_amount": 200, "surplus_amount": 50, "surplus_credit": 80})"));
    PlatformOrderQuote more = q;
    more.surplusCents = 120;
    EXPECT_EQ(more.original(), 1340);

    PlatformOrderQuote later = q;
    later.newExpiry = 99;
    // A different new expiry alone does not make quotes differ, but the current expiry, the
    // operation and the surplus amount do.
    EXPECT_TRUE(q.sameAmounts(later));
    PlatformOrderQuote current = q;
    current.currentExpiry = 10;
    EXPECT_FALSE(q.sameAmounts(current));
    EXPECT_FALSE(q.sameAmounts(more));
    PlatformOrderQuote renewal = q;
    renewal.operation = "renewal";
    EXPECT_FALSE(q.sameAmounts(renewal));

    for (const char* bad :
         {R"({})", R"({"total_amount": "1"})", R"({"total_amount": 1, "discount_amount": "2"})",
          R"({"total_amount": 1, "operation": 2})", R"({"total_amount": 1e300})",
          R"({"total_amount": 9223372036854775808})", R"({"total_amount": -1e19})"})
        EXPECT_THROW(PlatformOrderQuote::fromJson(parseJson(bad)), std::exception) << bad;
}

TEST(PlatformOrderRecordsTest, OrderReadsItsPlanPeriodAndPayment) {
    const PlatformOrder o = PlatformOrder::fromJson(order({{"period", "year_price"},
                                                           {"handling_amount", 30},
                                                           {"payment_id", 2},
                                                           {"payment", {{"name", "Card"}}},
                                                           {"created_at", 1000},
                                                           {"paid_at", 1200}}),
                                                    2'000'000);
    EXPECT_EQ(o.tradeNumber, "T1");
    EXPECT_EQ(o.plan.id, 3);
    EXPECT_EQ(o.period, PlatformPlanPeriod::year);
    EXPECT_EQ(o.quote.totalCents, 1990);
    EXPECT_EQ(o.handlingCents, 30);
    EXPECT_EQ(o.paymentMethodId, 2);
    EXPECT_EQ(o.paymentMethodName, "Card");
    EXPECT_EQ(o.receivedMs, 2'000'000);
    EXPECT_EQ(o.paidSec, 1200);
    // A payment object without a name is accepted and leaves the name empty, whereas a name that
    // is not text fails the whole order in the list below.
    EXPECT_FALSE(PlatformOrder::fromJson(order({{"payment", {{"id", 1}}}}), 0).paymentMethodName);

    for (const Json& bad : {order({{"period", "week_price"}}), order({{"trade_no", nullptr}}),
                            order({{"plan", nullptr}}), order({{"plan", {{"name", "no id"}}}}),
                            order({{"payment", "Card"}}), order({{"payment", {{"name", 1}}}}),
                            order({{"status", "0"}})})
        EXPECT_THROW(PlatformOrder::fromJson(bad, 0), std::exception) << bad.dump();
}

TEST(PlatformOrderRecordsTest, PaymentDeadlineOnTheServiceClock) {
    const PlatformOrder o =
        PlatformOrder::fromJson(order({{"created_at", 1000}, {"server_time", 1600}}), 2'000'000);
    // The receipt time of 2,000,000 ms pairs with service time 1600 s, so five seconds later the
    // service clock stands at 1605. Payment is due 900 seconds after creation, at 1900, which
    // leaves 295. Part seconds are rounded up, so 294.9 also gives 295, and a deadline that has
    // passed gives 0.
    EXPECT_EQ(o.paymentSecondsRemaining(2'005'000), 295);
    EXPECT_EQ(o.paymentSecondsRemaining(2'005'100), 295);
    EXPECT_EQ(o.paymentSecondsRemaining(2'299'999), 1);
    EXPECT_EQ(o.paymentSecondsRemaining(9'000'000), 0);

    const PlatformOrder expires = PlatformOrder::fromJson(order({{"expires_at", 60}}), 0);
    EXPECT_EQ(expires.paymentSecondsRemaining(500), 60);

    struct None {
        Json order;
        const char* why;
    };
    // No value means that there is no usable deadline, which is different from 0 for one that has
    // passed. Times too large for the arithmetic end up here as well and must not wrap round to a
    // wrong number.
    for (const None& c : {
             None{order({{"status", 1}, {"expires_at", 60}}), "activating"},
             None{order({{"created_at", 0}}), "created at 0"},
             None{order({}), "no deadline"},
             None{order({{"expires_at", INT64_MAX}}), "deadline overflows"},
             None{order({{"created_at", INT64_MAX - 100}}), "created overflows"},
             None{order({{"expires_at", 60}, {"server_time", INT64_MAX / 10}}), "server overflows"},
         })
        EXPECT_FALSE(PlatformOrder::fromJson(c.order, 0).paymentSecondsRemaining(0)) << c.why;
}

TEST(PlatformOrderRecordsTest, PaymentMethodFeesAndTotals) {
    const auto method = [](const char* text) {
        return PlatformPaymentMethod::fromJson(parseJson(text));
    };
    const PlatformPaymentMethod m = method(
        R"({"id": 4, "name": "Card", "handling_fee_fixed": 30, "handling_fee_percent": 2.5})");
    // 2.5 percent of 1990 is 49.75; with the fixed 30 that makes 79.75, rounded to 80.
    EXPECT_EQ(m.handlingFeeInCents(1990), 80);
    EXPECT_EQ(m.totalInCents(1990), 2070);
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_percent": 0.05})").handlingFeeInCents(1000), 1);
    // Halves are rounded away from zero: 0.05 percent of 1000 is 0.5 and gives 1, and the negative
    // amount gives -1.
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_percent": 0.05})").handlingFeeInCents(-1000), -1);
    EXPECT_EQ(method(R"({"id": 1})").totalInCents(500), 500);
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_fixed": 29.5})").fixedFeeCents, 30);
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_percent": " 1.5 "})").feePercent, 1.5);
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_fixed": null})").fixedFeeCents, std::nullopt);
    // A fee too large for 64 bits stops at the maximum, and adding it up must not overflow.
    EXPECT_EQ(method(R"({"id": 1, "handling_fee_percent": 1e300})").handlingFeeInCents(INT64_MAX),
              INT64_MAX);

    try {
        method(R"({"id": 1, "handling_fee_percent": "NaN"})");
        ADD_FAILURE() << "NaN fee read";
    } catch (const PlatformFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid payment fee");
    }
    // Fees may come as numeric text, but an empty string is an error and not a missing fee; only
    // null or an absent key means there is none.
    for (const char* bad :
         {R"({"id": 1, "handling_fee_fixed": "abc"})", R"({"id": 1, "handling_fee_fixed": true})",
          R"({"id": 1, "handling_fee_fixed": ""})", R"({"id": 1, "handling_fee_fixed": 1e300})",
          R"({"name": "no id"})"})
        EXPECT_THROW(method(bad), std::exception) << bad;
}

// Both parts must fit: the type has to be -1 and the data a JSON true. The text "true" or another
// type leaves the checkout unsettled.
TEST(PlatformOrderRecordsTest, CheckoutSettlesOnlyOnMinusOneAndTrue) {
    EXPECT_TRUE((PlatformCheckout{-1, true}).settled());
    EXPECT_FALSE((PlatformCheckout{-1, "true"}).settled());
    EXPECT_FALSE((PlatformCheckout{0, true}).settled());
    EXPECT_FALSE((PlatformCheckout{1, {{"url", "https://pay.example/"}}}).settled());
}

TEST(PlatformOrderRecordsTest, IntegersOutsideTheRangeAreNoIntegers) {
    struct Case {
        const char* json;
        std::optional<int64_t> value;
    };
    // Fractions are cut towards zero, so -7.9 gives -7. Both ends of the 64-bit range are
    // accepted, while a value one past the top gives no result instead of wrapping to a negative
    // number.
    for (const Case& c :
         {Case{"7.9", 7}, Case{"-7.9", -7}, Case{"9223372036854775807", INT64_MAX},
          Case{"9223372036854775808", std::nullopt}, Case{"-9223372036854775808", INT64_MIN},
          Case{"1e19", std::nullopt}, Case{"-1e19", std::nullopt}, Case{"\"1\"", std::nullopt},
          Case{"true", std::nullopt}})
        EXPECT_EQ(platformInteger(parseJson(c.json)), c.value) << c.json;
}

}  // namespace
}  // namespace velquin
