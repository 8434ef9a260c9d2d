// The Store at 1280 x 880: rebuilding the plan list of 12 tiers with 5 billing periods each,
// and one second of the payment countdown on an order list of 50 unpaid orders (the steady
// frame after the tick, and how many pictures it redraws).

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/store.h"
#include "app/views/store/orders.h"
#include "app/views/tests/app_scopes.h"
#include "base/executor.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using testing::Answer;

// Per iteration: frames run and the frame phases' milliseconds.
class FrameCounters {
public:
    // Takes a copy of the tester's running totals, so whatever ran before construction is left out
    // of the figures. Construct it after the warm-up frames and right before the timed loop. It
    // keeps a reference to the tester, which must outlive it.
    explicit FrameCounters(engine::ViewTester& t)
        : t_(t), frames_(t.framesRun()), start_(t.host().totalTimings()) {}
    void report(benchmark::State& state) const {
        // Guards the division: with no iterations run, the differences are divided by 1. Call this
        // after the loop, when the iteration count is complete.
        const double n = double(state.iterations() ? state.iterations() : 1);
        const engine::FrameTimings& end = t_.host().totalTimings();
        state.counters["frames"] = double(t_.framesRun() - frames_) / n;
        state.counters["build_ms"] = (end.buildMs - start_.buildMs) / n;
        state.counters["layout_ms"] = (end.layoutMs - start_.layoutMs) / n;
        state.counters["paint_ms"] = (end.paintMs - start_.paintMs) / n;
        state.counters["raster_ms"] = (end.rasterMs - start_.rasterMs) / n;
    }

private:
    engine::ViewTester& t_;
    int frames_;
    engine::FrameTimings start_;
};

ViewPtr app(reactive::Container& container, ViewPtr home) {
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    orlith::OrlithApp::Options o = velquin::testing::appRoot(engine::Size(1280, 880));
    o.theme = orlith::ThemeData::create(theme);
    o.home = std::move(home);
    return velquin::testing::withAppScopes(container, make<orlith::OrlithApp>(std::move(o)),
                                           {.size = engine::Size(1280, 880)});
}

PlatformPlanList tiers() {
    PlatformPlanList plans;
    // The ids run from 1 to 12 without a gap. The timed loop steps the chosen tier through this
    // same range, so change the two together.
    for (int64_t id = 1; id <= 12; ++id) {
        PlatformPlan p;
        p.id = id;
        p.name = "Tier " + std::to_string(id);
        p.onSale = true;
        p.trafficGb = 100 * id;
        p.maxDevices = 3;
        p.trafficReset = 1;
        p.benefits = {"All lines", "Streaming lines", "Priority support"};
        // Prices are whole numbers, multiplied before they are divided: tier 1 has month 1100 and
        // quarter 1100 * 28 / 10 = 3080, where 28 / 10 taken first would give 2. Every month price
        // is a multiple of 100, so the division leaves no remainder.
        const int64_t month = 1000 + 100 * id;
        p.prices = {{PlatformPlanPeriod::month, month},
                    {PlatformPlanPeriod::quarter, month * 28 / 10},
                    {PlatformPlanPeriod::halfYear, month * 5},
                    {PlatformPlanPeriod::year, month * 9},
                    {PlatformPlanPeriod::twoYear, month * 16}};
        plans.push_back(std::move(p));
    }
    return plans;
}

// The tier a plan request picks: a new choice, so the whole list is worked out again.
const reactive::StateProvider<int64_t> benchTierProvider("benchTierProvider", 1);

// The benchmark library may call this function several times with growing iteration counts, so
// each call builds its own world and tester. That setup stands outside the loop and is not timed.
void BM_StoreRebuildTwelveTiersFivePeriods(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    engine::ViewTester tester{{1280, 880}};
    auto plans = std::make_shared<const PlatformPlanList>(tiers());
    // The plans are built once and shared with the closure, so a rebuild does not pay for making
    // them. Watching the provider inside the builder is what ties the list to the tier set in the
    // loop.
    ViewPtr list =
        make<reactive::Consumer>([plans](engine::BuildContext&, reactive::ViewRef& ref) -> ViewPtr {
            return make<StorePlanList>(
                *plans, [](const PlatformPlan&, PlatformPlanPeriod) {},
                ref.watch(benchTierProvider), [] {}, engine::valueKey("store-plan-list"));
        });
    tester.pumpView(app(*world.container, list));
    tester.pumpAndSettle();
    tester.render();
    auto& tier = world.container->notifier(benchTierProvider);
    const FrameCounters counters(tester);
    for (auto _ : state) {
        // Steps 1 to 2 and so on up to 12, then 12 % 12 + 1 = 1. The value differs from the last
        // one each time, so no iteration sets an unchanged state, and it stays a valid plan id.
        tier.setState(tier.state() % 12 + 1);
        tester.pump();
        benchmark::DoNotOptimize(tester.render());
    }
    counters.report(state);
}
BENCHMARK(BM_StoreRebuildTwelveTiersFivePeriods)->Unit(benchmark::kMillisecond);

void BM_CountdownSecondOnFiftyOrders(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    // The route has to be in place before the page is mounted and asks for its orders. Each order
    // is created i seconds before now and expires 86400 seconds after its creation, so the
    // remaining times run from 86400 down to 86351 seconds and the rows show different countdowns.
    world.routes["GET user/order/fetch"] = [](const net::HttpRequest&, const base::Json&) {
        const int64_t now = base::Executor::current().clock().wallMillis() / 1000;
        base::Json list = base::Json::array();
        for (int i = 0; i < 50; ++i) {
            list.push_back({{"trade_no", "T" + std::to_string(i)},
                            {"status", 0},
                            {"plan", {{"id", 7}, {"name", "Velquin Pro"}}},
                            {"period", "month_price"},
                            {"total_amount", 1990},
                            {"operation", "new"},
                            {"created_at", now - i},
                            {"expires_at", now + 86400 - i}});
        }
        return Answer{200, {{"data", list}}};
    };
    world.run(world.account().login("demo@velquin.test", "pass"));
    engine::ViewTester tester{{1280, 880}};
    tester.pumpView(app(*world.container, make<StoreOrdersPage>()));
    // Ten steps of 100 ms alternate a frame with draining the loop, so a request started by one
    // frame can be answered and its result shown by a later one.
    for (int i = 0; i < 10; ++i) {
        tester.pump(std::chrono::milliseconds(100));
        world.loop.runUntilIdle();
    }
    tester.pumpAndSettle();
    tester.render();
    int frames = 0;
    int64_t pictures = 0;
    const FrameCounters counters(tester);
    for (auto _ : state) {
        tester.pump(std::chrono::milliseconds(1000));
        benchmark::DoNotOptimize(tester.render());
        // Read straight after the render, since the statistics cover only the latest raster; the
        // sum over the ticks is averaged below.
        pictures += tester.host().lastRasterStats().picturesDrawn;
        ++frames;
    }
    counters.report(state);
    state.counters["pictures_per_tick"] = frames ? double(pictures) / frames : 0;
}
BENCHMARK(BM_CountdownSecondOnFiftyOrders)->Unit(benchmark::kMillisecond);

}  // namespace
