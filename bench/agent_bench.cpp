// The agent's ledgers at 1280 x 880: the frame that appends a page of 20 commissions to a list
// of 1,000 (rows already shown are not built again), and one scroll frame of that list.

#include <benchmark/benchmark.h>

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/agent/agent_lists.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using base::Json;

constexpr int kLoaded = 1000;

// Each field follows from the id alone, so a page holds the same rows on every request. Id 12
// gives a time of 1765000000 - 7200, the rule "agent_first" (12 % 3 is 0) and the status "pending"
// (12 % 4 is 0); id 13 gives "agent_renew" and "settled". Higher ids are older, so the list runs
// from newest to oldest.
Json commission(int id) {
    return {{"id", id},
            {"created_at", 1765000000 - id * 600},
            {"email_masked", "f***" + std::to_string(id) + "@example.test"},
            {"order_amount", 3000},
            {"rule", id % 3 ? "agent_renew" : "agent_first"},
            {"rate", 30},
            {"amount", 900},
            {"status", id % 4 ? "settled" : "pending"}};
}

// The commissions route captures this, so a Ledger has to stay at the address where it was built.
// The tester is declared after the world and is therefore destroyed first, while the container its
// views were given still exists.
struct Ledger {
    testing::AccountWorld world;
    engine::ViewTester tester{{1280, 880}};
    int pages = 0;

    Ledger() {
        world.routes["GET user/agent/overview"] = [](const net::HttpRequest&, const Json&) {
            return testing::Answer{200, {{"data", {{"status", "active"}}}}};
        };
        world.routes["GET user/agent/commissions"] = [this](const net::HttpRequest& r,
                                                            const Json&) {
            // Pages count from 1: page 3 yields i from 40 to 59, that is ids 41 to 60. A request
            // without a page number would read as 0 and yield ids -19 to 0.
            const int page = QUrlQuery(QUrl(QString::fromStdString(r.url)))
                                 .queryItemValue(QStringLiteral("page"))
                                 .toInt();
            // Counted when the request is answered, before the rows reach the page. The scroll
            // loops watch this number to notice that a page has been asked for.
            ++pages;
            Json items = Json::array();
            for (int i = (page - 1) * 20; i < page * 20; ++i)
                items.push_back(commission(i + 1));
            // The total lies far above what the benchmarks load, so the answers never report the
            // list as complete.
            return testing::Answer{200, {{"data", items}, {"total", 1000000}}};
        };
        world.run(world.account().login("demo@velquin.test", "p"));
        world.loop.runUntilIdle();
        engine::Navigator::Options o;
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr {
                    return make<AgentCommissionsPage>();
                },
                s);
        };
        tester.pumpView(velquin::testing::withAppScopes(
            *world.container, make<engine::Navigator>(o, engine::globalKey()),
            {.size = engine::Size(1280, 880)}));
        settle();
        // At 20 rows a page this goes on until 50 pages have been answered.
        while (pages * 20 < kLoaded)
            nearTheEnd();
    }
    // Delivering an answer can call for a frame, and a frame can start new work, so the two
    // alternate for three rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            world.loop.runUntilIdle();
            tester.pump(std::chrono::milliseconds(16));
        }
    }
    // Scrolls on until the next page is asked for and has arrived.
    void nearTheEnd() {
        const int before = pages;
        // The bound of 400 scrolls ends the loop even when no request comes.
        for (int i = 0; i < 400 && pages == before; ++i) {
            tester.scroll({640, 440}, {0, 2000});
            tester.pump(std::chrono::milliseconds(16));
        }
        settle();
    }
};

void BM_LedgerAppendsAPageTo1000Rows(benchmark::State& state) {
    engine::ensureGuiApplication();
    Ledger ledger;
    int shownRowsBuilt = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Near the end again: the next page is asked for and answered, not yet drawn.
        const int before = ledger.pages;
        for (int i = 0; i < 400 && ledger.pages == before; ++i) {
            ledger.tester.scroll({640, 440}, {0, 2000});
            ledger.tester.pump(std::chrono::milliseconds(16));
        }
        // Taken after the scrolling, so rows built on the way down don't count. If the append then
        // builds 23 rows, 3 are counted as rebuilt; if it builds only 8, the difference of -12 is
        // held at 0.
        const int built = agentRecordRowBuilds();
        state.ResumeTiming();
        ledger.world.loop.runUntilIdle();
        ledger.tester.pump(std::chrono::milliseconds(16));
        state.PauseTiming();
        // What the append built beyond the 20 new rows is a shown row built again.
        shownRowsBuilt += std::max(0, agentRecordRowBuilds() - built - 20);
        ++frames;
        state.ResumeTiming();
    }
    state.counters["shown_rows_rebuilt_per_append"] = double(shownRowsBuilt) / std::max(1, frames);
}
// The count is fixed because each iteration lengthens the list: 30 appends take it from about
// 1,000 rows to about 1,600.
BENCHMARK(BM_LedgerAppendsAPageTo1000Rows)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_LedgerScrollFrameWith1000Rows(benchmark::State& state) {
    engine::ensureGuiApplication();
    Ledger ledger;
    // Back into the middle, then back and forth by a few rows per frame.
    for (int i = 0; i < 20; ++i) {
        ledger.tester.scroll({640, 440}, {0, -2000});
        ledger.tester.pump();
    }
    const int pages = ledger.pages;
    int frame = 0;
    for (auto _ : state) {
        // Frames 0 to 19 scroll by 160 and frames 20 to 39 by -160, so the position stays within
        // 3,200 of its start however many iterations run.
        ledger.tester.scroll({640, 440}, {0, (frame++ / 20) % 2 ? -160.0 : 160.0});
        ledger.tester.pump(std::chrono::milliseconds(16));
    }
    // Above 0 means that some of the timed frames also carried the cost of fetching a page.
    state.counters["pages_fetched_while_scrolling"] = ledger.pages - pages;
}
BENCHMARK(BM_LedgerScrollFrameWith1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
