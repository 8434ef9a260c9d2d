// The payment page at 1280 x 880: a status poll whose answer changes nothing (the steady
// frame after it), and the rebuild when the stage changes between waiting and activation.

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/store/payment.h"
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
    // Copies the totals at construction, so frames run earlier, such as those that load the page,
    // are left out. Build it just before the timed loop.
    explicit FrameCounters(engine::ViewTester& t)
        : t_(t), frames_(t.framesRun()), start_(t.host().totalTimings()) {}
    void report(benchmark::State& state) const {
        // Falls back to 1 when no iteration ran, which avoids a division by zero. With 20 frames
        // over 10 iterations, frames reads 2.
        const double n = double(state.iterations() ? state.iterations() : 1);
        const engine::FrameTimings& end = t_.host().totalTimings();
        state.counters["frames"] = double(t_.framesRun() - frames_) / n;
        state.counters["build_ms"] = (end.buildMs - start_.buildMs) / n;
        state.counters["layout_ms"] = (end.layoutMs - start_.layoutMs) / n;
        state.counters["paint_ms"] = (end.paintMs - start_.paintMs) / n;
        state.counters["raster_ms"] = (end.rasterMs - start_.rasterMs) / n;
    }

private:
    // Held by reference, so the tester must outlive the counters; the benchmark declares its page
    // first for this reason.
    engine::ViewTester& t_;
    int frames_;
    engine::FrameTimings start_;
};

ViewPtr app(reactive::Container& container, ViewPtr home) {
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    // Starts from the options the view tests use and replaces only the theme and the home page.
    orlith::OrlithApp::Options o = velquin::testing::appRoot(engine::Size(1280, 880));
    o.theme = orlith::ThemeData::create(theme);
    o.home = std::move(home);
    return velquin::testing::withAppScopes(container, make<orlith::OrlithApp>(std::move(o)),
                                           {.size = engine::Size(1280, 880)});
}

// An unpaid order being paid by card, its status never changing.
struct WaitingPage {
    // The routes are set before the page is pumped, so its first requests already find their
    // answers. The order number T1 and plan 7 given to the page match the order detail served
    // here.
    WaitingPage() {
        engine::ensureGuiApplication();
        auto json = [](base::Json data) { return Answer{200, {{"data", std::move(data)}}}; };
        world.routes["GET user/order/detail"] = [json](const net::HttpRequest&, const base::Json&) {
            // Read from the executor's clock at each request, in seconds, so expires_at is one day
            // (86400 s) after the request and the order does not run out while the loop keeps
            // polling.
            const int64_t now = base::Executor::current().clock().wallMillis() / 1000;
            return json({{"trade_no", "T1"},
                         {"status", 0},
                         {"plan", {{"id", 7}, {"name", "Velquin Pro"}}},
                         {"period", "month_price"},
                         {"total_amount", 1990},
                         {"handling_amount", 80},
                         {"payment_id", 2},
                         {"created_at", now},
                         {"expires_at", now + 86400}});
        };
        // Answers 0, the same status as the order detail, so a poll brings nothing new.
        world.routes["GET user/order/check"] = [json](const net::HttpRequest&, const base::Json&) {
            return json(0);
        };
        world.routes["GET user/order/getPaymentMethod"] = [json](const net::HttpRequest&,
                                                                 const base::Json&) {
            // Method 2 is the one the order's payment_id names, and its fee agrees with the
            // order's handling_amount: 2.5 % of 1990 is 49.75, plus the fixed 30 is 79.75, which
            // rounds to 80.
            return json(base::Json::array({{{"id", 1}, {"name", "Alipay"}},
                                           {{"id", 2},
                                            {"name", "Card"},
                                            {"handling_fee_fixed", 30},
                                            {"handling_fee_percent", 2.5}}}));
        };
        world.run(world.account().login("demo@velquin.test", "pass"));
        PlatformPlan plan;
        plan.id = 7;
        plan.name = "Velquin Pro";
        tester.pumpView(
            app(*world.container, make<StorePaymentPage>(plan, PlatformPlanPeriod::month, "T1")));
        // Each reply is taken in by the loop and shown by the next pump, and may lead to another
        // request, hence several rounds before the page settles.
        for (int i = 0; i < 10; ++i) {
            tester.pump(std::chrono::milliseconds(100));
            world.loop.runUntilIdle();
        }
        tester.pumpAndSettle();
    }
    // Finds the page in the tree at each call. The page must be mounted, since neither front() nor
    // the casts check anything.
    StorePaymentState& state() {
        auto found = tester.findByType<StorePaymentPage>();
        return static_cast<StorePaymentState&>(
            static_cast<engine::StatefulElement*>(found.front())->state());
    }
    // Declared before the tester so that it is destroyed after it: the view tree goes while the
    // container it reads still exists.
    testing::AccountWorld world;
    engine::ViewTester tester{{1280, 880}};
};

void BM_PollTickWithAnUnchangedStatus(benchmark::State& state) {
    WaitingPage page;
    // Created once the page has settled, so loading is not counted.
    const FrameCounters counters(page.tester);
    int64_t pictures = 0;
    for (auto _ : state) {
        // Lets one poll interval pass, runs the loop for the status request and its answer, then
        // pumps again so that any frame the answer asked for falls inside the same iteration.
        page.tester.pump(std::chrono::milliseconds(StorePaymentState::kPollMillis));
        page.world.loop.runUntilIdle();
        page.tester.pump();
        benchmark::DoNotOptimize(page.tester.render());
        pictures += page.tester.host().lastRasterStats().picturesDrawn;
        // Keep polling past the automatic limit.
        page.state().pollCount = 0;
    }
    counters.report(state);
    state.counters["pictures_per_tick"] = double(pictures) / double(state.iterations());
}
BENCHMARK(BM_PollTickWithAnUnchangedStatus)->Unit(benchmark::kMillisecond);

void BM_RebuildOnAStageChange(benchmark::State& state) {
    WaitingPage page;
    StorePaymentState& s = page.state();
    // With polling stopped, no status answer comes between the timed frames or competes with the
    // stage set below.
    s.stopPolling();
    bool processing = false;
    for (auto _ : state) {
        processing = !processing;
        // Flips on each pass, so each one is a real change: the first goes from waiting to
        // processing, the second back. Both fields are set before changed(), so the rebuild sees a
        // stage and paid flag that agree.
        s.stage = processing ? PaymentStage::processing : PaymentStage::waiting;
        s.paid = processing;
        s.changed();
        page.tester.pump();
        benchmark::DoNotOptimize(page.tester.render());
    }
}
BENCHMARK(BM_RebuildOnAStageChange)->Unit(benchmark::kMillisecond);

}  // namespace
