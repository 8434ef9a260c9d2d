// The spring engine, the elastic press, its transform and the hit slop, on virtual time.

#include <cmath>

#include "engine/views/basic.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::Size;
using std::chrono::milliseconds;

// Gives springs a ticker driven by the test's scheduler, so they advance only when the test pumps.
// It keeps a reference, so the scheduler must outlive both this object and the tickers it makes.
class Vsync final : public engine::TickerProvider {
public:
    explicit Vsync(engine::Scheduler& s) : scheduler_(s) {}
    std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback onTick) override {
        return std::make_unique<engine::Ticker>(std::move(onTick), &scheduler_);
    }

private:
    engine::Scheduler& scheduler_;
};

TEST(SpringTable, NamedSpringsHaveTheirParameters) {
    struct Row {
        const char* name;
        double stiffness, damping, ratio;
    };
    const Row rows[] = {
        {"pressSpring", 311, 20.9153, 0.593},
        {"settleSpring", 157.914, 17.090, 0.68},
        {"hoverSpring", 584.000, 39.632, 0.82},
        {"trackSpring", 2741.557, 104.720, 1.0},
        {"travelSpring", 246.740, 26.704, 0.85},
        {"followSpring", 1024, 57.6, 0.9},
        {"fadeSpring", 986.960, 62.832, 1.0},
        {"liftSpring", 631.655, 50.266, 1.0},
        {"jellySpring", 100, 8, 0.4},
        {"glowInSpring", 3947.842, 125.664, 1.0},
        {"glowOutSpring", 157.914, 25.133, 1.0},
        {"titleSpring", 362.520, 38.080, 1.0},
        {"presenceSpring", 228.125, 22.656, 0.75},
        {"pulseUp", 463.014, 21.518, 0.5},
        {"pulseDownAcross", 228.125, 15.104, 0.5},
        {"pulseDownDown", 228.125, 17.641, 0.584},
    };
    const auto& all = namedSprings();
    // An assert and not an expectation, since the loop below indexes both tables together. The
    // order of the springs is part of the check as well.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(all[i].name, rows[i].name);
        EXPECT_EQ(all[i].spring.mass, 1);
        EXPECT_NEAR(all[i].spring.stiffness, rows[i].stiffness, 5e-3);
        EXPECT_NEAR(all[i].spring.damping, rows[i].damping, 5e-3);
        // With a mass of 1 the ratio is damping / (2 · √stiffness). For jellySpring that is 8 / (2
        // · 10) = 0.4, and for followSpring 57.6 / (2 · 32) = 0.9.
        EXPECT_NEAR(dampingRatioOf(all[i].spring), rows[i].ratio, 5e-4);
    }
    // A negative bounce damps harder than critical.
    EXPECT_NEAR(dampingRatioOf(springWithDuration(milliseconds(300), -0.5)), 2.0, 1e-9);
}

TEST(RubberBand, OddBoundedAndSafeWithoutALimit) {
    EXPECT_EQ(rubberBand(0, 10), 0);
    EXPECT_DOUBLE_EQ(rubberBand(-7, 10), -rubberBand(7, 10));
    // Near zero the band passes on 0.55 of the pull, so 0.01 gives 0.0055. The farther the pull,
    // the smaller the share, until the result closes in on the limit without reaching it.
    EXPECT_NEAR(rubberBand(0.01, 10), 0.0055, 1e-5);
    EXPECT_LT(rubberBand(1e9, 10), 10);
    EXPECT_GT(rubberBand(1e9, 10), 9.99);
    // With a zero, negative or NaN limit there is no range to stretch into, so the result is 0 and
    // no NaN reaches the layout.
    for (double limit : {0.0, -3.0, std::nan("")}) {
        EXPECT_EQ(rubberBand(25, limit), 0) << limit;
    }
}

class SpringTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        show(make<engine::SizedBox>(10.0, 10.0));
    }
    // A member of the derived fixture, so it is destroyed before the tester whose scheduler it
    // refers to.
    Vsync vsync{tester.scheduler()};
};

TEST_F(SpringTest, RetargetKeepsValueAndSpeedAndRestsExactly) {
    Spring s(vsync, 0);
    int notes = 0;
    s.addListener([&] { ++notes; });
    s.springTo(pressSpring(), 1);
    // Starting a motion does not notify by itself; listeners first hear of it when a frame moves
    // the value.
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(s.destination(), 1);
    pumpMs(80);
    const double v = s.value(), speed = s.velocity();
    const double before = s.acceleration();
    EXPECT_GT(v, 0.1);
    EXPECT_GT(speed, 0);
    EXPECT_NE(s.acceleration(), 0);
    // Turns the spring around in mid-flight. Value and speed must carry over, or the motion would
    // visibly jump or stall.
    s.springTo(pressSpring(), -1);
    EXPECT_DOUBLE_EQ(s.value(), v);
    EXPECT_NEAR(s.velocity(), speed, 1e-9);
    const double accel = s.acceleration();
    // For a mass of 1 the acceleration is stiffness · (destination - value) - damping · speed.
    // Moving the destination from 1 to -1 therefore lowers it by 311 · 2 = 622, while value and
    // speed stay the same.
    EXPECT_LT(accel, before);
    pumpMs(16);
    // Predicts one frame from value, speed and acceleration alone. The tolerance covers what the
    // acceleration itself changes during those 16 ms.
    EXPECT_NEAR(s.value(), v + speed * 0.016 + accel * 0.016 * 0.016 / 2, 0.01);
    tester.pumpAndSettle();
    // Compared exactly: a spring that comes to rest lands on its destination and does not stop a
    // small remainder short of it.
    EXPECT_EQ(s.value(), -1);
    EXPECT_FALSE(s.isAnimating());
    EXPECT_EQ(s.velocity(), 0);
    EXPECT_EQ(s.acceleration(), 0);

    // A jump stops the motion and notifies once.
    s.springTo(settleSpring(), 3);
    pumpMs(32);
    // The frames of the motion above have already notified, so the count restarts here and the
    // jump is measured alone.
    notes = 0;
    s.jumpTo(5);
    EXPECT_EQ(notes, 1);
    pumpMs(100);
    // The count stays at one through another 100 ms, which shows that the interrupted motion no
    // longer ticks.
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(s.value(), 5);
    // The jump replaces the destination as well; the old target of 3 is forgotten.
    EXPECT_EQ(s.destination(), 5);
}

class ElasticPressTest : public testing::KitTest {
protected:
    // The padding keeps the surface 50 px away from the window's edges, so a test can move the
    // pointer outside it on any side. The opaque listener makes the whole 100 by 40 box take hits
    // although it paints nothing.
    void place(ElasticPressOptions options = {}, bool withHover = false) {
        engine::ViewPtr content =
            make<engine::Listener>(engine::PointerCallbacks{}, make<engine::SizedBox>(100.0, 40.0),
                                   engine::HitTestBehavior::opaque);
        if (withHover) {
            content = make<ElasticHover>(content);
        }
        show(make<engine::Padding>(engine::EdgeInsets::all(50),
                                   make<ElasticPress>(content, std::move(options))));
    }
    RenderPressTransform* transform() { return box<RenderPressTransform>(one<PressTransform>()); }
    // Reaches the live state so that tests can call it directly. It gives null if the view's state
    // is of another type, so callers assert on it first.
    ElasticPressState* state() {
        auto* e = dynamic_cast<engine::StatefulElement*>(one<ElasticPress>());
        return e ? dynamic_cast<ElasticPressState*>(&e->state()) : nullptr;
    }
    // Global position of the press view. Tests add local offsets to it, so they do not depend on
    // the padding.
    Offset origin() { return tester.globalRect(one<ElasticPress>()).topLeft(); }
};

TEST_F(ElasticPressTest, QuickTapCompletesTheSwellBeforeShrinking) {
    place();
    const int p = tester.pointerDown(origin() + Offset(50, 20));
    pumpMs(16);
    // Released after a single frame, long before the swell could finish. The press has to go on
    // growing by itself before it turns back.
    tester.pointerUp(p, origin() + Offset(50, 20));
    double peak = 0;
    // Samples the press on each of 60 frames, about 0.96 s, because the peak falls between the
    // release and the rest and would be missed by one reading.
    for (int i = 0; i < 60; ++i) {
        pumpMs(16);
        peak = std::max(peak, transform()->press());
    }
    EXPECT_GE(peak, 0.975);
    tester.pumpAndSettle();
    EXPECT_EQ(transform()->lift(), 0);
    EXPECT_TRUE(transform()->atRest());
    // At rest the transform keeps no layer, so an idle surface costs none.
    EXPECT_FALSE(transform()->layer());
}

TEST_F(ElasticPressTest, PressGatesAndPulls) {
    struct Case {
        const char* name;
        ElasticPressOptions options;
        int buttons;
        Offset down, to;
        bool swells;
        Offset pull;  // sign of the resting pull while held
    };
    ElasticPressOptions disabled;
    disabled.enabled = false;
    ElasticPressOptions edge;
    edge.edgePull = true;
    // The two edge cases differ from a plain drag in what counts as a pull. Moving from (20, 20)
    // to (90, 30) stays inside the 100 by 40 surface and pulls nothing, while (20, -30) lies 30 px
    // above it and pulls upward.
    const Case cases[] = {
        {"primary drag right", {}, engine::kPrimaryButton, {20, 20}, {60, 20}, true, {1, 0}},
        {"secondary button", {}, engine::kSecondaryButton, {20, 20}, {60, 20}, false, {0, 0}},
        {"disabled", disabled, engine::kPrimaryButton, {20, 20}, {60, 20}, false, {0, 0}},
        {"edge pull inside", edge, engine::kPrimaryButton, {20, 20}, {90, 30}, true, {0, 0}},
        {"edge pull beyond", edge, engine::kPrimaryButton, {20, 20}, {20, -30}, true, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.options);
        const int p = tester.pointerDown(origin() + c.down, c.buttons);
        pumpMs(16);
        tester.pointerMove(p, origin() + c.to);
        // Long enough for the press and the pull to come near their held values, so the checks do
        // not read a swell that has only begun.
        pumpMs(400);
        EXPECT_EQ(transform()->press() > 0.9, c.swells);
        const Offset pull = transform()->pull();
        // Compares two booleans, so the cases that expect no pull are checked as strictly as those
        // that do. Only rightward and upward pulls are told apart, which is all the table
        // contains.
        EXPECT_EQ(pull.x() > 0.5, c.pull.x() > 0);
        EXPECT_EQ(pull.y() < -0.5, c.pull.y() < 0);
        // Never beyond the default limit, 0.21875 × 40.
        EXPECT_LT(std::abs(pull.x()), 8.75);
        EXPECT_LT(std::abs(pull.y()), 8.75);
        tester.pointerUp(p, origin() + c.to);
        tester.pumpAndSettle();
        EXPECT_TRUE(transform()->atRest());
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(ElasticPressTest, SecondPointerIsIgnoredAndDisabledStillDrags) {
    place();
    const int a = tester.pointerDown(origin() + Offset(20, 20));
    pumpMs(16);
    const int b = tester.pointerDown(origin() + Offset(80, 20));
    tester.pointerMove(b, origin() + Offset(80, 60));
    pumpMs(300);
    // The second pointer moved 40 px, so any pull here would have come from it.
    EXPECT_EQ(transform()->pull(), Offset());
    tester.pointerUp(b, origin() + Offset(80, 60));
    pumpMs(100);
    EXPECT_GT(transform()->press(), 0.9);  // still held by the first pointer
    tester.pointerUp(a, origin() + Offset(20, 20));
    tester.pumpAndSettle();

    ElasticPressOptions off;
    off.enabled = false;
    place(off, true);
    ElasticPressState* s = state();
    ASSERT_TRUE(s);
    // Called on the state directly, which passes by the pointer handling. The press does not swell
    // a disabled surface, but it still records where a following drag starts from.
    s->press(origin() + Offset(10, 10));
    s->drag(origin() + Offset(10, 10) + Offset(0, 30));
    s->hover(true);
    pumpMs(300);
    EXPECT_EQ(transform()->press(), 0);
    // The hover above must not lift the surface either; of the three calls only the drag shows.
    EXPECT_EQ(transform()->lift(), 0);
    EXPECT_GT(transform()->pull().y(), 1);  // pulled from the last press origin
    s->release();
    tester.pumpAndSettle();
    EXPECT_TRUE(transform()->atRest());
}

TEST_F(ElasticPressTest, HoverCountsAndRemovalReleases) {
    place({}, true);
    ElasticPressState* s = state();
    ASSERT_TRUE(s);
    // Leaving without having entered must not take the count below zero. At -2, the real hover
    // that follows would only bring it to -1 and the surface would not lift.
    s->hover(false);
    s->hover(false);
    EXPECT_EQ(s->hoverCount(), 0);

    tester.hover(origin() + Offset(50, 20));
    tester.pumpAndSettle();
    EXPECT_EQ(s->hoverCount(), 1);
    // A hover alone lifts the surface part of the way, to 0.4, and leaves the press untouched.
    EXPECT_NEAR(transform()->lift(), 0.4, 1e-9);
    EXPECT_EQ(transform()->press(), 0);

    // Dropping the hover view lets go of its hover.
    show(make<engine::Padding>(engine::EdgeInsets::all(50),
                               make<ElasticPress>(make<engine::SizedBox>(100.0, 40.0))));
    tester.pumpAndSettle();
    // The press view keeps its place in the tree, so its state survives the update and the pointer
    // taken earlier is still valid. Only the hover view inside it was dropped.
    EXPECT_EQ(state(), s);
    EXPECT_EQ(s->hoverCount(), 0);
    EXPECT_EQ(transform()->lift(), 0);
}

TEST_F(ElasticPressTest, TransformMatrixFollowersAndPaintBounds) {
    // The object is built and laid out by hand, without a view tree, so the matrix can be checked
    // against plain numbers: full press and lift, a pull of (10, -4) and a growth of 16.
    auto owned = std::make_shared<RenderPressTransform>(1, 1, Offset(10, -4), 16, nullptr);
    RenderPressTransform& r = *owned;
    auto child = std::make_shared<engine::RenderConstrainedBox>(
        engine::BoxConstraints::tight(Size(100, 40)));
    r.setChild(child);
    // The loose constraints let the box take its child's 100 by 40, the size all the figures below
    // rest on.
    r.layout(engine::BoxConstraints::loose(Size(500, 500)), true);
    // a = 16 / 100, sx = (10/100 · 0.5 + 1) · 1.16, sy = (4/40 · 0.5 + 1) · 1.16.
    const engine::Matrix m = r.transform();
    const double sx = 1.05 * 1.16, sy = 1.05 * 1.16;
    EXPECT_NEAR(m.m11(), sx, 1e-12);
    EXPECT_NEAR(m.m22(), sy, 1e-12);
    // The surface scales about its centre (50, 20) and then shifts by the pull. With sx = 1.218
    // that gives 50 · (1 - 1.218) + 10 = -0.9.
    EXPECT_NEAR(m.dx(), 50 * (1 - sx) + 10, 1e-9);
    EXPECT_NEAR(m.dy(), 20 * (1 - sy) - 4, 1e-9);

    // The swell never passes 25 %, and an empty surface stays plain.
    r.setPull(Offset());
    // A growth of 1000 over a width of 100 would be a tenfold swell; it is cut to 0.25. The pull
    // was cleared first so that its own stretch does not add to the result.
    r.setGrowth(1000);
    EXPECT_NEAR(r.transform().m11(), 1.25, 1e-12);
    r.setSurfaceRect([](const engine::RenderBox&) { return Rect(10, 10, 0, 20); });
    EXPECT_TRUE(r.transform().isIdentity());
    // Back to the whole box and the first growth, so the follower checks below work on a transform
    // that is not the identity.
    r.setSurfaceRect(nullptr);
    r.setGrowth(16);

    int calls = 0;
    // The follower is registered through the child, and the transform above it is the one that
    // reports. The returned function ends the subscription.
    auto stop = ElasticPress::followPresses(*child, [&] { ++calls; });
    r.setPull(Offset(3, 0));
    r.setPull(Offset(3, 0));  // equal: no call
    r.setLift(0.5);
    // Two of the three setters changed something: the pull from zero to (3, 0), and the lift from
    // 1 to 0.5.
    EXPECT_EQ(calls, 2);
    // The child's own box is still 100 by 40; these bounds are the area it covers after the
    // transform above it has been applied.
    const Rect painted = ElasticPress::paintBoundsOf(*child);
    EXPECT_NEAR(painted.width(), 100 * r.transform().m11(), 1e-9);
    EXPECT_NEAR(painted.left(), r.transform().dx(), 1e-9);
    stop();
    r.setLift(0.25);
    EXPECT_EQ(calls, 2);
    // The transform acts on what is below it, so asking for the bounds of the transform itself
    // gives its plain box.
    EXPECT_EQ(ElasticPress::paintBoundsOf(r), Rect(0, 0, 100, 40));

    // A follower that changes the list while it is called is an error.
    RenderPressTransform* self = &r;
    auto again = ElasticPress::followPresses(
        *child, [self] { self->addFollower(std::make_shared<std::function<void()>>()); });
    // The lift goes from 0.25 to 0.75, a real change, so the followers are called. The exception
    // then passes out through the setter.
    EXPECT_THROW(r.setLift(0.75), std::logic_error);
    again();
}

TEST_F(ElasticPressTest, SwollenAreaHitsAndZeroSizeStaysPlain) {
    int downs = 0;
    engine::PointerCallbacks counting;
    counting.onDown = [&](const engine::PointerEvent&) { ++downs; };
    // The same target is used in both trees below, so the only difference between a hit and a miss
    // is the swell.
    auto target = make<engine::Listener>(counting, make<engine::SizedBox>(100.0, 40.0),
                                         engine::HitTestBehavior::opaque);
    show(make<engine::Padding>(engine::EdgeInsets::all(50),
                               make<PressTransform>(1.0, 1.0, Offset(), target)));
    // Taken once and used for both trees, which works because the padding puts the second one in
    // the same place.
    const Offset o = tester.globalRect(one<PressTransform>()).topLeft();
    tester.tapAt(o + Offset(-4, 20));  // within the 8 % swell, beside the box
    EXPECT_EQ(downs, 1);
    tester.tapAt(o + Offset(-12, 20));
    // The count is unchanged: 12 px outside the box is more than the swell adds on one side.
    EXPECT_EQ(downs, 1);
    show(make<engine::Padding>(engine::EdgeInsets::all(50),
                               make<PressTransform>(0.0, 0.0, Offset(), target)));
    tester.tapAt(o + Offset(-4, 20));
    // The tap that hit before now misses, so it was the swell and not some fixed margin that let
    // it in.
    EXPECT_EQ(downs, 1);

    // A box without any area has nothing to scale, so even with a full press and a pull no layer
    // is made.
    show(make<PressTransform>(1.0, 1.0, Offset(5, 5), make<engine::SizedBox>(0.0, 0.0)));
    EXPECT_FALSE(transform()->layer());
}

TEST_F(ElasticPressTest, HitSlopReachesTheSpine) {
    std::vector<Offset> hits;
    engine::PointerCallbacks recording;
    recording.onDown = [&](const engine::PointerEvent& e) { hits.push_back(e.localPosition); };
    auto pill = make<engine::Listener>(recording, make<engine::SizedBox>(100.0, 30.0),
                                       engine::HitTestBehavior::opaque);
    show(make<engine::Padding>(engine::EdgeInsets::all(50), make<HitSlop>(pill)));
    const Offset o = tester.globalRect(one<HitSlop>()).topLeft();
    tester.tapAt(o + Offset(50, -6));
    // This point lies 7 px to the left and 5 px below the box, about 8.6 px from its corner, and
    // still hits. The next one is 9 px straight above and misses, so the reach is measured along
    // each side and not as a radius.
    tester.tapAt(o + Offset(-7, 35));
    tester.tapAt(o + Offset(50, -9));
    ASSERT_EQ(hits.size(), 2u);
    // Reported where the pointer is; hit through the spine point.
    EXPECT_EQ(hits[0], Offset(50, -6));
    show(make<engine::Padding>(engine::EdgeInsets::all(50),
                               make<HitSlop>(make<engine::SizedBox>(0.0, 30.0, pill))));
    tester.tapAt(o + Offset(0, 10));
    // A child of no width gets no slop around it, so a tap right beside it is not counted.
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(ElasticPressTest, ElasticButtonTurnsOffPressLooks) {
    std::optional<ButtonThemeData> seen;
    ButtonStyle tinted;
    tinted.pressLook = PressLook::tint;
    tinted.iconSize = 30;
    ButtonThemeData outer;
    outer.filled = tinted;
    // The outer theme sets only the filled slot, and the probe reads what a button inside would
    // see. This covers both slots that start empty and one that already has values.
    show(make<ButtonTheme>(outer, make<ElasticButton>(testing::probe([&](engine::BuildContext& c) {
                               seen = ButtonTheme::of(c);
                           }))));
    ASSERT_TRUE(seen);
    for (const auto* slot : {&seen->icon, &seen->text, &seen->filled, &seen->outlined}) {
        // Each slot must be filled in, even the three the outer theme left empty, or a button of
        // that kind would keep its own press look on top of the elastic one.
        ASSERT_TRUE(slot->has_value());
        EXPECT_EQ((*slot)->pressLook, PressLook::none);
    }
    // Only the press look is replaced; the icon size from the outer theme comes through.
    EXPECT_EQ(seen->filled->iconSize, 30);
    EXPECT_TRUE(one<ElasticPress>());
}

}  // namespace
}  // namespace orlith
