// FixedList append at the bound of the log list: constant time, no allocation per append.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/models/fixed_list.h"
#include "bench/alloc_counter.h"

namespace {

struct LogLine {
    int level;
    std::string payload;
    std::string dateTime;
};

// Appends of an int at capacity; the list is full before timing starts.
void BM_FixedListAppendAtCapacity(benchmark::State& state) {
    const auto capacity = state.range(0);
    velquin::FixedList<int64_t> list(capacity);
    for (int64_t i = 0; i < capacity; ++i) {
        list = list.append(i);
    }
    long before = gAllocations.load();
    int64_t i = 0;
    for (auto _ : state) {
        list = list.append(i++);
        benchmark::DoNotOptimize(list);
    }
    state.counters["allocs_per_append"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                           static_cast<double>(state.iterations()));
    state.SetComplexityN(capacity);
}
BENCHMARK(BM_FixedListAppendAtCapacity)->Arg(500)->Arg(5000)->Arg(50000)->Complexity();

// Log lines moved in, made in batches outside the timing: the list itself allocates
// nothing; the strings are the caller's.
void BM_FixedListAppendLogLineAtCapacity(benchmark::State& state) {
    constexpr int kBatch = 1000;
    velquin::FixedList<LogLine> list(5000);
    const std::string payload(80, 'x');
    for (int i = 0; i < 5000; ++i) {
        list = list.append({1, payload, "2026-01-01 00:00:00"});
    }
    std::vector<LogLine> batch;
    long listAllocations = 0;
    while (state.KeepRunningBatch(kBatch)) {
        state.PauseTiming();
        batch.assign(kBatch, LogLine{1, payload, "2026-01-01 00:00:00"});
        long before = gAllocations.load();
        state.ResumeTiming();
        for (auto& line : batch) {
            list = list.append(std::move(line));
        }
        listAllocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(list);
    }
    state.counters["allocs_per_append"] = benchmark::Counter(
        static_cast<double>(listAllocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FixedListAppendLogLineAtCapacity);

}  // namespace
