#include "orlith_ui/open_container_route.h"

#include <sys/resource.h>

#include <cmath>

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/open_container.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;

// A closed view with state of its own: it counts its taps.
class Counter final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};
class CounterState final : public engine::State<Counter> {
public:
    int count = 0;
    ViewPtr build(engine::BuildContext&) override {
        return make<engine::SizedBox>(100.0, 50.0, make<engine::Text>("Closed"));
    }
};
std::shared_ptr<engine::StateBase> Counter::createState() const {
    return std::make_shared<CounterState>();
}

class OpenContainerRouteTest : public testing::KitTest {
protected:
    // A container of 100 × 50 at (40, 100) on a 400 × 600 navigator; on white pages when
    // `opaque`.
    void showContainer(bool cardSource = false, bool opaque = false) {
        OpenContainer::Options o;
        o.transition = OpenContainerTransition::containerTransform;
        o.shape = AppShape::all(12);
        o.closedBuilder = [this, opaque](engine::BuildContext&,
                                         std::function<void()> opener) -> ViewPtr {
            open = std::move(opener);
            ViewPtr counter = make<Counter>();
            return opaque ? make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF), counter)
                          : counter;
        };
        o.openBuilder = [this, opaque](engine::BuildContext&,
                                       OpenContainer::CloseAction closer) -> ViewPtr {
            close = std::move(closer);
            ViewPtr text = make<engine::Text>("Open page");
            return opaque ? make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF), text)
                          : text;
        };
        o.onClosed = [this](const QVariant& r) { results.push_back(r); };
        ViewPtr page = make<engine::Padding>(
            engine::EdgeInsets::only(40, 100, 0, 0),
            make<engine::Align>(engine::Alignment::topLeft(), make<OpenContainer>(std::move(o))));
        if (opaque) {
            page = make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF), page);
        }
        engine::Navigator::Options n;
        n.onGenerateRoute = [page, cardSource](const engine::RouteSettings& s) -> engine::RoutePtr {
            if (cardSource) {
                return std::make_shared<CardPageRoute>(
                    [page](engine::BuildContext&) { return page; }, true, s);
            }
            return std::make_shared<engine::PageRouteBuilder>(
                [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return page; },
                s);
        };
        tester.setSize({400, 600});
        // A navigator of its own: the source route is built anew.
        show(make<engine::SizedBox>(0.0, 0.0));
        show(make<engine::SizedBox>(400.0, 600.0, make<engine::Navigator>(n)));
        tester.pumpAndSettle();
    }
    // The container on its page, opened and settled; its route.
    OpenContainerRoute* showOpen() {
        showContainer();
        open();
        tester.pumpAndSettle();
        return route();
    }
    OpenContainerRoute* route() {
        OpenContainerRoute* found = nullptr;
        tester.findAll([&](engine::Element& el) {
            if (auto* m = engine::ModalRoute::of(el); !found && m) {
                found = dynamic_cast<OpenContainerRoute*>(m);
            }
            return false;
        });
        return found;
    }
    RenderContainerTransition* transition() {
        RenderContainerTransition* found = nullptr;
        tester.findAll([&](engine::Element& el) {
            if (auto* ro = dynamic_cast<engine::RenderObjectElement*>(&el); ro && !found) {
                found = dynamic_cast<RenderContainerTransition*>(ro->renderObject().get());
            }
            return false;
        });
        return found;
    }
    CounterState* counter() {
        auto* e = one<Counter>();
        return e ? dynamic_cast<CounterState*>(&static_cast<engine::StatefulElement*>(e)->state())
                 : nullptr;
    }
    std::function<void()> open;
    OpenContainer::CloseAction close;
    std::vector<QVariant> results;
};

void expectRect(const Rect& got, const Rect& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.left(), want.left(), 0.5);
    EXPECT_NEAR(got.top(), want.top(), 0.5);
    EXPECT_NEAR(got.width(), want.width(), 0.5);
    EXPECT_NEAR(got.height(), want.height(), 0.5);
}

TEST(ContainerFramesTest, FramesRunFromTheClosedRectToThePage) {
    EXPECT_EQ(toString(OpenContainerTransition::containerTransform),
              "OpenContainerTransition.containerTransform");
    EXPECT_NEAR(containerOpenSpring().stiffness, 341.5088, 1e-3);
    EXPECT_NEAR(containerOpenSpring().damping, 36.9599, 1e-3);
    EXPECT_NEAR(containerCloseSpring().damping, 34.0031, 1e-3);
    EXPECT_EQ(containerOpenDuration().count(), 513);
    EXPECT_EQ(containerCloseDuration().count(), 405);

    const Rect c(40, 100, 100, 50), o(0, 0, 400, 600);
    struct Case {
        double t;
        Rect closing, opening;
        double closingRadius, openingRadius;
    };
    // s0 = 0.25: the opening frame keeps the page's width-to-height change uniform.
    const Case cases[] = {
        {0, c, c, 1, 1},
        {0.5, Rect(20, 50, 250, 325), Rect(20, 87.5, 250, 250), 0.5, 1.25},
        {1, o, o, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        const ZoomFrame closing = closingFrame(c, o, k.t);
        const ZoomFrame opening = openingFrame(c, o, k.t);
        expectRect(closing.rect, k.closing, "closing");
        expectRect(opening.rect, k.opening, "opening");
        EXPECT_NEAR(closing.radiusScale, k.closingRadius, 1e-9);
        EXPECT_NEAR(opening.radiusScale, k.openingRadius, 1e-9);
    }
    // A cut moves a frame by the gap between two others, scaled.
    const ZoomFrame cut =
        movedBy(closingFrame(c, o, 0.25), closingFrame(c, o, 0.5), openingFrame(c, o, 0.5), 0.5);
    EXPECT_NEAR(cut.rect.top(), closingFrame(c, o, 0.25).rect.top() + 37.5 * 0.5, 1e-9);
}

TEST_F(OpenContainerRouteTest, OpensOutOfTheContainerAndShrinksBackWithItsStateKept) {
    showContainer();
    ASSERT_TRUE(open);
    counter()->count = 5;
    open();
    tester.pump();
    OpenContainerRoute* r = route();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->measured()->value());
    expectRect(*r->closedRect()->value(), Rect(40, 100, 100, 50), "measured");
    RenderContainerTransition* t = transition();
    ASSERT_NE(t, nullptr);

    // The closed content now lives in the route, with its state; the source holds a gap.
    EXPECT_EQ(counter()->count, 5);
    std::optional<double> lastWidth;
    for (int ms : {16, 100, 200}) {
        pumpMs(ms == 16 ? 16 : 84);
        if (ms == 200) {
            pumpMs(16);
        }
        const auto f = t->frame();
        ASSERT_TRUE(f);
        EXPECT_GT(f->rect.width(), lastWidth.value_or(99));
        lastWidth = f->rect.width();
        EXPECT_NEAR(r->openOpacity(), std::clamp(r->animation()->value() / 0.65, 0.0, 1.0), 1e-9);
        EXPECT_NEAR(r->closedOpacity(), std::clamp((1 - r->animation()->value()) / 0.65, 0.0, 1.0),
                    1e-9);
    }
    tester.pumpAndSettle();
    EXPECT_FALSE(t->frame());
    EXPECT_FALSE(t->hasLayers());
    EXPECT_EQ(counter()->count, 5);

    close(QVariant(3));
    pumpMs(16);
    pumpMs(100);
    const auto mid = t->frame();
    ASSERT_TRUE(mid);
    EXPECT_LT(mid->rect.width(), 400);
    tester.pumpAndSettle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].toInt(), 3);
    // Back in the source page, the same state.
    ASSERT_NE(counter(), nullptr);
    EXPECT_EQ(counter()->count, 5);
    EXPECT_NE(tester.find(tester.findByText("Closed")), nullptr);
    EXPECT_EQ(route(), nullptr);
}

// The shadow's pieces grow taller than Qt draws on the calling thread; over opaque pages every
// frame of the opening is made and drawn without waking another.
TEST_F(OpenContainerRouteTest, AnOpeningOverOpaquePagesWakesNoOtherThread) {
    auto othersSwitches = [] {
        rusage process{}, thread{};
        ::getrusage(RUSAGE_SELF, &process);
        ::getrusage(RUSAGE_THREAD, &thread);
        return process.ru_nvcsw - thread.ru_nvcsw;
    };
    showContainer(true, true);
    open();
    tester.pump();
    tester.render();
    RenderContainerTransition* t = transition();
    ASSERT_NE(t, nullptr);
    const long before = othersSwitches();
    int frames = 0;
    for (; frames < 40 && t->frame(); ++frames) {
        pumpMs(16);
        tester.render();
    }
    EXPECT_GT(frames, 10);
    EXPECT_EQ(othersSwitches() - before, 0);
}

TEST_F(OpenContainerRouteTest, APopMidOpenContinuesWithoutAJumpAndEndsOnTheClosedRect) {
    showContainer();
    open();
    tester.pump();
    pumpMs(16);
    pumpMs(80);
    RenderContainerTransition* t = transition();
    ASSERT_NE(t, nullptr);
    const auto before = t->frame();
    ASSERT_TRUE(before);
    OpenContainerRoute* r = route();
    engine::Navigator::of(*tester.find(tester.findByText("Open page")))->pop();
    EXPECT_TRUE(t->hasCut());
    const auto after = t->frame();
    ASSERT_TRUE(after);
    expectRect(after->rect, before->rect, "at the pop");
    // The last frame before dismissal lies on the closed rect.
    std::optional<ZoomFrame> last;
    for (int i = 0; i < 60 && r == route(); ++i) {
        if (auto f = t->frame()) {
            last = f;
        }
        pumpMs(8);
    }
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->rect.width(), 100, 6);
    EXPECT_NEAR(last->rect.left(), 40, 3);
}

TEST_F(OpenContainerRouteTest, ACardSourceRecedesAndTheMeasureIsUnreceded) {
    for (bool card : {false, true}) {
        SCOPED_TRACE(card);
        showContainer(card);
        open();
        tester.pumpAndSettle();
        OpenContainerRoute* r = route();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sourceRecedes(), card);
        // Measured once more at the pop, while the source is receded: the same rect comes out.
        close(QVariant());
        tester.pump();
        tester.pump();
        expectRect(*r->closedRect()->value(), Rect(40, 100, 100, 50), "measured again");
        tester.pumpAndSettle();
    }
}

TEST_F(OpenContainerRouteTest, DragBackShrinksThePageAndDismissesItIntoTheContainer) {
    OpenContainerRoute* r = showOpen();
    RenderContainerTransition* t = transition();
    ASSERT_NE(t, nullptr);

    struct Case {
        Offset drag;
        bool pops;
    };
    // Toward the end or downward; a short drag springs back, an upward one never starts.
    const Case cases[] = {{{60, 0}, false}, {{0, -200}, false}, {{0, 400}, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.drag.y());
        const int p = tester.pointerDown(Offset(200, 300));
        for (int i = 1; i <= 10; ++i) {
            tester.pointerMove(p, Offset(200, 300) + k.drag * (i / 10.0));
            pumpMs(16);
        }
        if (k.drag.y() > 0 || k.drag.x() > 0) {
            ASSERT_TRUE(r->draggingBack());
            const auto f = t->frame();
            ASSERT_TRUE(f);
            EXPECT_LT(f->rect.width(), 400);
        } else {
            EXPECT_FALSE(r->draggingBack());
        }
        tester.pointerUp(p, Offset(200, 300) + k.drag);
        std::optional<ZoomFrame> last;
        for (int i = 0; i < 100 && route() == r; ++i) {
            if (auto f = t->frame()) {
                last = f;
            }
            pumpMs(8);
        }
        tester.pumpAndSettle();
        EXPECT_EQ(route() == nullptr, k.pops);
        if (k.pops) {
            ASSERT_TRUE(last);
            EXPECT_NEAR(last->rect.width(), 100, 6);
            EXPECT_NEAR(last->rect.top(), 100, 4);
        } else {
            EXPECT_FALSE(t->frame());
        }
    }
}

// Released at 150 along its axis, or heading there: the offset plus a tenth of a second of the
// speed along the axis counts, whatever the page's size and whatever happens across.
TEST_F(OpenContainerRouteTest, AReleasePopsWhenItsOffsetAndATenthOfItsSpeedReach150) {
    OpenContainerRoute* r = showOpen();
    ASSERT_NE(r, nullptr);
    const auto V = engine::DragAxis::vertical, H = engine::DragAxis::horizontal;
    const struct {
        engine::DragAxis axis;
        Offset offset, velocity;
        bool pops;
    } cases[] = {
        {V, {0, 140}, {0, 100}, true},  // 140 + 10
        {V, {0, 140}, {0, 0}, false},     {V, {0, 150}, {0, 0}, true},
        {V, {0, 200}, {0, -600}, false},   // heading back up
        {V, {300, 100}, {900, 0}, false},  // across counts for nothing
        {H, {140, 0}, {100, 0}, true},    {H, {140, 0}, {0, 1000}, false},
        {H, {0, 0}, {1500, 0}, true},  // a flick
    };
    for (const auto& c : cases) {
        r->setDragBackAxis(c.axis);
        EXPECT_EQ(r->dragBackPops(c.offset, c.velocity), c.pops)
            << (c.axis == V ? "vertical " : "horizontal ") << c.offset.x() << "," << c.offset.y()
            << " at " << c.velocity.x() << "," << c.velocity.y();
    }
}

// Along the axis the page follows freely up to 0.6 of its extent and meets a rubber band
// beyond it or when pulled back; across the axis it meets the band at once. The band's
// dimension is the page's width on both axes.
TEST_F(OpenContainerRouteTest, TheDraggedPageMeetsARubberBandPastSixTenthsAndAcross) {
    OpenContainerRoute* r = showOpen();
    ASSERT_NE(r, nullptr);
    const double w = 400;
    auto band = [w](double d) { return (1 - 1 / (d * 0.55 / w + 1)) * w; };
    const auto V = engine::DragAxis::vertical, H = engine::DragAxis::horizontal;
    const struct {
        engine::DragAxis axis;
        Offset offset, target;
    } cases[] = {
        {V, {0, 300}, {0, 300}},
        {V, {0, 360}, {0, 360}},  // 0.6 of 600
        {V, {0, 460}, {0, 360 + band(100)}},
        {V, {0, -100}, {0, -band(100)}},
        {V, {100, 300}, {band(100), 300}},
        {V, {-100, 0}, {-band(100), 0}},
        {H, {240, 0}, {240, 0}},  // 0.6 of 400
        {H, {300, 0}, {240 + band(60), 0}},
        {H, {100, 50}, {100, band(50)}},
    };
    for (const auto& c : cases) {
        r->setDragBackAxis(c.axis);
        r->startDragBack(Offset(200, 300), engine::Size(400, 600));
        const Offset got = r->dragBackTargetOf(c.offset);
        r->abortDragBack();
        EXPECT_NEAR(got.x(), c.target.x(), 1e-9) << c.offset.x() << "," << c.offset.y();
        EXPECT_NEAR(got.y(), c.target.y(), 1e-9) << c.offset.x() << "," << c.offset.y();
    }
    tester.pumpAndSettle();
}

// A dismissal's value follows the morph spring, but it is done only once the page's scale and
// centre, each chasing on its own spring, have come to rest on the target.
TEST(DragDismissTest, IsDoneOnlyOnceBothChasesRestOnTheTarget) {
    const DragDismiss::Pose target{0.25, Offset(90, 125)};
    DragDismiss dismiss({0.6, Offset(200, 420)}, {-0.5, Offset(0, 3000)}, 1,
                        [target](double) { return target; });
    double morphDone = -1, done = -1, furthest = 420;
    for (double t = 0; t < 3 && done < 0; t += 1.0 / 120) {
        if (morphDone < 0 && dismiss.x(t) == 0)
            morphDone = t;
        furthest = std::max(furthest, dismiss.pose().centre.y());
        if (dismiss.isDone(t))
            done = t;
    }
    ASSERT_GT(morphDone, 0);
    ASSERT_GT(done, morphDone);
    EXPECT_NEAR(dismiss.pose().scale, 0.25, 1e-4);
    EXPECT_NEAR(dismiss.pose().centre.x(), 90, 0.05);
    EXPECT_NEAR(dismiss.pose().centre.y(), 125, 0.05);
    // It kept the downward momentum it was let go with before it turned back.
    EXPECT_GT(furthest, 440);
}

// Let go below the pop line, the page flies into the container's place from where it was:
// still, or moving on with the pointer's momentum for a moment; either way it ends exactly on
// the closed rect.
TEST_F(OpenContainerRouteTest, ADragDismissalKeepsThePointersMomentumAndEndsOnTheContainer) {
    for (const bool flick : {false, true}) {
        SCOPED_TRACE(flick ? "flicked" : "let go still");
        OpenContainerRoute* r = showOpen();
        RenderContainerTransition* t = transition();
        ASSERT_NE(t, nullptr);
        const int p = tester.pointerDown(Offset(200, 200));
        const double step = flick ? 30 : 25;
        for (int i = 1; i <= 10; ++i) {
            tester.pointerMove(p, Offset(200, 200 + step * i));
            pumpMs(16);
        }
        if (!flick)
            pumpMs(600);  // the page comes to rest under the pointer
        const auto before = t->frame();
        ASSERT_TRUE(before);
        tester.pointerUp(p, Offset(200, 200 + step * 10));
        std::vector<ZoomFrame> frames;
        for (int i = 0; i < 300 && route() == r; ++i) {
            pumpMs(8);
            if (route() != r) {
                break;
            }
            if (auto f = t->frame()) {
                frames.push_back(*f);
            }
        }
        ASSERT_GT(frames.size(), 10u);
        // No cut: the first frame after the release is where the page was (a frame's motion
        // away when it was moving).
        const double moved = flick ? 20 : 1;
        EXPECT_NEAR(frames.front().rect.center().y(), before->rect.center().y(), moved);
        EXPECT_NEAR(frames.front().rect.width(), before->rect.width(), moved);
        if (flick) {
            EXPECT_GT(frames[0].rect.center().y(), before->rect.center().y());
        }
        expectRect(frames.back().rect, Rect(40, 100, 100, 50), "the last frame");
        tester.pumpAndSettle();
        EXPECT_EQ(route(), nullptr);
    }
}

// While a drag holds the page its own bar items fade out over the first 60 % of the drag and
// those of the card page below come back over the last 60 %; a dismissal hides the page's.
TEST_F(OpenContainerRouteTest, BarItemsTrackTheDragOnBothPages) {
    showContainer(true);
    open();
    tester.pumpAndSettle();
    OpenContainerRoute* r = route();
    ASSERT_NE(r, nullptr);
    auto* below = dynamic_cast<CardRoute*>(r->sourceRoute());
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(r->barItems()->value().tracking, std::nullopt);

    const int p = tester.pointerDown(Offset(200, 200));
    auto dragTo = [&](double y) {
        for (int i = 1; i <= 10; ++i) {
            tester.pointerMove(p, Offset(200, 200 + y * i / 10.0));
            pumpMs(16);
        }
        pumpMs(400);  // the page catches up with the pointer
    };
    dragTo(120);
    ASSERT_TRUE(r->draggingBack());
    double progress = r->dragProgress(engine::Size(400, 600));
    ASSERT_GT(progress, 0.2);
    ASSERT_LT(progress, 0.4);
    BarItems own = r->barItems()->value();
    EXPECT_TRUE(own.lifted && own.moving && own.shown);
    ASSERT_TRUE(own.tracking);
    EXPECT_NEAR(*own.tracking, 1 - progress / 0.6, 1e-6);
    ASSERT_TRUE(below->barItems()->value().tracking);
    EXPECT_EQ(*below->barItems()->value().tracking, 0);

    dragTo(390);
    progress = r->dragProgress(engine::Size(400, 600));
    EXPECT_NEAR(progress, 1, 1e-6);
    EXPECT_EQ(r->barItems()->value().tracking, std::optional<double>(0));
    EXPECT_EQ(below->barItems()->value().tracking, std::optional<double>(1));

    tester.pointerUp(p, Offset(200, 590));
    pumpMs(16);
    ASSERT_EQ(route(), r);  // dismissing into the container
    own = r->barItems()->value();
    EXPECT_TRUE(own.lifted && own.moving);
    EXPECT_FALSE(own.shown);
    EXPECT_EQ(own.tracking, std::nullopt);
    EXPECT_EQ(below->barItems()->value().tracking, std::nullopt);
    tester.pumpAndSettle();
    EXPECT_EQ(route(), nullptr);
}

}  // namespace
}  // namespace orlith
