// The daily draw sheet at 1280 x 880: one highlight move while a draw spins (built, laid out and
// recorded; and rasterised), and opening the sheet over a loaded day.

#include <benchmark/benchmark.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/lottery.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

// Measures the draw sheet over an account world whose lottery routes return fixed JSON. A helper
// signs in and loads the day first, so neither is timed. The highlight benchmarks keep a draw
// unanswered and time single steps of its spin, while the opening benchmark swaps the sheet in for
// an empty view and takes it out again with the clock paused. The view tester and the app scopes
// share this one size.
const engine::Size kSize{1280, 880};

ViewPtr scopes(reactive::Container& container, ViewPtr child) {
    return velquin::testing::withAppScopes(container, std::move(child), {.size = kSize});
}

// A signed-in world whose day is loaded; a draw answers after `drawDelayMs`.
std::unique_ptr<testing::AccountWorld> world(int drawDelayMs) {
    auto w = std::make_unique<testing::AccountWorld>();
    // Both route handlers capture this lambda by value, since they outlive the function that
    // declares it. Each call builds a new JSON state, so a draw leaves the chances at 3.
    auto state = [] {
        base::Json grid = base::Json::array();
        // Even cells are traffic and odd ones coupons; cell 6 is the single unavailable one.
        for (int i = 0; i < 8; ++i)
            grid.push_back({{"index", i},
                            {"kind", i % 2 ? "coupon" : "traffic"},
                            {"label", "Prize " + std::to_string(i)},
                            {"available", i != 6}});
        return base::Json{{"enabled", true},
                          {"day", "2026-03-05"},
                          {"chances", 3},
                          {"grid", grid},
                          {"today", base::Json::array()}};
    };
    w->routes["GET user/lottery"] = [state](const net::HttpRequest&, const base::Json&) {
        return testing::Answer{200, {{"data", state()}}};
    };
    // The result names cell 2, which is a traffic cell in the grid too, and echoes the caller's
    // `request_id` so the answer carries the same id as its request.
    w->routes["POST user/lottery/draw"] = [state, drawDelayMs](const net::HttpRequest&,
                                                               const base::Json& body) {
        return testing::Answer{
            200,
            {{"data",
              {{"result",
                {{"id", 1}, {"cell", 2}, {"kind", "traffic"}, {"request_id", body["request_id"]}}},
               {"state", state()}}}},
            drawDelayMs};
    };
    w->run(w->account().login("demo@velquin.test", "p"));
    // Runs after the login and completes before the world is handed back, so a sheet pumped later
    // finds the day loaded.
    w->run(w->container->notifier(platformLotteryProvider).refresh());
    return w;
}

// `raster`: the frame drawn to pixels too, not only built, laid out and recorded.
void highlightMoveFrame(benchmark::State& state, bool raster) {
    engine::ensureGuiApplication();
    // A billion milliseconds is about 11.6 days and still fits in an int. The draw stays pending,
    // so the highlight has no result to stop at.
    auto w = world(1'000'000'000);
    engine::ViewTester tester(kSize);
    tester.pumpView(scopes(*w->container, make<LotterySheet>()));
    tester.pumpAndSettle();
    engine::Element* start =
        tester.find(tester.findByKey(engine::valueKey(QStringLiteral("lottery-start"))));
    tester.tap(start);
    // A fixed advance rather than a settle, because a spin that waits for its answer does not come
    // to rest. It also keeps the start of the spin out of the timing.
    tester.pump(600ms);
    for (auto _ : state) {
        // One 60 ms step: the move and the frame it asks for.
        tester.pump(60ms);
        if (raster)
            benchmark::DoNotOptimize(tester.render());
    }
}
void BM_HighlightMoveFrame(benchmark::State& state) {
    highlightMoveFrame(state, false);
}
BENCHMARK(BM_HighlightMoveFrame)->Unit(benchmark::kMillisecond);
void BM_HighlightMoveFrameRasterised(benchmark::State& state) {
    highlightMoveFrame(state, true);
}
BENCHMARK(BM_HighlightMoveFrameRasterised)->Unit(benchmark::kMillisecond);

void BM_OpenSheet(benchmark::State& state) {
    engine::ensureGuiApplication();
    auto w = world(0);
    engine::ViewTester tester(kSize);
    // The first iteration then starts from an empty view, as the later ones do.
    tester.pumpView(scopes(*w->container, make<engine::SizedBox>(0.0, 0.0)));
    for (auto _ : state) {
        tester.pumpView(scopes(*w->container, make<LotterySheet>()));
        benchmark::DoNotOptimize(tester.render());
        // Removing the sheet is not timed, but it has to happen: otherwise the next pass would
        // pump over a sheet already in place instead of opening one.
        state.PauseTiming();
        tester.pumpView(scopes(*w->container, make<engine::SizedBox>(0.0, 0.0)));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSheet)->Unit(benchmark::kMillisecond);

}  // namespace
