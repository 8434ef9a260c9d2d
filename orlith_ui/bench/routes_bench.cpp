// Frame cost of a card push over a 500-row list page at 1280 x 880: the moving frames, the
// push's first (offstage) frame, and the frames of a card dragged back and forth.

#include <benchmark/benchmark.h>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/bench/bench_support.h"
#include "orlith_ui/drag_back.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/theme.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

using orlith::bench::listPage;

struct Scene {
    engine::ViewTester tester{kPage};
    engine::BuildContext* home = nullptr;
    Scene() {
        engine::ensureGuiApplication();
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        MediaQueryData media;
        media.size = kPage;
        engine::Navigator::Options o;
        ViewPtr page = make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
            home = &c;
            return listPage("Row");
        });
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>([page](engine::BuildContext&) { return page; },
                                                   true, s);
        };
        tester.pumpView(make<MediaQuery>(
            media, make<Theme>(ThemeData::create(), make<ViewScope>(kPage, true, engine::Size(),
                                                                    make<engine::Navigator>(o)))));
        tester.render();
    }
    engine::NavigatorState* nav() { return engine::Navigator::of(*home); }
    void push() {
        nav()->push(std::make_shared<CardPageRoute>(
            [](engine::BuildContext&) { return listPage("Detail"); }));
    }
};

const engine::Duration kFrame(16667);

// Frames in the middle of the push; a fresh push every 12 frames.
void BM_CardPushFrame(benchmark::State& state) {
    Scene scene;
    auto restart = [&] {
        if (scene.nav()->history().size() > 1) {
            scene.nav()->pop();
            scene.tester.pumpAndSettle();
        }
        scene.push();
        scene.tester.pump();
        scene.tester.render();
        scene.tester.pump(kFrame);
        scene.tester.render();
    };
    orlith::bench::movingFrames(state, scene.tester, restart);
}
BENCHMARK(BM_CardPushFrame)->Unit(benchmark::kMillisecond);

// The push's first frame: the new page built and laid out offstage.
void BM_CardPushFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        if (scene.nav()->history().size() > 1) {
            scene.nav()->pop();
            scene.tester.pumpAndSettle();
        }
        scene.push();
        state.ResumeTiming();
        scene.tester.pump();
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_CardPushFirstFrame)->Unit(benchmark::kMillisecond);

// A card page held by the pointer and dragged to and fro between a tenth and half the width,
// 12 px a frame; never released, so it follows the pointer on every frame.
void BM_DragBackFrame(benchmark::State& state) {
    Scene scene;
    scene.push();
    scene.tester.pumpAndSettle();
    scene.tester.render();
    double x = 128;
    double step = 12;
    const int pointer = scene.tester.pointerDown(engine::Offset(x, 440));
    auto* route = dynamic_cast<DragBackRoute*>(scene.nav()->history().back());
    for (int i = 0; i < 3; ++i) {
        x += step;
        scene.tester.pointerMove(pointer, engine::Offset(x, 440));
        scene.tester.pump(kFrame);
        scene.tester.render();
    }
    if (!route || !route->draggingBack()) {
        state.SkipWithError("the card is not dragged back");
        return;
    }
    for (auto _ : state) {
        x += step;
        if (x > kPage.width() / 2 || x < kPage.width() / 10) {
            step = -step;
        }
        scene.tester.pointerMove(pointer, engine::Offset(x, 440));
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
    }
    scene.tester.pointerUp(pointer, engine::Offset(x, 440));
    scene.tester.pumpAndSettle();
}
BENCHMARK(BM_DragBackFrame)->Unit(benchmark::kMillisecond);

}  // namespace
