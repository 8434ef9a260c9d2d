// The QR import's analysis of a picked image (1280 x 880, two codes), and connectivity
// result lists from the native report to the end of the network-change handling.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/manager/network_change.h"
#include "app/state.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "platform/connectivity.h"
#include "platform/qr_codes.h"

namespace {

using namespace velquin;
using R = platform::ConnectivityResult;

// The image is written once before the loop, so the timed part is opening the file, decoding it
// and finding the codes. The count of the last pass is checked after the loop.
void BM_QrAnalysisOfTwoCodes(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from overwriting each other's
    // image.
    const auto file = std::filesystem::temp_directory_path() /
                      ("velquin-qr-bench-" + std::to_string(::getpid()) + ".png");
    platform::writeQrCodesPng({"plain text", "https://sub.example.com/api/v1/client/subscribe?t=1"},
                              file.string(), 360, 1280, 880);
    size_t found = 0;
    for (auto _ : state)
        found = platform::readQrCodes(file.string()).size();
    // Removed before the check, so a failed run leaves no image behind either.
    std::filesystem::remove(file);
    if (found != 2)
        state.SkipWithError("the codes were not found");
}
BENCHMARK(BM_QrAnalysisOfTwoCodes)->Unit(benchmark::kMillisecond);

// A silent log: the lines themselves are not what is measured.
class NullSink final : public base::LogSink {
public:
    void write(base::LogLevel, std::string_view) override {}
};

void BM_ConnectivityResultLists(benchmark::State& state) {
    NullSink sink;
    // The sink is a local object, so the previous one is put back at the end; otherwise the log
    // would keep a pointer to a dead object.
    base::LogSink* previous = base::setLogSink(&sink);
    const platform::ConnectivityResults lists[] = {
        {R::wifi}, {R::wifi, R::vpn}, {R::ethernet, R::vpn}, {R::ethernet}, {R::none}};
    constexpr int kLists = 1000;
    for (auto _ : state) {
        // Each pass builds a new loop, container, monitor and handler with the timer stopped, and
        // tears them down the same way.
        state.PauseTiming();
        {
            // Declared first and so destroyed last, after the subscription, handler and monitor
            // that work on it.
            base::VirtualLoop loop;
            globalState().setContainer(makeContainer({}));
            auto native = std::make_shared<platform::FakeConnectivity>();
            platform::ConnectivityMonitor monitor(native);
            NetworkChangeHandler handler;
            auto sub = monitor.results().listen([&](const platform::ConnectivityResults& r) {
                handler.handleConnectivityChanged(r).detach();
            });
            state.ResumeTiming();
            for (int i = 0; i < kLists; ++i) {
                // The index cycles through the five lists, so a report differs from the one before
                // it, also at the wrap from none back to wifi.
                native->report(lists[i % 5]);
                loop.runUntilIdle();
            }
            state.PauseTiming();
            globalState().setContainer(nullptr);
        }
        state.ResumeTiming();
    }
    base::setLogSink(previous);
    // The rate is lists per second and its inverse is seconds per list: 5 ms for one pass of 1,000
    // lists gives 0.000005, shown as 5u.
    state.counters["us_per_list"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLists,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ConnectivityResultLists)->Unit(benchmark::kMillisecond);

}  // namespace
