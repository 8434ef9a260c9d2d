// The app's own QR symbols (a version-40 text, split into placement and mask scoring) and the
// lines page's order of 2,000 lines in 120 countries, both run on the UI thread.

#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/ui/qr_matrix.h"
#include "app/views/simple/line_order.h"

namespace {

using namespace velquin;

// These are the most bytes a version-40 symbol holds at level H (1273) and level M (2331). A
// lower-case letter is outside QR's alphanumeric set, so the text needs byte mode; one more
// character would not fit.
std::string longest(bool high) {
    return std::string(high ? 1273 : 2331, 'q');
}

// The argument picks the level: 0 is M, 1 is H. This times the whole encoding; the next two time
// its parts.
void BM_QrEncodeVersion40(benchmark::State& state) {
    const bool high = state.range(0) != 0;
    const std::string text = longest(high);
    for (auto _ : state)
        benchmark::DoNotOptimize(QrMatrix::encode(text, high));
    state.SetLabel(high ? "level H" : "level M");
}
BENCHMARK(BM_QrEncodeVersion40)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QrPlaceVersion40(benchmark::State& state) {
    const bool high = state.range(0) != 0;
    const std::string text = longest(high);
    for (auto _ : state)
        benchmark::DoNotOptimize(qr_detail::place(text, high));
    state.SetLabel(high ? "level H" : "level M");
}
BENCHMARK(BM_QrPlaceVersion40)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QrMaskScoresVersion40(benchmark::State& state) {
    const bool high = state.range(0) != 0;
    // Placed once, outside the loop, so only the scoring is timed. The result is dereferenced
    // without a check because the text fits the largest symbol.
    const qr_detail::PlacedSymbol placed = *qr_detail::place(longest(high), high);
    for (auto _ : state)
        benchmark::DoNotOptimize(qr_detail::maskScores(placed));
    state.SetLabel(high ? "level H" : "level M");
}
BENCHMARK(BM_QrMaskScoresVersion40)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Line {
    std::string country;
    std::optional<int> delay;
    bool locked;
};

void BM_OrderSimpleLines(benchmark::State& state) {
    // A fixed seed gives the same lines in every run, so results can be compared.
    std::mt19937 random(7);
    std::vector<Line> lines;
    for (int i = 0; i < 2000; ++i) {
        // Of ten kinds, 0 to 5 get a delay from 20 to 919, 6 gets a delay of 0, and 7 to 9 get
        // none; 9 is also locked. The order thus meets each of these cases, with about 60 % of the
        // lines having a positive delay.
        const int kind = static_cast<int>(random() % 10);
        std::optional<int> delay;
        if (kind < 6)
            delay = 20 + static_cast<int>(random() % 900);
        else if (kind == 6)
            delay = 0;
        // 2,000 lines over C0 to C119 give about 17 lines to a country.
        lines.push_back({"C" + std::to_string(random() % 120), delay, kind == 9});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(orderSimpleLines(
            lines, [](const Line& l) -> const std::string& { return l.country; },
            [](const Line& l) { return l.delay; }, [](const Line& l) { return l.locked; }));
}
BENCHMARK(BM_OrderSimpleLines)->Unit(benchmark::kMicrosecond);

}  // namespace
