#include <benchmark/benchmark.h>

#include <vector>

#include "reactive/reactive.h"

namespace {

const reactive::StateProvider<int> sourceProvider("sourceProvider", 0);
const reactive::Provider<int> halfProvider("halfProvider", [](reactive::Ref& ref) {
    return ref.watch(sourceProvider, [](int v) { return v / 2; });
});

// One change that reaches 1,000 listeners of the notifier.
void BM_ChangeReaches1000Listeners(benchmark::State& state) {
    reactive::Container c;
    long heard = 0;
    std::vector<reactive::Subscription> subs;
    for (int i = 0; i < 1000; ++i) {
        subs.push_back(c.listen<int>(sourceProvider, [&](const auto&, int) { ++heard; }));
    }
    auto& n = c.notifier(sourceProvider);
    int v = 0;
    for (auto _ : state) {
        n.setState(++v);
    }
    benchmark::DoNotOptimize(heard);
    state.counters["listeners"] = 1000;
}
BENCHMARK(BM_ChangeReaches1000Listeners);

// The same through a derived projection: 1,000 listeners of a derived value.
void BM_ChangeReaches1000ListenersThroughDerived(benchmark::State& state) {
    reactive::Container c;
    long heard = 0;
    std::vector<reactive::Subscription> subs;
    for (int i = 0; i < 1000; ++i) {
        subs.push_back(c.listen<int>(halfProvider, [&](const auto&, int) { ++heard; }));
    }
    auto& n = c.notifier(sourceProvider);
    int v = 0;
    for (auto _ : state) {
        v += 2;
        n.setState(v);
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_ChangeReaches1000ListenersThroughDerived);

}  // namespace
