// Dragging pages back: the release rule, the follower, the gesture's direction rules and a
// drag cut short by the page going away.

#include "orlith_ui/drag_back.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Size;

TEST(DragBackRules, ReleaseSpeed) {
    struct Case {
        double in, out;
    };
    // Speeds up to 1 come back unchanged and faster ones are stretched: 1.25 becomes 3.28125, a
    // factor of 2.625, and 2 becomes 8.5, a factor of 4.25. The tolerance only absorbs rounding.
    for (const Case& c : {Case{0.5, 0.5}, Case{1, 1}, Case{1.25, 1.25 * 2.625}, Case{2, 8.5}}) {
        EXPECT_NEAR(releaseSpeedOf(c.in), c.out, 1e-9) << c.in;
    }
}

// Mounts a 400 by 600 navigator and leaves the context of its first page in home. That context is
// how nav() and open() reach the navigator, so showNavigator() has to run before either of them.
class DragBackTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        tester.setSize(Size(400, 600));
    }
    // The direction goes into scope before show() runs, so the tree is built with it. The mobile
    // flag goes to ViewScope and decides the kind of page open() gets: the tests below find a
    // FadePageRoute when it is false.
    void showNavigator(bool mobile, engine::TextDirection direction = engine::TextDirection::ltr,
                       bool withNavigator = true) {
        scope.direction = direction;
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>(
                [this](engine::BuildContext&) {
                    // The home page is a bare probe whose build stores its context. A new
                    // navigator stores a new context, so home must not be kept across show()
                    // calls.
                    return testing::probe([this](engine::BuildContext& c) { home = &c; });
                },
                true, s);
        };
        engine::ViewPtr body = withNavigator ? engine::ViewPtr(make<engine::Navigator>(o))
                                             : engine::ViewPtr(make<engine::SizedBox>(1.0, 1.0));
        show(make<ViewScope>(Size(400, 600), mobile, Size(),
                             make<engine::SizedBox>(400.0, 600.0, body)));
    }
    engine::NavigatorState* nav() { return engine::Navigator::of(*home); }
    // Opens a page and lets it arrive; returns its route.
    engine::TransitionRoute* open(bool allowDragBack = true) {
        BaseNavigator::push(*home,
                            make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF),
                                                     make<engine::SizedBox>(400.0, 600.0), pageKey),
                            allowDragBack)
            .detach();
        settle();
        // The pointer does not own the route. It is null when the current route is not a
        // TransitionRoute, and it must not be used once the page may have been popped.
        return dynamic_cast<engine::TransitionRoute*>(nav()->currentRoute());
    }
    // Frames run first, until no animation asks for more, and then the loop runs what is still
    // queued. Checks on the history come after both, because a pop may finish in a task instead of
    // a frame.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
    }
    engine::BuildContext* home = nullptr;
    std::shared_ptr<const engine::GlobalKey<>> pageKey = engine::globalKey<>();
};

// The first two cases share an offset of 0.3 widths and differ only in speed, so they show that
// velocity alone can turn a spring back into a pop. The last two show that half the width is
// enough at rest and that a fling needs far less.
TEST_F(DragBackTest, ReleasePopsByOffsetAndVelocity) {
    struct Case {
        const char* name;
        double offset;    // widths
        double velocity;  // widths per second
        bool pops;
    };
    const Case cases[] = {
        {"0.3 w at 0.5 w/s", 0.3, 0.5, true},
        {"0.3 w at rest", 0.3, 0, false},
        {"0.5 w at rest", 0.5, 0, true},
        {"fling from 0.1 w", 0.1, 1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showNavigator(true);
        engine::TransitionRoute* route = open();
        auto* drag = dynamic_cast<DragBackRoute*>(route);
        ASSERT_TRUE(drag);
        ASSERT_TRUE(drag->canDragBack());
        drag->startDragBack(Offset(10, 300), Size(400, 600));
        EXPECT_TRUE(nav()->userGestureInProgress()->value());
        // The route takes pixels while the table holds widths: 0.3 becomes 120 px of the 400, and
        // a velocity of 0.5 becomes 200 px per second at the release.
        drag->updateDragBack(Offset(c.offset * 400, 0));
        pumpMs(200);
        // The animation runs against the drag: 1 is fully arrived, so a page pulled 0.3 widths
        // away reads about 0.7. The 200 ms before this let the follower catch up with the pointer.
        EXPECT_NEAR(route->animation()->value(), 1 - c.offset, 0.01) << "follows the pointer";
        drag->endDragBack(Offset(c.velocity * 400, 0));
        settle();
        // One entry is the home page alone, two mean the opened page is still on top of it.
        EXPECT_EQ(nav()->history().size(), c.pops ? 1u : 2u);
        EXPECT_FALSE(nav()->userGestureInProgress()->value());
        // Both pointers are looked at only when the page stayed, because nothing in this test
        // keeps a popped route alive.
        if (!c.pops) {
            EXPECT_EQ(route->animation()->value(), 1);
            EXPECT_FALSE(drag->draggingBack());
        }
        // Unmounts the navigator. Showing the same kinds of view again would update the mounted
        // tree and could carry this case's history into the next one.
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(DragBackTest, PullTowardTheStartIsOverdrag) {
    showNavigator(true);
    engine::TransitionRoute* route = open();
    auto* drag = dynamic_cast<DragBackRoute*>(route);
    drag->startDragBack(Offset(200, 300), Size(400, 600));
    drag->updateDragBack(Offset(-100, 0));
    pumpMs(300);
    // The follower's position is in pixels and goes negative toward the start. The page moves that
    // way, but by less than the 100 px the pointer travelled.
    const double x = drag->follower()->position.x();
    EXPECT_LT(x, 0);
    EXPECT_GT(x, -100) << "rubber-banded";
    // While the page is pulled past its resting place the animation stays just under 1, and the
    // distance is reported by the overdrag value instead. Exactly 1 is reached only after the
    // release, as checked at the end.
    EXPECT_DOUBLE_EQ(route->animation()->value(), 0.999999);
    // Overdrag is a positive fraction of the width, hence the changed sign: a follower at -40 px
    // would give 0.1.
    EXPECT_NEAR(drag->dragBackOverdrag()->value(), -x / 400, 1e-5);
    drag->endDragBack(Offset());
    settle();
    EXPECT_EQ(drag->dragBackOverdrag()->value(), 0);
    EXPECT_EQ(route->animation()->value(), 1);
}

TEST_F(DragBackTest, FollowerSharesOnePendingArrival) {
    showNavigator(true);
    auto* drag = dynamic_cast<DragBackRoute*>(open());
    drag->startDragBack(Offset(), Size(400, 600));
    int arrived = 0;
    // The task and the counter are parameters, not captures, so the coroutine frame holds its own
    // copies and does not depend on the lambda object after it suspends.
    auto count = [](base::Task<void> t, int* n) -> base::Task<void> {
        co_await std::move(t);
        ++*n;
    };
    count(drag->follower()->moveTo(Offset(50, 0), dragFollowSpring()), &arrived).detach();
    pumpMs(16);
    // Retargets the follower 16 ms into the first move. The first caller is not told that it
    // arrived at 50: both tasks finish together once the follower rests at 80.
    count(drag->follower()->moveTo(Offset(80, 0), dragFollowSpring()), &arrived).detach();
    pumpMs(16);
    EXPECT_EQ(arrived, 0);
    settle();
    EXPECT_EQ(arrived, 2);
    EXPECT_DOUBLE_EQ(drag->follower()->position.x(), 80);
    // Ends the drag begun above, so the fixture is not torn down in the middle of a gesture.
    drag->abortDragBack();
}

TEST_F(DragBackTest, SwipesByPointer) {
    struct Case {
        const char* name;
        engine::TextDirection direction;
        double dx;
        bool allow;
        bool pops;
    };
    const Case cases[] = {
        {"toward the end", engine::TextDirection::ltr, 300, true, true},
        {"toward the start never wins", engine::TextDirection::ltr, -300, true, false},
        {"right to left: leftward", engine::TextDirection::rtl, -300, true, true},
        {"right to left: rightward", engine::TextDirection::rtl, 300, true, false},
        {"drag-back off", engine::TextDirection::ltr, 300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showNavigator(true, c.direction);
        open(c.allow);
        // The start is chosen so that 300 px fits in the 400 px width: rightward swipes go from 50
        // to 350, leftward ones from 350 to 50. Each covers three quarters of the width, so
        // distance is never what keeps a page from popping.
        tester.dragFrom(Offset(c.dx > 0 ? 50 : 350, 300), Offset(c.dx, 0), 10);
        settle();
        EXPECT_EQ(nav()->history().size(), c.pops ? 1u : 2u);
        EXPECT_FALSE(nav()->userGestureInProgress()->value());
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(DragBackTest, FadePageSlidesWhileDragged) {
    showNavigator(false);
    engine::TransitionRoute* route = open();
    ASSERT_TRUE(dynamic_cast<FadePageRoute*>(route));
    EXPECT_FALSE(tester.findByType<engine::FadeTransition>().empty());
    int p = tester.pointerDown(Offset(50, 300));
    // Five moves of 20 px take the pointer from 50 to 150, a quarter of the width and well short
    // of the half that pops at rest.
    for (int i = 1; i <= 5; ++i) {
        tester.pointerMove(p, Offset(50 + 20 * i, 300));
        pumpMs(16);
    }
    ASSERT_TRUE(dynamic_cast<DragBackRoute*>(route)->draggingBack());
    EXPECT_TRUE(tester.findByType<engine::FadeTransition>().empty()) << "slides, not fades";
    EXPECT_EQ(nav()->history().size(), 2u) << "the page is kept, not dropped and reopened";
    engine::Element* page = tester.find(tester.findByKey(pageKey));
    ASSERT_TRUE(page);
    // The pointer has travelled 100 px, but only half of that is asked of the page, which leaves
    // room for it to trail behind.
    EXPECT_GT(tester.globalRect(page).left(), 50);
    pumpMs(300);  // held still: released without speed
    tester.pointerUp(p, Offset(150, 300));
    settle();
    EXPECT_EQ(nav()->history().size(), 2u) << "a quarter width at rest springs back";
    // The fade is back once the drag has ended, so the slide lasts only as long as the gesture
    // needs it.
    EXPECT_FALSE(tester.findByType<engine::FadeTransition>().empty());
}

// The page remembers which of its controls had focus when the drag began. It hands focus back only
// if the page springs back and focus has meanwhile gone outside the page.
TEST_F(DragBackTest, ASpringBackGivesFocusBackToTheControlThatHadIt) {
    enum class Mover { outside, sibling };
    struct Case {
        const char* name;
        bool focusOutsideFirst;  // focus lies outside the page when the drag starts
        Mover during;            // who takes focus while the page is dragged
        double offset;           // widths; 0.6 pops
        bool abort;
        bool refocused;
    };
    const Case cases[] = {
        {"spring back after focus left the page", false, Mover::outside, 0.1, false, true},
        {"another control of the page keeps it", false, Mover::sibling, 0.1, false, false},
        {"a pop gives nothing back", false, Mover::outside, 0.6, false, false},
        {"an abort forgets the control", false, Mover::outside, 0.1, true, false},
        {"focus outside at the start is not taken", true, Mover::outside, 0.1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The views hold plain pointers to these nodes, so the nodes must outlive the tree. That
        // is why the loop body ends by showing an empty box and settling before they go out of
        // scope.
        engine::FocusNode field("field"), sibling("sibling"), outside("outside");
        auto focusable = [](engine::FocusNode& n, double h) {
            engine::FocusOptions f;
            f.focusNode = &n;
            return engine::ViewPtr(make<engine::Focus>(f, make<engine::SizedBox>(400.0, h)));
        };
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>(
                [this](engine::BuildContext&) {
                    return testing::probe([this](engine::BuildContext& ctx) { home = &ctx; });
                },
                true, s);
        };
        show(make<ViewScope>(
            Size(400, 600), true, Size(),
            make<engine::SizedBox>(
                400.0, 600.0,
                engine::column({focusable(outside, 10),
                                make<engine::Expanded>(make<engine::Navigator>(o))}))));
        BaseNavigator::push(*home, engine::column({focusable(field, 40), focusable(sibling, 40)}),
                            true)
            .detach();
        settle();
        auto* drag = dynamic_cast<DragBackRoute*>(nav()->currentRoute());
        ASSERT_TRUE(drag);
        // The field takes focus in every case. Where focus must start outside, the second request
        // moves it away again, so the field has been focused before but is not the control that
        // had focus at the start of the drag.
        field.requestFocus();
        if (c.focusOutsideFirst) {
            outside.requestFocus();
        }
        tester.pump();
        // The page is 590 high because the outside control takes the first 10 of the 600.
        drag->startDragBack(Offset(10, 300), Size(400, 590));
        drag->updateDragBack(Offset(c.offset * 400, 0));
        pumpMs(100);
        (c.during == Mover::outside ? outside : sibling).requestFocus();
        if (c.abort) {
            drag->abortDragBack();
        } else {
            drag->endDragBack(Offset());
        }
        settle();
        // After a pop the field has left the tree with its page, so it must not hold focus either.
        EXPECT_EQ(field.hasPrimaryFocus(), c.refocused);
        if (c.during == Mover::sibling) {
            EXPECT_TRUE(sibling.hasPrimaryFocus());
        }
        show(make<engine::SizedBox>(1.0, 1.0));
        settle();
    }
}

TEST_F(DragBackTest, RemovalMidDragAborts) {
    showNavigator(true);
    engine::TransitionRoute* route = open();
    // Held separately from the route, so the flag can still be read after the route has been
    // removed.
    auto gestureFlag = nav()->userGestureInProgress();
    int p = tester.pointerDown(Offset(50, 300));
    for (int i = 1; i <= 5; ++i) {
        tester.pointerMove(p, Offset(50 + 20 * i, 300));
        pumpMs(16);
    }
    ASSERT_TRUE(dynamic_cast<DragBackRoute*>(route)->draggingBack());
    EXPECT_TRUE(gestureFlag->value());
    // The page goes away with its detector; nothing is popped twice, the flag drops.
    nav()->removeRoute(*route);
    tester.pump();
    pumpMs(16);
    EXPECT_FALSE(gestureFlag->value());
    // The finger lifts after its page is gone. This late release must not pop the home page, so
    // one entry has to remain.
    tester.pointerUp(p, Offset(150, 300));
    settle();
    EXPECT_EQ(nav()->history().size(), 1u);
}

}  // namespace
}  // namespace orlith
