// The kit's routes on virtual time: card or fade, spring settling, deferral and arrival holds,
// dropped pages that reopen, route settling and the card transition's painting.

#include <QImage>
#include <cmath>

#include "base/task.h"
#include "engine/views/basic.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/root_page.h"
#include "orlith_ui/route_motion_hold.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Size;
using std::chrono::milliseconds;

// The expected milliseconds are pinned to the exact value, so a change to a spring, to its start
// velocity or to the settle tolerance shows up here before it shifts the timing of a route.
TEST(RouteSprings, SettlingTimesAndArrival) {
    struct Case {
        const char* name;
        SpringDescription spring;
        double velocity;
        int ms;
    };
    const SpringDescription open = springWithDuration(milliseconds(340), 0);
    const SpringDescription close = springWithDuration(milliseconds(340), 0.08);
    // Each row pairs a spring with its start velocity, since both decide the settling time. For a
    // unit mass, stiffness times 0.016 is the speed that a pull from one unit away builds up in 16
    // ms.
    const Case cases[] = {
        {"card", pushSpring(), 9, 449},
        {"container open", open, open.stiffness * 0.016, 513},
        {"container close", close, 0, 405},
        // Undamped: never rests, capped instead of hanging.
        {"undamped", SpringDescription{1, 100, 0}, 0, 10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settlingTimeOf(c.spring, c.velocity).count(), c.ms) << c.name;
    }
    // The card's published duration has to equal the settling time of pushSpring() started at
    // velocity 9, the first row above.
    EXPECT_EQ(cardTransitionDuration(), milliseconds(449));

    // An underdamped spring ends at its first arrival; one at its target runs to rest.
    auto bouncy = std::make_shared<engine::SpringSimulation>(SpringDescription{1, 200, 6}, 0.2, 1,
                                                             0, routeSettleTolerance());
    // With mass 1, stiffness 200 and damping 6 the critical damping is about 28.3, so this spring
    // is well underdamped and swings past 1 after leaving 0.2.
    ArrivingSimulation arriving(bouncy, 1);
    double first = -1;
    // Finds the first crossing by stepping the bare spring one millisecond at a time. It crosses 1
    // at about 129.1 ms, so the scan stops at 0.130 s, and 0.129 s still counts as not done.
    for (int ms = 0; ms < 2000 && first < 0; ++ms) {
        if (bouncy->x(ms / 1000.0) >= 1) {
            first = ms / 1000.0;
        }
    }
    ASSERT_GT(first, 0);
    EXPECT_FALSE(arriving.isDone(first - 0.001));
    EXPECT_TRUE(arriving.isDone(first));
    // The bare spring is already a little past 1 at this sample, so exact equality shows that the
    // wrapper reports the target itself once it is done.
    EXPECT_EQ(arriving.x(first), 1);
    // This spring starts on its target but with velocity 0.5. Counting that as an arrival would
    // end it at time zero and swallow the movement, so it has to swing out and come to rest
    // instead.
    auto still = std::make_shared<engine::SpringSimulation>(SpringDescription{1, 200, 6}, 1, 1, 0.5,
                                                            routeSettleTolerance());
    ArrivingSimulation resting(still, 1);
    EXPECT_FALSE(resting.isDone(0.05));
    EXPECT_TRUE(resting.isDone(10));
}

TEST(RouteGeometry, RecedeAndItsInverse) {
    const Size s(400, 800);
    const engine::Rect r(40, 100, 80, 50);
    // The shrink is a fraction of the width: 34.667 / 400 is about 0.087. On the 100 wide page
    // below, 34.667 / 100 would be 0.347, and the result is held at 0.2.
    EXPECT_NEAR(recededShrinkOf(s), 34.667 / 400, 1e-12);
    EXPECT_NEAR(recededShrinkOf(Size(100, 100)), 0.2, 1e-12);
    // The rect lies away from the page's centre and the progress is partial, so the round trip
    // fails if the two functions disagree on either the scale or the point they scale about.
    const engine::Rect back = unrecededRect(recededRect(r, s, 0.6), s, 0.6);
    EXPECT_NEAR(back.left(), r.left(), 1e-9);
    EXPECT_NEAR(back.width(), r.width(), 1e-9);
    // At progress 1 a rect as wide as the page loses the whole 34.667 px, leaving 365.333.
    EXPECT_NEAR(recededRect(engine::Rect(0, 0, 400, 800), s, 1).width(), 400 - 34.667, 1e-9);
}

// A page with a named text; a probe reports its context.
engine::ViewPtr pageNamed(const QString& name, engine::BuildContext** context = nullptr) {
    // The context is written only when the probe is built, so a caller must pump a frame before
    // reading it. It is a plain pointer that owns nothing and is usable only while the page is
    // mounted.
    return make<engine::ColoredBox>(
        engine::colorFromArgb(0xFFFFFFFF),
        engine::column(std::vector<engine::ViewPtr>{
            engine::text(name), testing::probe([context](engine::BuildContext& c) {
                if (context) {
                    *context = &c;
                }
            })}));
}

class RoutesTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Matches the 400 by 600 that showNavigator gives to the ViewScope and the box, so the
        // navigator fills the surface.
        tester.setSize(Size(400, 600));
    }
    // A navigator whose home page is `home`, in a view of that form factor.
    void showNavigator(bool mobile, engine::ViewPtr home = nullptr, engine::KeyPtr key = nullptr) {
        // Only the default home fills homeContext. A test that passes its own home must set the
        // pointer itself before it uses nav(), top() or open().
        if (!home) {
            home = pageNamed("home", &homeContext);
        }
        engine::Navigator::Options o;
        // Captures the home view by value and returns it whatever route name is asked for. The
        // closure shares ownership, so the view lives as long as the options do.
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>([home](engine::BuildContext&) { return home; },
                                                   true, s);
        };
        show(make<ViewScope>(
            Size(400, 600), mobile, Size(),
            make<engine::SizedBox>(400.0, 600.0, make<engine::Navigator>(o, std::move(key)))));
    }
    // Looks the navigator up from the home page's context, so it needs a home that has been built
    // and is still mounted, even while another page covers it.
    engine::NavigatorState* nav() { return engine::Navigator::of(*homeContext); }
    // Gives null when the current route is not a TransitionRoute.
    engine::TransitionRoute* top() {
        return dynamic_cast<engine::TransitionRoute*>(nav()->currentRoute());
    }
    // Runs a push through the kit's navigator; the result lands in `result`.
    void open(engine::BuildContext& from, engine::ViewPtr page, bool allowDragBack = true) {
        // The task and the output pointer are parameters, not captures: a coroutine keeps its
        // parameters in its frame, while captures would die with this temporary lambda. The
        // optional stays empty until the push finishes, so a test can tell "still open" from
        // "closed with a null result".
        [](base::Task<QVariant> t, std::optional<QVariant>* out) -> base::Task<void> {
            *out = co_await std::move(t);
        }(BaseNavigator::push(from, std::move(page), allowDragBack), &result)
                                                                        .detach();
    }
    // Both steps are needed: the first runs frames until the animations end, the second lets the
    // coroutines waiting on a route resume. Without it `result` could still be empty after a pop.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
    }
    engine::BuildContext* homeContext = nullptr;
    std::optional<QVariant> result;
};

TEST_F(RoutesTest, CardOrFadeByFormFactorAndResults) {
    for (bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "mobile" : "wide");
        // The fixture's result outlives a pass of the loop, so a value left from the first form
        // factor would satisfy the check in the second.
        result.reset();
        showNavigator(mobile);
        open(*homeContext, pageNamed("details"));
        engine::Route* route = nav()->currentRoute();
        // The form factor alone picks the route: a mobile ViewScope yields a card and no fade, a
        // wide one a fade and no card.
        EXPECT_EQ(dynamic_cast<CardPageRoute*>(route) != nullptr, mobile);
        EXPECT_EQ(dynamic_cast<FadePageRoute*>(route) != nullptr, !mobile);
        settle();
        EXPECT_EQ(tester.findByText("details").size(), 1u);
        nav()->pop(QVariant(7));
        settle();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->toInt(), 7);
        EXPECT_TRUE(tester.findByText("details").empty());
        EXPECT_EQ(nav()->history().size(), 1u) << "a popped fade page is not reopened";
        // Unmounts the navigator, so the next pass starts with a new one and an empty history
        // instead of updating the old.
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(RoutesTest, CardPushSpringsInAndAPopMidPushKeepsItsSpeed) {
    showNavigator(true);
    open(*homeContext, pageNamed("card"));
    auto* card = top();
    tester.pump();  // the first frame, offstage
    EXPECT_TRUE(isRouteArriving(*tester.findByText("card")[0]));
    // Three frames make 48 ms, enough for the card to be under way with a measurable speed and
    // still far from its target.
    pumpMs(16);
    pumpMs(16);
    pumpMs(16);
    const double v = card->animation()->value();
    const double speed = card->controller()->velocity();
    EXPECT_GT(v, 0);
    EXPECT_GT(speed, 0);
    // The card arrives well before its nominal 449 ms: the spring's first arrival ends it.
    int frames = 0;
    // The limit of 60 frames, 960 ms, turns a spring that never completes into a failed check
    // instead of an endless loop.
    while (card->animation()->status() != engine::AnimationStatus::completed && frames < 60) {
        pumpMs(16);
        ++frames;
    }
    EXPECT_EQ(card->animation()->value(), 1);
    // Passes with at most 28 further frames, as 28 * 16 = 448.
    EXPECT_LT(frames * 16, 449);

    // A pop mid-push carries on forward a little before it turns back: no jump.
    nav()->pop();
    settle();
    open(*homeContext, pageNamed("again"));
    card = top();
    tester.pump();
    pumpMs(16);
    pumpMs(16);
    const double before = card->animation()->value();
    nav()->pop();
    // The status flips in the same call as the pop while the value stays where it was. Only the
    // next frame moves it, and upward, because the reverse motion takes over the push's forward
    // speed.
    EXPECT_EQ(card->animation()->status(), engine::AnimationStatus::reverse);
    EXPECT_DOUBLE_EQ(card->animation()->value(), before);
    pumpMs(16);
    EXPECT_GT(card->animation()->value(), before);
    settle();
    EXPECT_EQ(nav()->history().size(), 1u);
}

TEST_F(RoutesTest, OnlyMovingPagesPaintFromSnapshots) {
    showNavigator(true);
    auto* home = dynamic_cast<CardRoute*>(top());
    ASSERT_NE(home, nullptr);
    // Reads the route's own switch for painting from an image. It says whether an image may be
    // used, not whether one has been captured, which is checked on the render object.
    auto allowed = [](CardRoute* r) { return r->motionSnapshot()->allowSnapshotting(); };
    EXPECT_FALSE(allowed(home));

    open(*homeContext, pageNamed("card"));
    auto* card = dynamic_cast<CardRoute*>(top());
    tester.pump();
    pumpMs(16);
    pumpMs(16);
    // Covered by a card on the move: the page below paints its image; the arriving card is live.
    EXPECT_TRUE(allowed(home));
    EXPECT_FALSE(allowed(card));
    auto snapshots = tester.findByType<engine::SnapshotView>();
    // Each of the two card routes wraps its page in a snapshot view. The first one found belongs
    // to the home page, the lower of the two.
    ASSERT_EQ(snapshots.size(), 2u);
    auto* below = dynamic_cast<engine::RenderSnapshot*>(tester.renderBox(snapshots[0]));
    ASSERT_NE(below, nullptr);
    EXPECT_TRUE(below->image());
    // The counter is compared across frames: a steady count while the image exists means the page
    // below is not captured anew for each frame of the slide.
    const int captures = below->captures();
    pumpMs(16);
    EXPECT_EQ(below->captures(), captures) << "taken once while it moves";
    // Drops the image at once, but the replacement is captured only in the next frame. That is why
    // the image is missing before the pump and the count is up by exactly one after it.
    home->retakeSnapshot();
    EXPECT_FALSE(below->image()) << "withdrawn, then allowed again";
    pumpMs(16);
    EXPECT_EQ(below->captures(), captures + 1);

    settle();
    // At rest neither page may stay frozen in an image, or later changes to its content would not
    // be seen.
    EXPECT_FALSE(allowed(home));
    EXPECT_FALSE(allowed(card));
    EXPECT_FALSE(below->image());
    card->retakeSnapshot();  // nothing to retake at rest
    EXPECT_FALSE(allowed(card));

    // Leaving: the card paints its image, the page it uncovers is live.
    nav()->pop();
    pumpMs(16);
    // The roles swap with the direction: on a push the page below is the image, on a pop the
    // leaving card is.
    EXPECT_TRUE(allowed(card));
    EXPECT_FALSE(allowed(home));
    settle();
    EXPECT_FALSE(allowed(home));
}

TEST_F(RoutesTest, ARootPageStandsStillAndIsLinkedOnlyToRoutesThatDelegate) {
    for (bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "under a card" : "under a fade");
        // The label marks the page's content, so that the search below can prove it lies inside
        // the node that scopes the route.
        engine::SemanticsConfiguration tag;
        tag.label = "root";
        const RootPage page(make<engine::Semantics>(tag, pageNamed("home", &homeContext)));
        show(make<ViewScope>(Size(400, 600), mobile, Size(),
                             make<engine::SizedBox>(
                                 400.0, 600.0, make<engine::Navigator>(page.navigatorOptions()))));
        auto* root = dynamic_cast<RootPageRoute*>(nav()->currentRoute());
        ASSERT_NE(root, nullptr);
        // The root is fully shown from the start, and with both durations at zero it has no
        // entrance or exit of its own.
        EXPECT_EQ(root->animation()->value(), 1);
        EXPECT_EQ(root->transitionDuration().count(), 0);
        EXPECT_EQ(root->reverseTransitionDuration().count(), 0);
        // The page sits in a node of its own that scopes the route.
        auto scopes = tester.semantics()->findAll(
            [](const engine::SemanticsNode& n) { return n.config.scopesRoute; });
        ASSERT_EQ(scopes.size(), 1u);
        EXPECT_NE(scopes[0]->findByLabel("root"), nullptr);

        // Measured before the push, to be compared with the position in the middle of the
        // transition, when a card page would have slid aside.
        const engine::Rect before = tester.globalRect(tester.findByText("home")[0]);
        open(*homeContext, pageNamed("next"));
        tester.pump();
        pumpMs(16);
        pumpMs(16);
        auto* next = top();
        // The next route must be strictly between its ends. At 0 the comparison of the secondary
        // animation below would hold even without a link.
        ASSERT_GT(next->animation()->value(), 0);
        ASSERT_LT(next->animation()->value(), 1);
        // A card hands the root a transition and drives its secondary animation with its own
        // value. A fade hands over nothing, and the secondary animation stays at 0.
        EXPECT_EQ(root->receivedTransition() != nullptr, mobile);
        EXPECT_EQ(root->secondaryAnimation()->value(), mobile ? next->animation()->value() : 0);
        EXPECT_EQ(tester.globalRect(tester.findByText("home")[0]), before) << "it does not move";
        settle();
        nav()->pop();
        settle();
        // The link ends with the card: after the pop the root holds no transition from the route
        // that is gone.
        EXPECT_EQ(root->receivedTransition(), nullptr);
        EXPECT_EQ(root->secondaryAnimation()->value(), 0);
        EXPECT_EQ(nav()->history().size(), 1u);
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

// Holds the arrival of its route until released from the test.
class Holder final : public engine::StatefulView {
public:
    explicit Holder(std::shared_ptr<bool> ready) : ready(std::move(ready)) {}
    // Shared with the test, which flips it from outside. The flag notifies nobody, so a change
    // takes effect only when the state rebuilds.
    std::shared_ptr<bool> ready;
    std::shared_ptr<engine::StateBase> createState() const override;
};
class HolderState final : public engine::State<Holder> {
public:
    engine::ViewPtr build(engine::BuildContext&) override {
        return make<ArrivalHold>(*view().ready, engine::text("held"));
    }
    // The empty setState changes nothing itself. It marks the state for a rebuild, in which
    // build() reads the shared flag again and passes it on to the ArrivalHold.
    void refresh() {
        setState([] {});
    }
};
std::shared_ptr<engine::StateBase> Holder::createState() const {
    return std::make_shared<HolderState>();
}

TEST_F(RoutesTest, DeferralWaitsForHoldsWithinItsLimit) {
    struct Case {
        const char* name;
        bool hold;
        std::optional<int> releaseAtMs;  // none: never
        bool tickersOff;
        int startsAfterMs;  // from the end of the first frame
    };
    // The third row pins the limit: a hold that is never released gives way after 200 ms. The last
    // row leaves the loop early, so its -1 is never compared.
    const Case cases[] = {
        {"no hold", false, std::nullopt, false, 0},
        {"released at 50 ms", true, 50, false, 50},
        {"never released", true, std::nullopt, false, 200},
        {"tickers off", true, std::nullopt, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ready = std::make_shared<bool>(false);
        engine::ViewPtr page = c.hold ? engine::ViewPtr(make<Holder>(ready)) : pageNamed("plain");
        showNavigator(true, nullptr);
        // Replaces the navigator just shown with one inside a disabled TickerMode, so the push
        // below starts where tickers are muted.
        if (c.tickersOff) {
            engine::Navigator::Options o;
            auto home = pageNamed("home", &homeContext);
            o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
                return std::make_shared<CardPageRoute>(
                    [home](engine::BuildContext&) { return home; }, true, s);
            };
            show(make<ViewScope>(Size(400, 600), true, Size(),
                                 make<engine::TickerMode>(false, make<engine::Navigator>(o))));
        }
        open(*homeContext, page);
        auto* route = top();
        auto* deferred = dynamic_cast<DeferredPushRoute*>(route);
        ASSERT_TRUE(deferred);
        // Holds are accepted from the push until the end of the first frame, and not at all when
        // the tickers are off, since no deferral begins there.
        EXPECT_EQ(deferred->takesHolds(), !c.tickersOff);
        tester.pump();  // first frame: built offstage, holds registered
        // The window closes with the first frame, so a hold built later cannot stop a card that is
        // already moving.
        EXPECT_FALSE(deferred->takesHolds());
        if (c.tickersOff) {
            EXPECT_FALSE(deferred->deferring());
            pumpMs(100);
            EXPECT_EQ(route->animation()->value(), 0) << "muted where the navigator sits";
            show(make<engine::SizedBox>(1.0, 1.0));
            continue;
        }
        // Taken after the first frame, which is where the table's times count from.
        const engine::Duration start = tester.now();
        std::optional<engine::Duration> moved;
        double firstValue = 0;
        // Forty steps of 10 ms cover 400 ms, well over the 200 ms limit, and the loop ends as soon
        // as the route moves.
        for (int i = 0; i < 40 && !moved; ++i) {
            // The test on the flag makes the release happen once. In the 50 ms row it is set when
            // 50 ms have passed, and the pump after it carries the rebuild, at 60 ms.
            if (c.releaseAtMs && tester.now() - start >= milliseconds(*c.releaseAtMs) && !*ready) {
                *ready = true;
                auto* e = tester.find(tester.findByType<Holder>());
                ASSERT_TRUE(e);
                // The unchecked casts hold because a Holder is a stateful view and its createState
                // makes nothing but a HolderState.
                static_cast<HolderState&>(static_cast<engine::StatefulElement*>(e)->state())
                    .refresh();
            }
            pumpMs(10);
            if (route->animation()->value() > 0) {
                moved = tester.now() - start;
                firstValue = route->animation()->value();
            }
        }
        ASSERT_TRUE(moved);
        const auto ms = std::chrono::duration_cast<milliseconds>(*moved).count();
        EXPECT_GE(ms, c.startsAfterMs);
        // The 40 ms of slack cover the 10 ms polling and the frames between the release and the
        // first visible movement.
        EXPECT_LE(ms, c.startsAfterMs + 40);
        // The first moving frame is a frame interval in, not at the resting value.
        auto sim = engine::SpringSimulation(pushSpring(), 0, 1, 9, routeSettleTolerance());
        // The reference is the push spring itself, from 0 to 1 at velocity 9, read one 60 Hz frame
        // in. Were the time spent waiting counted as animation time, a card held for 200 ms would
        // jump far ahead and miss the 0.05 margin.
        EXPECT_NEAR(firstValue, sim.x(1.0 / 60), 0.05);
        EXPECT_FALSE(deferred->deferring());
        settle();
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

// A page whose status switcher holds the arrival until its first load ends.
class LoadingPage final : public engine::StatefulView {
public:
    explicit LoadingPage(std::shared_ptr<bool> loading) : loading(std::move(loading)) {}
    // As with Holder, the test owns a share of the flag and has to call refresh() after changing
    // it.
    std::shared_ptr<bool> loading;
    std::shared_ptr<engine::StateBase> createState() const override;
};
class LoadingPageState final : public engine::State<LoadingPage> {
public:
    engine::ViewPtr build(engine::BuildContext&) override {
        // The options are made anew in each build, so a refresh carries the current loading flag
        // to the switcher, which then releases its own hold.
        NullStatusSwitcher::Options o;
        o.isLoading = *view().loading;
        o.holdArrival = true;
        return make<NullStatusSwitcher>(o, engine::text("loaded"));
    }
    void refresh() {
        setState([] {});
    }
};
std::shared_ptr<engine::StateBase> LoadingPage::createState() const {
    return std::make_shared<LoadingPageState>();
}

TEST_F(RoutesTest, TheStatusSwitcherHoldsThePushUntilLoaded) {
    showNavigator(true);
    auto loading = std::make_shared<bool>(true);
    open(*homeContext, make<LoadingPage>(loading));
    auto* route = top();
    tester.pump();
    // 60 ms is well inside the 200 ms limit on deferral, so a value of 0 here comes from the hold.
    pumpMs(60);
    EXPECT_EQ(route->animation()->value(), 0);
    *loading = false;
    auto* e = static_cast<engine::StatefulElement*>(tester.find(tester.findByType<LoadingPage>()));
    ASSERT_TRUE(e);
    static_cast<LoadingPageState&>(e->state()).refresh();
    // Two frames, because the first has to rebuild the page and release the hold before the
    // animation can be seen to move.
    pumpMs(20);
    pumpMs(20);
    EXPECT_GT(route->animation()->value(), 0);
    settle();
    EXPECT_EQ(tester.findByText("loaded").size(), 1u);
}

TEST_F(RoutesTest, AHoldBuiltLateOrReadyDoesNotDelay) {
    showNavigator(true);
    auto ready = std::make_shared<bool>(true);
    open(*homeContext, make<Holder>(ready));
    auto* deferred = dynamic_cast<DeferredPushRoute*>(top());
    tester.pump();
    // The hold was ready when it was first built, so the deferral is over by the end of the first
    // frame instead of running to its limit.
    EXPECT_FALSE(deferred->deferring());
    settle();
    // Outside a deferring route a hold takes nothing.
    EXPECT_FALSE(top()->animation()->isAnimating());
}

TEST_F(RoutesTest, ADroppedFadePageReopensAndTheFirstCallerGetsItsResult) {
    for (bool pusherStays : {true, false}) {
        SCOPED_TRACE(pusherStays ? "pusher stays" : "pusher gone");
        result.reset();
        showNavigator(false);
        // Drag-back is switched off here so that the reopened page can be checked for carrying the
        // setting over.
        open(*homeContext, pageNamed("page"), false);
        settle();
        ASSERT_EQ(tester.findByText("page").size(), 1u);
        engine::Route* first = nav()->currentRoute();
        if (pusherStays) {
            // Taken out without a pop: it comes back after the frame, drag-back still off.
            nav()->removeRoute(*first);
            settle();
            ASSERT_EQ(tester.findByText("page").size(), 1u);
            auto* again = dynamic_cast<FadePageRoute*>(nav()->currentRoute());
            ASSERT_TRUE(again);
            EXPECT_FALSE(again->allowDragBack);
            // The push is still pending although its first route was removed: the caller's task
            // spans the reopening and ends only with the pop of the second route.
            EXPECT_FALSE(result.has_value());
            nav()->pop(QVariant("done"));
            settle();
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->toString(), "done");
            EXPECT_EQ(nav()->history().size(), 1u);
        } else {
            // The navigator and the pushing view go together: null, nothing pushed.
            show(make<engine::SizedBox>(1.0, 1.0));
            settle();
            EXPECT_TRUE(tester.findByText("page").empty());
            // The two checks differ: the filled optional shows that the push task ended, and the
            // invalid QVariant inside shows that it ended without a result.
            ASSERT_TRUE(result.has_value());
            EXPECT_FALSE(result->isValid());
        }
        show(make<engine::SizedBox>(1.0, 1.0));
        // Lets everything left of this navigator finish before the next pass resets the shared
        // result, which a late task would otherwise fill.
        settle();
    }
}

TEST_F(RoutesTest, WhenRouteSettledWaitsForThePush) {
    showNavigator(true);
    engine::BuildContext* inner = nullptr;
    open(*homeContext, pageNamed("page", &inner));
    // The page must be built once before its context can be passed to whenRouteSettled.
    tester.pump();
    ASSERT_TRUE(inner);
    bool settled = false;
    [](base::Task<void> t, bool* out) -> base::Task<void> {
        co_await std::move(t);
        *out = true;
    }(whenRouteSettled(*inner), &settled)
                                             .detach();
    pumpMs(50);
    // Running the loop before the check gives the waiting coroutine its chance to resume, so
    // `settled` staying false means that the push is still awaited at 50 ms.
    tester.loop().runUntilIdle();
    EXPECT_FALSE(settled);
    settle();
    EXPECT_TRUE(settled);
    EXPECT_FALSE(isRouteArriving(*inner));

    // Settled already: at once, without a frame; nothing animating: at once too.
    settled = false;
    [](base::Task<void> t, bool* out) -> base::Task<void> {
        co_await std::move(t);
        *out = true;
    }(whenRouteSettled(*inner), &settled)
                                             .detach();
    // Only the loop runs, with no pump, so the task has to complete without waiting for a frame.
    tester.loop().runUntilIdle();
    EXPECT_TRUE(settled);
    bool quiet = false;
    [](base::Task<void> t, bool* out) -> base::Task<void> {
        co_await std::move(t);
        *out = true;
    }(whenNothingAnimates(*inner), &quiet)
                                             .detach();
    tester.loop().runUntilIdle();
    EXPECT_TRUE(quiet);
}

TEST_F(RoutesTest, WhenNothingAnimatesGivesUpAfter500Ms) {
    // An endless animation: a spinner-like repeating controller.
    show(make<engine::SizedBox>(10.0, 10.0));
    engine::BuildContext* ctx = nullptr;
    // Binds its tickers to the tester's scheduler, so the spinner advances with the virtual time
    // that pumpMs moves.
    struct Vsync final : engine::TickerProvider {
        explicit Vsync(engine::Scheduler& s) : s(s) {}
        engine::Scheduler& s;
        std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback cb) override {
            return std::make_unique<engine::Ticker>(std::move(cb), &s);
        }
    } vsync(tester.scheduler());
    show(testing::probe([&](engine::BuildContext& c) { ctx = &c; }));
    engine::AnimationController::Options o;
    o.duration = milliseconds(100);
    engine::AnimationController spinner(vsync, o);
    // Repeats every 100 ms without end, so the wait can finish only through its time limit.
    spinner.repeat();
    bool quiet = false;
    [](base::Task<void> t, bool* out) -> base::Task<void> {
        co_await std::move(t);
        *out = true;
    }(whenNothingAnimates(*ctx), &quiet)
                                             .detach();
    pumpMs(300);
    EXPECT_FALSE(quiet);
    // The two pumps bracket the limit: 300 ms is short of 500, and 300 + 250 = 550 is beyond it.
    pumpMs(250);
    tester.loop().runUntilIdle();
    EXPECT_TRUE(quiet);
    // Stops the ticker while the scheduler it is bound to is still there.
    spinner.stop();
}

// ---- painting ----

class CardPaintTest : public testing::KitTest {
protected:
    struct Scene {
        std::shared_ptr<engine::AnimationController> a, s;
        // Shared with the transition on screen, so a test can flip it after paint() and needs only
        // a pump to see the change.
        std::shared_ptr<engine::ValueNotifier<bool>> receding =
            std::make_shared<engine::ValueNotifier<bool>>(false);
    };
    Scene scene(double a, double s) {
        Scene sc;
        sc.a = std::make_shared<engine::AnimationController>(vsync);
        sc.s = std::make_shared<engine::AnimationController>(vsync);
        // The controllers are set to fixed values and never run, so each test examines one still
        // moment of a transition.
        sc.a->setValue(a);
        sc.s->setValue(s);
        return sc;
    }
    void paint(const Scene& sc, double radius = 0, double ratio = 1) {
        // Must be set before show(), which builds the tree from the scope.
        scope.media.devicePixelRatio = ratio;
        show(make<engine::SizedBox>(
            200.0, 100.0,
            make<CardTransition>(sc.a, sc.s, std::make_shared<engine::ValueNotifier<double>>(0.0),
                                 std::make_shared<engine::ValueNotifier<double>>(0.0), radius,
                                 std::nullopt, sc.receding,
                                 make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF)))));
    }
    // Looks the render object up on each call, so no pointer is kept across a paint() that may
    // replace it.
    RenderCardTransition* card() { return box<RenderCardTransition>(one<CardTransition>()); }
    struct Vsync final : engine::TickerProvider {
        // These tickers get no scheduler, which is enough here because the tests in this fixture
        // move their controllers only through setValue.
        std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback cb) override {
            return std::make_unique<engine::Ticker>(std::move(cb));
        }
    } vsync;
};

TEST_F(CardPaintTest, SlideDimRecedeAndSnap) {
    // Covered by a card, fully: 30 % toward the leading edge, dimmed by 0.1.
    Scene covered = scene(1, 1);
    paint(covered);
    // 30 % of the 200 px width is 60, so the card spans -60 to 140 and the pixel read at x = 100
    // lies on it.
    EXPECT_EQ(card()->cardRect(), engine::Rect(-60, 0, 200, 100));
    QImage img = tester.render();
    EXPECT_NEAR(qRed(img.pixel(100, 50)), 255 * 0.9, 2);
    // Receding: shrinks about the centre by 34.667 px of width, dimmed by 0.15.
    covered.receding->setValue(true);
    tester.pump();
    // 34.667 / 200 is about 0.173, below the cap of 0.2, so the full amount comes off and 165.333
    // px remain.
    EXPECT_NEAR(card()->cardRect().width(), 200 - 34.667, 1e-9);
    img = tester.render();
    EXPECT_NEAR(qRed(img.pixel(100, 50)), 255 * 0.85, 2);

    // At rest: no offset, no layers, no dim.
    paint(scene(1, 0), 16);
    // The radius is 16 here, so the missing clip layer is due to the card being at rest and not to
    // square corners.
    EXPECT_FALSE(card()->moving());
    EXPECT_FALSE(card()->hasClipLayer());
    EXPECT_EQ(qRed(tester.render().pixel(100, 50)), 255);

    // Arriving at a device-pixel ratio of 1.25: the offset lands on whole device pixels.
    paint(scene(0.337, 0), 0, 1.25);
    const double left = card()->cardRect().left();
    EXPECT_NEAR(left * 1.25, std::round(left * 1.25), 1e-9);
    // The plain offset is 0.663 * 200 = 132.6, or 165.75 device pixels, which goes to 166 and back
    // to 132.8. The margin of 0.8 is the size of one device pixel at this ratio, 1 / 1.25.
    EXPECT_NEAR(left, (1 - 0.337) * 200, 0.8);
    EXPECT_FALSE(card()->hasClipLayer()) << "radius 0 never clips";
}

TEST_F(CardPaintTest, TheCardRadiusIsTheDisplays) {
    // Starts at a value no display has, so that a measured 0 proves the builder ran.
    double radius = -1;
    auto measure = [&] {
        show(make<engine::Builder>([&](engine::BuildContext& c) {
            radius = displayRadiusOf(c);
            return make<engine::SizedBox>(1.0, 1.0);
        }));
        return radius;
    };
    EXPECT_EQ(measure(), 0) << "a display without rounded corners";
    // The radii differ on purpose: the expected 39 is one of the display's own values and not
    // their mean, 29.5.
    scope.media.displayCornerRadii = DisplayRadii{39, 39, 20, 20};
    EXPECT_EQ(measure(), 39);
}

TEST_F(CardPaintTest, StatusChangesOfEitherAnimationUpdateTheSemantics) {
    engine::SemanticsConfiguration tag;
    tag.label = "page";
    auto showWith = [&](const Scene& sc) {
        show(make<engine::SizedBox>(
            200.0, 100.0,
            make<CardTransition>(
                sc.a, sc.s, std::make_shared<engine::ValueNotifier<double>>(0.0),
                std::make_shared<engine::ValueNotifier<double>>(0.0), 0.0, std::nullopt,
                sc.receding, make<engine::Semantics>(tag, make<engine::SizedBox>(200.0, 100.0)))));
    };
    Scene sc = scene(0.5, 0);  // arriving
    showWith(sc);
    // Counts semantics builds over the whole pipeline, so the checks below compare differences and
    // not absolute numbers.
    auto builds = [&] { return tester.host().pipeline().stats().semanticsBuilds; };
    auto left = [&] { return tester.semantics()->findByLabel("page")->rect.left(); };
    // Half arrived, the card is offset by (1 - 0.5) * 200 = 100.
    EXPECT_NEAR(left(), 100, 1e-9);
    const int start = builds();
    sc.a->setValue(0.6);  // a value change only repaints
    tester.pump();
    EXPECT_EQ(builds(), start);
    // Reaching 1 changes the status as well as the value, and this is what triggers the single
    // semantics build that moves the node to 0.
    sc.a->setValue(1);  // arrived
    tester.pump();
    EXPECT_EQ(builds(), start + 1);
    EXPECT_NEAR(left(), 0, 1e-9);
    sc.s->setValue(0.5);  // covered from here on
    tester.pump();
    EXPECT_EQ(builds(), start + 2);
    // Half covered, the card has moved by 0.3 * 200 * 0.5 = 30 toward the leading edge.
    EXPECT_NEAR(left(), -30, 1e-9);

    // A new primary animation takes the listener with it.
    Scene next = scene(1, 0.5);
    next.s = sc.s;
    // The new scene keeps the old secondary animation, so only the primary one is exchanged.
    showWith(next);
    const int swapped = builds();
    // The old controller changes status while the test still holds it. The unchanged count shows
    // that the render object no longer listens to it.
    sc.a->setValue(0);
    tester.pump();
    EXPECT_EQ(builds(), swapped);
    next.a->setValue(0.5);
    tester.pump();
    EXPECT_EQ(builds(), swapped + 1);
    // Detached, it listens to nothing.
    show(make<engine::SizedBox>(1.0, 1.0));
    // Both controllers outlive the unmounted transition, so these status changes would reach a
    // listener that had been left behind.
    next.a->setValue(1);
    sc.s->setValue(0);
    tester.pump();
}

TEST_F(CardPaintTest, ACoveredOnlyCardStandsArrivedWithNothingBehindItsPage) {
    // The route is never pushed. The test calls its coveredTransition directly and supplies the
    // covering animation itself.
    CardPageRoute route([](engine::BuildContext&) { return make<engine::SizedBox>(0.0, 0.0); });
    auto s = std::make_shared<engine::AnimationController>(vsync);
    auto showCovered = [&] {
        show(make<engine::ColoredBox>(
            engine::colorFromArgb(0xFFFF0000),
            make<engine::SizedBox>(
                200.0, 100.0, make<engine::Builder>([&](engine::BuildContext& c) {
                    // Only the covering animation is passed in; the card takes its own arrival as
                    // complete, so it has no offset until `s` moves.
                    return route.coveredTransition(c, s, make<engine::SizedBox>(200.0, 100.0));
                }))));
    };
    showCovered();
    EXPECT_FALSE(card()->moving());
    EXPECT_EQ(qRed(tester.render().pixel(100, 50)), 255) << "no settled fill over what is below";
    EXPECT_EQ(tester.findByType<engine::SnapshotView>().size(), 1u);
    s->setValue(1);
    tester.pump();
    // The 60 px come from covering alone: 30 % of 200, with nothing added for an arrival.
    EXPECT_EQ(card()->cardRect(), engine::Rect(-60, 0, 200, 100)) << "arrived, then covered";
}

TEST_F(CardPaintTest, ShadowOnlyInLightThemes) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ThemeData::Options options;
        options.brightness = dark ? Brightness::dark : Brightness::light;
        // The theme goes into the scope before paint(), which shows the tree that reads it.
        scope.theme = ThemeData::create(options);
        paint(scene(0.5, 0));
        const QImage img = tester.render();
        // Just outside the card's leading edge (x = 100), against the page behind.
        const QRgb near = img.pixel(99, 50), far = img.pixel(60, 50);
        // Both pixels lie off the card, one 1 px from its edge and the other 40 px away, so
        // without a shadow they show the same background. They must differ in the light theme and
        // match in the dark one.
        EXPECT_EQ(near != far, !dark);
    }
}

}  // namespace
}  // namespace orlith
