// The invitation screens: capturing the poster at pixel ratio 3.0 and encoding it as PNG, and
// one scroll frame of the records list with 1,000 loaded rows at 1280 x 880.

#include <benchmark/benchmark.h>

#include <QUrl>
#include <QUrlQuery>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform_invite.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/invite/invite_poster.h"
#include "app/views/simple/invite/invite_records.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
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

// Times two invitation views against an account world whose server answers are scripted in memory.
// Each benchmark does its slow work, such as signing in, loading pages and settling the first
// layout, before the timed loop, so an iteration holds one capture or one scroll frame. The two
// scroll benchmarks share one body and differ in whether the frame is also rendered to pixels.
constexpr int kTotal = 1000;

ViewPtr scopes(reactive::Container& container, ViewPtr child, engine::Size size) {
    return velquin::testing::withAppScopes(container, std::move(child), {.size = size});
}

void BM_PosterCaptureAt3xToPng(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    engine::ViewTester tester({480, 720});
    PlatformInviteOverview overview;
    overview.enabled = true;
    overview.code = "DEMO42";
    overview.link = "https://velquin.example/register?code=DEMO42";
    overview.inviteeBonusDays = 7;
    // The key goes on the repaint boundary, and the timed loop reaches the mounted boundary
    // through it, so the view must be pumped before the key's context is used.
    auto capture = engine::globalKey();
    tester.pumpView(scopes(
        *world.container,
        make<engine::Center>(make<engine::RepaintBoundary>(make<InvitePoster>(overview), capture)),
        {480, 720}));
    tester.pumpAndSettle();
    for (auto _ : state)
        benchmark::DoNotOptimize(captureBoundaryPng(capture->currentContext(), 3.0));
}
BENCHMARK(BM_PosterCaptureAt3xToPng)->Unit(benchmark::kMillisecond);

// `raster`: the frame drawn to pixels too, not only built, laid out and recorded.
void recordsScrollFrame(benchmark::State& state, bool raster) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    // The handler must be in place before the records are fetched. It builds each page from the
    // `current` query value.
    world.routes["GET user/invite/reward/records"] = [](const net::HttpRequest& r,
                                                        const base::Json&) {
        const int page = QUrlQuery(QUrl(QString::fromStdString(r.url)))
                             .queryItemValue(QStringLiteral("current"))
                             .toInt();
        base::Json data = base::Json::array();
        // Pages hold 20 rows: page 3 gives rows 40 to 59, page 50 gives 980 to 999, and page 51
        // would be empty because the upper bound stops at kTotal.
        for (int i = (page - 1) * 20; i < std::min(page * 20, kTotal); ++i)
            data.push_back({{"email", "friend" + std::to_string(i) + "@example.test"},
                            {"status", i % 2 ? "rewarded" : "registered"},
                            {"registered_at", 1765000000 - i * 3600},
                            {"period", "quarterly"},
                            {"days", 30}});
        return testing::Answer{200, {{"data", data}, {"total", kTotal}}};
    };
    world.run(world.account().login("demo@velquin.test", "p"));
    // Held until the function returns, so the records provider has a listener from before the
    // first fetch to the last frame.
    auto keep = world.container->listen<PlatformInviteRecordsState>(
        platformInviteRecordsProvider, [](const auto&, const auto&) {});
    auto& records = world.container->notifier(platformInviteRecordsProvider);
    world.run(records.refresh());
    // Loads the remaining pages one after another, ahead of the page being shown, so the scroll
    // frames are measured over a full list.
    while (world.container->read(platformInviteRecordsProvider).hasMore())
        world.run(records.loadMore());

    engine::ViewTester tester({1280, 880});
    tester.pumpView(scopes(
        *world.container, make<InviteRecordsPage>(PlatformInviteStats{1000, 500, 900, 0}, 7, [] {}),
        {1280, 880}));
    tester.pumpAndSettle();
    // Far into the list, then back and forth by a few rows per frame.
    for (int i = 0; i < 20; ++i) {
        tester.scroll({640, 440}, {0, 2000});
        tester.pump();
    }
    int frame = 0;
    for (auto _ : state) {
        // Frames 0 to 19 scroll by 160 and frames 20 to 39 by -160, a swing of 3,200 that returns
        // to its start however many iterations run.
        tester.scroll({640, 440}, {0, (frame++ / 20) % 2 ? -160.0 : 160.0});
        tester.pump(std::chrono::milliseconds(16));
        if (raster)
            benchmark::DoNotOptimize(tester.render());
    }
}
void BM_RecordsScrollFrameWith1000Rows(benchmark::State& state) {
    recordsScrollFrame(state, false);
}
BENCHMARK(BM_RecordsScrollFrameWith1000Rows)->Unit(benchmark::kMillisecond);
void BM_RecordsScrollFrameWith1000RowsRasterised(benchmark::State& state) {
    recordsScrollFrame(state, true);
}
BENCHMARK(BM_RecordsScrollFrameWith1000RowsRasterised)->Unit(benchmark::kMillisecond);

}  // namespace
