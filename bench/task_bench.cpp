// Round trips of a task through the executor.
#include <benchmark/benchmark.h>

#include "base/completer.h"
#include "base/delay.h"
#include "base/task.h"
#include "base/virtual_loop.h"
#include "base/worker.h"

using namespace std::chrono_literals;

namespace {

base::Task<int> awaitCompleter(base::Completer<int>& c) {
    co_return co_await c;
}

// Start a task, suspend on a completer, complete it, resume on the next executor turn.
void BM_TaskCompleterRoundTrip(benchmark::State& state) {
    base::VirtualLoop loop;
    for (auto _ : state) {
        base::Completer<int> c;
        auto t = awaitCompleter(c);
        c.complete(1);
        loop.runUntilIdle();
        benchmark::DoNotOptimize(t.result());
    }
}
BENCHMARK(BM_TaskCompleterRoundTrip);

base::Task<int> awaitDelay() {
    co_await base::delay(0ms);
    co_return 1;
}

// A task through a zero-delay timer of the executor.
void BM_TaskTimerRoundTrip(benchmark::State& state) {
    base::VirtualLoop loop;
    for (auto _ : state) {
        auto t = awaitDelay();
        loop.runUntilIdle();
        benchmark::DoNotOptimize(t.result());
    }
}
BENCHMARK(BM_TaskTimerRoundTrip);

base::Task<int> awaitWorker() {
    co_return co_await base::onWorker([] { return 1; });
}

// UI thread → worker pool → posted back and resumed.
void BM_TaskWorkerRoundTrip(benchmark::State& state) {
    base::VirtualLoop loop;
    for (auto _ : state) {
        auto t = awaitWorker();
        loop.runUntilIdle();
        benchmark::DoNotOptimize(t.result());
    }
}
BENCHMARK(BM_TaskWorkerRoundTrip)->UseRealTime();

}  // namespace
