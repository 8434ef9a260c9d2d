// The Store tab, the order list and the coupon picker on screen over the account tests'
// service double: what they load, when they reload and where their taps lead; and how the
// compact bar and the period cards are laid out and drawn.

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
#include "app/views/simple/store_layout.h"
#include "app/views/simple/tests/contrast.h"
#include "app/views/store/coupons.h"
#include "app/views/store/order_details.h"
#include "app/views/store/orders.h"
#include "app/views/store/payment.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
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

// Each entry of `prices` lands at the top level of the plan, beside its name and limits, since the
// service keeps no nested price object. A key equal to one of the fixed fields would overwrite it,
// because the prices are written last.
base::Json planJson(int id, const char* name, base::Json prices) {
    base::Json p = {{"id", id},     {"name", name},           {"show", true},
                    {"sell", true}, {"transfer_enable", 100}, {"device_limit", 3}};
    for (auto& [k, v] : prices.items()) {
        p[k] = v;
    }
    return p;
}

// Amounts are in hundredths: 1000 of total, 500 of balance and 30 of handling are what the order
// list shows as one sum of 15.30. `created_at` is in seconds, so 1000 is 16 minutes 40 seconds
// after the epoch.
base::Json orderJson(const char* trade, int status) {
    return {
        {"trade_no", trade},       {"status", status},     {"plan", {{"id", 1}, {"name", "Basic"}}},
        {"period", "month_price"}, {"total_amount", 1000}, {"balance_amount", 500},
        {"handling_amount", 30},   {"created_at", 1000}};
}

class StoreViewTest : public ::testing::Test {
protected:
    // Sets up the answers of the service double before any view exists, so the first frame of a
    // page can already send its requests.
    void SetUp() override {
        engine::ensureGuiApplication();
        w.routes["GET guest/plan/fetch"] = [this](const net::HttpRequest&, const base::Json&) {
            // Counts catalogue loads. The reload test compares this number before and after a
            // change of tab.
            ++guestLoads;
            return Answer{
                200,
                {{"data",
                  base::Json::array(
                      {planJson(1, "Basic", {{"month_price", 1000}}),
                       planJson(2, "Pro", {{"month_price", 3000}, {"quarter_price", 8400}})})}}};
        };
        // Copies the handler, so a signed-in catalogue load returns the same two plans and also
        // raises `guestLoads`.
        w.routes["GET user/plan/fetch"] = w.routes["GET guest/plan/fetch"];
        // Reads `orders` when the request arrives, so a test can fill the list after SetUp as long
        // as it does so before the page loads.
        w.routes["GET user/order/fetch"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", orders}}};
        };
        // Answers with order T3 whichever trade number was asked for, so tests tell orders apart
        // by what the opened page was given and not by the loaded detail.
        w.routes["GET user/order/detail"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", orderJson("T3", 3)}}};
        };
        // Only the exact text WELCOME10 is priced; a code with blanks around it would get the 400.
        // A body without `coupon_code` is a plain quote and succeeds too.
        w.routes["POST user/order/preview"] = [](const net::HttpRequest&, const base::Json& b) {
            if (b.contains("coupon_code") && b["coupon_code"] != "WELCOME10") {
                return Answer{400, {{"message", "This coupon is not valid."}}};
            }
            return Answer{200, {{"data", {{"total_amount", 900}}}}};
        };
    }

    // Mounts `home` inside a Navigator held by `nav`, so tests can push and pop pages themselves.
    // The size goes both to the tester and to the app scopes, so the layout room and the size the
    // views read agree.
    void show(ViewPtr home, const char* locale = "en", engine::Size size = {1280, 880}) {
        t.setSize(size);
        engine::Navigator::Options o;
        // Every route name leads to `home`, so the initial route needs no particular name.
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return home; },
                s);
        };
        t.pumpView(testing::withAppScopes(*w.container, make<engine::Navigator>(o, nav),
                                          {.size = size, .locale = locale}));
        settle();
    }
    // Frames and the event loop take turns because each feeds the other: a frame starts a request,
    // the loop delivers its answer, and the next frame draws it. Five rounds cover chains of such
    // steps, and the last 600 ms let a page transition run out before anything is looked up or
    // tapped.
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
        // Compares the flattened text of all spans, so a part is found even where its words are
        // styled separately.
        return !t.findAll([&](engine::Element& e) {
                     const auto* rich = dynamic_cast<const engine::RichText*>(&e.view());
                     return rich && rich->config.text.toPlainText().contains(part);
                 }).empty();
    }
    // The laid-out texts below the element keyed `key` (all of them for an empty key).
    std::vector<const engine::RenderParagraph*> paragraphs(const QString& key = {}) {
        // With a key the subtrees of the matching elements are walked. Without one, findByType
        // already lists each RichText, and walking below them as well could add a nested one
        // twice.
        std::vector<engine::Element*> roots;
        if (key.isEmpty()) {
            roots = t.findByType<engine::RichText>();
        } else {
            roots = t.findByKey(engine::valueKey(key));
        }
        std::vector<const engine::RenderParagraph*> found;
        std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
            if (dynamic_cast<const engine::RichText*>(&e.view())) {
                // The cast gives null if the render box is of another kind; the null is kept in
                // the list for the caller to check.
                found.push_back(dynamic_cast<const engine::RenderParagraph*>(t.renderBox(&e)));
            }
            e.visitChildren(visit);
        };
        for (engine::Element* root : roots) {
            if (key.isEmpty()) {
                found.push_back(dynamic_cast<const engine::RenderParagraph*>(t.renderBox(root)));
            } else {
                visit(*root);
            }
        }
        return found;
    }
    // Returns the last match in the tree, or null if there is none. The pointer leads into a view
    // owned by its element, so read it before popping the page or pumping further frames.
    template <class V>
    const V* top() {
        auto found = t.findByType<V>();
        return found.empty() ? nullptr : &static_cast<const V&>(found.back()->view());
    }
    void tapKey(const std::string& key) {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on and
        // fails at its own checks; the key in the message tells which tap was missed.
        engine::Element* e = t.find(t.findByKey(engine::valueKey(QString::fromStdString(key))));
        ASSERT_NE(e, nullptr) << key;
        t.tap(e);
        settle();
    }
    // Logs in through the account layer without any login page. Tests call it before show(), so
    // that the page is signed in from its first build.
    void signIn() {
        w.run(w.account().login("demo@velquin.test", "pass"));
        settle();
    }

    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> nav =
        engine::globalKey<engine::NavigatorState>();
    // Members are destroyed in reverse order, so `t` and its view tree go before the world whose
    // container they read. Keep `w` declared ahead of `t`.
    testing::AccountWorld w;
    engine::ViewTester t{{1280, 880}};
    base::Json orders = base::Json::array();
    int guestLoads = 0;
};

TEST_F(StoreViewTest, ReloadsOnEachEntryToTheTabAndBuysTheChosenPeriod) {
    // The label is set before the page is shown, so opening counts as already being on the Store
    // tab and the later changes are the first real entries.
    w.container->notifier(currentPageLabelProvider).setState(PageLabel::simpleStore);
    show(make<SimpleStoreView>());
    EXPECT_TRUE(shows("Basic"));
    EXPECT_TRUE(shows("Pro"));
    // The baseline is taken from the run because only at least one opening load is required, not
    // an exact number.
    const int afterOpen = guestLoads;
    EXPECT_GE(afterOpen, 1);

    // Staying does not reload; each entry from another tab does, once.
    settle();
    EXPECT_EQ(guestLoads, afterOpen);
    auto& label = w.container->notifier(currentPageLabelProvider);
    // Goes away and back twice. With one load on opening, the count must read 2 after the first
    // return and 3 after the second; a load on leaving as well would break the sum.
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
    // The request has to be consumed, or a later build would select the tier again over the user's
    // own choice.
    EXPECT_FALSE(w.container->read(storePlanRequestProvider));
    // Only plan 2 has a quarter price, so this card shows that the request really switched the
    // tier.
    ASSERT_FALSE(
        t.findByKey(engine::valueKey(QStringLiteral("store-offer-2-quarter_price"))).empty());
    // The quarter of plan 2 costs 8400 / 3 = 2800 a month against 3000 for a single month, so it
    // is the cheaper offer.
    EXPECT_TRUE(shows("Best value"));

    // As a guest the checkout asks for a sign-in first, then opens the payment page.
    tapKey("store-offer-2-quarter_price");
    tapKey("store-checkout");
    // The login page must be up and the payment page not yet, so a guest never reaches payment
    // ahead of the sign-in.
    ASSERT_NE(top<PlatformLoginPage>(), nullptr);
    EXPECT_EQ(top<StorePaymentPage>(), nullptr);
    // The sign-in goes through the account and not the page's fields, so the login page is popped
    // by hand. The checkout is still waiting for that page to close and then opens the payment
    // page on its own.
    w.run(w.account().login("demo@velquin.test", "pass"));
    nav->currentState()->pop();
    settle();
    const StorePaymentPage* page = top<StorePaymentPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->plan.id, 2);
    EXPECT_EQ(page->period, PlatformPlanPeriod::quarter);
    // Opened from an offer, the payment page has no order yet; opened from the order list it
    // carries a trade number.
    EXPECT_FALSE(page->tradeNo);
}

// In ru the compact store's labels run long: the checkout button takes the width its label
// needs beside the price, and a benefit figure that is a word shrinks rather than losing its end.
TEST_F(StoreViewTest, CompactStoreTextsKeepTheirWholeWords) {
    PlatformPlan plan;
    plan.id = 1;
    plan.name = "Basic";
    plan.prices = {{PlatformPlanPeriod::month, 1990}};
    plan.trafficGb = 100;
    plan.maxDevices = 3;
    plan.onSale = true;
    // The expected label comes from the same localization the button uses, so rewording it in ru
    // does not break the comparison below.
    const QString buy = AppLocalizations::load(*getLocaleForString("ru")).storeBuyNow();
    for (const double width : {700.0, 560.0, 420.0}) {
        SCOPED_TRACE(width);
        engine::FlexConfig column = engine::columnConfig();
        // Stretching gives both views the full window width, so each pass lays them out in exactly
        // `width`.
        column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
        show(engine::column({make<StorePlanBenefits>(plan, QStringLiteral("Basic"), true, true,
                                                     nullptr, false),
                             make<StoreCheckout>(StoreOffer{plan, PlatformPlanPeriod::month},
                                                 QStringLiteral("Basic"), true, [] {})},
                            column),
             "ru", {width, 880});
        // Without this flag the loop would pass with nothing checked if the benefit text were
        // missing or worded otherwise.
        bool sawSpeed = false;
        for (const engine::RenderParagraph* p : paragraphs()) {
            ASSERT_NE(p, nullptr);
            const QString text = p->paragraph()->plainText();
            if (text.startsWith(QStringLiteral("Без ограничений"))) {
                sawSpeed = true;
                // True here would mean that the text was cut at its line limit, which is what
                // shrinking has to prevent.
                EXPECT_FALSE(p->didExceedMaxLines()) << text.toStdString();
            }
        }
        EXPECT_TRUE(sawSpeed);
        const auto label = paragraphs(QStringLiteral("store-checkout"));
        // Exactly one text sits under the button's key, so `label[0]` is the label and not a price
        // or a note.
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0]->paragraph()->plainText(), buy);
        EXPECT_FALSE(label[0]->didExceedMaxLines());
        // Beside the price while the bar has the room, at least the usual width.
        const engine::Rect button =
            t.globalRect(t.find(t.findByKey(engine::valueKey(QStringLiteral("store-checkout")))));
        EXPECT_GE(button.width(), kCheckoutButtonMinWidth);
        // A button spread across the bar would fail: at 420 it has to stay below 384.
        EXPECT_LT(button.width(), width - 36);
    }
}

using testing::contrastRatio;

// The chosen period's card has the primary border, the others the hairline, and a restricted
// one is drawn faded.
TEST_F(StoreViewTest, PeriodCardsDrawTheirBordersAndARestrictedOneFades) {
    PlatformPlan plan;
    plan.id = 1;
    plan.name = "Basic";
    plan.prices = {{PlatformPlanPeriod::month, 1000},
                   {PlatformPlanPeriod::quarter, 2700},
                   {PlatformPlanPeriod::halfYear, 5000}};
    // The plan carries the restriction and its reason, while the card below also gets a
    // `restricted` flag; the flags are passed by hand here, as the cards are built without the
    // store page around them.
    plan.restrictions = {{PlatformPlanPeriod::halfYear, "current plan"}};
    auto choice = [&](PlatformPlanPeriod period, StorePeriodChoice::Flags flags, const char* key) {
        return make<StorePeriodChoice>(
            StoreOffer{plan, period}, flags, [] {}, engine::valueKey(QString::fromLatin1(key)));
    };
    engine::FlexConfig column = engine::columnConfig();
    column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    column.spacing = 12;
    show(make<engine::Padding>(
        engine::EdgeInsets::all(20),
        engine::column({choice(PlatformPlanPeriod::month, {.selected = true}, "chosen"),
                        choice(PlatformPlanPeriod::quarter, {}, "other"),
                        choice(PlatformPlanPeriod::halfYear, {.restricted = true}, "restricted")},
                       column)));
    // Taken once, after show() has settled, so every colour below comes from the same finished
    // frame.
    const QImage frame = t.render();
    const QColor primary = orlith::toEngineColor(orlith::ThemeData::create()->scheme().primary);
    // The card's left edge at half its height, and its fill a little further in.
    auto edgeAndFill = [&](const char* key) {
        const engine::Rect r =
            t.globalRect(t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key)))));
        // Half the height keeps clear of the rounded corners. For a card starting at x = 20, the
        // edge is read at 20 and the fill at 26, past the border.
        const int y = int(r.center().y());
        return std::pair{frame.pixelColor(int(r.left()), y),
                         frame.pixelColor(int(r.left()) + 6, y)};
    };
    const auto [chosenEdge, chosenFill] = edgeAndFill("chosen");
    // Equal colours have a ratio of 1, so below 1.3 means as good as primary while leaving room
    // for blending at the edge.
    EXPECT_LT(contrastRatio(chosenEdge, primary), 1.3);
    EXPECT_GT(contrastRatio(chosenEdge, chosenFill), 2.0);
    const auto [otherEdge, otherFill] = edgeAndFill("other");
    // The hairline is faint by design, so it only has to differ from the fill; the next check
    // makes sure that it is not the primary colour.
    EXPECT_GT(contrastRatio(otherEdge, otherFill), 1.05);
    EXPECT_GT(contrastRatio(otherEdge, primary), 2.0);

    auto fades = [&](const char* key) {
        bool found = false;
        std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
            if (const auto* o = dynamic_cast<const engine::Opacity*>(&e.view()))
                found = found || o->opacity < 1;
            e.visitChildren(visit);
        };
        // The walk starts at the card itself, so an Opacity higher up, such as one from a page
        // transition, is not counted.
        visit(*t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key)))));
        return found;
    };
    EXPECT_TRUE(fades("restricted"));
    EXPECT_FALSE(fades("other"));
}

// The arguments are the bar's room, the price width and the label width. A label of 60 needs 60 +
// 32 = 92 and is raised to the minimum of 136.
TEST(StoreCheckoutButton, TakesItsLabelsWidthWithinTheRoomBesideThePrice) {
    // 12 apart from the price; 16 of padding each side; 136 at least.
    EXPECT_EQ(storeCheckoutButtonWidth(400, 100, 60), 136.0);
    // 150 + 32 = 182, above the minimum, so the label decides.
    EXPECT_EQ(storeCheckoutButtonWidth(400, 100, 150), 182.0);
    // 294 - 100 - 12 leaves exactly 182, the narrowest room that still fits.
    EXPECT_EQ(storeCheckoutButtonWidth(294, 100, 150), 182.0);
    // One less leaves 181, and the result is empty instead of a button too narrow for its label.
    EXPECT_EQ(storeCheckoutButtonWidth(293, 100, 150), std::nullopt);
    // 240 - 100 - 12 = 128 is below the minimum of 136, so even a short label gets no place beside
    // the price.
    EXPECT_EQ(storeCheckoutButtonWidth(240, 100, 60), std::nullopt);
}

TEST_F(StoreViewTest, OrdersOpenThePaymentPageForUnfinishedOnesAndDetailsOtherwise) {
    orders = base::Json::array({orderJson("T0", 0), orderJson("T1", 1), orderJson("T5", 5)});
    // Needed before the page is shown: signed out, it would show the session text and never ask
    // for the orders.
    signIn();
    show(make<StoreOrdersPage>());
    EXPECT_TRUE(shows(QStringLiteral("\u00a515.30")));
    // 1000 seconds is 00:16 in UTC, and the expected 08:16 is that moment at UTC+8. Type, time and
    // status form one text with a line break, hence the search for a part; the cancelled order is
    // T5.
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
        // Back to the list, since the next case taps a row there.
        nav->currentState()->pop();
        settle();
    }
}

// Pushes the coupon picker over an empty home and keeps what it closes with.
struct CouponRun {
    bool closed = false;
    QVariant result;
};
// Both parameters are taken by value, so the coroutine keeps the route and the run alive after
// `open` has returned. The result is stored before `closed` is set, so whoever sees `closed` can
// read it.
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
        // The wait is started before the push and detached, so the test can go on tapping while
        // the picker is open.
        awaitClose(route, run).detach();
        nav->currentState()->push(route);
        settle();
        return run;
    };
    auto type = [&](const char* code) {
        engine::Element* field =
            t.find(t.findByKey(engine::valueKey(QStringLiteral("store-coupon-field"))));
        ASSERT_NE(field, nullptr);
        // Calls the field's state directly in place of key events. The unchecked casts hold only
        // while this key belongs to a TextFormField.
        static_cast<orlith::TextFormFieldState&>(
            static_cast<engine::StatefulElement*>(field)->state())
            .didChange(QString::fromUtf8(code));
        settle();
    };

    std::shared_ptr<CouponRun> run = open();
    type("BAD");
    tapKey("store-coupon-apply");
    // A refused code keeps the picker open and shows the service's own message.
    EXPECT_FALSE(run->closed);
    EXPECT_TRUE(shows("This coupon is not valid."));

    // The blanks must be trimmed before sending, as the double accepts only the bare code.
    type("  WELCOME10 ");
    tapKey("store-coupon-apply");
    ASSERT_TRUE(run->closed);
    ASSERT_TRUE(run->result.canConvert<StoreCouponResult>());
    EXPECT_EQ(run->result.value<StoreCouponResult>().code, "WELCOME10");
    const std::vector<base::Json> asked = w.bodiesOf("POST user/order/preview");
    // One request for BAD and one for WELCOME10, so neither opening the picker nor typing asks for
    // a price.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back()["coupon_code"], "WELCOME10");

    // "No coupon" asks for a quote without one and closes with no code.
    run = open();
    tapKey("store-coupon-none");
    ASSERT_TRUE(run->closed);
    EXPECT_FALSE(run->result.value<StoreCouponResult>().code);
    // The key has to be absent from the body, not sent empty: the double would refuse an empty
    // code.
    EXPECT_FALSE(w.bodiesOf("POST user/order/preview").back().contains("coupon_code"));

    // After a sign-out only the session text shows and nothing closes the page.
    run = open();
    // Signs out under an open picker, which must swap its content and not close with a result.
    w.run(w.account().logout());
    settle();
    EXPECT_TRUE(shows("Your sign-in has expired. Verify your account and continue."));
    EXPECT_TRUE(t.findByKey(engine::valueKey(QStringLiteral("store-coupon-apply"))).empty());
    EXPECT_FALSE(run->closed);
}

TEST_F(StoreViewTest, OrdersAskForASignInFirst) {
    show(make<SimpleStoreView>());
    // The button is looked up by its English tooltip, so this relies on the default `en` locale.
    // The local name hides the fixture's `orders` list.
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
    // The page must not even send the request while signed out, not merely hide its answer.
    EXPECT_TRUE(w.bodiesOf("GET user/order/fetch").empty());
}

}  // namespace
}  // namespace velquin
