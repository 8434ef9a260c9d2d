// The variable-extent list at scale: a scroll frame of a 100,000-row list of decorated rows at
// 1280 x 880, a scroll-bar jump to its middle (one screen of rows, not the rows in between),
// and the extent list's queries against naive prefix sums.

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sliver_list/extent_list.h"
#include "orlith_ui/theme.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);
constexpr int kRows = 100000;

// The caller keeps the controller and the list gets the same one, so the benchmarks can jump
// without touching the tree. Every third row (0, 3, 6) has a second line, which gives the list two
// kinds of row to lay out.
ViewPtr page(const engine::ScrollControllerPtr& controller) {
    MediaQueryData media;
    media.size = kPage;
    SliverOrlithList::Options list;
    list.itemCount = kRows;
    // The benchmarks multiply row counts by the same 64 to aim at a part of the list, so a new
    // estimate has to be changed there too.
    list.estimatedItemExtent = 64;
    list.itemBuilder = [](engine::BuildContext&, int i) -> ViewPtr {
        DecorationListItem::Options o;
        o.onTap = [] {};
        if (i % 3 == 0)
            o.subtitle = engine::text(QString("Second line %1").arg(i));
        return make<DecorationListItem>(engine::text(QString("Row %1").arg(i)), o);
    };
    engine::ScrollViewOptions scroll;
    scroll.controller = controller;
    return make<MediaQuery>(
        media,
        make<Theme>(ThemeData::create(), make<engine::Directionality>(
                                             engine::TextDirection::ltr,
                                             make<OrlithListView>(list, std::nullopt, scroll))));
}

// The members declared below the constructor are initialized before its body runs, so the
// controller, tester and frame length are ready for the first pump.
struct ListFixture {
    ListFixture() {
        engine::ensureGuiApplication();
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        tester.pumpView(page(controller));
        tester.pump(frame);
    }
    // Draws one whole frame at `pixels`. The jump comes first, so that the pump lays out the rows
    // at the new offset and the render draws them.
    void frameAt(double pixels) {
        controller->jumpTo(pixels);
        tester.pump(frame);
        benchmark::DoNotOptimize(tester.render());
    }
    engine::ScrollControllerPtr controller = std::make_shared<engine::ScrollController>();
    engine::ViewTester tester{kPage};
    const engine::Duration frame = engine::Duration(16667);
};

// Steady scrolling by 40 px a frame in the middle of the list.
void BM_ListScrollFrame(benchmark::State& state) {
    ListFixture f;
    // 64 x 100,000 / 2 = 3,200,000 px, the middle by the estimated extent.
    double start = 64.0 * kRows / 2;
    f.frameAt(start);
    // The first call jumps and the second fills the cache area, so neither cost falls on the first
    // timed frame.
    f.frameAt(start);
    // Scrolling goes on from where the controller stands after both frames, which need not be the
    // offset that was asked for.
    double pixels = f.controller->offset();
    int frames = 0;
    for (auto _ : state) {
        // Going back to the middle every 500 frames limits the drift to about 500 x 40 = 20,000
        // px, so a long run does not reach the end of the list.
        if (++frames % 500 == 0) {
            state.PauseTiming();
            pixels = start;
            f.frameAt(pixels);
            f.frameAt(pixels);
            pixels = f.controller->offset();
            state.ResumeTiming();
        }
        pixels += 40;
        f.frameAt(pixels);
    }
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMillisecond);

// A thumb drag from the top to the middle: the frame of the jump, and the next one, which
// fills the cache area.
void BM_ScrollbarJumpToMiddle(benchmark::State& state) {
    ListFixture f;
    // The fixed seed gives every run the same series of targets.
    std::mt19937 random(7);
    double jumpMs = 0, nextMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each jump starts from a settled top: one frame to get there and one to fill the cache
        // area, both untimed.
        f.frameAt(0);
        f.frameAt(0);
        // The random part runs from 0 to 0.999, so targets lie between 45% and 54.99% of 6,400,000
        // px: 2,880,000 to 3,519,360. Changing the target keeps the jumps from landing on the same
        // rows each time.
        double middle = 64.0 * kRows * (0.45 + 0.1 * double(random() % 1000) / 1000);
        state.ResumeTiming();
        // The library's own time covers both frames together; these clock readings split it into
        // the two counters.
        auto t0 = std::chrono::steady_clock::now();
        f.frameAt(middle);
        auto t1 = std::chrono::steady_clock::now();
        // Jumping to the current offset moves nothing, but still runs the second frame.
        f.frameAt(f.controller->offset());
        auto t2 = std::chrono::steady_clock::now();
        jumpMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        nextMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["jump_frame_ms"] = jumpMs / double(state.iterations());
    state.counters["next_frame_ms"] = nextMs / double(state.iterations());
}
BENCHMARK(BM_ScrollbarJumpToMiddle)->Unit(benchmark::kMillisecond);

// Gives whole numbers from 40 to 119, whose sums are exact in a double. The fixed seed means the
// tree and the naive benchmarks work on the same extents.
std::vector<double> extents() {
    std::mt19937 random(11);
    std::vector<double> out(kRows);
    for (double& e : out)
        e = 40 + double(random() % 80);
    return out;
}

ExtentList filled(const std::vector<double>& values) {
    ExtentList list;
    // The callback can be asked without an index, and then answers 0.0; with one, it gives that
    // row's extent.
    list.resize(values.size(), [&](std::optional<std::size_t> i) { return i ? values[*i] : 0.0; });
    (void)list.offsetForIndex(0);  // builds the tree
    return list;
}

void BM_OffsetForIndex(benchmark::State& state) {
    auto values = extents();
    ExtentList list = filled(values);
    std::size_t i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 100,000, so the walk visits every index before repeating one.
        // It wraps after 13 steps: 102,947 becomes 2,947.
        i = (i + 7919) % kRows;
        benchmark::DoNotOptimize(list.offsetForIndex(i));
    }
}
BENCHMARK(BM_OffsetForIndex);

void BM_IndexForOffset(benchmark::State& state) {
    auto values = extents();
    ExtentList list = filled(values);
    double total = list.totalExtent(), x = 0;
    for (auto _ : state) {
        // fmod keeps x at or above 0 and below the total, so each query falls inside the list.
        x = std::fmod(x + 7919.5, total);
        benchmark::DoNotOptimize(list.indexForOffset(x));
    }
}
BENCHMARK(BM_IndexForOffset);

// The same two queries by summing the extents, as a list without the tree would.
void BM_NaiveOffsetForIndex(benchmark::State& state) {
    auto values = extents();
    std::size_t i = 0;
    for (auto _ : state) {
        i = (i + 7919) % kRows;
        // Sums the rows before `i`, so index 0 gives 0 and the cost grows with the index. The 0.0
        // makes accumulate add in double; a plain 0 would make the sum an int.
        benchmark::DoNotOptimize(std::accumulate(values.begin(), values.begin() + long(i), 0.0));
    }
}
BENCHMARK(BM_NaiveOffsetForIndex);

void BM_NaiveIndexForOffset(benchmark::State& state) {
    auto values = extents();
    double total = std::accumulate(values.begin(), values.end(), 0.0), x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 7919.5, total);
        double sum = 0;
        std::size_t i = 0;
        // With `<=`, an offset on the edge between two rows belongs to the later one: for extents
        // 50 and 60, x = 49.5 gives row 0 and x = 50 gives row 1.
        while (i < values.size() && sum + values[i] <= x)
            sum += values[i++];
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_NaiveIndexForOffset);

// Growing an empty list by 100,000 rows that share an estimate: one fill and one product.
void BM_GrowWithCommonEstimate(benchmark::State& state) {
    for (auto _ : state) {
        ExtentList list;
        // The answer is the same with or without an index, so all rows share one extent and the
        // total is 100,000 x 64 = 6,400,000.
        list.resize(kRows, [](std::optional<std::size_t>) { return 64.0; });
        benchmark::DoNotOptimize(list.totalExtent());
    }
}
BENCHMARK(BM_GrowWithCommonEstimate)->Unit(benchmark::kMicrosecond);

}  // namespace
