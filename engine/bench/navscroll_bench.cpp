// Frame costs of scrolling and navigation: a scroll frame of a 100,000-row lazy list (only
// the rows around the viewport are built and laid out), fixed-extent and variable-extent;
// and the frame that pushes a route over such a list.
#include <benchmark/benchmark.h>

#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

const Size kSize(1280, 880);
constexpr int kRows = 100000;

// Content depends on the index alone, so a row looks the same whenever it is rebuilt. Index 7
// gives "Server 8 · 7 ms" with the amber dot of every seventh row, on the white of odd rows.
ViewPtr row(BuildContext&, int i) {
    BoxDecoration dot;
    dot.color = i % 7 ? colorFromArgb(0xFF2E7D32) : colorFromArgb(0xFFE0A800);
    dot.borderRadius = Radius::circular(5);
    Container::Options o;
    o.color = i % 2 ? colorFromArgb(0xFFFFFFFF) : colorFromArgb(0xFFFAF9FD);
    o.padding = EdgeInsets::symmetric(20, 8);
    // Equals the fixed extent passed in list(), so both variants of the scroll benchmark show rows
    // of the same height.
    o.height = 56;
    return make<Container>(
        o,
        make<Flex>(rowConfig(), std::vector<ViewPtr>{
                                    make<SizedBox>(10.0, 10.0, make<DecoratedBox>(dot)),
                                    make<SizedBox>(14.0, std::nullopt),
                                    text(QString("Server %1 \u00b7 %2 ms").arg(i + 1).arg(i % 60)),
                                }));
}

// The controller may be null, as in the route benchmark, which never scrolls its lists. Without a
// fixed extent the list has to get row heights from layout.
ViewPtr list(ScrollControllerPtr controller, bool fixedExtent) {
    ScrollViewOptions o;
    o.controller = std::move(controller);
    return make<ListView>(SliverChildBuilderDelegate{row, kRows, true},
                          fixedExtent ? std::optional<double>(56) : std::nullopt, std::nullopt, o);
}

// Running totals over the measured frames. add() reads the timings of the last frame, so call it
// once per frame, after render(); the layout count covers one frame only if the pipeline stats
// were reset before it.
struct Sum {
    FrameTimings t;
    int64_t layouts = 0, frames = 0;
    void add(ViewTester& tester) {
        const FrameTimings& f = tester.host().lastTimings();
        t.buildMs += f.buildMs;
        t.layoutMs += f.layoutMs;
        t.paintMs += f.paintMs;
        t.rasterMs += f.rasterMs;
        layouts += tester.host().pipeline().stats().layouts;
        ++frames;
    }
    void report(benchmark::State& state) const {
        // At least 1, so a run without frames reports zeros instead of dividing by zero.
        double n = double(std::max<int64_t>(1, frames));
        state.counters["build_ms"] = t.buildMs / n;
        state.counters["layout_ms"] = t.layoutMs / n;
        state.counters["paint_ms"] = t.paintMs / n;
        state.counters["raster_ms"] = t.rasterMs / n;
        state.counters["layouts"] = double(layouts) / n;
    }
};

// One wheel step of 40 pixels per frame, through the whole pipeline and the rasteriser.
void BM_ListScrollFrame(benchmark::State& state) {
    bool fixed = state.range(0) != 0;
    ViewTester tester(kSize);
    auto controller = std::make_shared<ScrollController>();
    tester.pumpView(list(controller, fixed));
    // Mounting and first paint happen before the loop and stay out of the results.
    tester.render();
    Sum sum;
    for (auto _ : state) {
        // Starts again from the top so a long run never nears the end of the list. At 40 pixels a
        // step the offset first exceeds 50000 after 1251 steps, at 50040, far short of 100,000
        // rows of 56 pixels.
        if (controller->offset() > 50000)
            controller->jumpTo(0);
        tester.host().pipeline().resetStats();
        tester.scroll({640, 440}, {0, 40});
        tester.pump();
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        sum.add(tester);
    }
    sum.report(state);
    state.SetLabel(fixed ? "fixed extent" : "variable extent");
}
BENCHMARK(BM_ListScrollFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The frame after a push: the new page is built and laid out (offstage) over the list.
void BM_RoutePushFrame(benchmark::State& state) {
    ViewTester tester(kSize);
    auto key = globalKey<NavigatorState>();
    Navigator::Options o;
    // Every route name, the initial one included, yields the same kind of list page.
    o.onGenerateRoute = [](const RouteSettings& s) -> RoutePtr {
        return std::make_shared<PageRouteBuilder>(
            [](BuildContext&, const DoubleAnimationPtr&, const DoubleAnimationPtr&) {
                return list(nullptr, true);
            },
            s);
    };
    tester.pumpView(make<Navigator>(o, key));
    tester.render();
    Sum sum;
    for (auto _ : state) {
        tester.host().pipeline().resetStats();
        key->currentState()->pushNamed("details");
        tester.pump();
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        sum.add(tester);
        // Finishing the transition and popping the page run off the clock, after the sums were
        // taken, so each iteration pushes onto the same stack. The layouts they cause are dropped
        // by resetStats() at the top of the loop.
        state.PauseTiming();
        tester.pumpAndSettle();
        key->currentState()->pop();
        tester.pumpAndSettle();
        state.ResumeTiming();
    }
    sum.report(state);
}
BENCHMARK(BM_RoutePushFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
