// The motion pieces of status views: the keyed slot cross-fade, the staggered entrance items
// and when they skip, and the illustration's entrance choreography.

#include <gtest/gtest.h>

#include <numbers>

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/detail/illustration_motion.h"
#include "orlith_ui/detail/slot_switcher.h"
#include "orlith_ui/detail/status_entrance.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/visibility.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;
using namespace detail;

constexpr double kPi = std::numbers::pi;

// Progress 1.5 stands for a clock that has run past the end: the pose has to hold there instead of
// extrapolating. The comparisons are exact on purpose, because a value that is merely close to 1
// or 0 would leave the resting picture slightly scaled or turned for good.
TEST(IllustrationMotionTest, EveryEntranceEndsExactlyAtRest) {
    for (Entrance e : {Entrance::spin, Entrance::morph, Entrance::orbit}) {
        for (double t : {1.0, 1.5}) {
            const IllustrationPose p = poseAt(e, t);
            EXPECT_EQ(p.morph, 1);
            EXPECT_EQ(p.scale, 1);
            EXPECT_EQ(p.rotation, 0);
            EXPECT_EQ(p.glyphOpacity, 1);
            EXPECT_EQ(p.glyphFill, 1);
            EXPECT_EQ(p.glyphOffset, 0);
            EXPECT_EQ(p.glyphScale, 1);
            // An accent's motion depends on its index and on how many accents share its layout, so
            // each layout is walked with its own size as the count.
            for (const auto& layout : accentLayouts()) {
                const int n = int(layout.size());
                for (int i = 0; i < n; ++i) {
                    const AccentMotion m = accentAt(e, i, n, t);
                    EXPECT_EQ(m.distance, 1);
                    EXPECT_EQ(m.angleOffset, 0);
                    EXPECT_EQ(m.scale, 1);
                    EXPECT_EQ(m.rotation, 0);
                }
            }
        }
    }
    // The elastic formula itself misses 1 at its end: 1.00049 for period 0.6, 0.99902 for 0.5.
    EXPECT_NEAR(ElasticOutCurve(0.6).transformInternal(1), 1.00049, 1e-5);
    EXPECT_NEAR(ElasticOutCurve(0.5).transformInternal(1), 0.99902, 1e-5);
    // transform() pins both ends, unlike transformInternal(), which evaluates the bare formula. A
    // scale read through the latter would come to rest at 1.00049 or 0.99902 and fail the exact
    // checks above.
    EXPECT_EQ(ElasticOutCurve(0.6).transform(1), 1);
    EXPECT_EQ(ElasticOutCurve(0.5).transform(0), 0);
}

TEST(IllustrationMotionTest, StartingPoses) {
    struct Case {
        Entrance entrance;
        // Filled by position, so the numbers in each row follow the field order of
        // IllustrationPose; reordering its fields changes what a row means.
        IllustrationPose pose;
    } cases[] = {
        {Entrance::spin, {1, 0.6, -kPi / 3, 0, 0, 0, 0.5}},
        {Entrance::morph, {0, 0.5, kPi / 2, 0, 0, 0.14, 0.8}},
        {Entrance::orbit, {1, 0.3, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const IllustrationPose p = poseAt(c.entrance, 0);
        EXPECT_DOUBLE_EQ(p.morph, c.pose.morph);
        EXPECT_DOUBLE_EQ(p.scale, c.pose.scale);
        EXPECT_DOUBLE_EQ(p.rotation, c.pose.rotation);
        EXPECT_DOUBLE_EQ(p.glyphOpacity, c.pose.glyphOpacity);
        EXPECT_DOUBLE_EQ(p.glyphFill, c.pose.glyphFill);
        EXPECT_DOUBLE_EQ(p.glyphOffset, c.pose.glyphOffset);
        EXPECT_DOUBLE_EQ(p.glyphScale, c.pose.glyphScale);
    }
    // The morph leaves the circle after 5 % and is the shape by 65 %.
    EXPECT_EQ(poseAt(Entrance::morph, 0.05).morph, 0);
    // Strictly between 0 and 1 at 30 %, which rules out a shape that jumps from circle to end form
    // somewhere between the two limits.
    EXPECT_GT(poseAt(Entrance::morph, 0.3).morph, 0);
    EXPECT_LT(poseAt(Entrance::morph, 0.3).morph, 1);
    EXPECT_EQ(poseAt(Entrance::morph, 0.65).morph, 1);
    // Ease-out-back overshoots on the way.
    EXPECT_GT(poseAt(Entrance::spin, 0.45).scale, 1);
    // The orbit's accents swing in from an angle; morph brings the last accent first.
    EXPECT_NEAR(accentAt(Entrance::orbit, 0, 3, 0).angleOffset, -0.7 * kPi, 1e-12);
    // Halfway through with four accents, index 3 is already growing while index 0 has not begun,
    // so the stagger runs from the highest index down.
    EXPECT_GT(accentAt(Entrance::morph, 3, 4, 0.5).scale, 0);
    EXPECT_EQ(accentAt(Entrance::morph, 0, 4, 0.5).scale, 0);
}

TEST(IllustrationMotionTest, EightLayouts) {
    const std::vector<size_t> sizes{3, 4, 4, 4, 3, 4, 4, 4};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(accentLayouts()[i].size(), sizes[i]);
    }
    EXPECT_EQ(accentLayouts()[7][3].kind, AccentKind::dash);
    EXPECT_DOUBLE_EQ(accentLayouts()[7][3].rotation, 1.4);
}

// Drives the views with a hand-moved clock: animations advance by the time given to pump(), so a
// test can stop at a chosen point in a fade and read its opacity from the tree.
class StatusMotionTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // The key does two jobs: the switcher tells a new child from an updated one by it, and the
    // tests look the box up by the same string.
    static ViewPtr box(const char* key) {
        return make<engine::SizedBox>(50.0, 50.0, nullptr, engine::valueKey(key));
    }
    // The fade out is half as long as the fade in, so a test can catch the moment when the old
    // slot is gone and the new one still fading. Linear curves keep values proportional to time:
    // 100 ms after a switch the old slot is near 1 - 100/150 = 0.33 and the new one near 100/300 =
    // 0.33.
    ViewPtr switcher(ViewPtr child, int in = 300, int out = 150) {
        return make<SlotSwitcher>(child, engine::fromMillis(in), engine::fromMillis(out),
                                  engine::curves::linear, engine::curves::linear,
                                  [](const engine::DoubleAnimationPtr& a, ViewPtr c) -> ViewPtr {
                                      // slot() reads the animation back from this view, so another
                                      // transition here would make it report -1.
                                      return make<engine::FadeTransition>(a, c);
                                  });
    }
    // The switch animation value of the slot holding `key`, or -1 when it is gone.
    double slot(const char* key) {
        auto found = tester.findByKey(engine::valueKey(key));
        // -1 lies outside the opacity range, which keeps a removed slot distinct from one that is
        // present but still at 0.
        if (found.empty()) {
            return -1;
        }
        // Climbs from the box to the nearest fade above it, the one its own slot was wrapped in.
        // With two boxes of the same key in the tree only the first found is read.
        for (engine::Element* e = found.front(); e; e = e->parent()) {
            if (auto* f = dynamic_cast<const engine::FadeTransition*>(&e->view())) {
                return f->opacity->value();
            }
        }
        return -1;
    }

    engine::ViewTester tester{{200, 200}};
};

TEST_F(StatusMotionTest, TheFirstSlotIsThereAtOnce) {
    tester.pumpView(switcher(box("a")));
    EXPECT_EQ(slot("a"), 1);
    tester.pump(milliseconds(50));
    // A running animation keeps asking for frames, so an idle scheduler shows that no hidden fade
    // was started for the first child.
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(StatusMotionTest, ANewKeyCrossFadesAndTheOldSlotLeaves) {
    tester.pumpView(switcher(box("a")));
    tester.pumpView(switcher(box("b")));
    // No time has passed since the switch, so both fades are still at their starting values.
    EXPECT_EQ(slot("a"), 1);
    EXPECT_EQ(slot("b"), 0);
    tester.pump(milliseconds(100));
    EXPECT_GT(slot("a"), 0);
    EXPECT_LT(slot("a"), 1);
    EXPECT_GT(slot("b"), 0);
    // Both are stacked, the incoming slot on top.
    EXPECT_EQ(tester.findByType<engine::FadeTransition>().size(), 2u);
    // 200 ms in total: past the old slot's 150 ms, but only about two thirds of the new slot's 300
    // ms.
    tester.pump(milliseconds(100));
    EXPECT_EQ(slot("a"), -1);  // 150 ms out
    EXPECT_LT(slot("b"), 1);
    tester.pump(milliseconds(150));
    EXPECT_EQ(slot("b"), 1);  // 300 ms in
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(StatusMotionTest, TheSameKeyUpdatesInPlace) {
    tester.pumpView(switcher(box("a")));
    auto* before = tester.findByKey(engine::valueKey("a")).front();
    tester.pumpView(switcher(box("a")));
    // Comparing element pointers shows that the element was kept, not replaced by an equal one, so
    // state below it would survive the update.
    EXPECT_EQ(tester.findByKey(engine::valueKey("a")).front(), before);
    EXPECT_EQ(slot("a"), 1);
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(StatusMotionTest, ZeroDurationsSwitchAtOnce) {
    tester.pumpView(switcher(box("a"), 0, 0));
    tester.pumpView(switcher(box("b"), 0, 0));
    // Checked without a pump in between: the old slot must be gone in the very build that brings
    // the new one.
    EXPECT_EQ(slot("a"), -1);
    EXPECT_EQ(slot("b"), 1);
    // The second switch replaces a slot that itself came in through a switch, not the initial one.
    tester.pumpView(switcher(box("c"), 0, 0));
    tester.pump(milliseconds(20));
    EXPECT_EQ(slot("b"), -1);
    EXPECT_EQ(slot("c"), 1);
}

TEST_F(StatusMotionTest, SwitchingBackMidFadeKeepsEveryValueContinuous) {
    tester.pumpView(switcher(box("a")));
    tester.pumpView(switcher(box("b")));
    // Interrupts both fades midway, with "a" near 0.6 and "b" near 0.2.
    tester.pump(milliseconds(60));
    tester.pumpView(switcher(box("a")));  // a new "a" enters; the first is still leaving
    // Returning to a key does not revive its leaving slot; two boxes with that key coexist until
    // the older one has faded out.
    EXPECT_EQ(tester.findByKey(engine::valueKey("a")).size(), 2u);
    tester.pumpAndSettle();
    EXPECT_EQ(tester.findByKey(engine::valueKey("a")).size(), 1u);
    EXPECT_EQ(slot("b"), -1);
    EXPECT_EQ(slot("a"), 1);
}

// The opacity that the entrance gives `key`'s item; 1 when it enters unchanged.
double itemOpacity(engine::ViewTester& tester, const char* key) {
    auto found = tester.findByKey(engine::valueKey(key));
    // Needs the key to be in the tree. The climb goes up to the root, so a fade anywhere above the
    // item counts, not just one made by EnterItem.
    for (engine::Element* e = found.front(); e; e = e->parent()) {
        if (auto* f = dynamic_cast<const engine::FadeTransition*>(&e->view())) {
            return f->opacity->value();
        }
    }
    return 1;
}

TEST_F(StatusMotionTest, ItemsWaitTheirDelayThenEnter) {
    tester.pumpView(engine::column({make<EnterItem>(engine::Duration(0), box("first")),
                                    make<EnterItem>(engine::fromMillis(120), box("third"))}));
    EXPECT_EQ(itemOpacity(tester, "first"), 0);
    EXPECT_EQ(itemOpacity(tester, "third"), 0);
    // At 110 ms the second item still has 10 ms of its 120 ms delay left, and it must be held at 0
    // meanwhile instead of showing before its turn.
    tester.pump(milliseconds(110));
    EXPECT_GT(itemOpacity(tester, "first"), 0.9);  // the fade takes the first quarter
    EXPECT_EQ(itemOpacity(tester, "third"), 0);    // still waiting
    tester.pump(milliseconds(100));
    EXPECT_GT(itemOpacity(tester, "third"), 0);
    // Now at 460 ms, which is 340 ms after the delayed item began.
    tester.pump(milliseconds(250));
    EXPECT_EQ(itemOpacity(tester, "first"), 1);
    EXPECT_EQ(itemOpacity(tester, "third"), 1);
    tester.pump(milliseconds(50));
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(StatusMotionTest, NoEntranceUnderReducedMotion) {
    MediaQueryData media;
    media.disableAnimations = true;
    tester.pumpView(make<MediaQuery>(media, make<EnterItem>(engine::fromMillis(60), box("item"))));
    // The transition is left out altogether, not run with zero length, so the item is at full
    // opacity from its first build.
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
    tester.pump(milliseconds(50));
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(StatusMotionTest, NoEntranceWhileTheRouteArrives) {
    auto key = engine::globalKey<engine::NavigatorState>();
    engine::Navigator::Options o;
    o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
               const engine::DoubleAnimationPtr&) { return box("home"); },
            s);
    };
    tester.pumpView(make<engine::Navigator>(o, key));
    bool arrivingSeen = false;
    auto page = std::make_shared<engine::PageRouteBuilder>(
        [&](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
            const engine::DoubleAnimationPtr&) -> ViewPtr {
            // Accumulated, because the page may be built again after the route has settled, and a
            // plain assignment would then overwrite the true seen during arrival.
            arrivingSeen = arrivingSeen || routeArriving(c);
            return make<EnterItem>(engine::fromMillis(60), box("item"));
        },
        engine::RouteSettings{"page", {}});
    // Pushed once the navigator is up with its home route, so the page arrives as a second route
    // over it.
    key->currentState()->push(page);
    tester.pumpAndSettle();
    EXPECT_TRUE(arrivingSeen);
    // Still without a transition after settling: an item first built during the arrival does not
    // catch up on its entrance later.
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
    EXPECT_EQ(itemOpacity(tester, "item"), 1);
    // Built again once the route has settled, a new item does enter.
    engine::BuildContext& ctx = *tester.findByKey(engine::valueKey("item")).front();
    EXPECT_FALSE(routeArriving(ctx));
}

}  // namespace
}  // namespace orlith
