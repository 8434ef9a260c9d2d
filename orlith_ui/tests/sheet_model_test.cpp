/*
 * Tests the sheet's height model without any widgets. A hand-moved clock feeds a real scheduler,
 * and a fake route both supplies the presentation value and records what the model asks of it.
 * Tests lay the model out first, since stops and scale come from the viewport, then feed it drags,
 * releases or wheel steps and read back height, stops and activity. With a height of 1000 and no
 * keyboard or fitted content, the stops are 562.5 and 900, and most expected numbers build on
 * these.
 */
#include "orlith_ui/detail/sheet_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scheduler/scheduler.h"
#include "engine/scheduler/ticker.h"

namespace orlith::detail {
namespace {

// Time stands still until a test adds to it, which makes the animations repeatable. Frame requests
// are ignored because the fixture runs each frame itself.
class ManualDriver final : public engine::FrameDriver {
public:
    engine::Duration now() const override { return now_; }
    void requestFrame() override {}
    engine::Duration now_{0};
};

// The model sees the writes made here at once: a dragged value is stored as is, and restoring
// jumps straight to 1 with no animation.
class FakeRoute final : public SheetModelRoute {
public:
    double presentation() const override { return value; }
    bool closing() const override { return isClosing; }
    void dragPresentation(double v) override { value = v; }
    void restorePresentation(double v) override {
        restored = v;
        value = 1;
    }
    // Records the argument and raises the flag but leaves the value alone, so the sheet's own
    // movement can be watched separately.
    void closeRoute(double v) override {
        closedWith = v;
        isClosing = true;
    }
    double value = 1;
    bool isClosing = false;
    // Optional, so that "never called" differs from a call with 0, which a release without
    // velocity may well make.
    std::optional<double> restored, closedWith;
};

class SheetModelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the driver exists before the scheduler takes its
    // address, and the scheduler before the scope does.
    SheetModelTest() : scheduler(&driver), scope(&scheduler) {}
    std::unique_ptr<SheetModel> make(bool fits = false) {
        // The model works on the fixture's route itself and not on a copy, so a test can change
        // the route later and the model notices.
        return std::make_unique<SheetModel>(route, engine::DefaultTickerProvider::instance(), fits);
    }
    // Runs frames 16 ms apart until the model rests or `limit` frames pass.
    int settle(SheetModel& m, int limit = 400) {
        // Returns 0 if the model already rests. A result equal to the limit means that it may
        // still be moving: 400 frames of 16 ms are 6.4 seconds.
        int frames = 0;
        while (!std::holds_alternative<SheetResting>(m.activity()) && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }
    void frame(double ms = 16) {
        // The clock moves before the frame is handled, so code that asks for the time during the
        // frame sees the frame's own time.
        driver.now_ += engine::fromMillis(ms);
        scheduler.handleFrame(driver.now_);
    }
    ManualDriver driver;
    engine::Scheduler scheduler;
    engine::ScopedScheduler scope;
    FakeRoute route;
};

TEST_F(SheetModelTest, StopsFollowContentAndKeyboard) {
    struct Case {
        double keyboard, content;  // content < 0: does not fit
        // A negative top means that the case does not check it.
        double s0, s1, top;
    };
    // Worked rows: content of 300 is shorter than the lower stop, so both stops become 562.5, and
    // a keyboard of 100 lowers them to 462.5. Without fitting, a keyboard of 300 leaves the lower
    // stop alone, while the upper one is 990 - 300 = 690.
    const Case cases[] = {
        {0, -1, 562.5, 900, 900},     {0, 300, 562.5, 562.5, 900}, {100, 300, 462.5, 462.5, -1},
        {200, 300, 371.5, 371.5, -1}, {400, 300, 300, 300, -1},    {300, -1, 562.5, 690, 990},
    };
    for (const Case& c : cases) {
        auto m = make(c.content >= 0);
        if (c.content >= 0) {
            // 300 measured in a room of 900 leaves space over, so it counts as the content's real
            // height.
            m->measured(c.content, 900);
        }
        m->beginLayout(1000, 400, c.keyboard);
        const auto s = m->stops();
        SCOPED_TRACE(testing::Message() << "keyboard " << c.keyboard << " content " << c.content);
        EXPECT_NEAR(s[0], c.s0, 0.1);
        EXPECT_NEAR(s[1], c.s1, 0.1);
        if (c.top >= 0) {
            EXPECT_NEAR(m->top(), c.top, 1e-9);
        }
    }
}

TEST_F(SheetModelTest, ReleasePicksTheNearestStopOrCloses) {
    struct Case {
        double velocity;  // screen px/s, up positive
        int stop;         // -1: closes
    };
    // From 700 the lower stop is 137.5 away and the upper one 200, so a release at rest goes down.
    // 2000 upwards overrides that distance, while -6000 is fast enough to close.
    const Case cases[] = {{0, 0}, {2000, 1}, {-200, 0}, {-6000, -1}};
    for (const Case& c : cases) {
        // Clears the closing flag and the recorded calls, which would otherwise leak from one case
        // into the next.
        route = FakeRoute{};
        auto m = make();
        m->beginLayout(1000, 1000, 0);
        const double scale = m->fingerDown();
        // Drags are given in the scaled sheet's own units, so a distance on screen is divided by
        // the scale; the release velocity below is converted the same way.
        m->dragBy((700 - 562.5) / scale);
        EXPECT_NEAR(m->height(), 700, 1e-6);
        m->dragEnd(c.velocity / m->scaleNow());
        SCOPED_TRACE(c.velocity);
        if (c.stop < 0) {
            ASSERT_TRUE(route.closedWith.has_value());
            EXPECT_LT(*route.closedWith, 0);
            // Above the lower stop, the sheet sinks to it while the presentation runs out.
            ASSERT_TRUE(std::holds_alternative<SheetSettling>(m->activity()));
            EXPECT_EQ(std::get<SheetSettling>(m->activity()).stop, 0);
        } else {
            EXPECT_FALSE(route.closedWith.has_value());
            const auto* st = std::get_if<SheetSettling>(&m->activity());
            ASSERT_NE(st, nullptr);
            EXPECT_EQ(st->stop, c.stop);
            EXPECT_TRUE(m->settling.value());
        }
    }
}

TEST_F(SheetModelTest, SettlingEndsExactlyOnTheStop) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    m->fingerDown();
    m->dragBy(100);
    m->dragEnd(3000);
    ASSERT_TRUE(m->settling.value());
    const int frames = settle(*m);
    EXPECT_LT(frames, 400);
    // Compared exactly: the spring must finish on the stop itself, with no small remainder.
    EXPECT_EQ(m->height(), 900);
    EXPECT_FALSE(m->settling.value());
    EXPECT_TRUE(m->open.value());
}

TEST_F(SheetModelTest, PullingBelowTheLowerStopMovesThePresentation) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    const double scale = m->fingerDown();
    // The drag counts as fully used although the height cannot go below the stop, because the rest
    // moves the presentation: 112.5 / 562.5 = 0.2, leaving 0.8.
    EXPECT_DOUBLE_EQ(m->dragBy(-112.5 / scale), -112.5 / scale);
    EXPECT_NEAR(route.value, 1 - 112.5 / 562.5, 1e-12);
    // The overhang is brought up to date by this call; 0.2 of 562.5 gives the 112.5 back in
    // pixels.
    m->syncLift();
    EXPECT_NEAR(m->overhang.value(), 112.5, 1e-9);
    // Released slowly towards a stop: the presentation springs back and the sheet rests low.
    m->dragEnd(0);
    ASSERT_TRUE(route.restored.has_value());
    // No frame has run: the height never left the lower stop, so nothing remains to be animated.
    EXPECT_TRUE(std::holds_alternative<SheetResting>(m->activity()));
}

TEST_F(SheetModelTest, StretchIsBoundedAndReturnsOtherwise) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    const double scale = m->fingerDown();
    // 337.5 is the whole way from 562.5 to 900.
    m->dragBy(337.5 / scale);
    EXPECT_EQ(m->height(), 900);
    // Without stretching, the excess is handed back (what is left is the finger's scale-up).
    EXPECT_NEAR(m->dragBy(50), 50 * (1 - scale), 1e-9);
    EXPECT_EQ(m->height(), 900);
    // With it, the sheet stretches towards but never reaches its extent (90 here).
    EXPECT_DOUBLE_EQ(m->dragBy(5000, true), 5000);
    EXPECT_GT(m->height(), 980);
    EXPECT_LT(m->height(), 990);
    m->dragEnd(0);
    settle(*m);
    EXPECT_EQ(m->height(), 900);
}

TEST_F(SheetModelTest, WhileClosingDragsAreConsumedAndMoveNothing) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    m->fingerDown();
    m->dragBy(50);
    // Set directly, without the model's doing, as when something else closes the route in
    // mid-drag.
    route.isClosing = true;
    const double h = m->height();
    // Reporting the full distance as used keeps the caller from passing it on elsewhere.
    EXPECT_DOUBLE_EQ(m->dragBy(100), 100);
    EXPECT_EQ(m->height(), h);
    m->dragEnd(4000);
    // Even a fast upward release must not start a settle now; the sheet stays held, just no longer
    // by a finger.
    const auto* hold = std::get_if<SheetHolding>(&m->activity());
    ASSERT_NE(hold, nullptr);
    EXPECT_FALSE(hold->byFinger);
}

TEST_F(SheetModelTest, WheelStepsMoveOneStop) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    // The argument is a direction and not a stop index.
    m->settleTowards(-1);  // already at the lowest stop
    EXPECT_TRUE(std::holds_alternative<SheetResting>(m->activity()));
    m->settleTowards(1);
    ASSERT_TRUE(std::holds_alternative<SheetSettling>(m->activity()));
    m->settleTowards(1);  // already settling there
    settle(*m);
    EXPECT_EQ(m->height(), 900);
    m->settleTowards(-1);
    settle(*m);
    EXPECT_EQ(m->height(), 562.5);
}

TEST_F(SheetModelTest, FloatingScaleAndCorners) {
    auto m = make();
    m->beginLayout(1000, 400, 0);
    EXPECT_DOUBLE_EQ(m->scaleNow(), 0.96);
    EXPECT_DOUBLE_EQ(m->fingerDown(), 0.96);
    // A narrow viewport never divides by zero or mirrors the sheet.
    m->beginLayout(1000, 10, 0);
    // The scale is held at a floor of 0.5, so dividing by it stays possible.
    EXPECT_DOUBLE_EQ(m->scaleNow(), 0.5);
    EXPECT_TRUE(std::isfinite(m->slackFor(500)));

    // The second argument shrinks the bottom corners alone: 28 * (1 - 0.5) = 14, while the top
    // ones keep 28.
    const BorderRadius half = floatingSheetRadius(std::nullopt, 0.5);
    EXPECT_EQ(half.topLeft, 28);
    EXPECT_EQ(half.topRight, 28);
    EXPECT_EQ(half.bottomLeft, 14);
    EXPECT_EQ(half.bottomRight, 14);
    const BorderRadius rounded = floatingSheetRadius(DisplayRadii{50, 20, 10, 10}, 0);
    // The display radius of 50 is reduced to 38, while 20 and 10 pass through unchanged.
    EXPECT_EQ(rounded.topLeft, 38);
    EXPECT_EQ(rounded.topRight, 20);
    EXPECT_EQ(rounded.bottomLeft, 10);
}

TEST_F(SheetModelTest, CornersUpdateAfterTheFrame) {
    auto m = make();
    m->beginLayout(1000, 1000, 0);
    m->endLayout(std::nullopt);
    // Ending the layout does not touch the value yet; it changes when the next frame runs.
    EXPECT_EQ(m->corners.value(), BorderRadius{});
    frame();
    EXPECT_EQ(m->corners.value(), (BorderRadius{28, 28, 28, 28}));
}

TEST_F(SheetModelTest, FittedContentShapesTheStops) {
    // Short content: laid out once at the lower stop, it becomes the content height.
    auto shortSheet = make(true);
    EXPECT_EQ(shortSheet->beginLayout(1000, 1000, 0), 562.5);
    // Stands in for the layout pass: the extent has to be set before the fit compares it with the
    // limit that was just returned.
    shortSheet->contentExtent = 300;
    shortSheet->fitContent();
    EXPECT_EQ(shortSheet->contentHeight(), 300);
    EXPECT_EQ(shortSheet->beginLayout(1000, 1000, 0), 562.5);
    shortSheet->fingerDown();
    shortSheet->dragBy(10);
    EXPECT_FALSE(shortSheet->measureRequest.has_value());

    // Content that fills its limit is measured once at the tallest room before it moves.
    auto tall = make(true);
    tall->beginLayout(1000, 1000, 0);
    tall->contentExtent = 562.5;
    tall->fitContent();
    // Content as tall as its limit may be cut off, so its height counts as unknown, held as
    // infinity, until it is measured.
    EXPECT_TRUE(std::isinf(tall->contentHeight()));
    tall->fingerDown();
    tall->dragBy(10);
    ASSERT_TRUE(tall->measureRequest.has_value());
    EXPECT_EQ(*tall->measureRequest, 900);
    tall->measured(700, 900);
    EXPECT_EQ(tall->stops()[0], 562.5);
    // 700 is less than the 900 offered, so the upper stop comes down to the content.
    EXPECT_EQ(tall->stops()[1], 700);
    // Measured as filling: the stops stay at their fractions.
    auto full = make(true);
    full->beginLayout(1000, 1000, 0);
    full->measured(900, 900);
    EXPECT_EQ(full->stops()[1], 900);
}

TEST_F(SheetModelTest, SpringLaunch) {
    // A velocity pointing away from the target is dropped to 0.
    EXPECT_EQ(launchSheetSpring(true, 100, -50).velocity, 0);
    EXPECT_EQ(launchSheetSpring(true, 100, 0).damping, 1);
    const SheetLaunch fast = launchSheetSpring(true, 10, 100000);
    EXPECT_DOUBLE_EQ(fast.damping, 0.8);
    // The velocity limit grows with the distance, here 10. The first argument picks the softer
    // spring with damping 0.8 and the limit of 0.75; without it the limit is the full omega times
    // distance.
    EXPECT_DOUBLE_EQ(fast.velocity, 0.75 * kSheetOmega * 10);
    EXPECT_DOUBLE_EQ(launchSheetSpring(false, 10, 100000).velocity, kSheetOmega * 10);
}

}  // namespace
}  // namespace orlith::detail
