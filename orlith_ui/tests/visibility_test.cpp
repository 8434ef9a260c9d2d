// Side and bottom bars that slide away and give their space back; entrances that fade in and
// rise; boxes that let pointers through only while active.

#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/visibility.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;

// Each test pumps a page, changes the visible flag by pumping another, and measures positions
// partway through the animation. The keys let the helpers find the slot, which stays in the tree,
// apart from the bar inside it, which comes and goes.
class VisibilityTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // The key sits on the Listener, so rectOf() measures the whole 100 × 300 bar. Opaque hit
    // testing makes a press anywhere on it count.
    ViewPtr bar(const char* key) {
        engine::PointerCallbacks callbacks;
        callbacks.onDown = [this](const engine::PointerEvent&) { ++taps; };
        return make<engine::Listener>(
            callbacks,
            make<engine::ColoredBox>(engine::Color(Qt::blue), make<engine::SizedBox>(100.0, 300.0)),
            engine::HitTestBehavior::opaque, engine::valueKey(key));
    }
    // The slot key stays the same whatever the bar's key is, so successive pages update one
    // AnimatedVisibility and its animation carries on instead of starting anew. The Expanded
    // neighbour takes up the width that the slot gives back.
    ViewPtr page(bool visible, const char* barKey = "bar") {
        return engine::row(
            {AnimatedVisibility::sidebar(visible, bar(barKey), engine::valueKey("slot")),
             make<engine::Expanded>(make<engine::SizedBox>(std::nullopt, std::nullopt))},
            engine::rowConfig(engine::MainAxisAlignment::start,
                              engine::CrossAxisAlignment::stretch));
    }
    // A missing key gives a default Rect instead of reading the front of an empty list, so check
    // present() when absence and zero size must be told apart.
    engine::Rect rectOf(const char* key) {
        auto found = tester.findByKey(engine::valueKey(key));
        return found.empty() ? engine::Rect() : tester.globalRect(found.front());
    }
    bool present(const char* key) { return !tester.findByKey(engine::valueKey(key)).empty(); }

    engine::ViewTester tester{{400, 300}};
    int taps = 0;
};

TEST_F(VisibilityTest, HidingSlidesFadesAndGivesTheSpaceBack) {
    tester.pumpView(page(true));
    EXPECT_DOUBLE_EQ(rectOf("slot").width(), 100);
    EXPECT_DOUBLE_EQ(rectOf("bar").left(), 0);

    tester.pumpView(page(false));
    // Partway through: the checks below need a width strictly between 0 and 100.
    tester.pump(milliseconds(150));
    const double width = rectOf("slot").width();
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 100);
    // The bar slides left by as much as its slot has shrunk.
    EXPECT_NEAR(rectOf("bar").left(), width - 100, 1e-6);
    EXPECT_TRUE(present("bar"));

    // Taps on a hiding bar do nothing, though it is still painted.
    tester.tapAt({width / 2, 150});
    EXPECT_EQ(taps, 0);

    // 350 ms in all, past the end of the animation.
    tester.pump(milliseconds(200));
    EXPECT_FALSE(present("bar"));  // out of the tree once hidden
    EXPECT_DOUBLE_EQ(rectOf("slot").width(), 0);
    // No frame left waiting means the animation has really stopped and isn't keeping the
    // application awake.
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(VisibilityTest, ShowingWhileHidingTurnsRoundWithoutAJump) {
    tester.pumpView(page(true));
    tester.pumpView(page(false));
    tester.pump(milliseconds(100));
    const double before = rectOf("slot").width();
    tester.pumpView(page(true));
    const double after = rectOf("slot").width();
    // Turning round must continue from the current width. Restarting from 0 or jumping to 100
    // would miss the tolerance of 1.
    EXPECT_NEAR(after, before, 1.0);
    // About one frame at 60 Hz, enough to see that the direction has changed.
    tester.pump(milliseconds(17));
    EXPECT_GE(rectOf("slot").width(), after);
    tester.pumpAndSettle();
    EXPECT_DOUBLE_EQ(rectOf("slot").width(), 100);
    tester.tapAt({50, 150});
    // The bar takes taps again once it is shown, so ignoring pointers was tied to hiding.
    EXPECT_EQ(taps, 1);
}

TEST_F(VisibilityTest, ANewChildWaitsForTheNextShow) {
    tester.pumpView(page(true, "old"));
    tester.pumpView(page(false, "new"));  // hiding: the old content leaves
    tester.pump(milliseconds(100));
    EXPECT_TRUE(present("old"));
    EXPECT_FALSE(present("new"));
    // Lets the hiding finish, since the next step is about a slot that is already hidden.
    tester.pumpAndSettle();
    tester.pumpView(page(false, "newer"));  // hidden: nothing shown
    EXPECT_FALSE(present("newer"));
    tester.pumpView(page(true, "newer"));
    EXPECT_TRUE(present("newer"));
    tester.pumpView(page(true, "newest"));  // visible: replaced at once
    EXPECT_TRUE(present("newest"));
}

TEST_F(VisibilityTest, RightToLeftAlignsAtTheStartAndStillLeavesLeftwards) {
    // The slot is 100 wide at the right edge of a 400 wide view, so the bar rests at 300. If the
    // slot has shrunk to 40, its right edge stays at 400 and the bar is expected at 300 − 60 =
    // 240.
    auto slot = [&](bool visible) {
        return make<engine::Directionality>(
            engine::TextDirection::rtl,
            make<engine::Align>(
                engine::Alignment::topRight(),
                AnimatedVisibility::sidebar(visible, bar("bar"), engine::valueKey("slot"))));
    };
    tester.pumpView(slot(true));
    EXPECT_DOUBLE_EQ(rectOf("bar").left(), 300);
    tester.pumpView(slot(false));
    tester.pump(milliseconds(150));
    const double width = rectOf("slot").width();
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 100);
    EXPECT_DOUBLE_EQ(rectOf("slot").right(), 400);
    // Aligned to the start (the right edge), moved left by the share it has lost.
    EXPECT_NEAR(rectOf("bar").left(), 300 - (100 - width), 1e-6);
}

TEST_F(VisibilityTest, HiddenFromTheStartTakesNoRoomAndNoSemantics) {
    // A first build with visible false is hidden at once: the width is 0 with no time pumped.
    tester.pumpView(page(false));
    EXPECT_FALSE(present("bar"));
    EXPECT_DOUBLE_EQ(rectOf("slot").width(), 0);
    tester.pumpView(engine::column(
        {AnimatedVisibility::bottomNavigation(true,
                                              make<engine::Semantics>(
                                                  [] {
                                                      engine::SemanticsConfiguration c;
                                                      c.label = "Tabs";
                                                      return c;
                                                  }(),
                                                  make<engine::SizedBox>(std::nullopt, 60.0)),
                                              engine::valueKey("nav"))},
        engine::columnConfig(engine::MainAxisAlignment::end)));
    EXPECT_NE(tester.semantics()->findByLabel("Tabs"), nullptr);
    tester.pumpView(engine::column(
        {AnimatedVisibility::bottomNavigation(false, make<engine::SizedBox>(std::nullopt, 60.0),
                                              engine::valueKey("nav"))},
        engine::columnConfig(engine::MainAxisAlignment::end)));
    // Early enough that the bar is still on its way out, which the height between 0 and 60
    // confirms; semantics must go before the space does.
    tester.pump(milliseconds(50));
    EXPECT_EQ(tester.semantics()->findByLabel("Tabs"), nullptr);  // gone while hiding
    EXPECT_GT(rectOf("nav").height(), 0);
    EXPECT_LT(rectOf("nav").height(), 60);
}

TEST(FadeSlideEnterTest, FadesInTheFirstQuarterThenOnlyRises) {
    testing::ensureQtApp();
    engine::ViewTester tester{{200, 200}};
    engine::AnimationController::Options options;
    options.duration = engine::fromMillis(400);
    auto controller = std::make_shared<engine::AnimationController>(
        engine::DefaultTickerProvider::instance(), options);
    tester.pumpView(make<engine::Center>(make<FadeSlideEnterTransition>(
        controller, 12, engine::Axis::vertical,
        make<engine::SizedBox>(20.0, 20.0, nullptr, engine::valueKey("item")))));
    auto item = tester.findByKey(engine::valueKey("item")).front();
    // (200 − 20) / 2 = 90. At the start the item is painted 12 lower, at 102.
    const double rest = 90;  // centred in 200
    EXPECT_DOUBLE_EQ(tester.globalRect(item).top(), rest + 12);
    auto* fade = tester
                     .findAll([](engine::Element& e) {
                         // The exact type is compared, which is what makes the static_cast in
                         // opacityAt() valid.
                         return typeid(e.view()) == typeid(engine::FadeTransition);
                     })
                     .front();
    // Sets the controller by hand, so no real time is involved, and pumps so that the positions
    // measured afterwards belong to the same t.
    auto opacityAt = [&](double t) {
        controller->setValue(t);
        tester.pump();
        return static_cast<const engine::FadeTransition&>(fade->view()).opacity->value();
    };
    EXPECT_DOUBLE_EQ(opacityAt(0), 0);
    // The fade runs over t from 0 to 0.25, so 0.125 is half of it; from 0.25 on the opacity stays
    // 1.
    EXPECT_DOUBLE_EQ(opacityAt(0.125), 0.5);
    EXPECT_DOUBLE_EQ(opacityAt(0.25), 1);
    const double riseAtQuarter = tester.globalRect(item).top() - rest;
    EXPECT_GT(riseAtQuarter, 0);  // still rising after the fade
    EXPECT_DOUBLE_EQ(opacityAt(0.6), 1);
    EXPECT_LT(tester.globalRect(item).top() - rest, riseAtQuarter);
    // Called for its effect: it moves the transition to the end before the position is read.
    opacityAt(1);
    EXPECT_DOUBLE_EQ(tester.globalRect(item).top(), rest);
    // Layout never moves: only paint does.
    EXPECT_DOUBLE_EQ(tester.renderBox(item)->localToGlobal({}).y() - tester.globalRect(item).top(),
                     0);
}

TEST(ActivateBoxTest, PointersOnlyWhileActive) {
    testing::ensureQtApp();
    engine::ViewTester tester{{100, 100}};
    int downs = 0;
    engine::PointerCallbacks callbacks;
    callbacks.onDown = [&](const engine::PointerEvent&) { ++downs; };
    // Both calls give the same structure, so the second pump only switches the active flag on the
    // existing box.
    auto box = [&](bool active) {
        return make<ActivateBox>(
            make<engine::Listener>(callbacks, make<engine::SizedBox>(100.0, 100.0),
                                   engine::HitTestBehavior::opaque),
            active);
    };
    tester.pumpView(box(false));
    // The Listener is opaque and fills the view, so a count of 0 can only come from the box
    // holding pointers back.
    tester.tapAt({50, 50});
    EXPECT_EQ(downs, 0);
    tester.pumpView(box(true));
    tester.tapAt({50, 50});
    EXPECT_EQ(downs, 1);
}

}  // namespace
}  // namespace orlith
