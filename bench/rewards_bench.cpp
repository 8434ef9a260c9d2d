// The agent programme's checks as the withdraw screen runs them on every keystroke, and reading
// a ledger page of 20 commissions from the service's answer text.

#include <benchmark/benchmark.h>

#include <string>

#include "app/common/platform_agent.h"
#include "app/common/platform_reward_api.h"
#include "base/json.h"

namespace {

using base::Json;

void BM_IsTronAddress(benchmark::State& state) {
    const std::string valid = "T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxm";
    for (auto _ : state)
        benchmark::DoNotOptimize(velquin::isTronAddress(valid));
}
BENCHMARK(BM_IsTronAddress)->Unit(benchmark::kNanosecond);

// The amount starts at the rule's minimum and climbs past `freeFeeAmount` at 20000, so the run
// covers amounts on both sides of that limit and none below the minimum.
void BM_EstimateAgentWithdrawal(benchmark::State& state) {
    velquin::PlatformAgentWithdrawRule rule;
    rule.minAmount = 10000;
    rule.cnyPerUsdt = "7.2";
    rule.freeFeeAmount = 20000;
    rule.feeUsdt = "1";
    rule.inactiveAddressFeeUsdt = "1.5";
    int64_t amount = 10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velquin::estimateAgentWithdrawal(amount, rule));
        // Steps through 10000 to 30000 and starts over: 29999 gives 30000, which gives 10000, so
        // 20,001 different amounts take turns.
        amount = amount == 30000 ? 10000 : amount + 1;
    }
}
BENCHMARK(BM_EstimateAgentWithdrawal)->Unit(benchmark::kNanosecond);

void BM_ReadCommissionPage(benchmark::State& state) {
    Json data = Json::array();
    // Rows 0, 3, 6 up to 18 are `agent_first`, seven of the 20; the other 13 are `agent_level`.
    // Both rates are stored as floating-point numbers, because the choice between 30 and 20.5 has
    // type double. The times go back half a day per row.
    for (int i = 0; i < 20; ++i)
        data.push_back({{"id", 100 + i},
                        {"created_at", 1'765'000'000 - i * 43'200},
                        {"email_masked", "fr***" + std::to_string(i) + "@example.test"},
                        {"order_amount", 1990},
                        {"rule", i % 3 == 0 ? "agent_first" : "agent_level"},
                        {"rate", i % 3 == 0 ? 30 : 20.5},
                        {"amount", 597},
                        {"status", "settled"},
                        {"trade_no_tail", "4001"},
                        {"settled_at", nullptr}});
    // The total of 27 is more than the 20 rows, as on the first page of a longer list. The text is
    // made once, outside the timing.
    const std::string text = base::dumpCompact(Json{{"data", data}, {"total", 27}});
    for (auto _ : state) {
        const Json envelope = Json::parse(text);
        // A new page in each iteration; a reused one would gather another 20 items every time.
        velquin::PlatformPage page;
        for (const auto& e : envelope["data"])
            page.items.push_back(e);
        page.total = envelope["total"].get<int64_t>();
        benchmark::DoNotOptimize(
            velquin::readPlatformAgentPage<velquin::PlatformAgentCommission>(page));
    }
}
BENCHMARK(BM_ReadCommissionPage)->Unit(benchmark::kMicrosecond);

}  // namespace
