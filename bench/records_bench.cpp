// Settings records: decode and encode of a large preferences file, and the salvage of a
// damaged list (whose cost must stay within quadratic growth).

#include <benchmark/benchmark.h>

#include "app/models/config.h"
#include "base/json.h"
#include "base/log.h"

namespace {

using velquin::Config;
using velquin::Json;

// A preferences file whose overlay holds 1,000 host overrides and 1,000 DNS policies.
std::string preferencesWithOverrides(int entries) {
    Config c;
    for (int i = 0; i < entries; ++i) {
        c.patchClashConfig.hosts.set("host" + std::to_string(i) + ".lan",
                                     "10.0.0." + std::to_string(i % 250));
        c.patchClashConfig.dns.nameserverPolicy.set("+.site" + std::to_string(i) + ".example",
                                                    "https://dns.example/dns-query");
    }
    Json file = Json::object();
    file["velquin.config"] = base::dumpCompact(c.toJson());
    file["velquin.version"] = 1;
    return base::dumpCompact(file);
}

void BM_PreferencesDecodeEncode(benchmark::State& state) {
    std::string text = preferencesWithOverrides(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Json file = Json::parse(text);
        Json stored = Json::parse(file["velquin.config"].get<std::string>());
        Config config = Config::realFromJson(&stored);
        file["velquin.config"] = base::dumpCompact(config.toJson());
        benchmark::DoNotOptimize(base::dumpCompact(file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PreferencesDecodeEncode)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every tenth Wi-Fi name is damaged (a number), so the settings salvage runs.
void BM_SalvageDamagedList(benchmark::State& state) {
    Json stored = Json::object();
    Json ssids = Json::array();
    for (int i = 0; i < state.range(0); ++i) {
        if (i % 10 == 5)
            ssids.push_back(i);
        else
            ssids.push_back("wifi-" + std::to_string(i));
    }
    stored["excludeSSIDs"] = ssids;
    base::RecordingLogSink quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Config::realFromJson(&stored));
        quiet.clear();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SalvageDamagedList)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
