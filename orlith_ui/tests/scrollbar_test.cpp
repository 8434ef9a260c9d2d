// The kit's scroll bar and scroll behaviour: where bars appear, their look and emphasis, fine
// scrubbing on touch platforms, the floating-bar clearance and hiding in a sheet.

#include "engine/scrolling/scrollbar.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/scroll_configuration.h"
#include "orlith_ui/scrollbar.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::ViewPtr;

// A sheet's controller: scrubbable positions and an open notifier.
class SheetPosition final : public engine::ScrollPosition, public ScrubbableScrollPosition {
public:
    using ScrollPosition::ScrollPosition;
};
class SheetController final : public engine::ScrollController, public SheetOpenSource {
public:
    // Starts without a value, neither open nor closed. A test sets true or false and keeps
    // changing it while the list is shown.
    std::shared_ptr<OpenNotifier> open = std::make_shared<OpenNotifier>(std::nullopt);
    std::shared_ptr<OpenNotifier> sheetOpen() const override { return open; }
    // Returns the scrubbable position type, which the sheet test relies on when it casts the
    // controller's position. The old position is passed on to the base constructor and 0.0 is the
    // starting offset.
    engine::ScrollPositionPtr createScrollPosition(engine::ScrollPhysicsPtr physics,
                                                   engine::ScrollContext* context,
                                                   const engine::ScrollPosition* old) override {
        return std::make_shared<SheetPosition>(std::move(physics), context, 0.0, old);
    }
};

class ScrollbarTest : public testing::KitTest {
protected:
    // The base set-up runs first because platform() then replaces the theme in scope. Windows is
    // the default here, so tests that want touch behaviour have to switch.
    void SetUp() override {
        KitTest::SetUp();
        platform(TargetPlatform::windows);
    }
    // Swaps the theme and shows nothing itself, so call it before showWith(). A tree already on
    // screen isn't rebuilt by this call.
    void platform(TargetPlatform p, Brightness b = Brightness::light) {
        ThemeData::Options o;
        o.platform = p;
        o.brightness = b;
        scope.theme = ThemeData::create(o);
    }
    // 200 rows of 50 make 10000 of content, which leaves 9700 to scroll in the 300 high viewport.
    // With no argument the list takes the fixture's current controller, so a test that wants
    // another one assigns it first.
    ViewPtr list(engine::ScrollControllerPtr c = nullptr) {
        engine::SliverChildBuilderDelegate d;
        d.childCount = 200;
        d.builder = [](engine::BuildContext&, int) -> ViewPtr {
            return make<engine::SizedBox>(std::nullopt, 50.0);
        };
        engine::ScrollViewOptions o;
        o.controller = c ? c : controller;
        return make<engine::ListView>(d, std::nullopt, std::nullopt, o);
    }
    void showWith(ViewPtr child, std::shared_ptr<const BaseScrollBehavior> behavior =
                                     std::make_shared<BaseScrollBehavior>()) {
        // The fixed 400 by 300 box is what the pointer positions count on: x = 395 lies on the bar
        // at the right edge and x = 100 well away from it.
        show(make<engine::SizedBox>(400.0, 300.0, make<ScrollConfiguration>(behavior, child)));
    }
    // Points at the view mounted at this moment. A rebuild can replace that view, so the tests
    // call raw() afresh after each pump and don't keep the result. It is null when there is no
    // bar.
    const engine::RawScrollbar* raw() {
        engine::Element* e = one<engine::RawScrollbar>();
        return e ? &static_cast<const engine::RawScrollbar&>(e->view()) : nullptr;
    }
    engine::ScrollControllerPtr controller = std::make_shared<engine::ScrollController>();
};

TEST_F(ScrollbarTest, BehaviourGivesVerticalListsABarOffTouchPlatforms) {
    showWith(list());
    EXPECT_NE(one<Scrollbar>(), nullptr);
    // The same list loses its bar on a touch platform under the default behaviour.
    // ShowBarScrollBehavior brings it back there, which the touch scrubbing test depends on.
    platform(TargetPlatform::android);
    showWith(list());
    EXPECT_EQ(one<Scrollbar>(), nullptr);
    showWith(list(), std::make_shared<ShowBarScrollBehavior>());
    EXPECT_NE(one<Scrollbar>(), nullptr);
    EXPECT_TRUE(isTouchPlatform(TargetPlatform::iOS));
    EXPECT_FALSE(isTouchPlatform(TargetPlatform::macOS));
}

TEST_F(ScrollbarTest, MouseDragScrollsLists) {
    showWith(list());
    tester.dragFrom({100, 250}, {0, -150}, 10);
    pumpMs(16);
    // The drag covers 150, but the check asks for just over 100, which leaves room for movement
    // spent before the drag is recognised.
    EXPECT_GT(controller->offset(), 100);
}

TEST_F(ScrollbarTest, RestAndHoveredLook) {
    showWith(list());
    const ColorScheme& scheme = scope.theme->scheme();
    ASSERT_TRUE(raw());
    EXPECT_EQ(raw()->style.thickness, 6);
    EXPECT_EQ(raw()->style.thumbColor, toEngineColor(scheme.onSurface.withAlpha(0.25f)));
    EXPECT_EQ(raw()->style.crossAxisMargin, 2);
    EXPECT_EQ(raw()->style.minOverscrollLength, 48);
    tester.hover({396, 100});
    pumpMs(60);
    // After 60 ms the thickness must lie strictly between 6 and 10, which shows that it is
    // animated and doesn't jump. Another 200 ms is enough to reach 10.
    EXPECT_GT(raw()->style.thickness, 6);
    EXPECT_LT(raw()->style.thickness, 10);
    pumpMs(200);
    EXPECT_EQ(raw()->style.thickness, 10);
    EXPECT_EQ(raw()->style.thumbColor, toEngineColor(scheme.onSurface.withAlpha(0.5f)));
    tester.hover({100, 100});
    pumpMs(200);
    EXPECT_EQ(raw()->style.thickness, 6);
}

TEST_F(ScrollbarTest, ScrubRates) {
    struct Case {
        TargetPlatform platform;
        double sideways, rate;
    };
    // The pairs sit on the steps: 47 to the side still gives the full rate and 48 halves it. From
    // 150 on, the rate stays at an eighth however far the finger goes, and Windows keeps 1 even at
    // 200.
    for (Case c :
         {Case{TargetPlatform::windows, 200, 1}, Case{TargetPlatform::iOS, 47, 1},
          Case{TargetPlatform::iOS, 48, 0.5}, Case{TargetPlatform::android, 100, 0.25},
          Case{TargetPlatform::android, 150, 0.125}, Case{TargetPlatform::android, 1000, 0.125}})
        EXPECT_EQ(Scrollbar::scrubRateFor(c.platform, c.sideways), c.rate) << c.sideways;
}

TEST_F(ScrollbarTest, TouchScrubbingSlowsTheThumbAndDesktopDoesNot) {
    for (TargetPlatform p : {TargetPlatform::windows, TargetPlatform::android}) {
        platform(p);
        // A new controller for each platform, so the second pass starts at offset 0 and not where
        // the first one ended.
        controller = std::make_shared<engine::ScrollController>();
        showWith(list(), std::make_shared<ShowBarScrollBehavior>());
        pumpMs(16);
        controller->jumpTo(1);  // shows the thumb
        pumpMs(16);
        // 200 rows of 50 in 300: a thumb of 18 (minimum) on a 300 track, 9700 to scroll.
        int finger = tester.pointerDown({395, 5});
        // Five steps of 4 take the finger from 5 to 25 straight down, at the full rate on both
        // platforms. This gets the drag going before the sideways part is measured.
        for (int i = 1; i <= 5; ++i) {
            tester.pointerMove(finger, {395, 5.0 + 4 * i});
            pumpMs(16);
        }
        double straight = controller->offset();
        EXPECT_GT(straight, 0) << toString(p);
        // 100 to the side: a quarter of each further move on touch platforms.
        tester.pointerMove(finger, {295, 25});
        pumpMs(16);
        for (int i = 1; i <= 10; ++i) {
            tester.pointerMove(finger, {295, 25.0 + 8 * i});
            pumpMs(16);
        }
        double moved = controller->offset() - straight;
        tester.pointerUp(finger, {295, 105});
        pumpMs(16);
        // 9700 / 282 is about 34.4 of content for each pixel of thumb travel. The 80 pixels below
        // therefore scroll about 2752 on Windows and a quarter of that, about 688, on Android.
        double perPixel = 9700.0 / (300 - 18);
        double expected = 80 * perPixel * (p == TargetPlatform::android ? 0.25 : 1.0);
        // The tolerance is two pixels of thumb travel, about 69, far less than the gap between the
        // two rates.
        EXPECT_NEAR(moved, expected, perPixel * 2) << toString(p);
    }
}

TEST_F(ScrollbarTest, TrackClearsAFloatingBar) {
    scope.media.padding = {0, 30, 0, 0};
    show(make<engine::SizedBox>(
        400.0, 300.0,
        make<FloatingBarScope>(90.0, make<ScrollConfiguration>(BaseScrollBehavior{}, list()))));
    ASSERT_TRUE(raw());
    // The scope's 90 already contains the inset of 30. Adding the two would give 120 and start the
    // track too low.
    EXPECT_EQ(raw()->style.padding.top, 90);  // the inset and 60 below it
}

TEST_F(ScrollbarTest, HidesInASheetThatIsNotFullyOpen) {
    auto sheet = std::make_shared<SheetController>();
    // Set before the list is first shown, so the bar has to start out hidden and not fade away
    // from a visible state.
    sheet->open->setValue(false);
    controller = sheet;
    showWith(list());
    ASSERT_TRUE(raw());
    // The bar stays mounted while hidden: the thumb is fully transparent and takes no input, so a
    // press at the edge can't grab something unseen.
    EXPECT_EQ(raw()->style.thumbColor.alpha(), 0);
    EXPECT_FALSE(raw()->interactive);
    sheet->open->setValue(true);
    pumpMs(300);
    EXPECT_GT(raw()->style.thumbColor.alpha(), 0);
    EXPECT_TRUE(raw()->interactive);

    // Dragging the thumb keeps the bar and marks the position; a sheet that leaves its upper
    // stop meanwhile hides the bar after the release.
    controller->jumpTo(1);
    pumpMs(16);
    // At offset 1 the thumb is still at the top of the track, so a press at y = 5 lands on it.
    int finger = tester.pointerDown({395, 5});
    for (int i = 1; i <= 4; ++i) {
        tester.pointerMove(finger, {395, 5.0 + 6 * i});
        pumpMs(16);
    }
    auto* position = dynamic_cast<SheetPosition*>(controller->position());
    ASSERT_TRUE(position);
    EXPECT_TRUE(position->isScrubbing());
    // The sheet leaves its open state in the middle of the drag. The thumb must stay visible for
    // the full 300 ms that follow, because hiding it would take it away from under the finger.
    sheet->open->setValue(false);
    pumpMs(300);
    EXPECT_GT(raw()->style.thumbColor.alpha(), 0);
    // The release ends the scrub, and just then does the closed state take effect.
    tester.pointerUp(finger, {395, 29});
    pumpMs(300);
    EXPECT_FALSE(position->isScrubbing());
    EXPECT_EQ(raw()->style.thumbColor.alpha(), 0);
}

}  // namespace
}  // namespace orlith
