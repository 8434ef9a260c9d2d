// Frame cost of popup menus at 1280 x 880 with glass off: the morph's opening and closing
// frames out of an options button over a 500-row page, and the first frame of a 200-entry menu.

#include <benchmark/benchmark.h>

#include "engine/navigation/navigator.h"
#include "engine/painting/layer.h"
#include "engine/rendering/view.h"
#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/popup_anchor.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);
const engine::Duration kFrame(16667);

using Texts = test_support::EnglishTexts;

// Test entries for a menu. Every third entry has a detail line, so short and two-part entries are
// mixed: 6 entries give details at 0 and 3.
std::vector<PopupMenuItemPtr> entries(int count) {
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < count; ++i) {
        PopupMenuItem item;
        item.label = QString("Server %1").arg(i);
        item.detail = i % 3 == 0 ? std::optional<QString>("Tokyo · 38 ms") : std::nullopt;
        item.onPressed = [] {};
        // Integer division picks one entry near the middle, so a menu with any entries has exactly
        // one checked: index 3 of 6, index 100 of 200.
        item.checked = i == count / 2;
        items.push_back(PopupMenuItem::make(std::move(item)));
    }
    return items;
}

// Counts a layer and everything below it, depth first. The result is at least 1, which lets a
// caller use 0 for "not counted yet".
int countLayers(const engine::Layer& layer) {
    int n = 1;
    // The cast gives null for a layer that is not a container; such a layer is a leaf and ends the
    // recursion.
    if (auto* c = dynamic_cast<const engine::ContainerLayer*>(&layer)) {
        for (const engine::LayerPtr& child : c->children()) {
            n += countLayers(*child);
        }
    }
    return n;
}

// A page with its popup button, ready to be tapped once the constructor returns. The route
// builders capture `this`, so a scene must stay where it was built and not be copied or moved.
struct Scene {
    engine::ViewTester tester{kPage};
    // Null until the first page is built during `pumpView`; `nav()` dereferences it and may only
    // be called after that.
    engine::BuildContext* home = nullptr;
    // Centre of the button's label in global coordinates, measured once; taps rely on the button
    // staying there.
    engine::Offset anchor;
    explicit Scene(std::shared_ptr<UiLocalizations> texts) {
        engine::ensureGuiApplication();
        // A function-local static installs the fonts once per process, however many scenes the
        // benchmarks create.
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        MediaQueryData media;
        media.size = kPage;
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    // This context lies below the Navigator, so `Navigator::of` can find the
                    // navigator from it.
                    home = &c;
                    auto row = [](engine::BuildContext&, int i) -> ViewPtr {
                        return make<engine::SizedBox>(
                            std::nullopt, 48.0,
                            make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12),
                                                  engine::text("Row " + QString::number(i))));
                    };
                    ViewPtr button = make<PopupAnchor>(
                        [](std::function<void()> open) {
                            PressRegion::Options p;
                            p.onPressed = open;
                            return make<PressRegion>(
                                p, make<engine::SizedBox>(44.0, 32.0, engine::text("…")));
                        },
                        [](engine::BuildContext&) -> ViewPtr {
                            return make<PopupMenu>(entries(6));
                        });
                    // The button comes last in the stack and so lies over the list. Only its top
                    // (120) and right (40) are fixed; it keeps its own size.
                    return make<engine::Stack>(std::vector<ViewPtr>{
                        make<engine::ColoredBox>(
                            engine::colorFromArgb(0xFFFFFFFF),
                            make<engine::ListView>(
                                engine::SliverChildBuilderDelegate{row, 500, true})),
                        make<engine::Positioned>(
                            engine::Positioned::Insets{std::nullopt, 120.0, 40.0, std::nullopt,
                                                       std::nullopt, std::nullopt},
                            button)});
                },
                s);
        };
        // The scopes wrap the Navigator rather than the page, so pushed popup routes find the same
        // texts, theme and media data as the page.
        tester.pumpView(make<MediaQuery>(
            media, make<Theme>(ThemeData::create(),
                               make<LiquidGlassScope>(false, std::nullopt,
                                                      make<UiLocalizationsScope>(
                                                          texts, make<engine::Navigator>(o))))));
        tester.render();
        // Measured after the first frame, since the label has no position before layout. No row's
        // text contains the "…" searched for.
        anchor = tester.globalRect(tester.findByText("…")[0]).center();
    }
    engine::NavigatorState* nav() { return engine::Navigator::of(*home); }
    // The page itself is always one entry of the history, so anything above one is a popup,
    // including one still closing.
    bool open() { return nav()->history().size() > 1; }
    // Leaves only the page, with no animation running. Settling first matters: a popup already
    // popped but still closing would otherwise count as open and lead to a second pop. It removes
    // a single popup, not a stack of them.
    void closeNow() {
        tester.pumpAndSettle();  // a closing popup is still in the history until it is gone
        if (open()) {
            nav()->pop();
            tester.pumpAndSettle();
        }
    }
    int layers() { return countLayers(*tester.host().renderView().rootLayer()); }
};

// Frames of the opening, with the anchor's picture pulled along on the goo neck.
void BM_PopupMorphFrame(benchmark::State& state) {
    Scene scene(std::make_shared<Texts>());
    int frames = 0;
    // Starts a fresh opening and runs its first two frames here, so the cost of building the menu
    // stays out of the measured frames.
    auto restart = [&] {
        scene.closeNow();
        scene.tester.tapAt(scene.anchor);
        scene.tester.pump(kFrame);
        scene.tester.render();
        scene.tester.pump(kFrame);
        scene.tester.render();
    };
    restart();
    for (auto _ : state) {
        // The counter is raised before the test, so the first opening gives 19 measured frames and
        // each later one 20.
        if (++frames % 20 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_PopupMorphFrame)->Unit(benchmark::kMillisecond);

// Frames of the return into the anchor.
void BM_PopupMorphCloseFrame(benchmark::State& state) {
    Scene scene(std::make_shared<Texts>());
    int frames = 0;
    auto restart = [&] {
        scene.closeNow();
        scene.tester.tapAt(scene.anchor);
        // The popup must be fully open before the pop, so that every measured return starts from
        // the same state.
        scene.tester.pumpAndSettle();
        scene.nav()->pop();
        scene.tester.pump(kFrame);
        scene.tester.render();
    };
    restart();
    for (auto _ : state) {
        if (++frames % 24 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_PopupMorphCloseFrame)->Unit(benchmark::kMillisecond);

// Builds a popup route on a fixed anchor rectangle, without the page's button. A count of 0 gives
// an empty box, leaving just what the route itself costs. The count is captured by value because
// the builder runs after this function has returned.
std::shared_ptr<AnchoredPopupRoute> menuRoute(int count) {
    return std::make_shared<AnchoredPopupRoute>(
        [] { return std::optional<engine::Rect>(engine::Rect(1100, 100, 44, 32)); }, "Close",
        [count](engine::BuildContext&) -> ViewPtr {
            if (count == 0) {
                return make<engine::SizedBox>(0.0, 0.0);
            }
            return make<PopupMenu>(entries(count));
        },
        PopupPlacement::overAnchorEnd, AnchoredPopupRoute::Options{});
}

// The push of a 200-entry menu: its first frames, built, laid out and painted.
void BM_PopupMenuFirstFrame(benchmark::State& state) {
    Scene scene(std::make_shared<Texts>());
    // Baseline of the page alone, taken before any push and subtracted from both later counts.
    const int rest = scene.layers();
    // What any open popup route costs in layers (its page's own), for comparison.
    scene.nav()->push(menuRoute(0));
    scene.tester.pumpAndSettle();
    scene.tester.render();
    const int routeLayers = scene.layers() - rest;
    scene.closeNow();
    int openLayers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous menu is removed while timing is paused, so each iteration pushes onto the
        // bare page.
        scene.closeNow();
        scene.nav()->push(menuRoute(200));
        state.ResumeTiming();
        // The timed part: two pumps, the second one frame later, then a single render.
        scene.tester.pump();
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
        state.PauseTiming();
        // Counted in the first iteration only, with timing paused, because settling the menu runs
        // many more frames.
        if (!openLayers) {
            scene.tester.pumpAndSettle();
            scene.tester.render();
            openLayers = scene.layers();
        }
        state.ResumeTiming();
    }
    // Layers an open, settled menu adds to the page's tree, and those of them that an empty
    // popup route has too (its page's layer and picture).
    state.counters["openMenuLayers"] = openLayers - rest;
    state.counters["routeLayers"] = routeLayers;
}
BENCHMARK(BM_PopupMenuFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
