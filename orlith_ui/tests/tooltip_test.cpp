/*
 * Checks tooltips at two levels: the placement functions are called directly and compared with
 * worked coordinates, while the fixture tests put a target inside an Overlay and drive it with a
 * simulated pointer. Waits are simulated by pumping the tester by a number of milliseconds, so a
 * test first passes the delay, then pumps again for the animation, then looks for the box.
 * Presence of the box, its colour and its semantics are read back from the tree and from a
 * rendered frame.
 */
#include "orlith_ui/tooltip.h"

#include <gtest/gtest.h>

#include "engine/navigation/overlay.h"
#include "engine/navigation/tooltip.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Size;
using std::chrono::milliseconds;

TEST(TooltipPositionTest, CentredBelowOrAboveAndKeptInside) {
    struct Case {
        Offset target;
        bool preferBelow;
        Offset expected;
    };
    // The box is 80 × 20 in an area of 400 × 300, and the target is a point. Centring gives x =
    // 200 − 40 = 160 and below gives y = 100 + 24 = 124. For the target at x = 5 the centred −35
    // becomes 10; at 398 the centred 358 becomes 400 − 80 − 10 = 310.
    const Case cases[] = {
        {{200, 100}, true, {160, 124}},  // below
        {{200, 100}, false, {160, 56}},  // above: 100 − 24 − 20
        {{200, 280}, true, {160, 236}},  // no room below: above
        {{200, 20}, false, {160, 44}},   // no room above: below
        {{5, 100}, true, {10, 124}},     // kept 10 from the left
        {{398, 100}, true, {310, 124}},  // and from the right
    };
    for (const Case& c : cases) {
        // The streamed target and side tell which row failed, since all rows share this one check.
        EXPECT_EQ(tooltipPosition(Size(80, 20), Size(400, 300), c.target, c.preferBelow),
                  c.expected)
            << c.target.x() << "," << c.target.y() << " " << c.preferBelow;
    }
}

TEST(TooltipPositionTest, BesideAtTheEndFlippedOrKeptInside) {
    struct Case {
        engine::Rect target;
        engine::TextDirection direction;
        Offset expected;
    };
    using engine::Rect;
    using engine::TextDirection;
    // Here the target is a rectangle and the gap beside it is 8: 4 + 40 + 8 = 52 for left to
    // right, 356 − 8 − 80 = 268 for right to left. In the last row neither side has room (388 + 80
    // is past 400, 20 − 88 is negative), so the box is held at the right limit of 310 and overlaps
    // the target.
    const Case cases[] = {
        {Rect(4, 100, 40, 40), TextDirection::ltr, {52, 110}},     // to the right, centred
        {Rect(356, 100, 40, 40), TextDirection::rtl, {268, 110}},  // to the left
        {Rect(300, 100, 40, 40), TextDirection::ltr, {212, 110}},  // no room right: left
        {Rect(40, 100, 40, 40), TextDirection::rtl, {88, 110}},    // no room left: right
        {Rect(4, 0, 40, 20), TextDirection::ltr, {52, 10}},        // kept 10 from the top
        {Rect(4, 290, 40, 20), TextDirection::ltr, {52, 270}},     // and from the bottom
        {Rect(20, 100, 360, 40), TextDirection::ltr, {310, 110}},  // no room either side
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tooltipBesidePosition(Size(80, 20), Size(400, 300), c.target, c.direction),
                  c.expected)
            << c.target.x() << "," << c.target.y();
    }
}

class TooltipTest : public testing::KitTest {
protected:
    // The padding puts the 100 × 40 target at x 150 to 250 and y 100 to 140, so its centre is
    // (200, 120), the point the long press test uses.
    void showTip(QString message, TooltipOptions o = {}) {
        // The message and options are captured by value because the overlay calls this builder
        // after showTip() has returned.
        auto entry = std::make_shared<engine::OverlayEntry>([message, o](engine::BuildContext&) {
            return make<engine::Align>(
                engine::Alignment::topLeft(),
                make<engine::Padding>(
                    engine::EdgeInsets{150, 100, 0, 0},
                    make<Tooltip>(message, make<engine::SizedBox>(100.0, 40.0), o)));
        });
        show(make<engine::SizedBox>(0.0, 0.0));  // the overlay reads its entries once
        show(make<engine::SizedBox>(
            400.0, 300.0, make<engine::Overlay>(std::vector<engine::OverlayEntryPtr>{entry})));
    }
};

TEST_F(TooltipTest, ALongPressShowsTheBoxUntilAMomentAfterRelease) {
    showTip("Copy the address");
    EXPECT_TRUE(tester.findByText("Copy the address").empty());
    const int p = tester.pointerDown(Offset(200, 120));
    // The first pump passes the long press delay, the second lets the box appear.
    tester.pump(milliseconds(600));
    tester.pump(milliseconds(200));
    ASSERT_EQ(tester.findByText("Copy the address").size(), 1u);
    const engine::Rect box = tester.globalRect(one<TooltipBox>());
    EXPECT_NEAR(box.center().x(), 200, 0.5);  // centred on the target
    EXPECT_NEAR(box.top(), 120 + 24, 0.5);    // below it
    EXPECT_GE(box.height(), 24);
    // The inverse of a light theme: a dark grey box.
    const QImage frame = tester.render();
    const double dpr = frame.devicePixelRatio();
    // Box coordinates are logical while the image is in device pixels, hence the factor. Sampling
    // 3 in from the left edge at half height stays clear of the text.
    const QColor fill = frame.pixelColor(int((box.left() + 3) * dpr), int(box.center().y() * dpr));
    EXPECT_LT(fill.red(), 140);
    // Near-equal red and blue means a grey without a strong tint.
    EXPECT_NEAR(fill.red(), fill.blue(), 12);
    tester.pointerUp(p, Offset(200, 120));
    // Together with the next pump this brackets the delay: the box is still there 1400 ms after
    // release and has gone once 1600 ms have passed and the animation has settled.
    tester.pump(milliseconds(1400));
    EXPECT_EQ(tester.findByText("Copy the address").size(), 1u);
    tester.pump(milliseconds(200));
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.findByText("Copy the address").empty());
}

TEST_F(TooltipTest, AMouseRestingOnAnIconButtonShowsItsTextUntilItLeavesOrPresses) {
    int presses = 0;
    auto entry = std::make_shared<engine::OverlayEntry>([&presses](engine::BuildContext&) {
        IconButton::Options o;
        o.icon = make<engine::SizedBox>(24.0, 24.0);
        o.tooltip = QStringLiteral("Store");
        o.onPressed = [&presses] { ++presses; };
        return make<engine::Align>(engine::Alignment::topLeft(),
                                   make<engine::Padding>(engine::EdgeInsets{150, 100, 0, 0},
                                                         make<IconButton>(std::move(o))));
    });
    show(make<engine::SizedBox>(0.0, 0.0));
    show(make<engine::SizedBox>(
        400.0, 300.0, make<engine::Overlay>(std::vector<engine::OverlayEntryPtr>{entry})));
    const Offset on = tester.globalRect(one<IconButton>()).center();
    auto shown = [&] { return tester.findByType<TooltipBox>().size() == 1u; };

    // Passing over it shows nothing; resting does.
    tester.hover(on);
    tester.pump(milliseconds(200));
    tester.hover(Offset(10, 10));
    // Long enough for the wait begun by the first hover to have run out, so a timer left running
    // after the pointer went away would show the box here.
    tester.pump(milliseconds(600));
    EXPECT_FALSE(shown());
    tester.hover(on);
    // The 20 ms margin puts the clock just past the wait, whatever the constant is set to.
    tester.pump(milliseconds(engine::RawTooltip::kHoverWaitMillis + 20));
    tester.pump(milliseconds(200));
    ASSERT_TRUE(shown());
    // Announced once, by the button.
    EXPECT_EQ(
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return n.config.tooltip == "Store"; })
            .size(),
        1u);
    // Leaving hides it.
    tester.hover(Offset(10, 10));
    tester.pump(milliseconds(engine::RawTooltip::kHoverExitMillis + 20));
    tester.pumpAndSettle();
    EXPECT_FALSE(shown());
    // A press hides it at once and still presses.
    tester.hover(on);
    tester.pump(milliseconds(engine::RawTooltip::kHoverWaitMillis + 20));
    tester.pump(milliseconds(200));
    ASSERT_TRUE(shown());
    // The hide is checked without pumping the exit delay first, unlike the leaving case above.
    tester.tapAt(on);
    tester.pumpAndSettle();
    EXPECT_FALSE(shown());
    EXPECT_EQ(presses, 1);
}

TEST_F(TooltipTest, AnEmptyMessageAddsNothingAndExcludedOnesAreNotAnnounced) {
    // With no message the child is built without a RawTooltip around it.
    showTip("");
    EXPECT_TRUE(tester.findByType<engine::RawTooltip>().empty());
    TooltipOptions quiet;
    quiet.excludeFromSemantics = true;
    showTip("Quiet", quiet);
    // Exclusion affects semantics only: the tooltip itself is still in the tree.
    EXPECT_EQ(tester.findByType<engine::RawTooltip>().size(), 1u);
    EXPECT_EQ(
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return n.config.tooltip == "Quiet"; })
            .size(),
        0u);
    // The counterpart to the quiet case: the same kind of search does find a node when nothing is
    // excluded.
    showTip("Loud");
    EXPECT_EQ(
        tester.semantics()
            ->findAll([](const engine::SemanticsNode& n) { return n.config.tooltip == "Loud"; })
            .size(),
        1u);
}

}  // namespace
}  // namespace orlith
