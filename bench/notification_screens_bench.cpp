// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The notification centre's first frame with 500 notifications, and the notice strip's
// steady frames while it cycles (a step every 5 s, here every 30 frames), at 1280 × 880.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/common/preferences.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/tests/account_fixture.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/platform_notifications.h"
#include "app/views/tests/app_scopes.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/frame_clock.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace {

using namespace velquin;
using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;

base::Task<std::filesystem::path> pathTask(std::filesystem::path p) {
    co_return p;
}

// The account tests' world whose notification state keeps its read marks in a preferences
// file of its own (the app's would be the user's).
struct NoticeWorld {
    base::ScopedTempDir dir{"velquin-notices-bench"};
    AtomicFilePreferencesStore store{base::RealFileOps::instance(),
                                     [p = dir.path() / "prefs.json"] { return pathTask(p); }};
    std::unique_ptr<SharedPreferences> prefs;
    static base::Task<SharedPreferences*> openPrefs(NoticeWorld* self) {
        if (!self->prefs)
            self->prefs = co_await SharedPreferences::open(self->store);
        co_return self->prefs.get();
    }
    testing::AccountWorld w{
        true,
        {platformNotificationPreferencesProvider.overrideWith(
            [this](reactive::Ref&) -> PlatformNotificationPreferences {
                return std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
                    [this] { return openPrefs(this); });
            })}};
};

// `replyMs`: how long the double takes to answer, in virtual time.
void serveFeed(testing::AccountWorld& w, int count, int replyMs = 0) {
    base::Json items = base::Json::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"id", "n" + std::to_string(i)},
                         {"title", "Notice number " + std::to_string(i) + " about the lines"},
                         {"summary", "A short summary of what changed for this notice."},
                         {"published_at", 1767225600 - i * 60}});
    }
    // Built once: the double's own work on a request is not the page's.
    const base::Json body = {
        {"data", {{"items", items}, {"unread_count", count}, {"server_time", 1767225600}}}};
    w.routes["GET guest/notification/fetch"] = [body, replyMs](const net::HttpRequest&,
                                                               const base::Json&) {
        return testing::Answer{200, body, replyMs};
    };
    w.run(w.container->notifier(platformNotificationsProvider).refresh());
}

ViewPtr frame(testing::AccountWorld& w, std::function<ViewPtr()> page) {
    engine::Navigator::Options o;
    o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr { return page(); },
            s);
    };
    return velquin::testing::withAppScopes(*w.container,
                                           make<engine::Navigator>(o, engine::globalKey()),
                                           {.size = engine::Size{1280, 880}});
}

void BM_NotificationCentreFirstFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    NoticeWorld world;
    testing::AccountWorld& w = world.w;
    // The feed stays loaded between the frames measured, as the app's does.
    auto keep = w.container->listen<PlatformNotificationState>(platformNotificationsProvider,
                                                               [](const auto&, const auto&) {});
    serveFeed(w, static_cast<int>(state.range(0)));
    // The refresh the page starts after its first frame waits on the network, as it does in
    // the app, so its reply (taken in after the frame) is not timed as part of the frame.
    serveFeed(w, static_cast<int>(state.range(0)), 50);
    double slowest = 0;
    for (auto _ : state) {
        engine::ViewTester t({1280, 880});
        const engine::FrameClock clock;
        t.pumpView(frame(w, [] { return make<PlatformNotificationsPage>(); }));
        benchmark::DoNotOptimize(t.render());
        slowest = std::max(slowest, clock.cpuMs());
        state.PauseTiming();
        w.loop.advance(base::Millis{100});
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        w.loop.runUntilIdle();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["items"] = double(w.container->read(platformNotificationsProvider).items.size());
}
BENCHMARK(BM_NotificationCentreFirstFrame)->Arg(500)->Iterations(20)->Unit(benchmark::kMillisecond);

// The strip above a page's worth of text: 30 frames of 167 ms make one step of the strip.
void BM_NoticeStripSteadyFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    NoticeWorld world;
    testing::AccountWorld& w = world.w;
    w.container->notifier(appVisibleProvider).setState(true);
    serveFeed(w, 5);
    engine::ViewTester t({1280, 880});
    t.pumpView(frame(w, [] {
        std::vector<ViewPtr> page{make<PlatformNoticeStrip>()};
        for (int i = 0; i < 30; ++i)
            page.push_back(
                make<engine::Text>(QStringLiteral("A line of the page around the strip")));
        return engine::column(std::move(page));
    }));
    // Loaded while the strip watches the feed (nothing keeps it before).
    w.run(w.container->notifier(platformNotificationsProvider).refresh());
    t.pump(100ms);
    w.loop.runUntilIdle();
    int frames = 0;
    int steps = 0;
    int64_t stepRepaints = 0;
    double slowest = 0;
    for (auto _ : state) {
        const engine::FrameClock clock;
        t.host().pipeline().resetStats();
        t.pump(167ms);
        w.loop.runUntilIdle();
        benchmark::DoNotOptimize(t.render());
        slowest = std::max(slowest, clock.cpuMs());
        if (const int repaints = t.host().pipeline().stats().repaints; repaints > 0) {
            ++steps;
            stepRepaints += repaints;
        }
        ++frames;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["frames_that_repainted"] = steps;
    // A step repaints the strip's own layers, never the page around it.
    state.counters["boundaries_per_repainting_frame"] = double(stepRepaints) / std::max(1, steps);
}
BENCHMARK(BM_NoticeStripSteadyFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
