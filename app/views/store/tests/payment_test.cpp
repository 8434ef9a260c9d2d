// The payment page on screen over a small order service: preview, confirmation, checkout,
// the payment link, status polling on virtual time, the status dialog, blocking orders and
// account changes.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/manager/app_lifecycle.h"
#include "app/providers/tests/account_fixture.h"
#include "app/ui/qr_code.h"
#include "app/views/store/payment.h"
#include "app/views/store/payment_view.h"
#include "app/views/tests/app_scopes.h"
#include "base/executor.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using testing::Answer;
using namespace std::chrono_literals;
using S = PaymentStage;

// Puts the page under test over fake routes that answer from the members below. The handlers
// capture the fixture and read those members at each request, so a test can change an order's
// status or the amounts while the page is open. Orders that should already exist go into statuses
// first; then come signIn() and show(), after which taps, settle() and tick() drive the page.
class StorePaymentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // The launcher is set outside the fixture and stands in for opening a browser: it records
        // the address and answers launchWorks. It captures this, which is why TearDown has to
        // replace it.
        setStorePaymentLauncher([this](QString url) -> base::Task<bool> {
            launched.push_back(url);
            co_return launchWorks;
        });
        // Wraps a payload in the "data" envelope with status 200. The checkout route does without
        // it, because that answer carries its type beside its data at the top level.
        auto json = [](base::Json data) { return Answer{200, {{"data", std::move(data)}}}; };
        // Lists each order in statuses whatever its state, so it is up to the page to pick the
        // ones that block a new purchase. An empty map gives an empty array.
        w.routes["GET user/order/fetch"] = [this, json](const net::HttpRequest&,
                                                        const base::Json&) {
            base::Json list = base::Json::array();
            for (const auto& [trade, status] : statuses) {
                list.push_back(orderJson(trade, status));
            }
            return json(list);
        };
        w.routes["POST user/order/preview"] = [this, json](const net::HttpRequest&,
                                                           const base::Json&) {
            ++previews;
            base::Json q = {
                {"total_amount", total}, {"balance_amount", balance}, {"operation", "new"}};
            // Previews numbered above previewChangesAfter cost 100 more. With the limit at 1 and a
            // total of 2000, the first preview says 2000 and later ones 2100.
            if (previewChangesAfter && previews > *previewChangesAfter) {
                q["total_amount"] = total + 100;
            }
            return json(q);
        };
        w.routes["POST user/order/save"] = [this, json](const net::HttpRequest&,
                                                        const base::Json&) {
            // Saving always creates T100 as unpaid, whatever the request says; tests check the
            // request itself through bodiesOf(). Saving again puts T100 back to unpaid.
            statuses["T100"] = 0;
            return json("T100");
        };
        w.routes["POST user/order/checkout"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, checkoutAnswer};
        };
        w.routes["GET user/order/check"] = [this, json](const net::HttpRequest& r,
                                                        const base::Json&) {
            // Indexing the map adds a missing trade number with status 0, so an unknown order
            // reads as unpaid rather than as an error.
            return json(statuses[tradeOf(r)]);
        };
        w.routes["GET user/order/detail"] = [this, json](const net::HttpRequest& r,
                                                         const base::Json&) {
            const std::string trade = tradeOf(r);
            return json(orderJson(trade, statuses[trade]));
        };
        w.routes["GET user/order/getPaymentMethod"] = [json](const net::HttpRequest&,
                                                             const base::Json&) {
            // Only the second method has fees. On the default total of 2000 they come to 50 for
            // the 2.5% plus the fixed 30, so 80 cents.
            return json(base::Json::array({{{"id", 1}, {"name", "Alipay"}, {"icon", ""}},
                                           {{"id", 2},
                                            {"name", "Card"},
                                            {"handling_fee_fixed", 30},
                                            {"handling_fee_percent", 2.5}}}));
        };
        w.routes["POST user/order/cancel"] = [this, json](const net::HttpRequest&,
                                                          const base::Json& b) {
            const std::string trade = b.value("trade_no", "");
            // Only an unpaid order moves to cancelled (0 to 2). For other states the answer is
            // still true, so the page has to read the order again to learn that the cancel had no
            // effect.
            if (statuses[trade] == 0) {
                statuses[trade] = 2;
            }
            return json(true);
        };
    }
    void TearDown() override { setStorePaymentLauncher({}); }

    static std::string tradeOf(const net::HttpRequest& r) {
        // The trade number travels in the query string. When it is absent this gives an empty
        // string, not a failure.
        return QUrlQuery(QUrl(QString::fromStdString(r.url)))
            .queryItemValue(QStringLiteral("trade_no"))
            .toStdString();
    }
    base::Json orderJson(const std::string& trade, int status) {
        // created_at follows the executor's clock in whole seconds, so an order fetched now looks
        // freshly placed and its countdown starts near the full time.
        base::Json o = {{"trade_no", trade},
                        {"status", status},
                        {"plan", {{"id", 7}, {"name", "Velquin Pro"}}},
                        {"period", "month_price"},
                        {"total_amount", total},
                        {"handling_amount", 0},
                        {"created_at", base::Executor::current().clock().wallMillis() / 1000}};
        if (boundId) {
            o["payment_id"] = *boundId;
        }
        return o;
    }

    // Without a trade number the page opens on the choice of method; with one it opens that order.
    // The navigator answers each route name with the same page.
    void show(std::optional<std::string> trade = std::nullopt) {
        PlatformPlan plan;
        plan.id = 7;
        plan.name = "Velquin Pro";
        ViewPtr home = make<StorePaymentPage>(plan, PlatformPlanPeriod::month, trade);
        engine::Navigator::Options o;
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return home; },
                s);
        };
        t.pumpView(testing::withAppScopes(*w.container,
                                          make<engine::Navigator>(o, rootNavigatorKey()),
                                          {.size = engine::Size(1280, 880)}));
        // The page loads its data through requests, so nothing may be read from state() before
        // they have been answered.
        settle();
    }
    // Order T1, unpaid, shown in the foreground after its first status check.
    void showUnpaidOrderInTheForeground() {
        // The order, the sign-in and the resumed state all have to be in place before the page
        // opens. The tick then uses up the first check, which makes later counts start from
        // exactly 1.
        statuses["T1"] = 0;
        signIn();
        w.container->notifier(appLifecycleStateProvider).setState(AppLifecycleState::resumed);
        show("T1");
        tick();
        ASSERT_EQ(count("GET user/order/check"), 1);
    }
    void settle() {
        // Several rounds are needed because an answer handled by the loop may start another
        // request or a rebuild that only the next pump carries out. The 400 ms in all must stay
        // short of a poll interval, since tests expect settling alone to send no check.
        for (int i = 0; i < 4; ++i) {
            t.pump(100ms);
            w.loop.runUntilIdle();
        }
    }
    // A fresh page over the one shown.
    void reopen() {
        PlatformPlan plan;
        plan.id = 7;
        plan.name = "Velquin Pro";
        ViewPtr page = make<StorePaymentPage>(plan, PlatformPlanPeriod::month);
        // Pushed on top of the current route, so the earlier page may still be in the tree below
        // it. That is why state() takes the last match.
        rootNavigatorKey()->currentState()->push(std::make_shared<engine::PageRouteBuilder>(
            [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr { return page; }));
        settle();
    }
    StorePaymentState& state() {
        auto found = t.findByType<StorePaymentPage>();
        EXPECT_FALSE(found.empty());
        // The last page found is the newest one. The reference points into the mounted element, so
        // fetch it again after reopen() instead of keeping the old one.
        return static_cast<StorePaymentState&>(
            static_cast<engine::StatefulElement*>(found.back())->state());
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    void tapKey(const char* key) {
        // A missing key ends only this helper, not the calling test; the key in the message tells
        // which tap failed. Settling afterwards lets the requests started by the tap finish before
        // the caller looks.
        engine::Element* e = t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key))));
        ASSERT_NE(e, nullptr) << key;
        t.tap(e);
        settle();
    }
    void tapLastText(const QString& text) {
        auto found = t.findByText(text);
        ASSERT_FALSE(found.empty()) << text.toStdString();
        // The last match is tapped because a dialog comes after the page in the tree, and the page
        // below may show the same text.
        t.tap(found.back());
        settle();
    }
    void signIn() {
        w.run(w.account().login("demo@velquin.test", "pass"));
        settle();
    }
    int count(const std::string& call) {
        // Calls are recorded as method and path without the query, so checks of different orders
        // are counted together.
        const auto calls = w.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Advances the poll by one interval.
    void tick() {
        // The pump moves time far enough to fire the poll timer, the loop then answers the request
        // it sent, and the last pump rebuilds with the result. Without that last step the texts
        // would lag behind the state.
        t.pump(std::chrono::milliseconds(StorePaymentState::kPollMillis));
        w.loop.runUntilIdle();
        t.pump();
    }

    // Members are destroyed in reverse order, so the tester with its mounted page goes before the
    // world whose container that page uses. Keep w declared ahead of t.
    testing::AccountWorld w;
    engine::ViewTester t{{1280, 880}};
    std::map<std::string, int> statuses;
    // Amounts are in cents: 2000 shows as 20.00.
    int64_t total = 2000;
    int64_t balance = 0;
    int previews = 0;
    std::optional<int> previewChangesAfter;
    std::optional<int64_t> boundId;
    // The address holds an escaped slash, so a launch that decoded or rebuilt it would no longer
    // match the string expected by the first test.
    base::Json checkoutAnswer = {{"type", 1}, {"data", "https://pay.example/p/T100?sig=a%2Fb"}};
    std::vector<QString> launched;
    bool launchWorks = true;
};

TEST_F(StorePaymentTest, APaidOrderTurnsTheDialogIntoPlanActivated) {
    signIn();
    show();
    StorePaymentState& s = state();
    EXPECT_EQ(s.stage, S::choosing);
    ASSERT_TRUE(s.quote);
    ASSERT_TRUE(s.selectedMethod);
    EXPECT_EQ(s.selectedMethod->id, 1);
    EXPECT_TRUE(shows(QStringLiteral("Still to pay")));

    // The card's fee goes into what is still to pay.
    s.selectedMethod = (*s.methods)[1];
    // The field was written directly, so the page has to be told to rebuild. Without this call the
    // old amounts would stay on screen.
    s.changed();
    settle();
    // 2.5% of 2000 is 50, plus the fixed 30 makes 80; added to the 2000 that gives the 20.80
    // checked next.
    EXPECT_TRUE(shows(QStringLiteral("Handling fee \u00a50.80 (2.5% + \u00a50.30)")));
    EXPECT_TRUE(shows(QStringLiteral("\u00a520.80")));

    tapKey("store-confirm-order");
    const auto saved = w.bodiesOf("POST user/order/save");
    ASSERT_EQ(saved.size(), 1u);
    // The saved amount is the quote without the card's fee. The method is sent only afterwards,
    // with the checkout.
    EXPECT_EQ(saved[0]["expected_total_amount"], 2000);
    EXPECT_EQ(saved[0]["expected_quote"]["total_amount"], 2000);
    EXPECT_EQ(w.bodiesOf("POST user/order/checkout").at(0)["method"], 2);
    EXPECT_EQ(s.stage, S::waiting);
    EXPECT_EQ(s.tradeNo, "T100");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], QStringLiteral("https://pay.example/p/T100?sig=a%2Fb"));
    EXPECT_EQ(t.findByKey(engine::valueKey("store-payment-open")).size(), 1u);

    // Status 1 means paid but not yet active: the page moves to processing and keeps polling until
    // the 3 set below settles the order.
    statuses["T100"] = 1;
    tick();
    EXPECT_EQ(s.stage, S::processing);
    EXPECT_TRUE(s.paid);
    EXPECT_TRUE(shows(QStringLiteral("Payment received")));
    EXPECT_TRUE(s.statusDialogOpen);

    // Counted just before the final tick, so a sync made earlier, such as during sign-in, can't
    // satisfy the check.
    const int syncsBefore = count("GET user/getSubscribe");
    statuses["T100"] = 3;
    tick();
    EXPECT_EQ(s.stage, S::settled);
    EXPECT_GT(count("GET user/getSubscribe"), syncsBefore);
    EXPECT_FALSE(s.polling());
    EXPECT_TRUE(shows(QStringLiteral("Plan activated")));
    EXPECT_FALSE(shows(QStringLiteral("Payment received")));
    // Exactly one dialog, and the old title gone: the open dialog changed its content, and no
    // second one was stacked on it.
    EXPECT_EQ(t.findByKey(engine::valueKey("store-status-dialog")).size(), 1u);
    EXPECT_TRUE(shows(QStringLiteral("Payment completed. Your plan and routes are synced.")));
}

TEST_F(StorePaymentTest, PollingStopsAfterSixtyChecksAndTheCheckStartsAFreshCount) {
    statuses["T1"] = 0;
    signIn();
    show("T1");
    StorePaymentState& s = state();
    EXPECT_EQ(s.stage, S::waiting);
    EXPECT_EQ(count("GET user/order/check"), 0);  // the first request waits for a tick
    // Each tick sends one check, so these use up the whole allowance. The stage is still waiting
    // after the last of them; it takes one more tick, which sends nothing, to time out.
    for (int i = 0; i < StorePaymentState::kPollLimit; ++i) {
        tick();
    }
    EXPECT_EQ(count("GET user/order/check"), 60);
    EXPECT_EQ(s.stage, S::waiting);
    tick();
    EXPECT_EQ(s.stage, S::timedOut);
    EXPECT_FALSE(s.polling());
    // A further tick proves that the timer has really stopped: the count stays at 60.
    tick();
    EXPECT_EQ(count("GET user/order/check"), 60);
    EXPECT_TRUE(
        shows(QStringLiteral("Automatic checks are paused. You can reopen the payment page "
                             "or check the order status; this does not mean the order "
                             "has expired.")));

    tapKey("store-payment-check");
    EXPECT_EQ(s.stage, S::waiting);
    // The tap checks at once, without a tick, which brings the total to 61. pollCount is 1 and not
    // 61, so a full new allowance is available.
    EXPECT_EQ(count("GET user/order/check"), 61);
    EXPECT_EQ(s.pollCount, 1);
    EXPECT_TRUE(s.polling());
}

TEST_F(StorePaymentTest, PollingPausesOutsideTheForegroundAndChecksAtOnceOnReturn) {
    showUnpaidOrderInTheForeground();
    auto& lifecycle = w.container->notifier(appLifecycleStateProvider);
    lifecycle.setState(AppLifecycleState::hidden);
    settle();
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    EXPECT_EQ(count("GET user/order/check"), 1);
    lifecycle.setState(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(count("GET user/order/check"), 2);
    // Two checks were sent in all but pollCount is 1, so returning to the foreground starts the
    // count afresh.
    EXPECT_EQ(state().pollCount, 1);
}

// The user pays in the browser beside the window: the window is seen but not focused. The
// countdown goes on, the status checks wait, and coming back checks at once.
TEST_F(StorePaymentTest, AnUnfocusedWindowCountsDownAndTheReturnChecksAtOnce) {
    showUnpaidOrderInTheForeground();
    auto& lifecycle = w.container->notifier(appLifecycleStateProvider);
    const auto remaining = [this] {
        // The countdown's exact second isn't fixed, so each text from 15:00 to 15:59 and 14:00 to
        // 14:59 is tried. Seconds are padded to two digits, which also makes the texts compare in
        // time order. An empty result means that no such text is showing.
        for (const QString& minutes : {QStringLiteral("15:"), QStringLiteral("14:")}) {
            for (int sec = 0; sec < 60; ++sec) {
                const QString text = QStringLiteral("Payment time remaining ") + minutes +
                                     QString::number(sec).rightJustified(2, QLatin1Char('0'));
                if (shows(text)) {
                    return text;
                }
            }
        }
        return QString();
    };
    const QString before = remaining();
    ASSERT_FALSE(before.isEmpty());

    lifecycle.setState(AppLifecycleState::inactive);
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    EXPECT_EQ(count("GET user/order/check"), 1) << "no status check while not focused";
    const QString during = remaining();
    // This check has to come with the next one: an empty string sorts before any text, so a
    // vanished countdown would otherwise pass as one that went on.
    EXPECT_FALSE(during.isEmpty());
    EXPECT_LT(during, before) << "the countdown went on";

    // Paid while the window is unfocused; the page can learn of it only from the check made on
    // return.
    statuses["T1"] = 1;
    lifecycle.setState(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(count("GET user/order/check"), 2) << "checked on the return, not a tick later";
    EXPECT_EQ(state().stage, S::processing);
}

TEST_F(StorePaymentTest, AChangedQuoteCreatesNothingUntilConfirmedAgain) {
    signIn();
    show();
    // The quote on screen came from the previews made so far, so the next one is the first to cost
    // 100 more. Confirming asks for a new preview, finds 2100 instead of 2000 and stops before
    // saving.
    previewChangesAfter = previews;
    tapKey("store-confirm-order");
    StorePaymentState& s = state();
    EXPECT_EQ(count("POST user/order/save"), 0);
    EXPECT_EQ(s.errorText, QStringLiteral("The amount or deductions changed. Review and confirm "
                                          "again."));
    EXPECT_EQ(s.quote->totalCents, 2100);
    EXPECT_TRUE(shows(QStringLiteral("\u00a521.00")));

    // This time the new preview matches the 2100 on screen, so the order is saved with that
    // amount.
    tapKey("store-confirm-order");
    ASSERT_EQ(count("POST user/order/save"), 1);
    EXPECT_EQ(w.bodiesOf("POST user/order/save")[0]["expected_total_amount"], 2100);
}

TEST_F(StorePaymentTest, TheMethodSheetIsAsTallAsItsRowsAndClosesWithThePickedMethod) {
    signIn();
    show();
    tapKey("store-payment-method");
    engine::Element* sheet = t.find(t.findByKey(engine::valueKey("store-method-sheet")));
    // Row keys end in the method's id, and method 2 is the last one the service lists.
    engine::Element* last = t.find(t.findByKey(engine::valueKey("store-method-2")));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(last, nullptr);
    const engine::Rect page = t.globalRect(sheet);
    const engine::Rect row = t.globalRect(last);
    // Two rows under the sheet's bar: far from the 720 a form sheet may take, the last row
    // whole and close above the sheet's bottom edge.
    EXPECT_LT(page.height(), 400);
    EXPECT_LE(row.bottom(), page.bottom());
    EXPECT_LT(page.bottom() - row.bottom(), 48);

    // Picking a row closes the sheet with that method.
    tapKey("store-method-2");
    EXPECT_TRUE(t.findByKey(engine::valueKey("store-method-sheet")).empty());
    ASSERT_TRUE(state().selectedMethod);
    EXPECT_EQ(state().selectedMethod->id, 2);
}

TEST_F(StorePaymentTest, ABlockingOrderIsReplacedUnlessItWasPaidMeanwhile) {
    // The first round opens the page and the second pushes a new one over it, so the flag also
    // selects how the page is shown; the unpaid round has to come first.
    for (const bool paidMeanwhile : {false, true}) {
        SCOPED_TRACE(paidMeanwhile);
        // Replacing the whole map also drops what the previous round left behind, here T9 as
        // cancelled.
        statuses = {{"T9", 0}};
        signIn();
        if (paidMeanwhile) {
            reopen();
        } else {
            show();
        }
        StorePaymentState& s = state();
        ASSERT_TRUE(s.blockingOrder);
        EXPECT_FALSE(
            storePaymentFooterModel(AppLocalizations::load(*getLocaleForString("en")), s).enabled);
        tapKey("store-replace-blocking");
        if (paidMeanwhile) {
            // The payment arrives between opening the confirmation and accepting it. The cancel
            // then leaves status 1 alone, and the page must keep the order as blocking instead of
            // treating it as replaced.
            statuses["T9"] = 1;
        }
        tapLastText(QStringLiteral("Confirm"));
        if (paidMeanwhile) {
            ASSERT_TRUE(s.blockingOrder);
            EXPECT_EQ(s.blockingOrder->status, 1);
            EXPECT_EQ(s.errorText, QStringLiteral("Continue or cancel your unfinished order "
                                                  "before choosing again."));
        } else {
            EXPECT_FALSE(s.blockingOrder);
            EXPECT_EQ(statuses["T9"], 2);
            EXPECT_TRUE(s.quote);
            EXPECT_FALSE(s.busy);
        }
        // Signing out lets the next round sign in again and load its orders from the start.
        w.run(w.account().logout());
        settle();
    }
}

TEST_F(StorePaymentTest, SigningOutWhilePollingShowsTheAccountChanged) {
    statuses["T1"] = 0;
    signIn();
    show("T1");
    w.run(w.account().logout());
    settle();
    EXPECT_TRUE(
        shows(QStringLiteral("Your sign-in has expired. Verify your account and continue.")));
    // A poll interval after signing out shows that no leftover timer brings the order back or
    // replaces the account notice.
    tick();
    StorePaymentState& s = state();
    EXPECT_EQ(s.stage, S::accountChanged);
    EXPECT_FALSE(s.polling());
}

TEST_F(StorePaymentTest, CheckoutAnswersAreJudgedBeforeAnythingOpens) {
    struct Case {
        base::Json answer;
        bool accepted;
        bool qr;
        bool opened;
    } cases[] = {
        {{{"type", 1}, {"data", "alipay://pay?x=1"}}, false, false, false},
        {{{"type", 0}, {"data", "weixin://wxpay/bizpayurl?pr=abc"}}, true, true, true},
        {{{"type", 0}, {"data", "pay-text-123"}}, true, true, false},
        {{{"type", 1}, {"data", "https://user@pay.example/p"}}, false, false, false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        // The T100 saved in the previous round is still unpaid and would block the new purchase if
        // it stayed in the list.
        statuses.clear();
        launched.clear();
        checkoutAnswer = c.answer;
        signIn();
        if (first) {
            show();
        } else {
            reopen();
        }
        first = false;
        tapKey("store-confirm-order");
        StorePaymentState& s = state();
        // The order is saved before the checkout is asked for, so its number is known even when
        // the answer is refused, and the user can still check that order.
        EXPECT_EQ(s.tradeNo, "T100");
        EXPECT_EQ(bool(s.checkout), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(s.errorText,
                      QStringLiteral("Invalid payment information. Retry or check this order."));
        }
        // The type 0 answers get a QR code, whether or not they are links. Only the weixin one is
        // also launched; plain payment text has nothing to open.
        EXPECT_EQ(t.findByType<QrCodeView>().size(), c.qr ? 1u : 0u);
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(launched[0], QString::fromStdString(c.answer["data"].get<std::string>()));
        }
        w.run(w.account().logout());
        settle();
    }
}

TEST_F(StorePaymentTest, AFreeOrderNeedsNoMethodAndIsConfirmedAtOnce) {
    total = 0;
    // This answer carries no address, only type -1 with true, which the page takes as confirmed
    // without a payment step.
    checkoutAnswer = {{"type", -1}, {"data", true}};
    signIn();
    show();
    StorePaymentState& s = state();
    EXPECT_EQ(count("GET user/order/getPaymentMethod"), 0);
    EXPECT_FALSE(s.methods);
    EXPECT_TRUE(shows(QStringLiteral("No additional payment")));
    tapKey("store-confirm-order");
    // Method 0 is sent because none was chosen; with nothing to pay, the list of methods was never
    // requested.
    EXPECT_EQ(w.bodiesOf("POST user/order/checkout").at(0)["method"], 0);
    EXPECT_EQ(s.stage, S::processing);
    EXPECT_TRUE(s.paid);
    EXPECT_TRUE(shows(QStringLiteral("Order confirmed")));
    // The check is sent without waiting for a tick. It answers 0, since saving left T100 at that
    // status, and yet the page stays in processing and paid.
    EXPECT_EQ(count("GET user/order/check"), 1);
}

}  // namespace
}  // namespace velquin
