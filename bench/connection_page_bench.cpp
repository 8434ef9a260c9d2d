// Frames of the connected connection page at 1280 × 880: the mascot animating and the speed
// card taking a new traffic sample once a second (every 60 frames), also with an assistive
// tool listening (the semantics tree kept). Reports the slowest frame (by its thread's CPU
// time) beside the mean, and how many repaint boundaries a sample adds to its frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/connection.h"
#include "app/views/tests/app_scopes.h"
#include "bench/app_assets.h"
#include "engine/testing/frame_clock.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace {

using namespace velquin;
using engine::make;
using namespace std::chrono_literals;

void connectedPageFrames(benchmark::State& state, bool assistiveTool) {
    engine::ensureGuiApplication();
    if (!bench::appAssetsFound(state))
        return;
    testing::AccountWorld w;
    w.run(w.account().login("demo@velquin.test", "pass"));
    w.container->notifier(runTimeProvider).setState(int64_t(1));
    w.container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    engine::ViewTester t({1280, 880});
    t.pumpView(velquin::testing::withAppScopes(*w.container, make<SimpleConnectionView>(),
                                               {.size = engine::Size{1280, 880}}));
    if (assistiveTool) {
        t.semantics();
    }
    t.pump(100ms);
    int frames = 0;
    double slowest = 0;
    // Repaint boundaries repainted on the frames that take a sample and on the others.
    const engine::FrameStats& stats = t.host().pipeline().stats();
    int tickFrames = 0, tickRepaints = 0, otherRepaints = 0;
    for (auto _ : state) {
        const engine::FrameClock clock;
        // A sample's repaint may land on its own frame or the next one: both count as its.
        const bool tick = frames % 60 <= 1;
        if (frames % 60 == 0) {
            w.container->notifier(trafficsProvider).addTraffic(Traffic{1.0e5 + frames, 2.0e6});
        }
        const int repaintsBefore = stats.repaints;
        t.pump(16ms);
        benchmark::DoNotOptimize(t.render());
        slowest = std::max(slowest, clock.cpuMs());
        (tick ? tickRepaints : otherRepaints) += stats.repaints - repaintsBefore;
        tickFrames += tick ? 1 : 0;
        ++frames;
    }
    state.counters["slowest_ms"] = slowest;
    // What a sample adds to the repaints of its two frames: 1 when only the speed card's
    // boundary repaints for it.
    const double otherMean = double(otherRepaints) / std::max(frames - tickFrames, 1);
    const int ticks = std::max(tickFrames / 2, 1);
    state.counters["frame_repaints"] = otherMean;
    state.counters["tick_extra_repaints"] = (tickRepaints - 2 * otherMean * ticks) / ticks;
}
void BM_ConnectedPageFrame(benchmark::State& state) {
    connectedPageFrames(state, false);
}
BENCHMARK(BM_ConnectedPageFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_ConnectedPageFrameWithAssistiveTool(benchmark::State& state) {
    connectedPageFrames(state, true);
}
BENCHMARK(BM_ConnectedPageFrameWithAssistiveTool)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
