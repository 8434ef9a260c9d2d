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
    showContainer();
    open();
    tester.pumpAndSettle();
    OpenContainerRoute* r = route();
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
