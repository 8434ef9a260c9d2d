// The home page's tab switches over the real container: every frame of a 220 ms cross-fade on
// a 560 x 880 window (the slowest frame with its rasterising is reported as max_frame_ms, without
// it as max_pump_ms, each by the CPU time of the thread that drew it, so that a busy machine does
// not count as the frame's; max_frame_wall_ms is the same by the wall clock; each switch starts
// from rest), and a desktop jump at 1280 x 880 (one frame,
// the new page drawn). The first switch after start-up, which draws the page it opens for the
// first time, is timed apart as first_switch_max_ms; the benchmark runs more than once, so that
// is a home started in a process that has drawn before, and the very first one in the process
// (fonts' glyphs drawn and image memory touched for the first time) is process_first_switch_ms.
// The connection page's own looping frames are timed before any switch and after one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/application.h"
#include "app/pages/home.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/view_pieces/navigation_items.h"
#include "app/views/tests/app_scopes.h"
#include "bench/app_assets.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/frame_clock.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "reactive/container.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

struct Home {
    explicit Home(engine::Size size) : tester(size) {
        engine::ensureGuiApplication();
        installNavigationItems();
        container.notifier(viewSizeProvider).setState({size.width(), size.height()});
        container.notifier(appSettingProvider).update([](const AppSettingProps& a) {
            AppSettingProps n = a;
            n.tabAnimation = TabAnimation::fade;
            return n;
        });
        engine::Navigator::Options o;
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<HomeRoute>(
                s, [](engine::BuildContext&) -> ViewPtr { return make<HomePage>(); });
        };
        tester.pumpView(velquin::testing::withAppScopes(
            container, make<engine::Navigator>(o), {.size = size, .compact = size.width() <= 600}));
        tester.pumpAndSettle();
        tester.render();  // the window as first shown
    }
    void select(PageLabel label) { container.notifier(currentPageLabelProvider).setState(label); }
    struct Slowest {
        double frame = 0, pump = 0, frameWall = 0;  // ms
    };
    // One 15-frame switch; returns the slowest frame with and without its rasterising.
    // Fifteen frames always span the whole 220 ms fade from its first frame on.
    Slowest fade(PageLabel to) {
        select(to);
        Slowest slowest;
        for (int frame = 0; frame < 15; ++frame) {
            const engine::FrameClock clock;
            // Frames fall on 16.67 ms boundaries and the loop moves in whole milliseconds, so
            // a 16 ms step now and then passes none: it is topped up until the frame is drawn.
            const int before = tester.framesRun();
            tester.pump(16ms);
            for (int extra = 0; extra < 17 && tester.framesRun() == before; ++extra)
                tester.pump(1ms);
            if (tester.framesRun() == before)
                ++missedFrames;
            slowest.pump = std::max(slowest.pump, clock.cpuMs());
            benchmark::DoNotOptimize(tester.render());
            slowest.frame = std::max(slowest.frame, clock.cpuMs());
            slowest.frameWall = std::max(slowest.frameWall, clock.wallMs());
        }
        return slowest;
    }
    // Lets a switch the 15 frames did not finish come to rest.
    void settle() {
        tester.pumpAndSettle();
        tester.render();
    }
    reactive::Container container;
    engine::ViewTester tester;
    int missedFrames = 0;  // frames of a switch that never came: the switch did not finish
};

void BM_FadeSwitchFrames(benchmark::State& state) {
    if (!bench::appAssetsFound(state))
        return;
    Home home({560, 880});
    const double first = home.fade(PageLabel::simpleMe).frame;
    static const double processFirst = first;
    home.settle();
    home.fade(PageLabel::simpleConnection);
    home.settle();
    bool toMe = true;
    Home::Slowest slowest;
    for (auto _ : state) {
        const Home::Slowest one =
            home.fade(toMe ? PageLabel::simpleMe : PageLabel::simpleConnection);
        toMe = !toMe;
        slowest.frame = std::max(slowest.frame, one.frame);
        slowest.pump = std::max(slowest.pump, one.pump);
        slowest.frameWall = std::max(slowest.frameWall, one.frameWall);
        state.PauseTiming();
        home.settle();
        state.ResumeTiming();
    }
    if (home.missedFrames > 0)
        state.SkipWithError("a switch drew fewer than its 15 frames");
    state.counters["max_frame_ms"] = slowest.frame;
    state.counters["max_frame_wall_ms"] = slowest.frameWall;
    // The frame alone (build, layout, paint into layers), without the tester's rasterising.
    state.counters["max_pump_ms"] = slowest.pump;
    state.counters["first_switch_max_ms"] = first;
    state.counters["process_first_switch_ms"] = processFirst;
}
BENCHMARK(BM_FadeSwitchFrames)->Unit(benchmark::kMillisecond);

// The connection page's own frames while its character loops, in a home that never switched
// (0) and in one that went to the Me page and back (1), whose page is kept for the next switch:
// what keeping it up to date costs the page's frames.
void BM_ConnectionPageFramesAfterAFadeSwitch(benchmark::State& state) {
    if (!bench::appAssetsFound(state))
        return;
    Home home({560, 880});
    if (state.range(0)) {
        home.fade(PageLabel::simpleMe);
        home.settle();
        home.fade(PageLabel::simpleConnection);
        home.settle();
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        home.tester.pump(17ms);
        benchmark::DoNotOptimize(home.tester.render());
        const QRect drawn = home.tester.host().lastRasterArea();
        pixels += int64_t(drawn.width()) * drawn.height();
    }
    state.counters["pixels_per_frame"] = double(pixels) / double(state.iterations());
    state.SetLabel(state.range(0) ? "after a switch" : "never switched");
}
BENCHMARK(BM_ConnectionPageFramesAfterAFadeSwitch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DesktopTabJump(benchmark::State& state) {
    Home home({1280, 880});
    const PageLabel labels[] = {PageLabel::simpleLines, PageLabel::simpleStore, PageLabel::simpleMe,
                                PageLabel::simpleConnection};
    int next = 0;
    for (auto _ : state) {
        home.select(labels[next]);
        next = (next + 1) % 4;
        home.tester.pump(16ms);
        benchmark::DoNotOptimize(home.tester.render());
        state.PauseTiming();
        home.tester.pumpAndSettle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopTabJump)->Unit(benchmark::kMillisecond);

}  // namespace
