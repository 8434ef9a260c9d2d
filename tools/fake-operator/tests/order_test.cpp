// Buying a plan against the operator double over real HTTPS on loopback, as the demo account.

#include <atomic>
#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "app/common/util/message_exception.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Takes the app's purchase flow from quote to paid or cancelled order through its real providers,
// with an HTTPS double as the service. The fixture builds a provider container whose storage, API
// and profile actions are overridden, then logs in the demo account. From there tests act from two
// sides: as the user through the purchase notifier, and as the operator through the double's
// control routes and a clock they can move. Both sides meet in the double's accounts, so a change
// made by a control call is seen in the app's next request.
base::Task<std::string> fetch(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest r;
    r.url = url;
    const auto answer = co_await http->send(r);
    co_return answer.body;
}

// The arguments are taken by value so that they live in the coroutine's frame across the co_await.
// Only the status is returned, which is what the control routes are judged by.
base::Task<int> post(std::shared_ptr<net::HttpClient> http, std::string url, base::Json body) {
    net::HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = base::dumpCompact(body);
    const auto answer = co_await http->send(r);
    co_return answer.statusCode;
}

// The double's wall clock, moved by the test while the double's threads read it.
class MovableClock final : public base::Clock {
public:
    // Both readings come from the same atomic. Time stands still between calls to advance(), which
    // lets tests compare an expiry with now() plus whole days exactly.
    base::TimePoint now() const override { return base::TimePoint(base::Millis(millis_.load())); }
    int64_t wallMillis() const override { return millis_.load(); }
    // The conversion comes first because the counter holds milliseconds: ten minutes adds 600000.
    // The addition is a single atomic step, so a reading thread sees the old time or the new one.
    void advance(std::chrono::seconds by) { millis_ += base::Millis(by).count(); }

private:
    // Starts at the real time and then moves only through advance().
    std::atomic<int64_t> millis_ = base::SystemClock::instance().wallMillis();
};

class OrdersOverHttps : public ::testing::Test {
protected:
    OrdersOverHttps() {
        PlatformConfig config = PlatformConfig::decode(operator_.builtInConfig());
        // With the discovery sources and keys emptied, the service is left with the origins of the
        // built-in config.
        config.discoverySources.clear();
        config.discoveryKeys.clear();
        config.decryptionKeys.clear();
        net::CurlClientOptions o;
        o.resolve = operator_.resolveEntries();
        o.extraRootsPem = operator_.caPem();
        http_ = net::makeCurlHttpClient(o);
        service_ = std::make_shared<PlatformService>(
            std::make_shared<PlatformConfig>(std::move(config)),
            fs::temp_directory_path() / "velquin-orders-https", *storage_, http_, http_);
        // A local copy lets the lambda hold the client itself instead of capturing the fixture.
        auto http = http_;
        auto download = [http](std::string url) { return fetch(http, std::move(url)); };
        app_ = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
            platformStorageProvider.overrideWithValue(storage_),
            platformApiProvider.overrideWithValue(service_),
            platformProfileActionsProvider.overrideWith(
                [download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                    return std::make_shared<MemoryProfileActions>(ref.container(), download);
                })});
        app_->notifier(appVisibleProvider).setState(true);
        app_->read(platformProfileActionsProvider);
        auto& account = app_->notifier(platformAccountProvider);
        loop_.run(account.login("demo@velquin.test", "demo-password"));
        // Login can stop at the device limit. Giving up the first listed device completes it, so
        // that the tests start signed in.
        if (const auto limit = app_->read(platformAccountProvider).loginLimit)
            loop_.run(account.replaceDevices({limit->devices.front().id}));
    }
    // The container holds the service through its override, so it is torn down before the service
    // is closed.
    ~OrdersOverHttps() override {
        app_.reset();
        service_->close();
    }
    PlatformPurchase& purchase() { return app_->notifier(platformPurchaseProvider); }
    // Runs the loop until the double has answered, so the change is in place when this returns.
    // The status lets a test also check refusals such as 400 and 404.
    int control(const std::string& path, base::Json body) {
        return loop_.run(post(http_, operator_.origin("api-a") + "/__control/" + path, body));
    }

    base::VirtualLoop loop_;
    fake::FakeOperator operator_{fake::OperatorOptions{}};
    MovableClock clock_;
    // Built from operator_ and clock_, so both must stay declared above it; they are then also
    // destroyed after it.
    fake::FakeAccounts accounts_{
        operator_, {fake::demoAccount(), fake::noPlanAccount()}, {}, clock_};
    // The service is constructed from a reference to this object, so it is declared before
    // service_ and outlives it.
    std::shared_ptr<platform::InMemorySecureStorage> storage_ =
        std::make_shared<platform::InMemorySecureStorage>();
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
    std::unique_ptr<reactive::Container> app_;
};

TEST_F(OrdersOverHttps, QuoteBuyPayAndCancel) {
    ASSERT_TRUE(app_->notifier(platformAccountProvider).token());
    loop_.run(app_->notifier(platformPlansProvider).reload());
    const auto plans = app_->read(platformPlansProvider).valueOrNull();
    ASSERT_TRUE(plans && !plans->empty());
    EXPECT_EQ(plans->front().prices.at(PlatformPlanPeriod::month), 1990);

    const auto quote = loop_.run(purchase().preview(7, PlatformPlanPeriod::month, "SAVE10"));
    // Amounts are in cents: 1990 less ten percent, 199, is 1791. original() gives back the price
    // before the coupon.
    EXPECT_EQ(quote.totalCents, 1791);
    EXPECT_EQ(quote.original(), 1990);
    const std::string trade =
        loop_.run(purchase().create(7, PlatformPlanPeriod::month, "SAVE10", quote));
    // A second order is refused while the first is still unpaid.
    EXPECT_THROW(loop_.run(purchase().create(7, PlatformPlanPeriod::month, "", quote)),
                 MessageException);

    const auto methods = loop_.run(purchase().paymentMethods());
    ASSERT_EQ(methods.size(), 3u);
    // The total includes the method's fee, here 80 cents on top of 1990.
    EXPECT_EQ(methods[1].totalInCents(1990), 2070);
    EXPECT_EQ(methods[2].feePercent, 1.5);
    const auto checkout = loop_.run(purchase().resume(trade, 2));
    EXPECT_FALSE(checkout.settled());
    const auto orders = loop_.run(purchase().orders());
    // Still a single order, so the refused create above left nothing behind.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentMethodName, "Card");
    // A missing countdown becomes 0 and fails the check instead of passing unnoticed.
    EXPECT_GT(orders[0].paymentSecondsRemaining().value_or(0), 800);
    loop_.run(purchase().cancel(trade));
    EXPECT_EQ(loop_.run(purchase().status(trade)), 2);

    // Free with a coupon: settled without a payment step.
    const auto free = loop_.run(purchase().preview(9, PlatformPlanPeriod::year, "FREE"));
    const std::string paid =
        loop_.run(purchase().create(9, PlatformPlanPeriod::year, "FREE", free));
    // No payment method is passed because nothing is left to pay, and the order goes straight to
    // status 3.
    EXPECT_TRUE(loop_.run(purchase().resume(paid)).settled());
    EXPECT_EQ(loop_.run(purchase().detail(paid)).status, 3);
}

// The payment page previews again before it creates the order and asks the user to confirm
// again when the quote differs: a renewal confirmed minutes after its preview still goes
// through, because the held plan's expiry does not move with the clock.
TEST_F(OrdersOverHttps, ARenewalConfirmedLaterStillMatchesItsPreview) {
    const auto shown = loop_.run(purchase().preview(7, PlatformPlanPeriod::month));
    ASSERT_EQ(shown.operation, "renewal");
    ASSERT_TRUE(shown.currentExpiry);
    // Long enough that an expiry worked out from the current time would differ by 600 seconds and
    // break the comparison below.
    clock_.advance(std::chrono::minutes(10));
    const auto again = loop_.run(purchase().preview(7, PlatformPlanPeriod::month));
    EXPECT_EQ(again.currentExpiry, shown.currentExpiry);
    EXPECT_EQ(again.newExpiry, shown.newExpiry);
    ASSERT_TRUE(again.sameAmounts(shown));

    const std::string trade = loop_.run(purchase().create(7, PlatformPlanPeriod::month, "", again));
    const auto orders = loop_.run(purchase().orders());
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].tradeNumber, trade);
    EXPECT_EQ(orders[0].status, 0);
    // The expiry must also hold still while an unpaid order exists: creating one does not extend
    // the plan, only paying does.
    clock_.advance(std::chrono::hours(1));
    EXPECT_EQ(loop_.run(purchase().preview(7, PlatformPlanPeriod::month)).currentExpiry,
              shown.currentExpiry);
}

// A paid order moves the account's plan as the service does, read back through the account's
// own sync as the Me page reads it: a renewal extends the expiry (from now once it has passed),
// a change starts the other plan now with the old plan's days paying for it, a first plan runs
// from now.
TEST_F(OrdersOverHttps, EachKindOfPaidOrderMovesThePlan) {
    auto& account = app_->notifier(platformAccountProvider);
    // Refreshes first so that the value comes from the double and not from before the payment. An
    // account without a plan gives an empty subscription, whose planId is unset.
    auto held = [&] {
        loop_.run(account.refresh());
        return app_->read(platformAccountProvider).subscription.value_or(PlatformSubscription{});
    };
    // Goes through preview, create and payment, then checks that the app sees status 3 before
    // handing back the quote. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    auto pay = [&](int64_t plan, PlatformPlanPeriod period) {
        const auto quote = loop_.run(purchase().preview(plan, period));
        const std::string trade = loop_.run(purchase().create(plan, period, "", quote));
        EXPECT_EQ(control("orders/pay", {{"trade_no", trade}}), 200);
        EXPECT_EQ(loop_.run(purchase().status(trade)), 3);
        return quote;
    };
    auto now = [&] { return clock_.wallMillis() / 1000; };
    const int64_t day = 86400;
    const int64_t start = held().expiredAt.value_or(0);
    // The next step needs a plan that is still running, since a lapsed one would be renewed from
    // now instead of from its old expiry.
    ASSERT_GT(start, now());

    auto quote = pay(7, PlatformPlanPeriod::month);
    EXPECT_EQ(quote.operation, "renewal");
    EXPECT_EQ(quote.currentExpiry, start);
    PlatformSubscription plan = held();
    EXPECT_EQ(plan.planId, 7);
    // A month counts as 30 days and is added to the old expiry, so the days already held are kept.
    EXPECT_EQ(plan.expiredAt, start + 30 * day);
    EXPECT_EQ(plan.expiredAt, quote.newExpiry);

    quote = pay(9, PlatformPlanPeriod::month);
    EXPECT_EQ(quote.operation, "change");
    EXPECT_EQ(quote.currentExpiry, start + 30 * day);
    // Some 60 days of the 19.90 plan are worth more than the 9.90 one: the rest is credit.
    EXPECT_GT(quote.surplusCents, 990);
    EXPECT_EQ(quote.totalCents, 0);
    // The old plan's worth first covers the 990 price and the remainder becomes credit. A surplus
    // of 3980 would leave a total of 0 and a credit of 2990.
    EXPECT_EQ(quote.surplusCreditCents, quote.surplusCents - 990);
    EXPECT_EQ(quote.original(), 990);
    plan = held();
    EXPECT_EQ(plan.planId, 9);
    EXPECT_EQ(plan.planName, "Velquin Renewal");
    // The new plan runs from now; the days left on the old one were turned into money and are not
    // added as well.
    EXPECT_EQ(plan.expiredAt, now() + 30 * day);

    // The plan had 30 days left, so it is now 15 days past its expiry. Buying it again is still a
    // renewal, but the year is counted from now.
    clock_.advance(std::chrono::hours(24 * 45));
    quote = pay(9, PlatformPlanPeriod::year);
    EXPECT_EQ(quote.operation, "renewal");
    EXPECT_EQ(held().expiredAt, now() + 365 * day);

    loop_.run(account.logout());
    loop_.run(account.login("noplan@velquin.test", "demo-password"));
    // Makes sure the demo account's plan did not stay behind after the switch of accounts.
    ASSERT_FALSE(held().planId);
    quote = pay(7, PlatformPlanPeriod::month);
    EXPECT_EQ(quote.operation, "new");
    EXPECT_FALSE(quote.currentExpiry);
    plan = held();
    EXPECT_EQ(plan.planId, 7);
    EXPECT_EQ(plan.planName, "Velquin Pro");
    EXPECT_EQ(plan.expiredAt, now() + 30 * day);
    EXPECT_EQ(plan.status(now()), "active");
}

TEST_F(OrdersOverHttps, PaymentSwitchesSetTheNextAnswers) {
    const auto quote = loop_.run(purchase().preview(7, PlatformPlanPeriod::month));
    ASSERT_EQ(control("quote", {{"delta", 100}}), 200);
    // The extra 100 cents applies to one preview only; the one after it is back at the original
    // total.
    EXPECT_EQ(loop_.run(purchase().preview(7, PlatformPlanPeriod::month)).totalCents,
              quote.totalCents + 100);
    EXPECT_EQ(loop_.run(purchase().preview(7, PlatformPlanPeriod::month)).totalCents,
              quote.totalCents);

    const std::string trade = loop_.run(purchase().create(7, PlatformPlanPeriod::month, "", quote));
    const auto link = loop_.run(purchase().resume(trade, 2));
    EXPECT_EQ(link.type, 0);
    // The double's own payment page, on loopback.
    EXPECT_THAT(link.data.get<std::string>(),
                ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+/pay/" + trade));
    struct Case {
        const char* answer;
        int64_t type;
    } cases[] = {{"weixin", 0}, {"alipay", 1}, {"text", 0}, {"link", 1}, {"settled", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set anew in each round, because the switch decides the answer of the checkout that
        // follows. The same unpaid order is resumed every time.
        ASSERT_EQ(control("checkout", {{"answer", c.answer}}), 200);
        EXPECT_EQ(loop_.run(purchase().resume(trade, 2)).type, c.type);
    }
    EXPECT_EQ(control("checkout", {{"answer", "nonsense"}}), 400);

    // Paid after two checks, then completed at once.
    ASSERT_EQ(control("order", {{"trade_no", trade}, {"status", 1}, {"after_checks", 2}}), 200);
    // With after_checks at 2 the first check still reads 0 and the second already reads 1.
    EXPECT_EQ(loop_.run(purchase().status(trade)), 0);
    EXPECT_EQ(loop_.run(purchase().status(trade)), 1);
    // Without after_checks the new status shows at the very next check.
    ASSERT_EQ(control("order", {{"trade_no", trade}, {"status", 3}}), 200);
    EXPECT_EQ(loop_.run(purchase().status(trade)), 3);
    EXPECT_EQ(control("order", {{"trade_no", "nope"}, {"status", 3}}), 404);
}

TEST_F(OrdersOverHttps, PlanAndOrderScenarios) {
    auto& plans = app_->notifier(platformPlansProvider);
    ASSERT_EQ(control("plans", {{"scenario", "tiers"}}), 200);
    loop_.run(plans.reload());
    auto list = app_->read(platformPlansProvider).valueOrNull();
    ASSERT_TRUE(list);
    // The repeated tier is kept as an entry of its own, so the list has three entries although the
    // first two share an id.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].id, (*list)[0].id);  // one tier listed twice
    EXPECT_EQ((*list)[0].prices.count(PlatformPlanPeriod::threeYear), 1u);
    EXPECT_EQ((*list)[0].prices.count(PlatformPlanPeriod::resetTraffic), 1u);

    ASSERT_EQ(control("plans", {{"scenario", "restricted"}}), 200);
    loop_.run(plans.reload());
    list = app_->read(platformPlansProvider).valueOrNull();
    ASSERT_TRUE(list && list->size() == 1u);
    EXPECT_EQ(list->front().restrictions.count(PlatformPlanPeriod::year), 1u);

    ASSERT_EQ(control("plans", {{"scenario", "none"}}), 200);
    loop_.run(plans.reload());
    // No plans on sale arrives as a loaded, empty list, which is different from having no value.
    EXPECT_TRUE(app_->read(platformPlansProvider).valueOrNull()->empty());
    EXPECT_EQ(control("plans", {{"scenario", "nonsense"}}), 400);

    ASSERT_EQ(control("orders", {{"scenario", "statuses"}}), 200);
    const auto orders = loop_.run(purchase().orders());
    ASSERT_EQ(orders.size(), 8u);
    std::vector<int64_t> statuses;
    for (const auto& o : orders)
        statuses.push_back(o.status);
    // Three orders share status 0 because they differ in what they say about their time to pay,
    // checked one by one below.
    EXPECT_EQ(statuses, (std::vector<int64_t>{0, 0, 0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(orders[0].expiresSec && orders[0].serverSec);
    EXPECT_FALSE(orders[1].expiresSec || orders[1].serverSec);
    // The second order carries neither an expiry nor a server time and yet has a countdown, so
    // that must not depend on those two fields. The third has no countdown at all.
    EXPECT_GT(orders[1].paymentSecondsRemaining().value_or(0), 0);
    EXPECT_FALSE(orders[2].paymentSecondsRemaining());
    ASSERT_EQ(control("orders", {{"scenario", "none"}}), 200);
    EXPECT_TRUE(loop_.run(purchase().orders()).empty());
}

}  // namespace
}  // namespace velquin
