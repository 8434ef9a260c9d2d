// The real frame loop left alone: the home page in a WindowHost on the Qt event loop (real
// clock, QtExecutor), 10 s with nothing touched. On the connection page the mascot loops and
// the whole process must stay under 5 % of one core at 60 Hz, as on the lines page, whose empty
// list (signed out) shows the mascot; on the Me and store pages nothing moves and no frame may
// run at all. The narrow cases show the phone layout with glass on: the pages under the floating
// glass dock, whose panes must not be captured again while only the mascot above them moves.
// The case with notices shows what a signed-in window adds that moves: the notice strip and the
// banner carousel, each turning every five seconds.
// Counts the process's CPU time (every thread), the wake-ups of every thread and of the threads
// other than the UI thread, the frames run, and the character's turned draws per frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "app/pages/home.h"
#include "app/providers/app.h"
#include "app/providers/platform_notifications.h"
#include "app/view_pieces/navigation_items.h"
#include "app/views/tests/app_scopes.h"
#include "base/qt_executor.h"
#include "bench/app_assets.h"
#include "engine/embedding/window_host.h"
#include "engine/navigation/navigator.h"
#include "engine/painting/turned_image.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/container.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Times the threads of the process went to sleep and were woken again (voluntary switches),
// all of them and those of the threads other than the calling one. The process's count keeps
// the switches of threads that have ended, so a pool thread ending mid-run is still counted.
struct Wakeups {
    long all = 0, others = 0;
};
Wakeups wakeups() {
    rusage process{}, thread{};
    ::getrusage(RUSAGE_SELF, &process);
    ::getrusage(RUSAGE_THREAD, &thread);
    return {process.ru_nvcsw, process.ru_nvcsw - thread.ru_nvcsw};
}

void runFor(std::chrono::milliseconds d) {
    QEventLoop loop;
    QTimer::singleShot(d, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void idleHome(benchmark::State& state, PageLabel page, double width = 1280, bool glass = false,
              const std::function<void(reactive::Container&)>& seed = {}) {
    engine::ensureGuiApplication();
    if (!bench::appAssetsFound(state))
        return;
    installNavigationItems();
    base::QtExecutor executor;
    const engine::Size size(width, 880);
    reactive::Container container;
    container.notifier(viewSizeProvider).setState({size.width(), size.height()});
    container.notifier(currentPageLabelProvider).setState(page);
    if (seed)
        seed(container);
    engine::Navigator::Options o;
    o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<HomeRoute>(
            s, [](engine::BuildContext&) -> ViewPtr { return make<HomePage>(); });
    };
    engine::WindowHost window(size);
    ViewPtr root = make<engine::Navigator>(o);
    if (glass)
        root = make<orlith::LiquidGlassScope>(true, orlith::LiquidGlassQuality::ultra, root);
    window.setRootView(velquin::testing::withAppScopes(
        container, root, {.size = size, .compact = size.width() <= 600}));
    window.show();
    int frames = 0;
    window.host().scheduler().addPersistentFrameCallback([&frames](engine::Duration) { ++frames; });
    // Start-up's frames, images and fonts out of the way.
    runFor(1500ms);
    double cpu = 0, wall = 0;
    long all = 0, others = 0;
    int counted = 0;
    engine::FrameTimings phases;
    int turned = 0;
    for (auto _ : state) {
        const int turned0 = engine::turnedImagesDrawn();
        const engine::FrameTimings t0ms = window.host().totalTimings();
        const int frames0 = frames;
        const Wakeups w0 = wakeups();
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        runFor(10s);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += cpuSeconds() - cpu0;
        const Wakeups w1 = wakeups();
        all += w1.all - w0.all;
        others += w1.others - w0.others;
        counted += frames - frames0;
        turned += engine::turnedImagesDrawn() - turned0;
        const engine::FrameTimings& t1ms = window.host().totalTimings();
        phases.buildMs += t1ms.buildMs - t0ms.buildMs;
        phases.layoutMs += t1ms.layoutMs - t0ms.layoutMs;
        phases.paintMs += t1ms.paintMs - t0ms.paintMs;
        phases.rasterMs += t1ms.rasterMs - t0ms.rasterMs;
    }
    // Where a frame's time goes, in ms: the pipeline's phases (the rest is ticking, presenting
    // and the event loop).
    const double n = std::max(counted, 1);
    state.counters["build_ms"] = phases.buildMs / n;
    state.counters["layout_ms"] = phases.layoutMs / n;
    state.counters["paint_ms"] = phases.paintMs / n;
    state.counters["raster_ms"] = phases.rasterMs / n;
    // The device pixels the last frame drew again.
    const QRect area = window.host().lastRasterArea();
    state.counters["raster_area_px"] = double(area.width()) * area.height();
    // The character drawn turned (its sway), as the real window draws it every frame.
    state.counters["turned_per_frame"] = turned / n;
    state.counters["cpu_pct"] = 100.0 * cpu / wall;
    state.counters["frames_per_s"] = counted / wall;
    state.counters["wakeups_per_s"] = double(all) / wall;
    state.counters["other_thread_wakeups_per_s"] = double(others) / wall;
    state.counters["cpu_ms_per_frame"] = counted ? 1000.0 * cpu / counted : 0.0;
    state.counters["other_thread_wakeups_per_frame"] = counted ? double(others) / counted : 0.0;
    window.hide();
    window.setRootView(make<engine::SizedBox>(1.0, 1.0));
    runFor(100ms);
}

void BM_IdleConnectionPage(benchmark::State& state) {
    idleHome(state, PageLabel::simpleConnection);
}
BENCHMARK(BM_IdleConnectionPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// As a signed-in window shows it: two unread notices turn in the strip over the page and two
// banners in the carousel beside the mascot, each every five seconds.
void BM_IdleConnectionPageWithNotices(benchmark::State& state) {
    idleHome(state, PageLabel::simpleConnection, 1280, false, [](reactive::Container& c) {
        auto item = [](const char* id, const char* title) {
            PlatformNotificationItem i;
            i.id = id;
            i.title = title;
            i.publishedAt = DateTime{1'790'000'000'000'000};
            return i;
        };
        PlatformNotificationState s;
        s.items = std::vector<PlatformNotificationItem>{item("n1", "Support answered your ticket"),
                                                        item("n2", "New lines in Tokyo")};
        s.unreadCount = 2;
        PlatformNotificationItem b1 = item("b1", "Spring offer"),
                                 b2 = item("b2", "Invite a friend");
        b1.tags = b2.tags = {"banner"};
        s.banners = {b1, b2};
        c.notifier(platformNotificationsProvider).setState(std::move(s));
    });
}
BENCHMARK(BM_IdleConnectionPageWithNotices)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IdleConnectionPageNarrow(benchmark::State& state) {
    idleHome(state, PageLabel::simpleConnection, 560, true);
}
BENCHMARK(BM_IdleConnectionPageNarrow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleMePage(benchmark::State& state) {
    idleHome(state, PageLabel::simpleMe);
}
BENCHMARK(BM_IdleMePage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleMePageNarrow(benchmark::State& state) {
    idleHome(state, PageLabel::simpleMe, 560, true);
}
BENCHMARK(BM_IdleMePageNarrow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleLinesPage(benchmark::State& state) {
    idleHome(state, PageLabel::simpleLines);
}
BENCHMARK(BM_IdleLinesPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleStorePage(benchmark::State& state) {
    idleHome(state, PageLabel::simpleStore);
}
BENCHMARK(BM_IdleStorePage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
