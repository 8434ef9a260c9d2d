// Plans and orders: reading the operator's plan list with HTML benefits and a long order list
// from their JSON text, as the store does on every load.

#include <benchmark/benchmark.h>

#include <string>

#include "app/common/platform_order_records.h"
#include "base/json.h"

namespace {

using base::Json;

// Times turning JSON text into plan and order records. Both benchmarks build their list from
// planJson() and dump it to text before the loop, so an iteration covers parsing the text and
// converting each item, but not generating it. The orders carry a whole plan each, so their cost
// includes the nested plan's HTML content.
Json planJson(int i) {
    return {{"id", i},
            {"name", "Plan " + std::to_string(i)},
            {"content",
             "<ul><li><b>All</b> lines</li><li>3 devices &amp; more</li><li>100 GB</li>"
             "<li class=\"x\">Support&nbsp;24/7</li></ul><p>Renews monthly</p>"},
            {"month_price", 1990 + i},
            {"quarter_price", 5490},
            {"year_price", 19900.5},
            {"transfer_enable", 100},
            {"device_limit", 3},
            {"show", true},
            {"sell", true},
            {"purchase_restrictions", {{"quarter_price", "sold out"}}}};
}

void BM_ReadPlanList(benchmark::State& state) {
    Json list = Json::array();
    for (int i = 0; i < state.range(0); ++i)
        list.push_back(planJson(i));
    const std::string text = base::dumpCompact(list);
    for (auto _ : state) {
        // Parsed again on each pass because the text, not a ready Json value, is the input being
        // measured.
        const Json items = Json::parse(text);
        velquin::PlatformPlanList plans;
        for (const auto& item : items)
            plans.push_back(velquin::PlatformPlan::fromJson(item));
        benchmark::DoNotOptimize(plans);
    }
}
BENCHMARK(BM_ReadPlanList)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ReadOrderList(benchmark::State& state) {
    Json list = Json::array();
    for (int i = 0; i < state.range(0); ++i) {
        // The index picks one of five plans and five statuses: order 7 gets plan 2 and status 2,
        // while its trade number, 2026100007, stays unique.
        Json plan = planJson(i % 5);
        list.push_back({{"trade_no", "2026" + std::to_string(100000 + i)},
                        {"status", i % 5},
                        {"plan", plan},
                        {"period", "month_price"},
                        {"total_amount", 1990},
                        {"discount_amount", 100},
                        {"handling_amount", 30},
                        {"payment_id", 2},
                        {"payment", {{"name", "Card"}}},
                        {"created_at", 1'700'000'000 + i},
                        {"server_time", 1'700'000'900}});
    }
    const std::string text = base::dumpCompact(list);
    for (auto _ : state) {
        const Json items = Json::parse(text);
        std::vector<velquin::PlatformOrder> orders;
        // The time passed with each order is its server_time in milliseconds: 1'700'000'900 s
        // times 1000. Being fixed, it keeps the age of the orders the same on each run, 900 s for
        // order 0.
        for (const auto& item : items)
            orders.push_back(velquin::PlatformOrder::fromJson(item, 1'700'000'900'000));
        benchmark::DoNotOptimize(orders);
    }
}
BENCHMARK(BM_ReadOrderList)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
