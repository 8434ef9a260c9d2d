// Layout cost of the scroll views over 1,000 children: a reversed list, a shrink-wrapped
// list nested in a single-child scroll view (every row laid out), and a horizontal
// single-child scroll view of a row of chips. Each iteration narrows or widens the window by a
// pixel across the scroll axis, so every child is laid out again; `layout_ms` is the layout phase
// of that frame.
#include <benchmark/benchmark.h>

#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

const Size kSize(1280, 880);
constexpr int kChildren = 1000;

ViewPtr row(BuildContext&, int i) {
    Container::Options o;
    o.color = i % 2 ? colorFromArgb(0xFFFFFFFF) : colorFromArgb(0xFFFAF9FD);
    o.padding = EdgeInsets::symmetric(20, 8);
    o.height = 48;
    return make<Container>(o);
}

// `across`: nudges the height instead (the cross axis of a horizontal view).
void runLayouts(benchmark::State& state, ViewPtr view, bool across = false) {
    ViewTester tester(kSize);
    tester.pumpView(std::move(view));
    double layoutMs = 0;
    int64_t frames = 0;
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        const double d = narrow ? 1 : 0;
        tester.setSize(across ? Size(kSize.width(), kSize.height() - d)
                              : Size(kSize.width() - d, kSize.height()));
        tester.pump();
        layoutMs += tester.host().lastTimings().layoutMs;
        ++frames;
    }
    const double n = double(std::max<int64_t>(1, frames));
    state.counters["layout_ms"] = layoutMs / n;
}

// Shrink-wrapped inside a single-child scroll view, so every row is laid out and placed from
// the bottom edge.
void BM_ReversedListLayout(benchmark::State& state) {
    ScrollViewOptions o;
    o.reverse = true;
    o.shrinkWrap = true;
    o.physics = std::make_shared<const NeverScrollableScrollPhysics>();
    runLayouts(state, make<SingleChildScrollView>(
                          make<ListView>(SliverChildBuilderDelegate{row, kChildren, true},
                                         std::nullopt, std::nullopt, o)));
}
BENCHMARK(BM_ReversedListLayout)->Unit(benchmark::kMillisecond);

void BM_ShrinkWrapListLayout(benchmark::State& state) {
    ScrollViewOptions o;
    o.shrinkWrap = true;
    o.physics = std::make_shared<const NeverScrollableScrollPhysics>();
    runLayouts(state, make<SingleChildScrollView>(
                          make<ListView>(SliverChildBuilderDelegate{row, kChildren, true},
                                         std::nullopt, std::nullopt, o)));
}
BENCHMARK(BM_ShrinkWrapListLayout)->Unit(benchmark::kMillisecond);

void BM_HorizontalScrollViewLayout(benchmark::State& state) {
    std::vector<ViewPtr> chips;
    for (int i = 0; i < kChildren; ++i) {
        Container::Options o;
        o.color = colorFromArgb(0xFFE8DEF8);
        o.padding = EdgeInsets::symmetric(12, 6);
        chips.push_back(make<Container>(o, make<SizedBox>(60.0, 20.0)));
    }
    FlexConfig config = rowConfig();
    config.spacing = 8;
    runLayouts(state,
               make<Align>(Alignment::topLeft(),
                           make<SingleChildScrollView>(engine::row(std::move(chips), config),
                                                       ScrollAxis::horizontal)),
               true);
}
BENCHMARK(BM_HorizontalScrollViewLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
