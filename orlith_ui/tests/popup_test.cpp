/*
 * Checks where a popup is placed and how its route behaves once pushed. The placement tests call
 * the layout delegate directly with a window size, an anchor and a popup size, and the pin is the
 * state that carries over from one delegate to the next. The route tests push a popup over a
 * scrolling, focusable page, and watch the page's press count, scroll offset and focus to see what
 * got past the popup. The timing tests step frames by hand and read the route's controller, with
 * and without a source.
 */
#include "orlith_ui/popup.h"

#include <gtest/gtest.h>

#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollable.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::Size;
using engine::ViewPtr;
using std::chrono::milliseconds;

Rect ltrb(double l, double t, double r, double b) {
    return Rect(Offset(l, t), Offset(r, b));
}

// Over an anchor's end, the popup's right edge meets the anchor's and its top sits 8 above the
// anchor's: for an anchor ending at 380 and starting at 200, a width of 220 gives (380 - 220, 200
// - 8) = (160, 192). Its sides and bottom keep a margin of 16, while the top may rise to the inset
// line, which is 0 without insets.
TEST(PopupPlacementTest, PlacesWithinTheMarginsAndFlips) {
    struct Case {
        const char* name;
        PopupPlacement placement;
        Rect anchor;
        engine::EdgeInsets insets;
        std::optional<Rect> avoid;
        Size popup;
        Offset expected;
    };
    using P = PopupPlacement;
    const engine::EdgeInsets none;
    const engine::EdgeInsets top30{0, 30, 0, 0};
    // Below a point, the popup flips up when it would cross the bottom limit: 550 + 100 passes 600
    // - 16 = 584, so the top becomes 550 - 100 = 450. A height of 560 fits neither way and ends at
    // 584 - 560 = 24. With a rectangle to avoid, the gap is 8: above gives 250 - 8 - 100 = 142,
    // below gives 120 + 8 = 128.
    const Case cases[] = {
        {"over the anchor's end, risen to the window top",
         P::overAnchorEnd,
         ltrb(700, 4, 780, 40),
         none,
         {},
         {220, 300},
         {560, 0}},
        {"over the anchor at the inset: on the inset line",
         P::overAnchorEnd,
         ltrb(700, 30, 780, 60),
         top30,
         {},
         {220, 300},
         {560, 30}},
        {"over the anchor lower down: 8 above it",
         P::overAnchorEnd,
         ltrb(300, 200, 380, 240),
         none,
         {},
         {220, 300},
         {160, 192}},
        {"over the anchor at the left edge: clamped to the margin",
         P::overAnchorEnd,
         ltrb(0, 200, 60, 240),
         none,
         {},
         {220, 300},
         {16, 192}},
        {"below a point",
         P::belowPoint,
         ltrb(100, 200, 100, 200),
         none,
         {},
         {200, 100},
         {100, 200}},
        {"near the bottom: flipped above the point",
         P::belowPoint,
         ltrb(100, 550, 100, 550),
         none,
         {},
         {200, 100},
         {100, 450}},
        {"no room above either: clamped to the bottom limit",
         P::belowPoint,
         ltrb(100, 550, 100, 550),
         none,
         {},
         {200, 560},
         {100, 24}},
        {"avoid: above the avoided rect first",
         P::belowPoint,
         ltrb(100, 300, 100, 300),
         none,
         ltrb(90, 250, 300, 310),
         {200, 100},
         {100, 142}},
        {"avoid: below it when above does not fit",
         P::belowPoint,
         ltrb(100, 100, 100, 100),
         none,
         ltrb(90, 60, 300, 120),
         {200, 100},
         {100, 128}},
        {"avoid: neither fits, the point rule",
         P::belowPoint,
         ltrb(100, 550, 100, 550),
         top30,
         ltrb(90, 100, 300, 560),
         {200, 100},
         {100, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new pin, so no earlier placement can influence it.
        auto d = std::make_shared<PopupLayoutDelegate>(c.anchor, c.insets, c.placement, c.avoid,
                                                       std::make_shared<PopupPin>());
        EXPECT_EQ(d->place({800, 600}, c.popup), c.expected);
    }
}

TEST(PopupPlacementTest, ThePinKeepsTheTopRightUntilTheInputsChange) {
    auto pin = std::make_shared<PopupPin>();
    // A new delegate for each call stands for a new layout pass; the shared pin is all that links
    // them.
    auto delegate = [&](Rect anchor) {
        return std::make_shared<PopupLayoutDelegate>(
            anchor, engine::EdgeInsets{}, PopupPlacement::overAnchorEnd, std::nullopt, pin);
    };
    const Rect anchor = ltrb(300, 200, 380, 240);
    EXPECT_EQ(delegate(anchor)->place({800, 600}, {220, 300}), Offset(160, 192));
    // A submenu grows the popup: it keeps its top-right corner, growing left and down.
    EXPECT_EQ(delegate(anchor)->place({800, 600}, {300, 340}), Offset(80, 192));
    // Still clamped to the margins.
    EXPECT_EQ(delegate(anchor)->place({800, 600}, {380, 500}), Offset(16, 84));
    // A window resize drops the pin: placed afresh.
    EXPECT_EQ(delegate(anchor)->place({820, 600}, {300, 340}), Offset(80, 192));
    EXPECT_EQ(delegate(ltrb(400, 200, 480, 240))->place({820, 600}, {300, 340}), Offset(180, 192));
}

class PopupRouteTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    page = &c;
                    engine::PointerCallbacks p;
                    // Counts presses that reach the page, which tells whether a popup let them
                    // through.
                    p.onDown = [this](const engine::PointerEvent&) { ++pageDowns; };
                    engine::SliverChildBuilderDelegate rows;
                    rows.builder = [](engine::BuildContext&, int i) -> ViewPtr {
                        return make<engine::SizedBox>(std::nullopt, 50.0,
                                                      engine::text(QString("Row %1").arg(i)));
                    };
                    rows.childCount = 100;
                    engine::ScrollViewOptions so;
                    so.controller = scroll;
                    engine::FocusOptions f;
                    f.focusNode = &pageFocus;
                    return make<engine::Focus>(
                        f, make<engine::Listener>(
                               p, make<engine::ListView>(rows, std::nullopt, std::nullopt, so),
                               engine::HitTestBehavior::translucent));
                },
                s);
        };
        show(make<engine::SizedBox>(400.0, 300.0, make<engine::Navigator>(o)));
    }
    // The page's focus node outlives the views that use it.
    void TearDown() override { show(make<engine::SizedBox>(0.0, 0.0)); }
    std::shared_ptr<AnchoredPopupRoute> open(AnchoredPopupRoute::Options options) {
        auto route = std::make_shared<AnchoredPopupRoute>(
            [] { return std::optional<Rect>(ltrb(300, 100, 380, 140)); }, "Close",
            [](engine::BuildContext&) -> ViewPtr {
                return make<engine::SizedBox>(120.0, 80.0, engine::text("Popup"));
            },
            PopupPlacement::overAnchorEnd, options);
        engine::Navigator::of(*page)->push(route);
        // Advances one frame and no more, so a caller can still catch the popup while it opens.
        // Tests that need it fully open settle it themselves.
        tester.pump();
        return route;
    }
    bool popupShown() { return !tester.findByText("Popup").empty(); }

    engine::FocusNode pageFocus;
    engine::BuildContext* page = nullptr;
    int pageDowns = 0;
    engine::ScrollControllerPtr scroll = std::make_shared<engine::ScrollController>();
};

TEST_F(PopupRouteTest, APopupSitsBesideItsAnchor) {
    open({});
    tester.pumpAndSettle();
    const Rect r = tester.globalRect(tester.findByText("Popup")[0]);
    EXPECT_EQ(r.topLeft(), Offset(380 - 120, 100 - 8));
}

TEST_F(PopupRouteTest, AModalOutsideTapOnlyCloses) {
    open({});
    tester.pumpAndSettle();
    // (20, 250) is outside the popup, which spans 260 to 380 across and 92 to 172 down. The page
    // lies under that point, so a count of zero means the popup's route kept the press to itself.
    tester.tapAt(Offset(20, 250));
    tester.pumpAndSettle();
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(pageDowns, 0);
}

TEST_F(PopupRouteTest, ANonModalPopupClosesOnAWheelWhileThePageScrolls) {
    AnchoredPopupRoute::Options o;
    o.modal = false;
    open(o);
    tester.pumpAndSettle();
    // One wheel event has to do two things, close the popup and scroll the list beneath it.
    tester.scroll(Offset(20, 250), Offset(0, 120));
    tester.pumpAndSettle();
    EXPECT_FALSE(popupShown());
    EXPECT_GT(scroll->offset(), 0);
    // A press outside also closes one, and reaches the page.
    open(o);
    tester.pumpAndSettle();
    tester.tapAt(Offset(20, 250));
    tester.pumpAndSettle();
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(pageDowns, 1);
}

TEST_F(PopupRouteTest, OnlyAModalPopupTakesTheFocus) {
    for (bool modal : {true, false}) {
        SCOPED_TRACE(modal);
        // Asked for anew on each pass, because the modal popup of the first pass took the focus
        // away.
        pageFocus.requestFocus();
        tester.pump();
        ASSERT_TRUE(pageFocus.hasFocus());
        AnchoredPopupRoute::Options o;
        o.modal = modal;
        std::shared_ptr<AnchoredPopupRoute> route = open(o);
        tester.pumpAndSettle();
        EXPECT_EQ(pageFocus.hasFocus(), !modal);
        route->navigator()->pop();
        tester.pumpAndSettle();
        ASSERT_FALSE(popupShown());
    }
}

TEST_F(PopupRouteTest, ADismissTakesTheWholeCloseTimeFromAnyPoint) {
    for (bool source : {false, true}) {
        SCOPED_TRACE(source ? "with a source" : "without");
        AnchoredPopupRoute::Options o;
        o.hasSource = source;
        auto route = open(o);
        tester.pump(milliseconds(16));
        tester.pump(milliseconds(120));  // about 30 % of the 450 ms opening
        // Dismissing from a part-open state is the point here. If the close time shrank with the
        // progress, 30 % of 200 ms would be over after 60 ms and the check for closing early would
        // fail.
        const double at = route->controller()->value();
        EXPECT_GT(at, 0.2);
        EXPECT_LT(at, 0.4);
        route->handleDismiss();
        // A popup with a source takes 500 ms to close, one without takes 200. The two checks
        // enclose that time: without a source the value must still be above 0 after 16 + 150 = 166
        // ms and exactly 0 after another 80, at 246 ms.
        const int base = source ? 500 : 200;
        tester.pump(milliseconds(16));
        tester.pump(milliseconds(base - 50));
        EXPECT_GT(route->controller()->value(), 0) << "closed early";
        tester.pump(milliseconds(80));
        EXPECT_EQ(route->controller()->value(), 0);
        tester.pumpAndSettle();
    }
}

TEST_F(PopupRouteTest, APickedActionRunsAtOnceOrAfterTheRouteIsGone) {
    for (bool source : {false, true}) {
        SCOPED_TRACE(source ? "with a source" : "without");
        AnchoredPopupRoute::Options o;
        o.hasSource = source;
        auto route = open(o);
        tester.pumpAndSettle();
        // Records whether the popup was in the tree at each run, so its size also counts the runs.
        std::vector<bool> shownWhenRun;
        route->handleDismiss();
        route->runPicked([&] { shownWhenRun.push_back(popupShown()); });
        // Without a source the action has already run inside runPicked(), with the popup still
        // closing. With one it is held back until the popup has left the tree.
        EXPECT_EQ(shownWhenRun.size(), source ? 0u : 1u);
        tester.pump(milliseconds(300));
        tester.pumpAndSettle();
        // Still one entry after the close has finished: the action was neither dropped nor run
        // twice.
        ASSERT_EQ(shownWhenRun.size(), 1u);
        EXPECT_EQ(shownWhenRun[0], !source);
    }
}

}  // namespace
}  // namespace orlith
