/*
 * Tests buying a plan against canned order and payment routes. Each test starts signed in, since
 * the world's constructor logs in, and the purchase notifier refuses to work without a session.
 * Creating an order first fetches the existing ones, refuses if one is unfinished, checks the
 * session again and only then saves. The rest covers checkout and status answers, the payment
 * method cache and the slot for a requested plan.
 */
#include "app/providers/platform_purchase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/common/util/message_exception.h"
#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;

base::Json orderJson(const char* trade, int status) {
    return {{"trade_no", trade},       {"status", status},     {"plan", {{"id", 1}}},
            {"period", "month_price"}, {"total_amount", 1990}, {"created_at", 1000}};
}

// The routes read orders and methods at the time of each request, so a test changes the next
// answer by assigning the member. They capture this, so the object must stay where it was built.
struct PurchaseWorld : AccountWorld {
    base::Json orders = base::Json::array();
    base::Json methods = base::Json::array({{{"id", 1}, {"name", "Card"}}});
    PurchaseWorld() {
        routes["GET user/order/fetch"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", orders}}, 50};
        };
        routes["POST user/order/save"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", "T100"}}};
        };
        routes["GET user/order/getPaymentMethod"] = [this](const net::HttpRequest&,
                                                           const base::Json&) {
            return Answer{200, {{"data", methods}}, 50};
        };
        run(account().login("demo@velquin.test", "p"));
    }
    PlatformPurchase& purchase() { return container->notifier(platformPurchaseProvider); }
    size_t count(const std::string& call) { return bodiesOf(call).size(); }
    PlatformOrderQuote quote() {
        return PlatformOrderQuote::fromJson({{"total_amount", 1990}, {"discount_amount", 10}});
    }
};

TEST(PlatformPurchaseTest, SignedOutEveryOperationFailsBeforeAnyRequest) {
    PurchaseWorld w;
    w.run(w.account().logout());
    // Taken after the sign-out, so that requests made by the sign-out itself do not count.
    const size_t before = w.calls().size();
    try {
        w.run(w.purchase().orders());
        ADD_FAILURE() << "orders while signed out";
    } catch (const PlatformApiException& e) {
        EXPECT_EQ(e.message(), "Sign in to sync your plan.");
        EXPECT_TRUE(e.sessionEnded());
        // Both are empty because the refusal is made locally, with no server answer to take them
        // from.
        EXPECT_FALSE(e.code());
        EXPECT_FALSE(e.statusCode());
    }
    EXPECT_THROW(w.run(w.purchase().paymentMethods()), PlatformApiException);
    EXPECT_THROW(w.run(w.purchase().create(1, PlatformPlanPeriod::month, "", w.quote())),
                 PlatformApiException);
    EXPECT_THROW(w.run(w.purchase().status("T1")), PlatformApiException);
    EXPECT_EQ(w.calls().size(), before);
}

TEST(PlatformPurchaseTest, CreateSendsTheQuoteAndRefusesWhileAnOrderIsUnfinished) {
    PurchaseWorld w;
    // Orders in status 2 and 3 are finished and do not block a new one.
    w.orders = base::Json::array({orderJson("T1", 2), orderJson("T2", 3)});
    EXPECT_EQ(w.run(w.purchase().create(5, PlatformPlanPeriod::year, "SAVE", w.quote())), "T100");
    const auto bodies = w.bodiesOf("POST user/order/save");
    ASSERT_EQ(bodies.size(), 1u);
    // The quote was built from two amounts only; the three it lacked are sent as explicit zeros.
    EXPECT_EQ(bodies[0], base::parseJson(R"({"plan_id": 5, "period": "year_price",
        "coupon_code": "SAVE", "expected_total_amount": 1990, "expected_quote": {
        "total_amount": 1990, "discount_amount": 10, "balance_amount": 0, "surplus_amount": 0,
        "surplus_credit": 0}})"));

    // The unfinished order stands second, behind a finished one, so a check of the first order
    // alone would miss it. The save count below stays at 1, which shows that the refusal comes
    // before the save request.
    for (int status : {0, 1}) {
        w.orders = base::Json::array({orderJson("T1", 3), orderJson("T3", status)});
        try {
            w.run(w.purchase().create(5, PlatformPlanPeriod::year, "", w.quote()));
            ADD_FAILURE() << "created beside status " << status;
        } catch (const MessageException& e) {
            EXPECT_STREQ(e.what(),
                         "Continue or cancel your unfinished order before choosing again.");
        }
    }
    EXPECT_EQ(w.count("POST user/order/save"), 1u);

    // Signed out while the orders were fetched: no order either.
    w.orders = base::Json::array();
    // The order fetch takes 50 ms and the sign-out starts while it is open. The order list is
    // empty, so only a second look at the session can stop the save. The message differs from the
    // one given to a caller who was signed out from the start.
    auto create = w.purchase().create(5, PlatformPlanPeriod::year, "", w.quote());
    auto out = w.account().logout();
    w.run(std::move(out));
    try {
        w.run(std::move(create));
        ADD_FAILURE() << "created after a sign-out";
    } catch (const PlatformApiException& e) {
        EXPECT_EQ(e.message(), "Your sign-in has expired. Verify your account and continue.");
        EXPECT_TRUE(e.sessionEnded());
    }
    EXPECT_EQ(w.count("POST user/order/save"), 1u);

    // An answer without a trade number is the generic error.
    w.run(w.account().login("demo@velquin.test", "p"));
    w.routes["POST user/order/save"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", ""}}};
    };
    EXPECT_THROW(w.run(w.purchase().create(5, PlatformPlanPeriod::year, "", w.quote())),
                 PlatformApiException);
}

TEST(PlatformPurchaseTest, CheckoutStatusAndAnswersWithoutRecords) {
    PurchaseWorld w;
    w.routes["POST user/order/checkout"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"type", -1}, {"data", true}}};
    };
    w.routes["GET user/order/check"] = [](const net::HttpRequest& r, const base::Json&) {
        return Answer{200, {{"data", r.url.find("trade_no=T1") != std::string::npos ? 3 : 0}}};
    };
    EXPECT_TRUE(w.run(w.purchase().resume("T1")).settled());
    // With no method passed to resume(), the request carries method 0.
    EXPECT_EQ(w.bodiesOf("POST user/order/checkout").at(0),
              base::parseJson(R"({"trade_no": "T1", "method": 0})"));
    EXPECT_EQ(w.run(w.purchase().status("T1")), 3);

    w.routes["POST user/order/checkout"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"type", "1"}, {"data", {{"url", "https://pay.example/"}}}}};
    };
    EXPECT_THROW(w.run(w.purchase().resume("T1", 2)), PlatformApiException);
    w.routes["GET user/order/check"] = [](const net::HttpRequest&, const base::Json&) {
        // The same status as a string is refused; only the number 3 was accepted above.
        return Answer{200, {{"data", "3"}}};
    };
    EXPECT_THROW(w.run(w.purchase().status("T1")), PlatformApiException);

    // One order with an unknown period fails the whole list.
    w.orders = base::Json::array({orderJson("T1", 3), orderJson("T2", 3)});
    w.orders[1]["period"] = "week_price";
    EXPECT_THROW(w.run(w.purchase().orders()), PlatformApiException);
}

TEST(PlatformPurchaseTest, PaymentMethodsAreCachedPerTokenForFiveMinutes) {
    PurchaseWorld w;
    const char* call = "GET user/order/getPaymentMethod";
    EXPECT_EQ(w.run(w.purchase().paymentMethods()).at(0).name, "Card");
    w.run(w.purchase().paymentMethods());
    EXPECT_EQ(w.count(call), 1u);
    w.loop.advance(base::Millis(299'000));
    w.run(w.purchase().paymentMethods());
    EXPECT_EQ(w.count(call), 1u);
    // At 299 s the cached list was still used. This second makes it 300 s, and the next read asks
    // the server again.
    w.loop.advance(base::Millis(1'000));
    w.run(w.purchase().paymentMethods());
    EXPECT_EQ(w.count(call), 2u);

    w.run(w.purchase().reloadPaymentMethods());
    EXPECT_EQ(w.count(call), 3u);

    // Another session of the same account asks again.
    w.run(w.account().logout());
    // The account is the same but the token is new, and the cache belongs to the token.
    w.run(w.account().login("demo@velquin.test", "p"));
    w.run(w.purchase().paymentMethods());
    EXPECT_EQ(w.count(call), 4u);

    // A drop while a fetch runs keeps that answer out of the cache.
    auto first = w.purchase().paymentMethods();  // cached: no request
    // Lets the first read finish on the cached list before the reloads drop it.
    w.loop.runUntilIdle();
    auto reload = w.purchase().reloadPaymentMethods();
    // Overlapping reloads do not join here: each sends its own request, which takes the count from
    // 4 to 6. The second drops the cache while the first is still fetching, so the list cached
    // afterwards has to come from the second answer.
    auto again = w.purchase().reloadPaymentMethods();
    w.run(std::move(first));
    w.run(std::move(reload));
    w.run(std::move(again));
    EXPECT_EQ(w.count(call), 6u);
    w.run(w.purchase().paymentMethods());
    EXPECT_EQ(w.count(call), 6u);

    // Empty answers are never cached.
    w.methods = base::Json::array();
    w.run(w.purchase().reloadPaymentMethods());
    // The reload was request 7. This read becomes request 8 because the empty list was not kept.
    EXPECT_TRUE(w.run(w.purchase().paymentMethods()).empty());
    EXPECT_EQ(w.count(call), 8u);

    // A bad fee fails the whole list and leaves no cache.
    w.methods = base::Json::array({{{"id", 1}}, {{"id", 2}, {"handling_fee_fixed", true}}});
    EXPECT_THROW(w.run(w.purchase().paymentMethods()), PlatformApiException);
}

TEST(PlatformPurchaseTest, StorePlanRequestHoldsOnePlan) {
    PurchaseWorld w;
    EXPECT_EQ(w.container->read(storePlanRequestProvider), std::nullopt);
    w.container->notifier(storePlanRequestProvider).setState(7);
    // The second request replaces the first; nothing is queued.
    w.container->notifier(storePlanRequestProvider).setState(9);
    EXPECT_EQ(w.container->read(storePlanRequestProvider), 9);
}

}  // namespace
}  // namespace velquin
