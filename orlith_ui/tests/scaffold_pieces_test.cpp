// The pieces a page scaffold rests on: presentation facts, the compact bar, the bar title's
// layout, focus kept clear of a floating bar, back layers, pop guards and the lean arrival
// cache extent.

#include "base/completer.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/route_motion_hold.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Size;

// Tests that push pages call showNavigator first or show a navigator of their own with a probe
// that sets home, because nav() and push() reach the navigator through that context.
class ScaffoldPiecesTest : public testing::KitTest {
protected:
    // A navigator whose home page is a probe; pages are pushed without a transition.
    void showNavigator() {
        engine::Navigator::Options o;
        // The route name is ignored: whatever route the navigator asks for gets a new probe page.
        // The probe stores its context when it is built, so home becomes usable once show() has
        // built the tree.
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return page(testing::probe([this](engine::BuildContext& c) { home = &c; }), s);
        };
        show(make<engine::SizedBox>(400.0, 300.0, make<engine::Navigator>(o)));
    }
    // The zero duration and the empty transitions builder put the page in place without an
    // animation, so a test can check the history right after settling. The builder returns the
    // same view on each build and ignores its animations.
    static engine::RoutePtr page(engine::ViewPtr v, engine::RouteSettings s = {}) {
        return std::make_shared<engine::PageRouteBuilder>(
            [v](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) { return v; },
            s, engine::PageRouteBuilder::TransitionsBuilder{}, engine::Duration(0));
    }
    // Dereferences home without a check, so a probe must have been built before this is called.
    engine::NavigatorState* nav() { return engine::Navigator::of(*home); }
    // Settles before returning, so the new page is built and its scopes are in the tree when the
    // caller asks for the next back step.
    void push(engine::ViewPtr v) {
        nav()->push(page(std::move(v)));
        settle();
    }
    // Pumps frames until nothing more is scheduled, then drains the event loop. The second step
    // matters for the pop guard, whose answer arrives through a task and not through a frame.
    void settle() {
        tester.pumpAndSettle();
        tester.loop().runUntilIdle();
    }
    // The context the latest probe was built with, null before the first one. It points into the
    // shown tree, so it must not be used once that tree has been replaced.
    engine::BuildContext* home = nullptr;
};

TEST_F(ScaffoldPiecesTest, SurfaceAndCompactBarBySheet) {
    struct Case {
        const char* name;
        std::optional<SheetType> sheet;
        bool mobile;
        bool inSheet, compact, inBottom, compactBar;
    };
    // The page sheet row is the odd one: a sheet is present, yet inSheet is false and the bar is
    // not compact, as if the page stood alone. The other sheets make the bar compact without the
    // mobile flag, while with no sheet that flag alone decides.
    const Case cases[] = {
        {"no sheet, wide", std::nullopt, false, false, false, false, false},
        {"no sheet, phone", std::nullopt, true, false, false, false, true},
        {"page sheet, wide", SheetType::page, false, false, false, false, false},
        {"side sheet", SheetType::sideSheet, false, true, false, false, true},
        {"form sheet, wide", SheetType::formSheet, false, true, true, false, true},
        {"bottom sheet", SheetType::bottomSheet, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled from inside the probe's build. Starting out empty lets the ASSERT below tell a
        // probe that was not built from one that read default facts.
        std::optional<ScaffoldSurface> surface;
        bool compactBar = false;
        engine::ViewPtr v = testing::probe([&](engine::BuildContext& ctx) {
            surface = ScaffoldSurface::of(ctx);
            compactBar = isCompactBar(ctx, c.mobile);
        });
        // The provider wraps the probe just for the rows that name a sheet, so the two rows
        // without one check that the surface reports a null sheet.
        if (c.sheet) {
            v = make<SheetProvider>(*c.sheet, v);
        }
        show(v);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->sheet != nullptr, c.sheet.has_value());
        EXPECT_EQ(surface->inSheet, c.inSheet);
        EXPECT_EQ(surface->isCompact, c.compact);
        EXPECT_EQ(surface->inBottomSheet, c.inBottom);
        EXPECT_EQ(compactBar, c.compactBar);
    }
}

TEST_F(ScaffoldPiecesTest, TitleBoxKeepsATallTitleAndCentresIt) {
    auto box = std::make_shared<RenderAppBarTitleBox>(engine::TextDirection::ltr);
    auto title = std::make_shared<engine::RenderConstrainedBox>(
        engine::BoxConstraints::tight(Size(120, 90)));
    box->setChild(title);
    // The bar allows a height of 0 to 56 while the title insists on 120 by 90. The box has to take
    // the bar's limit for itself and still let its child overflow.
    box->layout(engine::BoxConstraints(0, 300, 0, 56), true);
    EXPECT_EQ(box->size(), Size(120, 56));
    EXPECT_EQ(title->size(), Size(120, 90)) << "not squeezed to the bar";
    // Centring gives (56 - 90) / 2 = -17, so the title sticks out by 17 above and 17 below. The
    // width fits, so x stays 0.
    EXPECT_EQ(title->parentDataAs<engine::BoxParentData>()->offset, engine::Offset(0, -17));
    // The dry answer must match the real layout above: 56 high, clamped to the bar, and not the
    // title's 90.
    EXPECT_EQ(box->getDryLayout(engine::BoxConstraints(0, 300, 0, 56)), Size(120, 56));
}

// A fixed-size block whose baseline lies three quarters down.
class RenderBaselineBlock final : public engine::RenderBox {
public:
    explicit RenderBaselineBlock(Size s) : preferred(s) {}
    Size preferred;
    // Real and dry layout share one computation, so a difference between the two baselines in the
    // test below must come from the title box and not from this child.
    void performLayout() override { setSize(computeDryLayout(constraints())); }

protected:
    Size computeDryLayout(const engine::BoxConstraints& c) override {
        return c.constrain(preferred);
    }
    // Works from the size after layout, while the dry version works from the constraints alone. A
    // preferred height of 30 under a minimum of 56 becomes 56 in both, which puts the baseline at
    // 42.
    std::optional<double> computeDistanceToActualBaseline(engine::TextBaseline) override {
        return size().height() * 0.75;
    }
    std::optional<double> computeDryBaseline(const engine::BoxConstraints& c,
                                             engine::TextBaseline) override {
        return computeDryLayout(c).height() * 0.75;
    }
};

TEST_F(ScaffoldPiecesTest, TitleBoxDryBaselineIsWhereLayoutPutsIt) {
    struct Case {
        const char* name;
        double titleHeight;
        engine::BoxConstraints bar;
        double baseline;
    };
    const std::vector<Case> cases = {
        // The title keeps the bar's minimum height and its own height above it; a title taller
        // than the bar is centred, so its baseline moves up by half the overflow.
        {"short title in a loose bar", 30, engine::BoxConstraints(0, 300, 0, 56), 22.5},
        {"short title in a tight bar grows to it", 30, engine::BoxConstraints(0, 300, 56, 56), 42},
        {"tall title in a loose bar", 90, engine::BoxConstraints(0, 300, 0, 56), 67.5 - 17},
        {"tall title in a tight bar", 90, engine::BoxConstraints(0, 300, 56, 56), 67.5 - 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_shared<RenderAppBarTitleBox>(engine::TextDirection::ltr);
        box->setChild(std::make_shared<RenderBaselineBlock>(Size(120, c.titleHeight)));
        // Asked before layout() so that the box has no size or child offset to lean on and must
        // work the baseline out from the constraints.
        const std::optional<double> dry =
            box->getDryBaseline(c.bar, engine::TextBaseline::alphabetic);
        box->layout(c.bar, true);
        const std::optional<double> laidOut =
            box->getDistanceToActualBaseline(engine::TextBaseline::alphabetic);
        // Both optionals must hold a value before they are dereferenced below. For a 90 high title
        // in a 56 high bar, both come to 67.5 - 17 = 50.5.
        ASSERT_TRUE(dry && laidOut);
        EXPECT_DOUBLE_EQ(*dry, c.baseline);
        EXPECT_DOUBLE_EQ(*laidOut, c.baseline);
    }
    // Without a child there is no text to align to, so the result is an empty optional and not 0,
    // which would be a real baseline at the top edge.
    auto empty = std::make_shared<RenderAppBarTitleBox>(engine::TextDirection::ltr);
    EXPECT_FALSE(empty->getDryBaseline(engine::BoxConstraints(0, 300, 0, 56),
                                       engine::TextBaseline::alphabetic));
}

TEST_F(ScaffoldPiecesTest, KeyboardFocusUnderTheBarScrollsItClear) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "keyboard");
        auto controller = std::make_shared<engine::ScrollController>(120.0);
        // Declared outside the view tree and handed over by pointer, so it has to outlive the
        // Focus view that uses it.
        engine::FocusNode field;
        // Fixes the highlight mode by hand, so the result doesn't depend on which input events
        // came before. The touch pass is the control: the same focus request must leave the list
        // where it is.
        tester.focusManager().setHighlightStrategy(
            touch ? engine::FocusHighlightStrategy::alwaysTouch
                  : engine::FocusHighlightStrategy::alwaysTraditional);
        engine::ScrollViewOptions o;
        o.controller = controller;
        engine::FocusOptions f;
        f.focusNode = &field;
        auto list = make<engine::ListView>(
            engine::SliverChildBuilderDelegate{
                [f](engine::BuildContext&, int i) -> engine::ViewPtr {
                    auto row = make<engine::SizedBox>(400.0, 50.0);
                    // Row 3 alone takes the focus node, so the request below has one known target
                    // at 3 * 50 = 150.
                    return i == 3 ? engine::ViewPtr(make<engine::Focus>(f, row)) : row;
                },
                20},
            50.0, std::nullopt, o);
        show(make<engine::SizedBox>(400.0, 300.0, make<FocusClearOfBar>(60.0, list)));
        // Row 3 starts at 150, 30 under the bar's edge at 60.
        field.requestFocus();
        tester.pump();
        tester.pump();
        // At offset 120, row 3 sits at 150 - 120 = 30, half a bar height too high. To bring its
        // top to the bar's edge at 60 the list must go back to 150 - 60 = 90. In touch mode it
        // stays at 120.
        EXPECT_DOUBLE_EQ(controller->offset(), touch ? 120.0 : 90.0);
        // Replaces the tree while field and controller are still alive. Without this, the shown
        // views would keep a pointer to field after the loop body has ended.
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(ScaffoldPiecesTest, ContentScrolledUnderAFloatingBarNeverShowsThroughItsHeight) {
    auto controller = std::make_shared<engine::ScrollController>(0.0);
    engine::ScrollViewOptions so;
    so.controller = controller;
    // Red rows below the bar's inset, as a page pads its content.
    auto list = make<engine::ListView>(
        engine::SliverChildBuilderDelegate{[](engine::BuildContext&, int) -> engine::ViewPtr {
                                               return make<engine::ColoredBox>(
                                                   engine::colorFromArgb(0xFFFF0000),
                                                   make<engine::SizedBox>(400.0, 40.0));
                                           },
                                           40},
        50.0, engine::EdgeInsets{0, ScaffoldBar::kFloatingHeight, 0, 0}, so);
    auto bar = std::make_shared<const ScaffoldBar>(
        false, nullptr,
        [](engine::BuildContext&) {
            return make<engine::SizedBox>(std::nullopt, ScaffoldBar::kFloatingHeight);
        },
        nullptr);
    OrlithScaffold::Parts parts;
    parts.appBar = bar;
    parts.body = list;
    show(make<engine::SizedBox>(400.0, 300.0, make<OrlithScaffold>(parts)));
    // The expected colour comes from the theme in use and not from a literal, so the test follows
    // the scheme. It must differ from the red of the rows for the checks below to mean anything.
    const QRgb page =
        toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, scope.theme->scheme())).rgb();
    // Renders anew on each call, so a reading reflects the state after the latest pump. The column
    // x = 200 is the middle of the 400 wide page.
    auto at = [&](int y) { return QColor::fromRgba(tester.render().pixel(200, y)).rgb(); };
    EXPECT_EQ(at(100), 0xFFFF0000u);  // nothing under the bar yet
    // Moves red rows up behind the bar. The bar here is an empty box and paints nothing itself, so
    // without a backing the readings below would be red.
    controller->jumpTo(200);
    tester.pumpAndSettle();
    // Over the bar's height the page colour alone.
    for (int y : {4, 36, 70})
        EXPECT_EQ(at(y), page) << y;
    // Just below the bar the check asks for something other than the page colour and leaves open
    // how strongly the red shows. Pure red is required further down, at 120.
    EXPECT_NE(at(80), page);  // right below the bar the rows show again
    EXPECT_EQ(at(120), 0xFFFF0000u);
    // Back at the top the backing goes.
    controller->jumpTo(0);
    tester.pumpAndSettle();
    EXPECT_EQ(at(100), 0xFFFF0000u);
}

TEST_F(ScaffoldPiecesTest, BackLayerIsOneBackStep) {
    // The two switches for the three ways a layer can end: a back request, the page losing its
    // activity, and the scope leaving the tree. They live outside the view, so a test step can
    // flip them while the page is shown.
    auto active = std::make_shared<engine::ValueNotifier<bool>>(true);
    auto scoped = std::make_shared<engine::ValueNotifier<bool>>(true);
    int exits = 0;
    auto layered = make<engine::AnimatedBuilder>(
        engine::Listenable::merge({active, scoped}),
        [&exits, active, scoped](engine::BuildContext&, const engine::ViewPtr&) -> engine::ViewPtr {
            // With scoped off, an empty box takes the place of the scope and removes it from the
            // tree, while the page around it stays.
            engine::ViewPtr inner =
                scoped->value() ? engine::ViewPtr(make<BackLayerScope>([&exits] { ++exits; }))
                                : engine::ViewPtr(make<engine::SizedBox>(0.0, 0.0));
            return make<PageActivityScope>(active->value(), inner);
        });

    // A back request closes the layer and keeps the page; the next one leaves the page.
    showNavigator();
    push(layered);
    // True in both calls, since a back request that closes a layer counts as handled just as a
    // page pop does. The history size tells them apart: 2 after the first, 1 after the second.
    EXPECT_TRUE(nav()->maybePop());
    settle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(nav()->history().size(), 2u);
    EXPECT_TRUE(nav()->maybePop());
    settle();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(nav()->history().size(), 1u);

    // Another tab becomes active: the layer closes once, and no back step is left behind.
    push(layered);
    // Deactivation has to call the exit itself, with no back request involved. The single
    // maybePop() below then takes the history from 2 to 1; a leftover step would have swallowed it
    // and left 2.
    active->setValue(false);
    settle();
    EXPECT_EQ(exits, 2);
    EXPECT_TRUE(nav()->maybePop());
    settle();
    EXPECT_EQ(nav()->history().size(), 1u);

    // The scope leaves the tree: its step goes without a call.
    active->setValue(true);
    // active is set back to true before this push, so the new page starts with a live layer and
    // its removal is what gets tested.
    push(layered);
    scoped->setValue(false);
    settle();
    // Still 2: removing the scope drops its back step silently, unlike deactivation, which counted
    // as an exit.
    EXPECT_EQ(exits, 2);
    nav()->maybePop();
    settle();
    EXPECT_EQ(nav()->history().size(), 1u);
}

TEST_F(ScaffoldPiecesTest, ABackLayerAsksTheAppBarForNoBackButton) {
    // On the first page the layer is a back step, yet the bar offers no way back; on a
    // pushed page the bar offers one for the page below.
    auto layer = make<PageActivityScope>(true, make<BackLayerScope>([] {}));
    // One view serves both pages. On the home page it sits in a column beside the probe that sets
    // home, since push() needs that context.
    engine::Navigator::Options o;
    o.onGenerateRoute = [this, layer](const engine::RouteSettings& s) {
        return page(
            engine::column({layer, testing::probe([this](engine::BuildContext& c) { home = &c; })}),
            s);
    };
    show(make<engine::SizedBox>(400.0, 300.0, make<engine::Navigator>(o)));
    settle();
    engine::Route* first = nav()->currentRoute();
    // The two answers must stay apart: the layer makes the route handle a back request itself, but
    // that alone must not bring up a back button on a page with nothing below it.
    EXPECT_TRUE(first->willHandlePopInternally());
    EXPECT_FALSE(first->impliesAppBarDismissal());
    push(layer);
    engine::Route* second = nav()->currentRoute();
    EXPECT_TRUE(second->willHandlePopInternally());
    EXPECT_TRUE(second->impliesAppBarDismissal());
}

TEST_F(ScaffoldPiecesTest, PopGuardAsksBeforeGoingBack) {
    struct Case {
        const char* name;
        bool hasOnPop;
        bool answer;
        bool removeWhileAsking;
        size_t pagesAfter;
    };
    const Case cases[] = {
        {"no onPop", false, false, false, 1},
        {"answers true", true, true, false, 1},
        {"answers false", true, false, false, 2},
        {"answer after removal", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer, the counter and onPop belong to one case. The callback captures the first
        // two by reference, so the page that holds it must be gone before the loop body ends.
        base::Completer<bool> answer;
        int asked = 0;
        PopGuard::OnPop onPop;
        if (c.hasOnPop) {
            // Hands out a task that is still pending, so the pop stays undecided until the test
            // completes the answer. That gap is what makes the removal case possible.
            onPop = [&](engine::BuildContext&) -> base::Task<bool> {
                ++asked;
                return answer.task();
            };
        }
        showNavigator();
        push(make<PopGuard>(make<engine::SizedBox>(10.0, 10.0), onPop));
        // Without onPop the page leaves at once. With one, this call just starts the question and
        // the page stays up.
        nav()->maybePop();
        settle();
        // Checked before the answer is given, so it also shows that one back request asks once.
        EXPECT_EQ(asked, c.hasOnPop ? 1 : 0);
        if (c.removeWhileAsking) {
            // pop() takes the page away without waiting for the open question. Another page is
            // then pushed, so a late true would have something to remove by mistake.
            nav()->pop();
            settle();
            push(make<engine::SizedBox>(5.0, 5.0));
        }
        answer.complete(c.answer);
        settle();
        // After a removal the history holds home and the page pushed meanwhile, so 2 shows that
        // the late true popped nothing. In the other cases the answer decides between 1 and 2.
        EXPECT_EQ(nav()->history().size(), c.removeWhileAsking ? 2u : c.pagesAfter)
            << "a late answer pops nothing";
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(ScaffoldPiecesTest, ArrivalCacheExtentWidensOnceSettled) {
    // Records the extent of each build in order. The checks read the last entry, so extra rebuilds
    // do no harm.
    std::vector<std::optional<double>> seen;
    showNavigator();
    // Built by hand because page() has no transition, and without one there would be no arriving
    // phase to observe.
    nav()->push(std::make_shared<engine::PageRouteBuilder>(
        [&seen](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) -> engine::ViewPtr {
            return make<ArrivalCacheExtentBuilder>(
                [&seen](engine::BuildContext&, std::optional<double> extent) -> engine::ViewPtr {
                    seen.push_back(extent);
                    return make<engine::SizedBox>(1.0, 1.0);
                });
        },
        engine::RouteSettings{}, engine::PageRouteBuilder::TransitionsBuilder{},
        engine::fromMillis(300)));
    tester.pump();
    // 100 ms into a 300 ms transition the page is still on its way, so the extent must be 0.
    tester.pump(std::chrono::milliseconds(100));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::optional<double>(0.0)) << "lean while arriving";
    settle();
    // Once settled, the builder runs again with no extent set, which is not the same as the 0 it
    // got before.
    EXPECT_EQ(seen.back(), std::nullopt);
}

}  // namespace
}  // namespace orlith
