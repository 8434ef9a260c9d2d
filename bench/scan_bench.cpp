// The scan page at 1280 x 880 with the camera running: one 16-ms frame of the running border
// and beam.

#include <benchmark/benchmark.h>

#include "app/pages/scan.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "platform/barcode_scanner.h"

namespace {

using engine::make;
using namespace velquin;

void BM_ScanPageRunningFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    engine::ViewTester tester({1280, 880});
    auto scanner = std::make_shared<platform::FakeBarcodeScanner>();
    reactive::Container container;
    tester.pumpView(testing::withAppScopes(container, make<ScanPage>(scanner)));
    // The camera delivers: the effect starts.
    platform::ScannerState running;
    running.running = true;
    running.torch = platform::TorchState::off;
    scanner->show(running);
    tester.pump(std::chrono::milliseconds(700));
    engine::FrameHost& host = tester.host();
    const engine::FrameTimings before = host.totalTimings();
    for (auto _ : state) {
        tester.pump(std::chrono::milliseconds(16));
        benchmark::DoNotOptimize(tester.render());
    }
    // The frame's phases: the effect repaints (paint) and its area is rastered again (raster).
    const engine::FrameTimings& after = host.totalTimings();
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = (after.buildMs - before.buildMs) / n;
    state.counters["layout_ms"] = (after.layoutMs - before.layoutMs) / n;
    state.counters["paint_ms"] = (after.paintMs - before.paintMs) / n;
    state.counters["raster_ms"] = (after.rasterMs - before.rasterMs) / n;
}
BENCHMARK(BM_ScanPageRunningFrame)->Unit(benchmark::kMillisecond);

}  // namespace
