// Scheduler, tickers, controllers, curves, tweens and simulations on virtual time.
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/ticker_mode_tickers.h"

namespace engine {
namespace {

TEST(AnimationTest, PumpRunsTheFramesRealTimeWould) {
    ViewTester t;
    std::vector<Duration> ticks;
    Ticker ticker([&](Duration elapsed) { ticks.push_back(elapsed); }, &t.scheduler());
    ticker.start();
    t.pump(fromMillis(100));
    // Frames at every vsync boundary (60 Hz, timers in whole milliseconds).
    ASSERT_EQ(ticks.size(), 6u);
    // Elapsed time counts from the first frame, not from start(), so six ticks span five
    // intervals: 5 x 16.7 ms is the 0.083 s below.
    EXPECT_EQ(ticks.front(), Duration(0));
    EXPECT_NEAR(inSeconds(ticks.back()), 0.083, 0.002);

    // Muted: the clock runs on, callbacks stop, and resume with the elapsed time.
    ticker.setMuted(true);
    t.pump(fromMillis(100));
    EXPECT_EQ(ticks.size(), 6u);
    ticker.setMuted(false);
    t.pump(fromMillis(10));
    ASSERT_EQ(ticks.size(), 7u);
    // About 0.2 s and not 0.1: the 100 ms spent muted count as elapsed, so an animation that is
    // unmuted jumps to where it would have been.
    EXPECT_NEAR(inSeconds(ticks.back()), 0.2, 0.02);
    ticker.stop();
    t.pump(fromMillis(100));
    EXPECT_EQ(ticks.size(), 7u);
    // A frame still requested after stop() would keep the scheduler drawing with nothing to
    // animate.
    EXPECT_FALSE(t.scheduler().hasScheduledFrame());
}

TEST(AnimationTest, ControllerRunsForwardAndReverseWithStatus) {
    ViewTester t;
    AnimationController::Options o;
    o.duration = fromMillis(200);
    // The controller is given no scheduler, yet its runs advance with the time that the tester
    // pumps, so the tester is created first.
    AnimationController c(DefaultTickerProvider::instance(), o);
    std::vector<AnimationStatus> statuses;
    c.addStatusListener([&](AnimationStatus s) { statuses.push_back(s); });
    c.forward();
    t.pump(fromMillis(100));
    // The first frame has elapsed time zero, so 100 ms of pumping reaches only about 83 ms of the
    // run: 83 / 200 = 0.42.
    EXPECT_NEAR(c.value(), 0.42, 0.1);
    t.pump(fromMillis(150));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    c.reverse();
    t.pump(fromMillis(300));
    EXPECT_DOUBLE_EQ(c.value(), 0.0);
    // One entry for each change of status, none for the frames in between.
    EXPECT_EQ(statuses,
              (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed,
                                            AnimationStatus::reverse, AnimationStatus::dismissed}));
    // Half way back, a new forward run covers the remaining half in half the time.
    c.setValue(0.5);
    c.forward();
    // The remaining half takes 100 ms and the other 20 leave room for the first frame at zero. A
    // run that took the full 200 ms would still be short of 1.0 here.
    t.pump(fromMillis(120));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
}

TEST(AnimationTest, FinishedTellsARunThatEndedFromOneThatWasStopped) {
    ViewTester t;
    AnimationController::Options o;
    o.duration = fromMillis(200);
    AnimationController c(DefaultTickerProvider::instance(), o);
    // Turns the awaited bool into a result the test can read from outside: 1 for a run that
    // reached its end, 2 for one cut short.
    auto await = [](AnimationController& ctl) -> base::Task<int> {
        bool ranToEnd = co_await ctl.finished();
        co_return ranToEnd ? 1 : 2;
    };
    c.forward();
    // Awaited after forward(), so that there is a run in progress to wait for.
    base::Task<int> whole = await(c);
    t.pump(fromMillis(100));
    EXPECT_FALSE(whole.done());
    t.pump(fromMillis(150));
    ASSERT_TRUE(whole.done());
    EXPECT_EQ(whole.result(), 1);

    c.reverse();
    base::Task<int> stopped = await(c);
    t.pump(fromMillis(50));
    c.forward();  // replaces the reverse run
    // The waiter on the replaced run is checked after one more pump, and must get false although
    // the controller itself is running again.
    t.pump();
    ASSERT_TRUE(stopped.done());
    EXPECT_EQ(stopped.result(), 2);
    // stop() ends the forward run before finished() is asked for, so there is no run left to wait
    // on. The answer is then true, as for a completed run, and the task must not hang.
    base::Task<int> idle = [&]() -> base::Task<int> {
        c.stop();
        const bool completed = co_await c.finished();
        co_return completed ? 1 : 2;
    }();
    t.pump();
    ASSERT_TRUE(idle.done());
    EXPECT_EQ(idle.result(), 1);
}

TEST(AnimationTest, ReducedMotionShortensRuns) {
    ViewTester t;
    t.scheduler().setReducedMotion(true);
    AnimationController::Options o;
    o.duration = fromMillis(1000);
    AnimationController c(DefaultTickerProvider::instance(), o);
    c.forward();
    // A tenth of the set duration: at normal speed the value would still be near 0.1.
    t.pump(fromMillis(100));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    EXPECT_TRUE(c.isCompleted());
}

TEST(AnimationTest, SpringDrivenControllerSettlesOnTarget) {
    ViewTester t;
    // The target of 100 and the overshoot beyond it lie outside the 0 to 1 range, hence the
    // unbounded controller.
    auto c = AnimationController::unbounded(DefaultTickerProvider::instance(), 0);
    // Underdamped: it overshoots before settling.
    SpringDescription spring = SpringDescription::withDampingRatio(1, 200, 0.3);
    auto sim = std::make_shared<SpringSimulation>(spring, 0, 100, 0);
    double maxValue = 0;
    // The peak has to be caught frame by frame, since the settled value says nothing of an
    // overshoot.
    c->addListener([&] { maxValue = std::max(maxValue, c->value()); });
    bool completed = false;
    c->addStatusListener([&](AnimationStatus s) { completed |= s == AnimationStatus::completed; });
    c->animateWith(sim);
    t.pump(fromMillis(50));
    EXPECT_GT(c->velocity(), 0);
    t.pumpAndSettle();
    EXPECT_TRUE(completed);
    EXPECT_NEAR(c->value(), 100, 0.01);
    // With a damping ratio of 0.3 the first peak exceeds the target by exp(-0.3 pi / sqrt(1 -
    // 0.09)), about 37%, so near 137. The bound of 120 leaves room for frames that miss the exact
    // peak.
    EXPECT_GT(maxValue, 120);
    EXPECT_FALSE(c->isTicking());
}

TEST(AnimationTest, SpringCasesMatchTheClosedForm) {
    struct Case {
        double ratio;
        double start, end, velocity;
    };
    // One case for each form of the solution: critically damped, overdamped (moving away from its
    // target at first) and underdamped.
    for (Case c : {Case{1.0, 0, 1, 0}, Case{2.0, 10, 0, 5}, Case{0.2, 0, 1, -3}}) {
        SpringDescription s = SpringDescription::withDampingRatio(1, 100, c.ratio);
        SpringSimulation sim(s, c.start, c.end, c.velocity);
        EXPECT_NEAR(sim.x(0), c.start, 1e-9);
        EXPECT_NEAR(sim.dx(0), c.velocity, 1e-9);
        // Numerically, m x'' + c x' + k (x - end) = 0.
        double t = 0.137, h = 1e-4;
        // Central difference of the velocity; its error shrinks with h squared, well inside the
        // 1e-3 allowed for the residual.
        double acc = (sim.dx(t + h) - sim.dx(t - h)) / (2 * h);
        EXPECT_NEAR(s.mass * acc + s.damping * sim.dx(t) + s.stiffness * (sim.x(t) - c.end), 0,
                    1e-3);
        // The 0.2 case dies out slowest, at ratio x sqrt(k / m) = 0.2 x 10 = 2 per second, which
        // leaves about e^-20 after ten seconds.
        EXPECT_TRUE(sim.isDone(10));
    }
}

TEST(AnimationTest, FrictionSlowsToItsFinalPosition) {
    FrictionSimulation f(0.135, 0, 1000);
    EXPECT_NEAR(f.x(0), 0, 1e-9);
    EXPECT_LT(f.dx(1), 1000);
    // The final position is a limit that friction approaches, so it is compared with a very late
    // position.
    EXPECT_NEAR(f.x(60), f.finalX(), 1e-3);
    EXPECT_TRUE(f.isDone(60));
}

TEST(AnimationTest, CurvesAndTweens) {
    struct Case {
        CurvePtr curve;
        double t, expected;
    };
    // Holds 0 before 0.25 and 1 after 0.75, and rescales between them: 0.5 gives (0.5 - 0.25) /
    // 0.5 = 0.5.
    auto interval = std::make_shared<Interval>(0.25, 0.75);
    for (Case c : {Case{curves::linear, 0.3, 0.3}, Case{curves::easeInOut, 0.5, 0.5},
                   Case{curves::easeIn, 0.0, 0.0}, Case{curves::easeOut, 1.0, 1.0},
                   Case{interval, 0.1, 0.0}, Case{interval, 0.5, 0.5}, Case{interval, 0.9, 1.0},
                   Case{flipped(curves::easeIn), 0.3, 1 - curves::easeIn->transform(0.7)}}) {
        EXPECT_NEAR(c.curve->transform(c.t), c.expected, 1e-4) << c.t;
    }
    // The table checks these two curves at an end point only, which a straight line would pass
    // too; here their bend is tested.
    EXPECT_LT(curves::easeIn->transform(0.3), 0.3);
    EXPECT_GT(curves::easeOut->transform(0.3), 0.3);

    ViewTester t;
    auto c = std::make_shared<AnimationController>(DefaultTickerProvider::instance());
    auto tween = std::make_shared<Tween<Color>>(QColor(0, 0, 0), QColor(200, 100, 0));
    auto color = animateTween<Color>(c, tween);
    int notified = 0;
    color->addListener([&] { ++notified; });
    c->setValue(0.5);
    EXPECT_EQ(color->value().red(), 100);
    EXPECT_EQ(notified, 1);
}

TEST(AnimationTest, AnimatedBuilderRebuildsPerFrameAndStopsWithTheView) {
    ViewTester t;
    auto c = std::make_shared<AnimationController>(DefaultTickerProvider::instance());
    c->duration = fromMillis(100);
    int builds = 0;
    t.pumpView(make<AnimatedBuilder>(c, [&](BuildContext&, const ViewPtr&) {
        ++builds;
        // The bool prints as "0" or "1", so the text found later tells which half of the run the
        // last build saw.
        return text(QString::number(c->value() > 0.5));
    }));
    EXPECT_EQ(builds, 1);
    c->forward();
    t.pump(fromMillis(150));
    EXPECT_GE(builds, 6);
    EXPECT_EQ(t.findByText("1").size(), 1u);
    t.pumpView(text("gone"));
    int after = builds;
    // The test still owns the controller, which goes on ticking; the count stays put only if the
    // removed builder has stopped listening.
    c->reverse();
    t.pump(fromMillis(150));
    EXPECT_EQ(builds, after);
}

// A state with a repeating controller, counting its ticks, builds and the changes of mode it
// was told of.
struct Spinner final : StatefulView {
    explicit Spinner(int* ticks, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), ticks(ticks) {}
    // Owned by the test and must outlive the state, which writes to it on each tick.
    int* ticks;
    std::shared_ptr<StateBase> createState() const override;
};
struct SpinnerState final : TickerProviderState<Spinner> {
    AnimationControllerPtr c;
    ListenerId id = 0;
    int builds = 0;
    std::vector<bool> told;
    void initState() override {
        AnimationController::Options o;
        o.duration = fromMillis(1000);
        // The state is itself the ticker provider, which is how the controller's ticker comes
        // under the mode above this view.
        c = std::make_shared<AnimationController>(*this, o);
        id = c->addListener([this] { ++*view().ticks; });
        // Repeats without end, so tests with a spinner pump fixed times and never wait for it to
        // settle.
        c->repeat();
    }
    void dispose() override { c.reset(); }
    void didChangeTickerMode(bool enabled) override { told.push_back(enabled); }
    ViewPtr build(BuildContext&) override {
        ++builds;
        return make<SizedBox>(1.0, 1.0);
    }
};
std::shared_ptr<StateBase> Spinner::createState() const {
    return std::make_shared<SpinnerState>();
}

// The same with a state of another base that makes its tickers through TickerModeTickers.
struct PlainSpinner final : StatefulView {
    explicit PlainSpinner(int* ticks) : ticks(ticks) {}
    int* ticks;
    std::shared_ptr<StateBase> createState() const override;
};
struct PlainSpinnerState final : State<PlainSpinner>, TickerProvider {
    TickerModeTickers tickers;
    AnimationControllerPtr c;
    // Makes the ticker through the helper with this state's context, so the helper can mute it by
    // the mode found there.
    std::unique_ptr<Ticker> createTicker(TickerCallback onTick) override {
        return tickers.create(context(), std::move(onTick));
    }
    void initState() override {
        AnimationController::Options o;
        o.duration = fromMillis(1000);
        c = std::make_shared<AnimationController>(*this, o);
        c->addListener([this] { ++*view().ticks; });
        c->repeat();
    }
    void didChangeDependencies() override { tickers.follow(context()); }
    // A state moved by its global key is deactivated and then activated elsewhere: its tickers
    // pause in between and follow the mode of the new place.
    void activate() override { tickers.follow(context()); }
    void deactivate() override { tickers.pause(); }
    void dispose() override { c.reset(); }
    ViewPtr build(BuildContext&) override { return make<SizedBox>(1.0, 1.0); }
};
std::shared_ptr<StateBase> PlainSpinner::createState() const {
    return std::make_shared<PlainSpinnerState>();
}

TEST(AnimationTest, TickerModeMutesTheTickersBelowIt) {
    for (bool plain : {false, true}) {
        ViewTester t;
        int ticks = 0;
        ViewPtr spinner = plain ? ViewPtr(make<PlainSpinner>(&ticks)) : make<Spinner>(&ticks);
        // Modes combine: the spinner ticks only while both are on, so an inner mode that is on
        // cannot override an outer one that is off.
        auto tree = [&](bool outer, bool inner) {
            return make<TickerMode>(outer, make<TickerMode>(inner, spinner));
        };
        struct Case {
            bool outer, inner, ticking;
        };
        // Starting muted, then on and off in turn.
        for (Case c : {Case{false, true, false}, Case{true, true, true}, Case{false, true, false},
                       Case{true, false, false}, Case{true, true, true}}) {
            t.pumpView(tree(c.outer, c.inner));
            // Counted after the new tree is in place, so that ticks during the switch don't pass
            // for ticks under the new mode.
            int before = ticks;
            t.pump(fromMillis(100));
            EXPECT_EQ(ticks > before, c.ticking) << plain << c.outer << c.inner;
        }
    }
}

// Muting follows the mode without rebuilding the states below it (a page going off screen
// would rebuild every animated piece in it); views that ask for the mode still rebuild.
TEST(AnimationTest, TickerModeMutesWithoutRebuildingAndTellsItsStatesOfChanges) {
    ViewTester t;
    int ticks = 0, asks = 0;
    // Gives the test access to the state, and lets the same state move between parents further
    // down.
    auto key = globalKey<SpinnerState>();
    auto spinner = make<Spinner>(&ticks, key);
    auto asking = make<Builder>([&](BuildContext& context) -> ViewPtr {
        ++asks;
        return text(TickerMode::of(context) ? "on" : "off");
    });
    auto tree = [&](bool outer, bool inner) {
        return make<TickerMode>(outer, make<TickerMode>(inner, column({spinner, asking})));
    };
    // Set up under a muted mode: nothing to tell yet.
    t.pumpView(tree(false, true));
    ASSERT_NE(key->currentState(), nullptr);
    SpinnerState& s = *key->currentState();
    t.pump(fromMillis(100));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(s.told.empty());
    struct Case {
        bool outer, inner, ticking;
    };
    // Each step flips the combined mode, through the outer or the inner one, so each must tell the
    // state exactly once.
    for (Case c : {Case{true, true, true}, Case{true, false, false}, Case{true, true, true},
                   Case{false, true, false}}) {
        const int asked = asks;
        t.pumpView(tree(c.outer, c.inner));
        const int before = ticks;
        t.pump(fromMillis(100));
        EXPECT_EQ(ticks > before, c.ticking) << c.outer << c.inner;
        EXPECT_EQ(s.told.back(), c.ticking);
        EXPECT_GT(asks, asked);
    }
    EXPECT_EQ(s.told, (std::vector<bool>{true, false, true, false}));
    // One build through all five trees: the same view instance is passed each time and the mode
    // reaches the tickers without a rebuild.
    EXPECT_EQ(s.builds, 1);

    // Moved under another mode, it follows that one.
    t.pumpView(
        row({make<TickerMode>(false, column({})), make<TickerMode>(true, column({spinner}))}));
    // The last mode was off, so new ticks can only come from the mode at the new place.
    int before = ticks;
    t.pump(fromMillis(100));
    EXPECT_GT(ticks, before);
    t.pumpView(
        row({make<TickerMode>(false, column({spinner})), make<TickerMode>(true, column({}))}));
    // Lets a frame pass after the move before counting starts.
    t.pump(fromMillis(16));
    before = ticks;
    t.pump(fromMillis(100));
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(s.told.back(), false);
}

}  // namespace
}  // namespace engine
