// The daily draw over the account tests' service double, signed in as the demo account, on
// virtual time: the highlight's landing, reduced motion, the cards a sheet opens with, the way
// from the history to the Store, the coupons filter's paging, the entry button's shake, and
// how the history's badges and the won square's label stand out.

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "app/enum/page_label.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/lottery_history.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/tests/contrast.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;
using Json = base::Json;
using Request = net::HttpRequest;
using testing::Answer;

// Keeps the service's side of the lottery in plain fields that the routes read on each request. A
// test changes the fields and then refreshes the provider, as the app's copy follows only with the
// next answer.
class LotteryViewTest : public ::testing::Test {
protected:
    // The routes are in place before the login, so requests that follow from signing in already
    // find them. Settling at the end lets that work finish before a test shows its page.
    void SetUp() override {
        engine::ensureGuiApplication();
        w->routes["GET user/lottery"] = [this](const Request&, const Json&) {
            return Answer{200, {{"data", state()}}};
        };
        // Plays one draw: takes a chance, records the prize under today and answers with the state
        // after it, so the app gets the result and the new count together. The request's id is
        // copied back into the result. The prize itself stays set, and the answer is held for
        // drawDelayMs.
        w->routes["POST user/lottery/draw"] = [this](const Request&, const Json& body) {
            --chances;
            Json won = prize;
            won["request_id"] = body["request_id"];
            today.push_back(won);
            return Answer{200, {{"data", {{"result", won}, {"state", state()}}}}, drawDelayMs};
        };
        // Serves pages of 20 counted from 1 and notes each page asked for, in order. With 41
        // entries, pages 1 and 2 report more (41 > 20 and 41 > 40), and page 3 holds the last
        // entry and reports none.
        w->routes["GET user/lottery/history"] = [this](const Request& r, const Json&) {
            const int page = QUrlQuery(QUrl(QString::fromStdString(r.url)))
                                 .queryItemValue(QStringLiteral("page"))
                                 .toInt();
            pages.push_back(page);
            Json items = Json::array();
            for (int i = (page - 1) * 20;
                 i < std::min<int>(page * 20, static_cast<int>(history.size())); ++i)
                items.push_back(history[static_cast<std::size_t>(i)]);
            return Answer{
                200,
                {{"data",
                  {{"items", items}, {"has_more", static_cast<int>(history.size()) > page * 20}}}}};
        };
        // A plain text replaces the Store, so arriving there can be told by that text without
        // building the real page.
        links.pages.store = [] { return make<engine::Text>(QStringLiteral("store page")); };
        w->run(w->account().login("demo@velquin.test", "p"));
        settle();
    }
    // Takes the views down while the container and the loop still exist, then runs what their
    // disposal left queued.
    void TearDown() override {
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        w->loop.runUntilIdle();
    }

    // Built anew from the fields at each call. Square 1 is a coupon, the others are traffic, and
    // square 6 is the one not available, which a test looks for as sold out.
    Json state() const {
        Json grid = Json::array();
        for (int i = 0; i < 8; ++i)
            grid.push_back({{"index", i},
                            {"kind", i == 1 ? "coupon" : "traffic"},
                            {"label", "Prize " + std::to_string(i)},
                            {"available", i != 6}});
        return {{"enabled", enabled}, {"audience", "free"}, {"day", "2026-03-05"},
                {"chances", chances}, {"grid", grid},       {"today", today}};
    }
    // The cell is the index of the square in the grid that the highlight must land on; the id ends
    // up in the key of the result card or the history row.
    static Json draw(int64_t id, const char* kind, int cell) {
        return {
            {"id", id}, {"kind", kind}, {"cell", cell}, {"label", "Prize"}, {"day", "2026-03-05"}};
    }

    // Wraps the page in a navigator, so that sheets can open over it, and in the app's scopes.
    // Size, theme, media and links are taken as they are at this call, so a test must set them
    // first. Pass false for settled to step through the first frames yourself.
    void show(std::function<ViewPtr()> page, bool settled = true) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return page(); },
                s);
        };
        t.setSize(size);
        t.pumpView(testing::withAppScopes(*w->container, make<engine::Navigator>(o, navigator),
                                          {.size = size,
                                           .theme = theme,
                                           .media = media,
                                           .links = std::make_shared<const ScreenLinks>(links)}));
        if (settled)
            settle();
    }
    // Takes turns between the loop and the frames, since an answer can cause a rebuild and a frame
    // can start new work. Eight rounds of 100 ms move time on by 0.8 s, too little for a full
    // landing, so tests that wait for one pump on their own.
    void settle() {
        for (int i = 0; i < 8; ++i) {
            w->loop.runUntilIdle();
            t.pump(100ms);
        }
    }
    engine::Element* byKey(const QString& key) {
        return t.find(t.findByKey(engine::valueKey(key)));
    }
    engine::Element* byKey(const char* key) { return byKey(QString::fromLatin1(key)); }
    // If the key isn't found the test fails and nothing is tapped, but the caller goes on, as the
    // assertion returns only from this helper.
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        ASSERT_TRUE(e) << key;
        t.tap(e);
        settle();
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // Points at the view the element holds now. A rebuild can replace that view, so ask again
    // after each pump and don't keep the pointer.
    const LotteryGrid* grid() {
        engine::Element* e = t.find(t.findByType<LotteryGrid>());
        return e ? static_cast<const LotteryGrid*>(&e->view()) : nullptr;
    }

    // What the next draw wins. A test sets it before tapping, and the draw route adds the
    // request's id to a copy.
    Json prize = draw(7, "traffic", 0);
    Json today = Json::array();
    Json history = Json::array();
    // The history pages asked for, in order, which shows both what was fetched and whether a page
    // was fetched twice.
    std::vector<int> pages;
    int64_t chances = 2;
    bool enabled = true;
    int drawDelayMs = 0;

    // Declared before the tester, so it is destroyed after it and outlives any view that still
    // uses its container.
    std::unique_ptr<testing::AccountWorld> w = std::make_unique<testing::AccountWorld>();
    engine::Size size{720, 1400};
    orlith::MediaQueryData media;
    orlith::ThemeDataPtr theme = orlith::ThemeData::create();
    ScreenLinks links = appScreenLinks();
    engine::ViewTester t{{720, 1400}};
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigator =
        engine::globalKey<engine::NavigatorState>();
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
};

// An answer after 40 ticks leaves the landing its least, 1.5 s, one circuit onto the square
// the highlight is on; one after 5 ticks lands from square 5 onto 2 in 13 moves over 2.7 s.
TEST_F(LotteryViewTest, TheLandingFollowsTheTimeAlreadySpent) {
    // Answers come 10 ms after a step of 60 ms ends, which makes the number of steps clear: 2410
    // ms hold 40 and 310 ms hold 5. With eight squares, 40 steps bring the highlight back to
    // square 0 and 5 steps to square 5.
    const struct {
        int answerMs;
        int target;
        int moves;
        int landingMs;
    } cases[] = {{2410, 0, 8, 1500}, {310, 2, 13, 2700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answerMs);
        // The draw before this one was added to today and used a chance; both are set back so that
        // the cases start alike.
        today = Json::array();
        chances = 2;
        // The delay doubles as the draw's id, so each case waits for a result card with a key of
        // its own and can't take the earlier one for it.
        prize = draw(c.answerMs, "traffic", c.target);
        drawDelayMs = c.answerMs;
        show([] { return make<LotterySheet>(); });
        ASSERT_TRUE(grid());
        ASSERT_TRUE(byKey("lottery-sold-out"));
        engine::Element* start = byKey("lottery-start");
        ASSERT_TRUE(start);
        t.tap(start);
        // Taken before any frame is pumped, so the answer's expected time is counted from the tap
        // itself.
        const engine::Duration tapped = t.now();
        w->loop.runUntilIdle();
        t.pump(20ms);
        EXPECT_TRUE(shows(l10n.lotteryOpening()));

        // Frame by frame: the moves after the answer, until the square is won.
        std::optional<int> last = grid()->active;
        int moves = 0;
        std::optional<engine::Duration> settledAt, lastMoveAt;
        const engine::Duration answer = tapped + std::chrono::milliseconds(c.answerMs);
        // The limit of 6 s ends the loop if the card doesn't come; the checks after it then fail
        // instead of the test hanging. The slower case needs about 2.4 + 1.5 s plus the flash.
        while (t.now() < tapped + 6s &&
               !byKey(QStringLiteral("lottery-result-%1").arg(c.answerMs))) {
            w->loop.runUntilIdle();
            t.pump(5ms);
            const LotteryGrid* g = grid();
            if (g->active != last) {
                // Changes up to one 5 ms frame after the answer still belong to the spinning; only
                // later ones are counted as the landing's moves.
                if (t.now() > answer + 5ms) {
                    ++moves;
                    lastMoveAt = t.now();
                }
                last = g->active;
            }
            if (g->settled && !settledAt)
                settledAt = t.now();
        }
        ASSERT_TRUE(settledAt && lastMoveAt);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(last, c.target);
        const double landing =
            std::chrono::duration<double, std::milli>(*lastMoveAt - answer).count();
        // The tolerance covers the 5 ms frames, the rounding of the waits and the 10 ms between
        // the last step and the answer.
        EXPECT_NEAR(landing, c.landingMs, 25);
        // The flash follows the landing; then the card, and the won square keeps its glow.
        EXPECT_TRUE(byKey(QStringLiteral("lottery-result-%1").arg(c.answerMs)));
        EXPECT_TRUE(grid()->settled);
        EXPECT_EQ(grid()->active, c.target);
        // One of the two chances is left, so the button invites to a draw again and doesn't send
        // the user off until tomorrow.
        EXPECT_TRUE(shows(l10n.lotteryStart()));
        // Removes the sheet, so the next case mounts a new one with no state left over.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        settle();
    }
}

TEST_F(LotteryViewTest, ReducedMotionShowsTheCardAsSoonAsTheAnswerComes) {
    // Has to be set before the page is shown, because show() hands the media data over at that
    // moment.
    media.disableAnimations = true;
    drawDelayMs = 300;
    prize = draw(8, "none", 4);
    show([] { return make<LotterySheet>(); });
    engine::Element* start = byKey("lottery-start");
    ASSERT_TRUE(start);
    t.tap(start);
    // 25 frames of 10 ms make 250 ms, short of the answer at 300 ms: nothing may move and no card
    // may show yet.
    for (int i = 0; i < 25; ++i) {
        w->loop.runUntilIdle();
        t.pump(10ms);
    }
    EXPECT_FALSE(grid()->active.has_value());  // no spin
    EXPECT_FALSE(byKey("lottery-result-8"));
    // Another 80 ms bring the time to 330 ms, just past the answer. There is no room for a
    // landing, so the card and the settled square must come straight with it.
    for (int i = 0; i < 8; ++i) {
        w->loop.runUntilIdle();
        t.pump(10ms);
    }
    EXPECT_TRUE(byKey("lottery-result-8"));
    EXPECT_EQ(grid()->active, 4);
    EXPECT_TRUE(grid()->settled);
}

TEST_F(LotteryViewTest, OpensOnTheDaysLastCardOrOffersTheNextDraw) {
    // No chance left after earlier draws: the last draw's card and "come back tomorrow".
    today = Json::array({draw(3, "traffic", 5), draw(4, "none", 2)});
    chances = 0;
    // The provider still holds the state fetched before the fields changed; without this refresh
    // the sheet would open on the old one.
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    show([] { return make<LotterySheet>(); });
    EXPECT_TRUE(byKey("lottery-result-4"));
    EXPECT_FALSE(byKey("lottery-result-3"));
    EXPECT_TRUE(shows(l10n.lotteryComeBackTomorrow()));
    EXPECT_EQ(grid()->active, 2);
    EXPECT_TRUE(shows(l10n.lotteryConnectNow()));
    t.pumpView(make<engine::SizedBox>(0.0, 0.0));
    settle();

    // Chances left: no card, the last won square stays lit; after an extra draw the card has no
    // primary action and the button reads "Draw again".
    today = Json::array({draw(5, "extra_draw", 3)});
    chances = 1;
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    show([] { return make<LotterySheet>(); });
    EXPECT_FALSE(byKey("lottery-result-5"));
    EXPECT_EQ(grid()->active, 3);
    EXPECT_TRUE(shows(l10n.lotteryDrawAgain()));

    // The draw takes one of the two, so a chance remains and the button can offer another draw.
    chances = 2;
    prize = draw(6, "extra_draw", 7);
    // With the landing left out, the 0.8 s that tapKey settles for is enough to reach the card.
    media.disableAnimations = true;
    show([] { return make<LotterySheet>(); });
    tapKey("lottery-start");
    EXPECT_TRUE(byKey("lottery-result-6"));
    EXPECT_FALSE(byKey("lottery-primary"));
    EXPECT_TRUE(shows(l10n.lotteryDrawAgain()));
    EXPECT_TRUE(shows(l10n.lotteryResultExtraDraw()));
}

using testing::contrastRatio;

// In both themes: a history row's badge circle stands apart from its card, and the won
// square's label sits on a backing of its own that reads better than the lit square beneath.
TEST_F(LotteryViewTest, TheHistoryBadgeAndTheWonLabelStandOut) {
    // One entry for each sheet: draw 21 gives the history a row with a badge, and draw 22 gives
    // the grid a won square at cell 4.
    history = Json::array({draw(21, "traffic", 0)});
    today = Json::array({draw(22, "traffic", 4)});
    chances = 0;
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    for (const orlith::Brightness brightness :
         {orlith::Brightness::light, orlith::Brightness::dark}) {
        SCOPED_TRACE(brightness == orlith::Brightness::dark ? "dark" : "light");
        orlith::ThemeData::Options o;
        o.brightness = brightness;
        // Set before either sheet is shown, so both are built and painted in this brightness.
        theme = orlith::ThemeData::create(o);
        const orlith::ColorScheme& scheme = theme->scheme();

        show([] { return make<LotteryHistorySheet>(); });
        engine::Element* badge = byKey("lottery-history-badge");
        ASSERT_TRUE(badge);
        QImage frame = t.render();
        const engine::Rect b = t.globalRect(badge);
        // Left of the glyph, inside the circle; and the box's corner, outside it.
        const QColor circle = frame.pixelColor(int(b.left()) + 5, int(b.center().y()));
        const QColor card = frame.pixelColor(int(b.left()) + 1, int(b.top()) + 1);
        // A ratio of 1 means equal colours, so this asks only for a visible difference, not for
        // the contrast that text needs.
        EXPECT_GT(contrastRatio(circle, card), 1.05);
        // The history goes before the draw's sheet is shown, so the next picture holds only that
        // sheet.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        settle();

        show([] { return make<LotterySheet>(); });
        engine::Element* label = byKey("lottery-won-label");
        ASSERT_TRUE(label);
        frame = t.render();
        const engine::Rect l = t.globalRect(label);
        const engine::Rect square = t.globalRect(byKey("lottery-cell-4"));
        const QColor primary = orlith::toEngineColor(scheme.primary);
        // Two pixels in from the label's left edge is its backing, clear of the letters; six
        // pixels in from the square's edge, below, is the lit square beside it.
        const QColor backing = frame.pixelColor(int(l.left()) + 2, int(l.center().y()));
        const QColor lit = frame.pixelColor(int(square.left()) + 6, int(square.center().y()));
        // The label's colour must gain at least a fifth from the backing: if it had 3.0 against
        // the lit square, it would need more than 3.6 here.
        EXPECT_GT(contrastRatio(primary, backing), contrastRatio(primary, lit) * 1.2);
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        settle();
    }
}

TEST_F(LotteryViewTest, GoToStoreInTheHistoryClosesBothSheetsAndOpensTheStore) {
    // The coupon is neither used nor expired, which is what puts the Store button on its row; the
    // used one in the next test has none.
    Json coupon = draw(11, "coupon", 1);
    coupon["coupon"] = {{"code", "LUCKY10"},
                        {"discount", {{"type", "percent"}, {"percent_off", 10}}}};
    history = Json::array({coupon});
    w->container->notifier(currentPageLabelProvider).setState(PageLabel::simpleConnection);
    // Starts from the entry button and not from the sheet, so both sheets are really opened on the
    // navigator and there are two to close.
    show([] { return make<engine::Center>(make<LotteryEntryButton>()); });
    tapKey("lottery-entry");
    ASSERT_TRUE(t.find(t.findByType<LotterySheet>()));
    ASSERT_TRUE(t.findByType<LotteryHistorySheet>().empty());
    // The button is found by its tooltip, which tells it apart from other actions in the app bar.
    engine::Element* historyButton = nullptr;
    for (engine::Element* e : t.findByType<orlith::AppBarActionButton>())
        if (static_cast<const orlith::AppBarActionButton&>(e->view()).data.tooltip ==
            l10n.lotteryHistory())
            historyButton = e;
    ASSERT_TRUE(historyButton);
    t.tap(historyButton);
    settle();
    ASSERT_FALSE(t.findByType<LotteryHistorySheet>().empty());
    EXPECT_TRUE(byKey("lottery-history-11"));
    tapKey("lottery-history-store");
    // A second round after the one in tapKey, to give both sheets time to leave before they are
    // looked for.
    settle();
    // Closing only the upper sheet would leave the draw lying over the Store, so both must be
    // gone.
    EXPECT_TRUE(t.findByType<LotteryHistorySheet>().empty());
    EXPECT_TRUE(t.findByType<LotterySheet>().empty());
    EXPECT_TRUE(shows(QStringLiteral("store page")));
}

TEST_F(LotteryViewTest, TheCouponsFilterFetchesPagesUntilACoupon) {
    // Forty draws without a coupon fill pages 1 and 2 exactly, which puts the only coupon alone on
    // page 3. The filter has nothing to show until it has fetched that far.
    for (int i = 0; i < 40; ++i)
        history.push_back(draw(100 + i, "traffic", i % 8));
    Json coupon = draw(200, "coupon", 1);
    coupon["day"] = "2026-03-01";
    coupon["coupon"] = {{"code", "LATE5"}, {"used", true}};
    history.push_back(coupon);
    show([] { return make<LotteryHistorySheet>(); });
    // "All" pages on only as its end comes into view.
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 3), 0);
    // The entries' day equals the day in the service's state, so their header reads as today; the
    // coupon's earlier day is printed as a date further down.
    EXPECT_TRUE(shows(l10n.lotteryToday()));
    engine::Element* coupons = t.find(t.findByText(l10n.lotteryHistoryCoupons()));
    ASSERT_TRUE(coupons);
    t.tap(coupons);
    settle();
    // The exact list also rules out repeats: what was fetched under "All" is kept when the filter
    // changes.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(byKey("lottery-history-200"));
    EXPECT_TRUE(shows(QStringLiteral("2026-03-01")));
    EXPECT_TRUE(shows(l10n.lotteryCouponUsed()));
    // A used coupon has nothing left to spend, so its row offers no way to the Store.
    EXPECT_FALSE(byKey("lottery-history-store"));
    // Page 3 reports no more entries (41 > 60 is false), so the loading row must go and not wait
    // for a page 4.
    EXPECT_FALSE(byKey("lottery-history-loading"));
}

// Once per visit of the connection page, within 0.6 s; never without the draw or a chance.
TEST_F(LotteryViewTest, TheEntryButtonShakesOncePerVisitWithAChance) {
    auto& page = w->container->notifier(currentPageLabelProvider);
    page.setState(PageLabel::simpleConnection);
    // Pumps 10 ms frames for the whole span and returns when the glyph was first turned, or
    // nothing if it never was. It doesn't stop at the first turn, so the shake can play out and
    // isn't seen again by the next call.
    auto firstTurn = [this](engine::Duration span) {
        const engine::Duration from = t.now();
        std::optional<engine::Duration> turned;
        while (t.now() < from + span) {
            w->loop.runUntilIdle();
            t.pump(10ms);
            engine::Element* glyph = byKey("lottery-entry-glyph");
            if (!glyph)
                continue;
            // The cast relies on the key sitting on the Transform itself; moving the key to
            // another view would break this.
            const auto& view = static_cast<const engine::Transform&>(glyph->view());
            if (!view.transform.isIdentity() && !turned)
                turned = t.now() - from;
        }
        return turned;
    };
    // Clears the tree first, so the entry button is mounted anew and not updated in place.
    auto mount = [this] {
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        show([] { return make<engine::Center>(make<LotteryEntryButton>()); });
    };
    // Not settled: the 0.8 s of settling would pass over the very shake that is due within 0.6 s.
    show([] { return make<engine::Center>(make<LotteryEntryButton>()); }, false);
    const std::optional<engine::Duration> first = firstTurn(1500ms);
    ASSERT_TRUE(first);
    // 600 ms plus one frame of 10 ms, as a turn is noticed only after the frame that shows it.
    EXPECT_LE(*first, 610ms);
    EXPECT_FALSE(firstTurn(2s)) << "shook again while staying on the page";

    // Leaving for another page and coming back makes a new visit, which allows one more shake.
    page.setState(PageLabel::simpleMe);
    settle();
    page.setState(PageLabel::simpleConnection);
    const std::optional<engine::Duration> again = firstTurn(1500ms);
    ASSERT_TRUE(again);
    EXPECT_LE(*again, 610ms);
    EXPECT_FALSE(firstTurn(2s));

    // No chance left: shown without shaking; the draw not offered: no space at all.
    chances = 0;
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    mount();
    // Another visit is made on purpose: the absence of a shake must come from the lack of chances
    // and not from a visit already used up.
    page.setState(PageLabel::simpleMe);
    settle();
    page.setState(PageLabel::simpleConnection);
    EXPECT_TRUE(byKey("lottery-entry"));
    EXPECT_FALSE(firstTurn(1500ms));
    // Switched off while the button is on screen, so it has to vanish on the refresh alone,
    // without a new visit or a new mount.
    enabled = false;
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    settle();
    EXPECT_FALSE(byKey("lottery-entry"));
}

}  // namespace
}  // namespace velquin
