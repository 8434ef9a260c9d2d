// The payment page on screen against the operator double in its own process on loopback, as the
// demo account: paying through a link until the plan is activated, an unfinished order that
// blocks a new one and its sheet, the coupon picker's round trip and cancelling an order.

#include <gtest/gtest.h>

#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/platform_purchase.h"
#include "app/ui/qr_code.h"
#include "app/views/store/coupons.h"
#include "app/views/store/payment.h"
#include "app/views/tests/app_scopes.h"
#include "base/virtual_loop.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/theme.h"
#include "platform/secure_storage.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;
using S = PaymentStage;

// Takes the client and the request by value, so both stay in the coroutine frame until the answer
// arrives.
base::Task<net::HttpResponse> send(std::shared_ptr<net::HttpClient> http, net::HttpRequest r) {
    co_return co_await http->send(std::move(r));
}

class StoreFlowTest : public ::testing::Test {
protected:
    StoreFlowTest() {
        // Comes before any view is built. The English texts loaded next are the ones the tests
        // look for on screen.
        engine::ensureGuiApplication();
        AppLocalizations::load(*getLocaleForString("en"));
        // Stands in for opening a browser: it notes the link and answers with the browser flag.
        // The flag is read at call time, so a test can change it at any point before confirming an
        // order.
        setStorePaymentLauncher([this](QString url) -> base::Task<bool> {
            launched.push_back(url);
            co_return browser;
        });
        PlatformConfig config = PlatformConfig::decode(double_.builtIn());
        config.discoverySources.clear();
        config.discoveryKeys.clear();
        config.decryptionKeys.clear();
        http_ = net::makeCurlHttpClient(double_.clientOptions());
        service_ =
            std::make_shared<PlatformService>(std::make_shared<PlatformConfig>(std::move(config)),
                                              double_.dir() / "discovery", *storage_, http_, http_);
        auto http = http_;
        // The lambda is itself the coroutine, so http is read from the closure object and not from
        // the coroutine frame. The closure has to outlive the tasks it starts.
        auto download = [http](std::string url) -> base::Task<std::string> {
            net::HttpRequest r;
            r.url = std::move(url);
            co_return (co_await http->send(r)).body;
        };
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
        // When the device limit stops the login, the first listed device is replaced so that the
        // tests start signed in.
        if (const auto limit = app_->read(platformAccountProvider).loginLimit) {
            loop_.run(account.replaceDevices({limit->devices.front().id}));
        }
    }
    // The order matters. An empty view first takes the pages down while the container they use
    // still exists. The launcher, which captures this, is cleared next. Then the container goes,
    // and the service it held is closed last.
    ~StoreFlowTest() override {
        t_.pumpView(make<engine::SizedBox>(0.0, 0.0));
        setStorePaymentLauncher({});
        app_.reset();
        service_->close();
    }

    PlatformPurchase& purchase() { return app_->notifier(platformPurchaseProvider); }
    // Returns the status instead of asserting on it, so a test can also expect a refusal, such as
    // the 404 for paying an order that is no longer unpaid.
    int control(const std::string& path, base::Json body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = double_.origin("api-a") + "/__control/" + path;
        r.headers = {{"Content-Type", "application/json"}};
        r.body = base::dumpCompact(body);
        return loop_.run(send(http_, std::move(r))).statusCode;
    }
    // How many requests of one "METHOD path" the double received, from its request log.
    int received(const std::string& call) {
        // The double runs in another process, so its log is fetched over HTTP and not read from
        // memory.
        net::HttpRequest r;
        r.url = double_.origin("api-a") + "/__control/requests";
        const auto log = base::parseJson(loop_.run(send(http_, std::move(r))).body);
        int n = 0;
        for (const auto& line : log["data"]) {
            // A substring match: a longer path that starts the same way counts too.
            n += line.get<std::string>().find(call) != std::string::npos;
        }
        return n;
    }

    // Without a trade number the page starts a new purchase. With one it opens that order. The
    // plan carries just an id and a name, and the amounts come from the service's quote.
    void show(std::optional<std::string> trade = std::nullopt) {
        PlatformPlan plan;
        plan.id = 7;
        plan.name = "Velquin Pro";
        ViewPtr home = make<StorePaymentPage>(plan, PlatformPlanPeriod::month, trade);
        engine::Navigator::Options o;
        // Whatever route is asked for, the answer is the same page. The root navigator key given
        // below lets a test pop a sheet from outside the view tree.
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return home; },
                s);
        };
        t_.pumpView(testing::withAppScopes(*app_, make<engine::Navigator>(o, rootNavigatorKey()),
                                           {.size = engine::Size(1280, 880)}));
        settle();
    }
    // Frames and the loop take turns, because an answer can cause a rebuild and a rebuild can
    // start another request. Six rounds move the view clock by 600 ms, which also gives
    // transitions time to run.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            t_.pump(100ms);
            loop_.runUntilIdle();
        }
    }
    // Moves the clock by one whole poll interval so that the page's status poll comes due, then
    // lets the request finish and its result reach the screen.
    void tick() {
        t_.pump(std::chrono::milliseconds(StorePaymentState::kPollMillis));
        loop_.runUntilIdle();
        settle();
    }
    // The payment page on top (a sheet's page over the first one is the last found).
    StorePaymentState& state(bool top = false) {
        auto found = t_.findByType<StorePaymentPage>();
        // With a sheet open two pages are found, the first one in front and the sheet's at the
        // back.
        EXPECT_FALSE(found.empty());
        return static_cast<StorePaymentState&>(
            static_cast<engine::StatefulElement*>(top ? found.back() : found.front())->state());
    }
    bool shows(const QString& text) { return !t_.findByText(text).empty(); }
    void tapKey(const char* key) {
        auto found = t_.findByKey(engine::valueKey(QString::fromLatin1(key)));
        ASSERT_FALSE(found.empty()) << key;
        // The last match is tapped, so when a key appears twice the one on the upper page or
        // dialog is hit.
        t_.tap(found.back());
        settle();
    }
    void tapLastText(const QString& text) {
        auto found = t_.findByText(text);
        ASSERT_FALSE(found.empty()) << text.toStdString();
        // Texts such as "Cancel" can stand on the page and in the dialog over it. The last one
        // found belongs to the dialog.
        t_.tap(found.back());
        settle();
    }
    void type(const char* key, const QString& text) {
        // Hands the whole text to the field's state without key events, so each call replaces what
        // was typed before.
        engine::Element* field = t_.find(t_.findByKey(engine::valueKey(QString::fromLatin1(key))));
        ASSERT_NE(field, nullptr) << key;
        static_cast<orlith::TextFormFieldState&>(
            static_cast<engine::StatefulElement*>(field)->state())
            .didChange(text);
        settle();
    }

    // The loop is declared first and so destroyed last, after the client, the service and the
    // container that use it.
    base::VirtualLoop loop_;
    dev::OperatorProcess double_{{}};
    std::shared_ptr<platform::InMemorySecureStorage> storage_ =
        std::make_shared<platform::InMemorySecureStorage>();
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
    std::unique_ptr<reactive::Container> app_;
    engine::ViewTester t_{{1280, 880}};
    std::vector<QString> launched;
    bool browser = true;
};

TEST_F(StoreFlowTest, PaidThroughTheLinkTheDialogTurnsIntoPlanActivated) {
    show();
    StorePaymentState& s = state();
    ASSERT_EQ(s.stage, S::choosing);
    ASSERT_TRUE(s.quote && s.methods);
    // The plan costs 1990 cents. 2.5 % of that is 49.75, and with the fixed 30 the fee is 79.75,
    // rounded to 80. 1990 + 80 = 2070, shown as 20.70.
    s.selectedMethod = (*s.methods)[1];  // the card: 2.5 % + ¥0.30
    // The method was set on the state directly, so changed() has to be called by hand for the page
    // to take it up.
    s.changed();
    settle();
    EXPECT_TRUE(shows(QStringLiteral("\u00a520.70")));

    tapKey("store-confirm-order");
    // Confirming must create a single order.
    EXPECT_EQ(received("POST /api/v1/user/order/save"), 1);
    ASSERT_EQ(s.stage, S::waiting);
    ASSERT_TRUE(s.tradeNo);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_TRUE(launched[0].startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(launched[0].endsWith(QString::fromStdString("/pay/" + *s.tradeNo)));

    // Status 1 means paid but not yet activated. The page has to show that as a stage of its own
    // before 3 settles the order.
    ASSERT_EQ(control("order", {{"trade_no", *s.tradeNo}, {"status", 1}}), 200);
    tick();
    EXPECT_EQ(s.stage, S::processing);
    EXPECT_TRUE(shows(QStringLiteral("Payment received")));
    ASSERT_EQ(control("orders/pay", {{"trade_no", *s.tradeNo}}), 404);  // no longer unpaid
    ASSERT_EQ(control("order", {{"trade_no", *s.tradeNo}, {"status", 3}}), 200);
    // Taken before the tick that settles the order, so the comparison below counts the
    // subscription fetch that follows activation and not the earlier ones.
    const int syncs = received("GET /api/v1/user/getSubscribe");
    tick();
    EXPECT_EQ(s.stage, S::settled);
    EXPECT_GT(received("GET /api/v1/user/getSubscribe"), syncs);
    EXPECT_TRUE(shows(QStringLiteral("Plan activated")));
    // One dialog is expected: it changes its content from stage to stage, and no second one opens
    // over it.
    EXPECT_EQ(t_.findByKey(engine::valueKey("store-status-dialog")).size(), 1u);
}

TEST_F(StoreFlowTest, WithNoBrowserTheCardShowsTheLinkAndItsCodeAndThePagePaysIt) {
    // Has to be set before the order is confirmed, because the launcher is asked at that moment.
    browser = false;
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    show();
    StorePaymentState& s = state();
    ASSERT_TRUE(s.quote && s.methods);
    s.selectedMethod = (*s.methods)[0];
    s.changed();
    settle();
    tapKey("store-confirm-order");
    ASSERT_EQ(s.stage, S::waiting);
    ASSERT_TRUE(s.tradeNo);
    // The launcher is still called once. Its false answer is what brings up the code and the
    // message.
    ASSERT_EQ(launched.size(), 1u);
    // The code holds the very link the launcher was given, above the button that tries again.
    auto qr = t_.findByKey(engine::valueKey("store-payment-qr"));
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(static_cast<const QrCodeView&>(qr.front()->view()).text, launched[0]);
    EXPECT_TRUE(shows(l10n.storePaymentQrTip()));
    EXPECT_EQ(t_.findByKey(engine::valueKey("store-payment-open")).size(), 1u);
    ASSERT_TRUE(s.errorText);
    // The message starts with the explanation and ends with the link, so the link can also be read
    // as text.
    EXPECT_TRUE(s.errorText->startsWith(l10n.storePaymentNoBrowser()));
    EXPECT_TRUE(s.errorText->endsWith(launched[0]));

    // Paid on the double's page, opened from that link by hand.
    net::HttpRequest pay;
    // The same POST that the page's Pay button sends. Any status under 400 will do, whether the
    // client stops at the redirect or follows it.
    pay.method = "POST";
    pay.url = launched[0].toStdString() + "/pay";
    ASSERT_LT(loop_.run(send(http_, std::move(pay))).statusCode, 400);
    // Two poll intervals are allowed for the page to get from waiting to settled.
    tick();
    tick();
    EXPECT_EQ(s.stage, S::settled);
    // Both the message and the code have to disappear, since they would invite a second payment.
    EXPECT_FALSE(s.errorText);
    EXPECT_TRUE(t_.findByKey(engine::valueKey("store-payment-qr")).empty());
}

// The demo account holds plan 7 for 30 more days: buying it again renews from its expiry;
// another plan is a change counted from now, the days left of the held plan paying for part of
// it.
TEST_F(StoreFlowTest, TheHeldPlanIsQuotedAsARenewalFromItsExpiry) {
    const PlatformOrderQuote renewal = loop_.run(purchase().preview(7, PlatformPlanPeriod::month));
    EXPECT_EQ(renewal.operation, "renewal");
    ASSERT_TRUE(renewal.currentExpiry && renewal.newExpiry);
    // Expiries are in seconds: 30 * 86400 = 2592000, added to the old expiry and not to the
    // present time.
    EXPECT_EQ(*renewal.newExpiry - *renewal.currentExpiry, 30 * 86400);
    const PlatformOrderQuote change = loop_.run(purchase().preview(9, PlatformPlanPeriod::year));
    EXPECT_EQ(change.operation, "change");
    EXPECT_EQ(change.currentExpiry, renewal.currentExpiry);
    EXPECT_GT(change.surplusCents, 0);
    EXPECT_EQ(change.original(), 9900);
    ASSERT_TRUE(change.newExpiry);
    // A year counted from now ends about 30 days before a year counted from the held plan's
    // expiry. The strict comparison would fail if the change were added on top like a renewal.
    EXPECT_LT(*change.newExpiry, *renewal.currentExpiry + 365 * 86400);

    show();
    EXPECT_EQ(state().quote->operation, "renewal");
    EXPECT_TRUE(shows(QStringLiteral("Renew")));  // the operation badge
    // The renewal wording has to replace the purchase wording, so the texts of a new purchase are
    // checked to be absent.
    EXPECT_FALSE(shows(QStringLiteral("Buy")));
    EXPECT_TRUE(shows(QStringLiteral("Confirm renewal")));
    EXPECT_TRUE(shows(QStringLiteral("Previous expiry")));
    EXPECT_TRUE(shows(QStringLiteral("Expiry after renewal")));
    EXPECT_FALSE(shows(QStringLiteral("Expected expiry")));
}

TEST_F(StoreFlowTest, AnUnfinishedOrderBlocksAndItsSheetShowsIt) {
    // Ordered through the provider before the page exists and for another plan, so the page has to
    // find the blocking order by itself.
    const auto quote = loop_.run(purchase().preview(9, PlatformPlanPeriod::year));
    const std::string blocking =
        loop_.run(purchase().create(9, PlatformPlanPeriod::year, "", quote));
    show();
    StorePaymentState& s = state();
    ASSERT_TRUE(s.blockingOrder);
    EXPECT_EQ(s.blockingOrder->tradeNumber, blocking);
    EXPECT_TRUE(shows(QString::fromStdString(blocking)));

    // The blocking order opens in a sheet, as its own payment page.
    tapKey("store-view-blocking");
    // The first page stays mounted under the sheet, hence two. state(true) reaches the sheet's
    // page, and state() still means the first.
    ASSERT_EQ(t_.findByType<StorePaymentPage>().size(), 2u);
    EXPECT_EQ(state(true).tradeNo, blocking);
    EXPECT_EQ(state(true).stage, S::waiting);
    rootNavigatorKey()->currentState()->pop();
    settle();
    ASSERT_EQ(t_.findByType<StorePaymentPage>().size(), 1u);
    EXPECT_TRUE(state().blockingOrder);  // checked again after the sheet closed

    // Replacing needs a confirmation. Afterwards the old order is checked on the service too,
    // where 2 is cancelled, and not just on the page.
    tapKey("store-replace-blocking");
    tapLastText(QStringLiteral("Confirm"));
    EXPECT_FALSE(state().blockingOrder);
    EXPECT_EQ(loop_.run(purchase().status(blocking)), 2);
}

TEST_F(StoreFlowTest, TheCouponPickerHandsBackOnlyACodeTheServicePriced) {
    show();
    // The price before any coupon, which the discount below is measured against.
    EXPECT_EQ(state().quote->totalCents, 1990);

    tapKey("store-coupon-entry");
    ASSERT_EQ(t_.findByType<StoreCouponsPage>().size(), 1u);
    type("store-coupon-field", QStringLiteral("SPRING99"));
    tapKey("store-coupon-apply");
    EXPECT_EQ(t_.findByType<StoreCouponsPage>().size(), 1u);  // stays, with the message
    EXPECT_TRUE(shows(QStringLiteral("This coupon code is not valid")));

    type("store-coupon-field", QStringLiteral("WELCOME10"));
    tapKey("store-coupon-apply");
    EXPECT_TRUE(t_.findByType<StoreCouponsPage>().empty());
    // Read after the picker has closed, so it shows what the picker handed back.
    StorePaymentState& s = state();
    EXPECT_EQ(s.couponCode, "WELCOME10");
    // The code takes 10 % off: 1990 - 199 = 1791.
    EXPECT_EQ(s.quote->totalCents, 1791);
    EXPECT_EQ(s.quote->discountCents, 199);
}

TEST_F(StoreFlowTest, CancellingAnUnpaidOrderAsksFirst) {
    const auto quote = loop_.run(purchase().preview(7, PlatformPlanPeriod::month));
    const std::string trade = loop_.run(purchase().create(7, PlatformPlanPeriod::month, "", quote));
    // Opened with an existing trade number, the page skips choosing and goes straight to waiting.
    show(trade);
    StorePaymentState& s = state();
    ASSERT_EQ(s.stage, S::waiting);

    // Kept on "Cancel" in the dialog, cancelled on "Confirm".
    tapKey("store-payment-cancel");
    EXPECT_TRUE(shows(QStringLiteral("Cancel this order?")));
    tapLastText(QStringLiteral("Cancel"));
    EXPECT_EQ(s.stage, S::waiting);
    // Asked from the service as well, since the page's stage alone would not show whether a cancel
    // had been sent. 0 is still unpaid.
    EXPECT_EQ(loop_.run(purchase().status(trade)), 0);

    tapKey("store-payment-cancel");
    tapLastText(QStringLiteral("Confirm"));
    EXPECT_EQ(s.stage, S::cancelled);
    // A cancelled order is final, so the page must stop asking for its status.
    EXPECT_FALSE(s.polling());
    EXPECT_EQ(loop_.run(purchase().status(trade)), 2);
}

}  // namespace
}  // namespace velquin
