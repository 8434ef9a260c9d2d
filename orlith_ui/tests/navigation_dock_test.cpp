// The floating dock on virtual time: presses, slides, flings and hover, and how each
// destination paints through the lens.

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/views/basic.h"
#include "orlith_ui/floating_bar.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::TextDirection;
using std::chrono::milliseconds;

// Checks the dock and its lens by sending synthetic pointers on virtual time and reading the
// result back from render objects and pixels. DockTest shows a bar, settles it, plays a gesture
// and settles again; lens(), lift() and stretch() then recover the motion from geometry, while
// chosen holds the reported indices. LensTintTest leaves out the bar and paints one destination
// with springs it makes itself, so lens position and lift can be set directly. Rows of a table
// share one fixture, so chosen and scope.direction carry over until they are set again.
class Vsync final : public engine::TickerProvider {
public:
    explicit Vsync(engine::Scheduler& s) : scheduler_(s) {}
    std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback onTick) override {
        return std::make_unique<engine::Ticker>(std::move(onTick), &scheduler_);
    }

private:
    engine::Scheduler& scheduler_;
};

std::vector<NavigationDockDestination> destinations(int n) {
    const QString labels[] = {"Home", "Servers", "Account", "More", "Help"};
    std::vector<NavigationDockDestination> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({Glyphs::check(), labels[i % 5], nullptr});
    }
    return out;
}

// The bar as the dock lays it out in a 400-wide window: 358 × 62, slots 114 apart.
class DockTest : public testing::KitTest {
protected:
    // The stride holds for three destinations only: 3 × 114 = 342 leaves 8 at each side of 358,
    // which puts the centres at 65, 179 and 293. Tests with five destinations take their stride
    // from dockLayout() instead.
    static constexpr double kBarWidth = 358, kBarHeight = 62, kStride = 114;

    void showBar(int count, int selected) {
        selected_ = selected;
        count_ = count;
        rebuild();
    }
    void rebuild() {
        // The callback records the index and leaves selected_ alone, so a test that wants the
        // owner's selection to change must set selected_ and rebuild.
        show(make<engine::SizedBox>(
            kBarWidth, kBarHeight,
            make<FloatingNavigationBar>(destinations(count_), selected_,
                                        [this](int i) { chosen.push_back(i); })));
    }
    // Window x of destination i's centre (mirrored in right-to-left text).
    double slotX(double i) const {
        // Fractions aim off centre: 2.2 gives 8 + 2.7 × 114 = 315.8, or 42.2 in right-to-left
        // text.
        const double x = 8 + (i + 0.5) * kStride;
        return scope.direction == TextDirection::rtl ? kBarWidth - x : x;
    }
    Offset at(double i) const { return Offset(slotX(i), kBarHeight / 2); }

    std::vector<RenderLensTint*> tints() {
        std::vector<RenderLensTint*> out;
        for (engine::Element* e : tester.findByType<LensTint>()) {
            out.push_back(dynamic_cast<RenderLensTint*>(e->findRenderObject()));
        }
        // By index, whatever the row's visual order.
        std::stable_sort(out.begin(), out.end(),
                         [](auto* a, auto* b) { return a->index() < b->index(); });
        return out;
    }
    // The lens position and lift, read back from the first destination's lens bounds.
    double lens() {
        // Needs at least one destination, as front() on an empty list is undefined. The bounds are
        // relative to the first destination's box, so a lens centred at 285 in a box 114 wide
        // gives 285 / 114 - 0.5 = 2.
        RenderLensTint* r = tints().front();
        const Rect b = r->lensBounds();
        const double w = r->size().width();
        const double c =
            scope.direction == TextDirection::rtl ? w - b.center().x() : b.center().x();
        return c / w - 0.5;
    }
    // The lift, solved from the lens's width and height (the jelly squashes both).
    double lift() {
        // Bisects for the lift. Each guess l yields the jelly j that explains the width, and from
        // it a predicted height, which grows with l; too small a prediction raises the lower
        // bound. For a lens of 138 × 70, l = 0.5 gives j of about 0.062 and a height of about
        // 56.7, so the search moves up towards l = 1, where j is 0 and the height 70. The
        // constants 122 and 54 are the resting size in the three-slot bar.
        const Rect b = tints().front()->lensBounds();
        const double w = 122, h = 54;
        double lo = -0.5, hi = 1.5;
        for (int i = 0; i < 60; ++i) {
            const double l = (lo + hi) / 2;
            const double j = b.width() / (w + 16 * l) - 1;
            ((h + 16 * l) * (1 - 1.4 * j) < b.height() ? lo : hi) = l;
        }
        return lo;
    }
    double stretch() {
        // The sign is the direction in window x: negative when the bar is pulled left, positive
        // when pulled right.
        auto* t = box<RenderPressTransform>(one<PressTransform>());
        return t ? t->pull().x() : 0;
    }
    bool leaning(int i) { return tints()[std::size_t(i)]->motion(1).has_value(); }
    void settle() { pumpMs(1500); }

    std::vector<int> chosen;
    int selected_ = 0;
    int count_ = 3;
};

TEST_F(DockTest, PressesAndSlidesCommitTheDestinationUnderTheRelease) {
    struct Row {
        const char* name;
        // Both are slot positions, which at() mirrors, so the same rows serve both text
        // directions.
        double from, to;  // in slots
        bool cancel;
        std::vector<int> chosen;
        double rest;
    };
    // The fourth row moves 0.2 × 114 = 22.8 pixels, more than the 18 of the second row, yet ends
    // on the destination already selected, so nothing is reported.
    const Row rows[] = {
        {"tap", 2, 2, false, {2}, 2},
        {"slide under 18 px keeps the pressed one", 2, 2 - 17 / kStride, false, {2}, 2},
        {"slide to the next", 0, 1, false, {1}, 1},
        {"release on the selected one", 0, 0.2, false, {}, 0},
        {"cancel", 0, 2, true, {}, 0},
    };
    for (TextDirection dir : {TextDirection::ltr, TextDirection::rtl}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message()
                         << r.name << (dir == TextDirection::rtl ? " rtl" : ""));
            scope.direction = dir;
            tester.pointerKind = engine::PointerDeviceKind::touch;
            chosen.clear();
            showBar(3, 0);
            settle();
            const int p = tester.pointerDown(at(r.from));
            pumpMs(16);
            // Twenty steps of 40 ms make the slide slow: one slot is 5.7 pixels a step, about 143
            // pixels a second. The place of the release then decides the result, not a fling.
            for (int s = 1; s <= 20; ++s) {
                tester.pointerMove(p, at(r.from + (r.to - r.from) * s / 20));
                pumpMs(40);
            }
            if (r.cancel) {
                tester.pointerCancel(p);
            } else {
                tester.pointerUp(p, at(r.to));
            }
            settle();
            EXPECT_EQ(chosen, r.chosen);
            // The bar does not move its own selection: the lens rests on the released one.
            EXPECT_NEAR(lens(), r.rest, 1e-3);
            EXPECT_NEAR(lift(), 0, 1e-3);
        }
    }
}

TEST_F(DockTest, DraggingPastAnEndPullsAtMostAThirdOfASlotWhileTheBarStretches) {
    for (const double beyond : {-1.0, 1.0}) {
        SCOPED_TRACE(beyond);
        showBar(3, 1);
        settle();
        const int p = tester.pointerDown(at(1));
        // Both ends lie 3.5 slots from the pressed middle one, 2.5 slots beyond the centre of the
        // outermost destination and well outside the bar.
        const double end = beyond < 0 ? -2.5 : 4.5;
        for (int s = 1; s <= 30; ++s) {
            tester.pointerMove(p, at(1 + (end - 1) * s / 30));
            pumpMs(30);
        }
        // The finger is still down here. The pull has to be read before the release, since the
        // stretch goes back to 0 afterwards.
        pumpMs(400);
        const double l = lens();
        // The outermost rest positions are 0 and 2, so the lens may stand between 0.1 and 0.35
        // slots beyond them, about 11 to 40 pixels.
        if (beyond < 0) {
            EXPECT_LT(l, -0.1);
            EXPECT_GT(l, -0.35);
            EXPECT_LT(stretch(), -1);
        } else {
            EXPECT_GT(l, 2.1);
            EXPECT_LT(l, 2.35);
            EXPECT_GT(stretch(), 1);
        }
        // The limit scales with the bar's height: 0.21875 × 62 is about 13.6 pixels.
        EXPECT_LT(std::abs(stretch()), 0.21875 * kBarHeight);
        tester.pointerUp(p, at(end));
        settle();
        EXPECT_NEAR(stretch(), 0, 1e-3);
    }
}

TEST_F(DockTest, FlingsCommitAtMostOneBeyondTheFinger) {
    struct Row {
        int count, selected;
        double from, by;  // slots
        double speed;
        int committed;
    };
    // In the second row the finger ends at 4 - 1.2 = 2.8, which is slot 3, and the fling takes one
    // more to reach 2. In the third it ends at 1.6, already slot 2, so the extra step is held at
    // the last index.
    const Row rows[] = {
        {5, 0, 0, 1.2, 6000, 2},   // the finger ends on 1, the fling adds one
        {5, 4, 4, -1.2, 6000, 2},  // and leftwards
        {3, 0, 0, 1.6, 8000, 2},   // never beyond the last
        {3, 2, 2, -1.6, 8000, 0},  // nor before the first
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.count << " " << r.from << " " << r.by);
        chosen.clear();
        showBar(r.count, r.selected);
        settle();
        // Slots are narrower with five destinations.
        const double stride = dockLayout(kBarWidth - 8, r.count).stride;
        const DockLayout L = dockLayout(kBarWidth - 8, r.count);
        // The layout is made for the bar less 4 pixels at each side, so that inset is added back
        // to reach bar coordinates. slotX() would be wrong here for five destinations.
        const Offset start(4 + L.lead + (r.from + 0.5) * stride, kBarHeight / 2);
        tester.flingFrom(start, Offset(r.by * stride, 0), r.speed);
        settle();
        // Stops the test before front() if nothing was chosen, and also rules out a second report
        // for one fling.
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen.front(), r.committed);
    }
}

TEST_F(DockTest, RightToLeftFlingsLeftTowardHigherIndices) {
    scope.direction = TextDirection::rtl;
    showBar(5, 0);
    settle();
    const DockLayout L = dockLayout(kBarWidth - 8, 5);
    // Destination 0 is at the right, so the start is measured from that edge. Moving left by 1.2
    // strides ends on 1, and the fling adds one.
    const Offset start(kBarWidth - (4 + L.lead + 0.5 * L.stride), kBarHeight / 2);
    tester.flingFrom(start, Offset(-1.2 * L.stride, 0), 6000);
    settle();
    EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(DockTest, TheLensDropsOnlyOnceLiftedAndArrived) {
    showBar(3, 0);
    settle();
    // A quick tap: the lens is released before it is fully lifted, travels and then drops.
    tester.tapAt(at(2));
    double highest = 0;
    double liftWhileFar = 1;
    // Samples each frame, as the settled state cannot show when the drop began. Frames count
    // towards liftWhileFar only after the lift has passed 0.975 and while the lens is more than
    // 0.3 slots, about 34 pixels, from its target.
    for (int f = 0; f < 60; ++f) {
        pumpMs(16);
        highest = std::max(highest, lift());
        if (highest > 0.975 && std::abs(lens() - 2) > 0.3) {
            liftWhileFar = std::min(liftWhileFar, lift());
        }
    }
    EXPECT_GT(highest, 0.975);
    EXPECT_GT(liftWhileFar, 0.9);  // it does not drop while it travels
    settle();
    EXPECT_NEAR(lift(), 0, 1e-3);
    EXPECT_NEAR(lens(), 2, 1e-3);
}

TEST_F(DockTest, MouseHoverLeansAndTouchNeverHovers) {
    showBar(3, 0);
    settle();
    tester.pointerKind = engine::PointerDeviceKind::touch;
    tester.tapAt(at(2.2));
    settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(leaning(i)) << i;
    }
    tester.pointerKind = engine::PointerDeviceKind::mouse;
    // Position 1.3 lies in slot 1, which reaches from 0.5 to 1.5.
    tester.hover(at(1.3));
    settle();
    EXPECT_TRUE(leaning(1));
    EXPECT_FALSE(leaning(0));
    // A mouse hovering after a release shows the highlight at the release point again.
    tester.tapAt(at(0.2));
    settle();
    EXPECT_TRUE(leaning(0));
    EXPECT_FALSE(leaning(1));
    tester.mouseExit();
    settle();
    EXPECT_FALSE(leaning(0));
}

TEST_F(DockTest, EdgeCountsStillSwellAndOneDestinationSpansTheRow) {
    showBar(0, 0);
    settle();
    EXPECT_TRUE(tints().empty());
    const int p = tester.pointerDown(Offset(100, 30));
    pumpMs(200);
    // This is the lift of the whole bar's press transform. The fixture's lift() reads a
    // destination's lens, and here there is none.
    EXPECT_GT(box<RenderPressTransform>(one<PressTransform>())->lift(), 0.5);
    tester.pointerUp(p, Offset(100, 30));
    settle();
    EXPECT_TRUE(chosen.empty());

    showBar(1, 3);  // out of range: clamped for display
    settle();
    RenderLensTint* only = tints().front();
    EXPECT_DOUBLE_EQ(only->lensBounds().width(), kBarWidth - 8);
    EXPECT_NEAR(lens(), 0, 1e-9);
}

TEST_F(DockTest, AnOwnerSelectionMakesTheLensTravelAndATooNarrowBarStaysPut) {
    showBar(3, 0);
    settle();
    // Plays the owner: the selection changes from outside, with no pointer involved. The check
    // after 100 ms catches the lens on its way.
    selected_ = 2;
    rebuild();
    pumpMs(100);
    EXPECT_GT(lens(), 0.2);
    settle();
    EXPECT_NEAR(lens(), 2, 1e-3);

    // 120 wide: no positive stride; a press keeps the selection and nothing is chosen.
    show(make<engine::SizedBox>(
        120.0 - 42, kBarHeight,
        make<FloatingNavigationBar>(destinations(3), 1, [this](int i) { chosen.push_back(i); })));
    settle();
    chosen.clear();
    tester.dragFrom(Offset(10, 30), Offset(60, 0));
    settle();
    EXPECT_TRUE(chosen.empty());
}

// ---- painting through the lens ----

class LensTintTest : public testing::KitTest {
protected:
    struct Setup {
        LensPart part = LensPart::both;
        double lens = 0, lift = 1;
        std::optional<Color> color = Color::fromArgb32(0xFFFF0000);
        double parallax = 0;
        TextDirection direction = TextDirection::ltr;
        double content = 80;  // the black square's side, centred in the 80 × 54 box
    };
    // Each call makes new springs already at the wanted values, so the picture needs no pumping.
    // The lens is 40 wide at rest and the destination has index 0, which centres a lens at
    // position 0 on x 40. Content taller than the box is cut to 54.
    QImage paint(const Setup& s) {
        lensSpring = std::make_shared<Spring>(vsync, s.lens);
        liftSpring = std::make_shared<Spring>(vsync, s.lift);
        jelly = std::make_shared<Spring>(vsync, 0.0);
        parallax = std::make_shared<Spring>(vsync, s.parallax);
        show(make<engine::ColoredBox>(
            QColor(Qt::white),
            make<engine::Align>(
                engine::Alignment::topLeft(),
                make<engine::SizedBox>(
                    80.0, 54.0,
                    make<LensTint>(s.part, lensSpring, 40.0, jelly, liftSpring, parallax, 0,
                                   s.color, s.direction,
                                   make<engine::Center>(make<engine::SizedBox>(
                                       s.content, s.content > 54 ? 54.0 : s.content,
                                       make<engine::ColoredBox>(QColor(Qt::black)))))))));
        return tester.render();
    }
    QColor px(const QImage& img, double x, double y) { return img.pixelColor(int(x), int(y)); }
    // Declared before the springs so that it is destroyed after them; they are created with a
    // reference to it.
    Vsync vsync{tester.scheduler()};
    SpringPtr lensSpring, liftSpring, jelly, parallax;
};

TEST_F(LensTintTest, PartsPaintTheirSideOnlyAndTheInsideIsTinted) {
    // The lens at rest width 40, lifted: 56 wide from x 12 to 68, taller than the box.
    struct Row {
        const char* name;
        LensPart part;
        std::optional<Color> color;
        QColor inside, outside;
    };
    const QColor red(255, 0, 0), black(0, 0, 0), white(255, 255, 255);
    const Row rows[] = {
        {"both", LensPart::both, Color::fromArgb32(0xFFFF0000), red, black},
        {"inside", LensPart::inside, Color::fromArgb32(0xFFFF0000), red, white},
        {"outside", LensPart::outside, Color::fromArgb32(0xFFFF0000), white, black},
        {"own icon keeps its colours", LensPart::both, std::nullopt, black, black},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Setup s;
        s.part = r.part;
        s.color = r.color;
        const QImage img = paint(s);
        // One point at the lens's centre and one beyond each of its edges at 12 and 68. A side
        // that the part leaves out shows the white background.
        EXPECT_EQ(px(img, 40, 27), r.inside);
        EXPECT_EQ(px(img, 4, 27), r.outside);
        EXPECT_EQ(px(img, 76, 27), r.outside);
    }
}

TEST_F(LensTintTest, UntouchedDestinationsPaintPlainlyWithoutLayers) {
    Setup s;
    // The centre is at 3.5 × 80 = 280, so even the lifted lens, 56 wide, starts at 252, far from
    // the box's end at 80.
    s.lens = 3;  // far away
    const QImage img = paint(s);
    EXPECT_EQ(px(img, 40, 27), QColor(0, 0, 0));
    auto* r = box<RenderLensTint>(one<LensTint>());
    EXPECT_FALSE(r->outsideClip() || r->insideClip() || r->tintLayer() || r->outsideMove() ||
                 r->insideMove());
    // A resting lens only 4 pixels into the side does not cut it: 40 wide from x 76.
    s.lens = 96 / 80.0 - 0.5;
    s.lift = 0;
    s.part = LensPart::inside;
    const QImage edge = paint(s);
    EXPECT_EQ(px(edge, 78, 27), QColor(255, 255, 255));
}

TEST_F(LensTintTest, ContentUnderALiftedLensIsMagnifiedSixteenPercent) {
    Setup s;
    s.content = 20;  // a 20 × 20 square from 30 to 50
    s.color = std::nullopt;
    const QImage lifted = paint(s);
    // The square now spans 28.4 to 51.6. Pixel 51 is only partly covered, so the checks use 50 and
    // 52 at either side of it.
    EXPECT_EQ(px(lifted, 50, 27), QColor(0, 0, 0));  // 20 × 1.16 = 23.2: reaches 51.6
    EXPECT_EQ(px(lifted, 52, 27), QColor(255, 255, 255));
    s.lift = 0;
    const QImage rest = paint(s);
    EXPECT_EQ(px(rest, 50, 27), QColor(255, 255, 255));
    EXPECT_EQ(px(rest, 49, 27), QColor(0, 0, 0));
}

TEST_F(LensTintTest, LeanAndLensMirrorInRightToLeft) {
    Setup s;
    // Keeps the lens away so that only the lean moves the square: to 38–58 in left-to-right text
    // and 22–42 in right-to-left.
    s.lens = 3;
    s.parallax = 0.1;  // 8 pixels toward the end
    s.content = 20;
    for (TextDirection dir : {TextDirection::ltr, TextDirection::rtl}) {
        s.direction = dir;
        const QImage img = paint(s);
        const bool rtl = dir == TextDirection::rtl;
        EXPECT_EQ(px(img, rtl ? 24 : 56, 27), QColor(0, 0, 0));
        EXPECT_EQ(px(img, rtl ? 56 : 24, 27), QColor(255, 255, 255));
    }
    s.lens = 0.25;  // a quarter slot toward the end
    s.parallax = 0;
    s.direction = TextDirection::rtl;
    paint(s);
    const Rect b = box<RenderLensTint>(one<LensTint>())->lensBounds();
    EXPECT_NEAR(b.center().x(), 80 - 0.75 * 80, 1e-9);
}

}  // namespace
}  // namespace orlith
