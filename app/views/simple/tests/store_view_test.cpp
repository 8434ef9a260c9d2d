// The Store tab, the order list and the coupon picker on screen over the account tests'
// service double: what they load, when they reload and where their taps lead.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/platform_login.h"
#include "app/views/simple/store.h"
#include "app/views/store/coupons.h"
#include "app/views/store/order_details.h"
#include "app/views/store/orders.h"
#include "app/views/store/payment.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using testing::Answer;
using namespace std::chrono_literals;

base::Json planJson(int id, const char* name, base::Json prices) {
    base::Json p = {{"id", id},     {"name", name},           {"show", true},
                    {"sell", true}, {"transfer_enable", 100}, {"device_limit", 3}};
    for (auto& [k, v] : prices.items()) {
        p[k] = v;
    }
    return p;
}

base::Json orderJson(const char* trade, int status) {
    return {
        {"trade_no", trade},       {"status", status},     {"plan", {{"id", 1}, {"name", "Basic"}}},
        {"period", "month_price"}, {"total_amount", 1000}, {"balance_amount", 500},
        {"handling_amount", 30},   {"created_at", 1000}};
}

class StoreViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        w.routes["GET guest/plan/fetch"] = [this](const net::HttpRequest&, const base::Json&) {
            ++guestLoads;
            return Answer{
                200,
                {{"data",
                  base::Json::array(
                      {planJson(1, "Basic", {{"month_price", 1000}}),
                       planJson(2, "Pro", {{"month_price", 3000}, {"quarter_price", 8400}})})}}};
        };
        w.routes["GET user/plan/fetch"] = w.routes["GET guest/plan/fetch"];
        w.routes["GET user/order/fetch"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", orders}}};
        };
        w.routes["GET user/order/detail"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", orderJson("T3", 3)}}};
        };
        w.routes["POST user/order/preview"] = [](const net::HttpRequest&, const base::Json& b) {
            if (b.contains("coupon_code") && b["coupon_code"] != "WELCOME10") {
                return Answer{400, {{"message", "This coupon is not valid."}}};
            }
            return Answer{200, {{"data", {{"total_amount", 900}}}}};
        };
    }

    void show(ViewPtr home) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return home; },
                s);
        };
        t.pumpView(testing::withAppScopes(*w.container, make<engine::Navigator>(o, nav),
                                          {.size = engine::Size(1280, 880)}));
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            t.pump(100ms);
            w.loop.runUntilIdle();
        }
        t.pump(600ms);
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // Some text on screen holds `part`.
    bool showsPart(const QString& part) {
        return !t.findAll([&](engine::Element& e) {
                     const auto* rich = dynamic_cast<const engine::RichText*>(&e.view());
                     return rich && rich->config.text.toPlainText().contains(part);
                 }).empty();
    }
    template <class V>
    const V* top() {
        auto found = t.findByType<V>();
        return found.empty() ? nullptr : &static_cast<const V&>(found.back()->view());
    }
    void tapKey(const std::string& key) {
        engine::Element* e = t.find(t.findByKey(engine::valueKey(QString::fromStdString(key))));
        ASSERT_NE(e, nullptr) << key;
        t.tap(e);
        settle();
    }
    void signIn() {
        w.run(w.account().login("demo@velquin.test", "pass"));
        settle();
    }

    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> nav =
        engine::globalKey<engine::NavigatorState>();
    testing::AccountWorld w;
    engine::ViewTester t{{1280, 880}};
    base::Json orders = base::Json::array();
    int guestLoads = 0;
};

TEST_F(StoreViewTest, ReloadsOnEachEntryToTheTabAndBuysTheChosenPeriod) {
    w.container->notifier(currentPageLabelProvider).setState(PageLabel::simpleStore);
    show(make<SimpleStoreView>());
    EXPECT_TRUE(shows("Basic"));
    EXPECT_TRUE(shows("Pro"));
    const int afterOpen = guestLoads;
    EXPECT_GE(afterOpen, 1);

    // Staying does not reload; each entry from another tab does, once.
    settle();
    EXPECT_EQ(guestLoads, afterOpen);
    auto& label = w.container->notifier(currentPageLabelProvider);
    for (int entry = 1; entry <= 2; ++entry) {
        label.setState(PageLabel::simpleConnection);
        settle();
        label.setState(PageLabel::simpleStore);
        settle();
        EXPECT_EQ(guestLoads, afterOpen + entry);
    }

    // A plan request selects its tier and is cleared after the frame.
    w.container->notifier(storePlanRequestProvider).setState(2);
    settle();
    EXPECT_FALSE(w.container->read(storePlanRequestProvider));
    ASSERT_FALSE(
        t.findByKey(engine::valueKey(QStringLiteral("store-offer-2-quarter_price"))).empty());
    EXPECT_TRUE(shows("Best value"));

    // As a guest the checkout asks for a sign-in first, then opens the payment page.
    tapKey("store-offer-2-quarter_price");
    tapKey("store-checkout");
    ASSERT_NE(top<PlatformLoginPage>(), nullptr);
    EXPECT_EQ(top<StorePaymentPage>(), nullptr);
    w.run(w.account().login("demo@velquin.test", "pass"));
    nav->currentState()->pop();
    settle();
    const StorePaymentPage* page = top<StorePaymentPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->plan.id, 2);
    EXPECT_EQ(page->period, PlatformPlanPeriod::quarter);
    EXPECT_FALSE(page->tradeNo);
}

TEST_F(StoreViewTest, OrdersOpenThePaymentPageForUnfinishedOnesAndDetailsOtherwise) {
    orders = base::Json::array({orderJson("T0", 0), orderJson("T1", 1), orderJson("T5", 5)});
    signIn();
    show(make<StoreOrdersPage>());
    EXPECT_TRUE(shows(QStringLiteral("\u00a515.30")));
    EXPECT_TRUE(showsPart("Buy \u00b7 1970-01-01 08:16\nOrder cancelled"));

    struct Case {
        const char* trade;
        bool payment;
    } cases[] = {{"T0", true}, {"T1", true}, {"T5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        tapKey(std::string("store-order-") + c.trade);
        if (c.payment) {
            const StorePaymentPage* page = top<StorePaymentPage>();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->tradeNo, c.trade);
        } else {
            EXPECT_NE(top<StoreOrderDetailsPage>(), nullptr);
            EXPECT_EQ(top<StorePaymentPage>(), nullptr);
        }
        nav->currentState()->pop();
        settle();
    }
}

// Pushes the coupon picker over an empty home and keeps what it closes with.
struct CouponRun {
    bool closed = false;
    QVariant result;
};
base::Task<void> awaitClose(engine::RoutePtr route, std::shared_ptr<CouponRun> run) {
    run->result = co_await route->popped();
    run->closed = true;
}

TEST_F(StoreViewTest, TheCouponPickerClosesOnlyWithACodeTheServicePriced) {
    signIn();
    show(make<engine::SizedBox>(std::nullopt, std::nullopt));
    auto open = [&] {
        PlatformPlan plan;
        plan.id = 2;
        ViewPtr page = make<StoreCouponsPage>(plan, PlatformPlanPeriod::quarter, std::nullopt);
        auto route = std::make_shared<engine::PageRouteBuilder>(
            [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr { return page; });
        auto run = std::make_shared<CouponRun>();
        awaitClose(route, run).detach();
        nav->currentState()->push(route);
        settle();
        return run;
    };
    auto type = [&](const char* code) {
        engine::Element* field =
            t.find(t.findByKey(engine::valueKey(QStringLiteral("store-coupon-field"))));
        ASSERT_NE(field, nullptr);
        static_cast<orlith::TextFormFieldState&>(
            static_cast<engine::StatefulElement*>(field)->state())
            .didChange(QString::fromUtf8(code));
        settle();
    };

    std::shared_ptr<CouponRun> run = open();
    type("BAD");
    tapKey("store-coupon-apply");
    EXPECT_FALSE(run->closed);
    EXPECT_TRUE(shows("This coupon is not valid."));

    type("  WELCOME10 ");
    tapKey("store-coupon-apply");
    ASSERT_TRUE(run->closed);
    ASSERT_TRUE(run->result.canConvert<StoreCouponResult>());
    EXPECT_EQ(run->result.value<StoreCouponResult>().code, "WELCOME10");
    const std::vector<base::Json> asked = w.bodiesOf("POST user/order/preview");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back()["coupon_code"], "WELCOME10");

    // "No coupon" asks for a quote without one and closes with no code.
    run = open();
    tapKey("store-coupon-none");
    ASSERT_TRUE(run->closed);
    EXPECT_FALSE(run->result.value<StoreCouponResult>().code);
    EXPECT_FALSE(w.bodiesOf("POST user/order/preview").back().contains("coupon_code"));

    // After a sign-out only the session text shows and nothing closes the page.
    run = open();
    w.run(w.account().logout());
    settle();
    EXPECT_TRUE(shows("Your sign-in has expired. Verify your account and continue."));
    EXPECT_TRUE(t.findByKey(engine::valueKey(QStringLiteral("store-coupon-apply"))).empty());
    EXPECT_FALSE(run->closed);
}

TEST_F(StoreViewTest, OrdersAskForASignInFirst) {
    show(make<SimpleStoreView>());
    engine::Element* orders = t.find(t.findAll([](engine::Element& e) {
        const auto* b = dynamic_cast<const orlith::IconButton*>(&e.view());
        return b && b->options.tooltip == "Orders";
    }));
    ASSERT_NE(orders, nullptr);
    t.tap(orders);
    settle();
    EXPECT_NE(top<PlatformLoginPage>(), nullptr);
    EXPECT_EQ(top<StoreOrdersPage>(), nullptr);
}

TEST_F(StoreViewTest, SignedOutPagesShowOnlyTheSessionText) {
    show(make<StoreOrdersPage>());
    EXPECT_TRUE(shows("Your sign-in has expired. Verify your account and continue."));
    EXPECT_TRUE(w.bodiesOf("GET user/order/fetch").empty());
}

}  // namespace
}  // namespace velquin
