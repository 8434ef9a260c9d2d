// Layout of a wrap and an overflow bar over 1,000 children of mixed widths: every iteration
// lays the whole box out again at a new width, so each child is laid out and placed.
#include <benchmark/benchmark.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/overflow_bar.h"
#include "engine/views/wrap.h"

namespace engine {
namespace {

constexpr int kChildren = 1000;

std::vector<ViewPtr> chips() {
    std::vector<ViewPtr> out;
    out.reserve(kChildren);
    // Widths run from 40 to 129 and heights through 24, 28 and 32. Children 0 to 3 are 40, 77, 114
    // and 61 wide, the last from 111 % 90 = 21. The sizes are the same on every run, which keeps
    // results comparable.
    for (int i = 0; i < kChildren; ++i)
        out.push_back(make<SizedBox>(40.0 + (i * 37) % 90, 24.0 + (i % 3) * 4.0));
    return out;
}

template <class Box>
void layoutLoop(benchmark::State& state, ViewPtr view) {
    ViewTester tester(Size(1280, 880));
    tester.pumpView(make<Align>(Alignment::topLeft(), std::move(view)));
    RenderBox* box = tester.renderBox(tester.find(tester.findByType<Box>()));
    double width = 700;
    for (auto _ : state) {
        // The first iteration uses 701, the next 700, and so on. The constraints differ from the
        // previous pass each time, so the layout cannot be skipped as unchanged.
        width = width == 700 ? 701 : 700;
        // Calls the box directly, so no build, paint or raster is timed. The unbounded height
        // leaves room for however many runs the children need.
        box->layout(BoxConstraints(0, width, 0, kInfinity), true);
        benchmark::DoNotOptimize(box->size());
    }
}

void BM_WrapLayout1000(benchmark::State& state) {
    layoutLoop<Wrap>(state, make<Wrap>(WrapConfig{.alignment = WrapAlignment::center,
                                                  .spacing = 8,
                                                  .runSpacing = 8,
                                                  .crossAxisAlignment = WrapCrossAlignment::center},
                                       chips()));
}
BENCHMARK(BM_WrapLayout1000)->Unit(benchmark::kMillisecond);

// Even at 40 each, 1,000 children need 40,000 across against 701 at most, so a single row never
// fits and the overflow arrangement is what gets timed.
void BM_OverflowBarLayout1000(benchmark::State& state) {
    layoutLoop<OverflowBar>(
        state, make<OverflowBar>(OverflowBarConfig{.spacing = 8,
                                                   .alignment = MainAxisAlignment::end,
                                                   .overflowSpacing = 8,
                                                   .overflowAlignment = OverflowBarAlignment::end},
                                 chips()));
}
BENCHMARK(BM_OverflowBarLayout1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
