// Cost of the shape library and the goo outlines: a morph is made once per pair of shapes
// (well under a frame), a goo outline whenever a pressed row or a popup's panes move.

#include <benchmark/benchmark.h>

#include "orlith_ui/goo.h"
#include "orlith_ui/shapes/morph.h"

namespace {

using namespace orlith;

RoundedPolygonPtr target(int which) {
    switch (which) {
        case 0:
            return MaterialShapes::circle();
        case 1:
            return MaterialShapes::cookie9Sided();
        case 2:
            return MaterialShapes::cookie12Sided();
        default:
            return RoundedPolygon::rectangle(0.9, 0.9, CornerRounding{0.28, 1}, 0.5, 0.5);
    }
}

// Matching the circle against each of the illustration's shapes.
void BM_MorphFromCircle(benchmark::State& state) {
    const RoundedPolygonPtr to = target(int(state.range(0)));
    for (auto _ : state) {
        Morph m(*MaterialShapes::circle(), *to);
        benchmark::DoNotOptimize(m.pairs().data());
    }
    static const char* names[] = {"circle", "cookie9", "cookie12", "rounded square"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_MorphFromCircle)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One frame's worth of a running morph: interpolating the pairs into a path.
void BM_MorphPathAtProgress(benchmark::State& state) {
    const Morph m(*MaterialShapes::circle(), *MaterialShapes::cookie12Sided());
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toPath(m, t));
        t = t > 1 ? 0 : t + 0.01;
    }
}
BENCHMARK(BM_MorphPathAtProgress)->Unit(benchmark::kMicrosecond);

// A row of four pills, each pair close enough to be joined by a neck.
void BM_GooOutlineRowOfFour(benchmark::State& state) {
    const std::vector<engine::Rect> row{
        {0, 0, 88, 44}, {92, 0, 60, 44}, {156, 0, 44, 44}, {204, 0, 120, 44}};
    const std::vector<double> blends{12, 12, 12};
    for (auto _ : state) {
        benchmark::DoNotOptimize(gooOutline(row, blends));
    }
}
BENCHMARK(BM_GooOutlineRowOfFour)->Unit(benchmark::kMicrosecond);

// A popup growing out of its anchor: the bridge of the pair outline, fine and coarse.
void BM_GooPairOutline(benchmark::State& state) {
    const bool coarse = state.range(0) != 0;
    const engine::Rect anchor(300, 200, 44, 44);
    const engine::Rect menu(220, 252, 240, 180);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gooPairOutline(menu, anchor, coarse, 24, 18));
    }
    state.SetLabel(coarse ? "coarse" : "fine");
}
BENCHMARK(BM_GooPairOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
