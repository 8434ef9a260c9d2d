// Frame costs of the engine: a full 1280x880 frame of 500 mixed views (build, layout, paint,
// raster), the same tree rebuilt with changed content, and an animation frame in which
// only one boundary changes.
#include <benchmark/benchmark.h>

#include "engine/demo/sample.h"
#include "engine/testing/view_tester.h"
#include "engine/views/gesture_detector.h"

namespace engine {
namespace {

const Size kSize(1280, 880);
constexpr int kViews = 500;

void report(benchmark::State& state, const FrameTimings& sum, int64_t frames) {
    double n = double(std::max<int64_t>(1, frames));
    state.counters["build_ms"] = sum.buildMs / n;
    state.counters["layout_ms"] = sum.layoutMs / n;
    state.counters["paint_ms"] = sum.paintMs / n;
    state.counters["raster_ms"] = sum.rasterMs / n;
}

void add(FrameTimings& sum, const FrameTimings& t) {
    sum.buildMs += t.buildMs;
    sum.layoutMs += t.layoutMs;
    sum.paintMs += t.paintMs;
    sum.rasterMs += t.rasterMs;
}

// A cold frame: a new tree mounted, laid out, painted and rasterised from nothing.
void BM_FullFrame(benchmark::State& state) {
    FrameTimings sum;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tester = std::make_unique<ViewTester>(kSize);
        ViewPtr tree = sample::benchTree(kViews);
        state.ResumeTiming();
        tester->pumpView(tree);
        QImage img = tester->render();
        benchmark::DoNotOptimize(img.constBits());
        add(sum, tester->host().lastTimings());
        ++frames;
        state.PauseTiming();
        tester.reset();
        state.ResumeTiming();
    }
    report(state, sum, frames);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// A warm frame: a new description of the whole tree each frame (every view rebuilt and
// re-laid out, alternate texts repainted), caches warm.
void BM_RebuildFrame(benchmark::State& state) {
    ViewTester tester(kSize);
    ViewPtr trees[2] = {sample::benchTree(kViews), sample::benchTree(kViews - 10)};
    tester.pumpView(trees[0]);
    tester.render();
    FrameTimings sum;
    int64_t frames = 0;
    for (auto _ : state) {
        tester.pumpView(trees[(frames + 1) % 2]);
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        add(sum, tester.host().lastTimings());
        ++frames;
    }
    report(state, sum, frames);
}
BENCHMARK(BM_RebuildFrame)->Unit(benchmark::kMillisecond);

// An animation frame: only the animated box changes; it alone repaints and the rest of
// the frame is composited from cached layers.
void BM_AnimatedFrame(benchmark::State& state) {
    ViewTester tester(kSize);
    tester.pumpView(sample::benchTree(kViews));
    for (int i = 0; i < 3; ++i) {
        tester.pump(fromMillis(17));
        tester.render();
    }
    FrameTimings sum;
    int64_t frames = 0, repaints = 0, layouts = 0, pictures = 0;
    for (auto _ : state) {
        tester.host().pipeline().resetStats();
        int before = tester.framesRun();
        tester.pump(fromMillis(17));
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        int ran = tester.framesRun() - before;
        add(sum, tester.host().lastTimings());
        frames += ran;
        repaints += tester.host().pipeline().stats().repaints;
        layouts += tester.host().pipeline().stats().layouts;
        pictures += tester.host().lastRasterStats().picturesDrawn;
    }
    report(state, sum, frames);
    double n = double(std::max<int64_t>(1, frames));
    state.counters["repaints_per_frame"] = double(repaints) / n;
    state.counters["layouts_per_frame"] = double(layouts) / n;
    state.counters["pictures_rastered"] = double(pictures) / n;
}
BENCHMARK(BM_AnimatedFrame)->Unit(benchmark::kMillisecond);

// Hit testing a point in the first of a column of 5,000 listening boxes (children are
// tested last first, so this is the longest walk).
void BM_HitTest5000(benchmark::State& state) {
    constexpr int kBoxes = 5000;
    ViewTester tester(Size(200, 5000));
    std::vector<ViewPtr> rows;
    rows.reserve(kBoxes);
    for (int i = 0; i < kBoxes; ++i)
        rows.push_back(
            make<Listener>(PointerCallbacks{}, make<SizedBox>(200, 1), HitTestBehavior::opaque));
    tester.pumpView(column(std::move(rows)));
    for (auto _ : state) {
        HitTestResult r = tester.host().hitTest({100, 0.5});
        benchmark::DoNotOptimize(r.path().data());
    }
}
BENCHMARK(BM_HitTest5000)->Unit(benchmark::kMicrosecond);

// A drag of 1,000 pointer moves through a pan recogniser competing with a tap.
void BM_Drag1000Moves(benchmark::State& state) {
    ViewTester tester(Size(400, 400));
    double total = 0;
    GestureCallbacks cb;
    cb.onTap = [] {};
    cb.onPanUpdate = [&](const DragUpdateDetails& d) { total += d.delta.x(); };
    tester.pumpView(
        make<GestureDetector>(std::move(cb), make<SizedBox>(400, 400), HitTestBehavior::opaque));
    for (auto _ : state) {
        int p = tester.pointerDown({10, 200});
        for (int i = 1; i <= 1000; ++i)
            tester.pointerMove(p, {10 + i * 0.38, 200});
        tester.pointerUp(p, {390, 200});
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_Drag1000Moves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
