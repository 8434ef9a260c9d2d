#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/models/proxy_selection.h"
#include "reactive/reactive.h"

namespace {

using namespace velquin;

constexpr int kProxies = 5000;
const std::string kUrl = "https://cp.cloudflare.com/generate_204";

struct DelayMapView {
    explicit DelayMapView(DelayMap m) : map(std::move(m)) {}
    DelayMap map;
    uint64_t version = 0;
    bool operator==(const DelayMapView& o) const { return version == o.version; }
};

std::vector<Group> makeGroups() {
    Group main;
    main.name = "Proxy";
    main.type = GroupType::Selector;
    main.testUrl = kUrl;
    Group auto_;
    auto_.name = "Auto";
    auto_.type = GroupType::URLTest;
    for (int i = 0; i < kProxies; ++i) {
        Proxy p{"node-" + std::to_string(i), "Shadowsocks", std::nullopt, std::nullopt};
        main.all.push_back(p);
        auto_.all.push_back(p);
    }
    main.all.push_back(Proxy{"Auto", "URLTest", std::nullopt, std::nullopt});
    auto_.now = "node-17";
    return {main, auto_};
}

DelayMapView makeDelays() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-1, 900);
    DelayMap map;
    auto& byName = map[kUrl];
    for (int i = 0; i < kProxies; ++i) {
        if (i % 10 != 0) {  // every tenth node not measured
            byName["node-" + std::to_string(i)] = d(rng);
        }
    }
    return DelayMapView(std::move(map));
}

const reactive::StateProvider<std::vector<Group>> benchGroupsProvider("groupsProvider", {});
const reactive::StateProvider<SelectedMap> benchSelectedProvider("selectedMapProvider", {});
const reactive::StateProvider<DelayMapView> benchDelaysProvider("delayDataSourceProvider",
                                                                DelayMapView(DelayMap{}));

const reactive::Provider<std::vector<Group>> sortedGroupsProvider(
    "sortedGroupsProvider", [](reactive::Ref& ref) {
        const auto& groups = ref.watch(benchGroupsProvider);
        const auto& delays = ref.watch(benchDelaysProvider);
        const auto& selected = ref.watch(benchSelectedProvider);
        return computeSort(groups, ProxiesSortType::delay, delays.map, selected, kUrl);
    });

const reactive::Provider<SelectedProxyState> realSelectionProvider(
    "realSelectedProxyStateProvider(Proxy)", [](reactive::Ref& ref) {
        return computeRealSelectedProxyState("Proxy", ref.watch(benchGroupsProvider),
                                             ref.watch(benchSelectedProvider));
    });

// Sorting the members of a 5,000-proxy group by delay, alone.
void BM_SortFiveThousandByDelay(benchmark::State& state) {
    auto groups = makeGroups();
    auto delays = makeDelays();
    for (auto _ : state) {
        auto sorted = computeSort({groups[0]}, ProxiesSortType::delay, delays.map, {}, kUrl);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortFiveThousandByDelay)->Unit(benchmark::kMillisecond);

void BM_SortFiveThousandByName(benchmark::State& state) {
    auto groups = makeGroups();
    for (auto _ : state) {
        auto sorted = computeSort({groups[0]}, ProxiesSortType::name, {}, {}, kUrl);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortFiveThousandByName)->Unit(benchmark::kMillisecond);

// A new delay batch reaching the derived, listened-to sorted list and real selection.
void BM_DerivedSortAndSelectionOnDelayChange(benchmark::State& state) {
    reactive::Container c;
    c.notifier(benchGroupsProvider).setState(makeGroups());
    c.notifier(benchSelectedProvider).setState(SelectedMap{{"Proxy", "Auto"}});
    auto base = makeDelays();
    long heard = 0;
    auto a = c.listen<std::vector<Group>>(sortedGroupsProvider,
                                          [&](const auto&, const auto&) { ++heard; });
    auto b = c.listen<SelectedProxyState>(realSelectionProvider,
                                          [&](const auto&, const auto&) { ++heard; });
    uint64_t version = 0;
    for (auto _ : state) {
        DelayMapView next = base;
        next.version = ++version;
        c.notifier(benchDelaysProvider).setState(std::move(next));
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_DerivedSortAndSelectionOnDelayChange)->Unit(benchmark::kMillisecond);

// A selection change: the sorted list and the real selection both follow it.
void BM_DerivedOnSelectionChange(benchmark::State& state) {
    reactive::Container c;
    c.notifier(benchGroupsProvider).setState(makeGroups());
    c.notifier(benchDelaysProvider).setState(makeDelays());
    auto a = c.listen<std::vector<Group>>(sortedGroupsProvider, [](const auto&, const auto&) {});
    auto b = c.listen<SelectedProxyState>(realSelectionProvider, [](const auto&, const auto&) {});
    int i = 0;
    for (auto _ : state) {
        c.notifier(benchSelectedProvider)
            .setState(SelectedMap{{"Proxy", "node-" + std::to_string(++i % kProxies)}});
    }
}
BENCHMARK(BM_DerivedOnSelectionChange)->Unit(benchmark::kMillisecond);

}  // namespace
