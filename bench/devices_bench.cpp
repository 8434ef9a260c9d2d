// The devices page with 100 devices at 1280 x 880: a whole rebuild of the loaded page, and a
// steady frame while one row's removal runs (its spinner turning, every button disabled).

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform_devices.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/platform_devices.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

// Builds the page's surroundings from the outside in: the container, the links, the texts and then
// the app, so that views under the app find all of them above themselves.
ViewPtr app(reactive::Container& container, ViewPtr home) {
    orlith::OrlithApp::Options o;
    // One theme for every frame: a new one would be a theme change, whose cross-fade captures
    // the screen, and that is not the page's cost.
    static const orlith::ThemeDataPtr theme = orlith::ThemeData::create();
    o.theme = theme;
    o.locale = QStringLiteral("en");
    o.localizationsDelegates = appLocalizationsDelegates();
    o.supportedLocales = Application::supportedLocales();
    o.home = std::move(home);
    // The scope goes around the navigator and not around the home page, so any route gets the same
    // fixed size. It equals the tester's surface.
    o.builder = [](engine::BuildContext&, ViewPtr navigator) -> ViewPtr {
        return make<orlith::ViewScope>(engine::Size(1280, 880), false, engine::Size(0, 0),
                                       std::move(navigator));
    };
    return make<reactive::ProviderScope>(
        container, make<ScreenLinksScope>(velquin::testing::appLinks(),
                                          make<AppLocalizationsScope>(
                                              AppLocalizations::load(*getLocaleForString("en")),
                                              make<orlith::OrlithApp>(std::move(o)))));
}

// Signed in, with 100 devices; a removal is answered after an hour.
struct HundredDevices {
    // Fills the account's world with its answers, signs in and lets the loop settle. The page
    // itself is not built until show() is called.
    HundredDevices() {
        engine::ensureGuiApplication();
        base::Json list = base::Json::array();
        // The ids run from 1000 to 1099. For i = 1 the device is 1001: a mobile with platform ios,
        // online and not the current one, since only i = 0 is current.
        for (int i = 0; i < 100; ++i)
            list.push_back({{"id", 1000 + i},
                            {"type", i % 3 == 0 ? "desktop" : "mobile"},
                            {"platform", i % 3 == 0   ? "windows"
                                         : i % 3 == 1 ? "ios"
                                                      : "android"},
                            {"model", "Device " + std::to_string(i)},
                            {"os_version", "OS 18"},
                            {"app_version", "1.4.0"},
                            {"is_current", i == 0},
                            {"status", i % 2 ? "online" : "offline"},
                            {"last_active_at", 1700000000}});
        // The list is captured by value because it is local to the constructor, while the route is
        // called later.
        world.routes["GET user/devices"] = [list](const net::HttpRequest&, const base::Json&) {
            return testing::Answer{200,
                                   {{"data", {{"limit", 200}, {"used", 100}, {"devices", list}}}}};
        };
        // The last value is the delay in milliseconds: 3600 * 1000 is the hour for which a removal
        // stays under way.
        world.routes["POST user/devices/revoke"] = [](const net::HttpRequest&, const base::Json&) {
            return testing::Answer{200, {{"data", true}}, 3600 * 1000};
        };
        world.run(world.account().login("demo@velquin.test", "p"));
        world.loop.runUntilIdle();
    }
    // The app once; each value of `page` then builds a fresh page under it.
    void show() {
        // The builder listens to the notifier and gives the page a key made of its value. A
        // changed key does not match the old page, which is dropped and built anew instead of
        // updated. The closure holds its own shared pointer to the notifier.
        tester.pumpView(app(*world.container,
                            make<engine::AnimatedBuilder>(page, [page = page](engine::BuildContext&,
                                                                              const ViewPtr&) {
                                return make<PlatformDevicesPage>(engine::valueKey(page->value()));
                            })));
        // The loop is run first, so the page's requests are answered; then frames are pumped until
        // nothing moves any more.
        world.loop.runUntilIdle();
        tester.pumpAndSettle();
    }
    std::shared_ptr<engine::ValueNotifier<int>> page =
        std::make_shared<engine::ValueNotifier<int>>(0);
    testing::AccountWorld world;
    // Declared after the world and so destroyed before it: the view tree goes while the container
    // it reads from still exists.
    engine::ViewTester tester{{1280, 880}};
};

// Times one frame in which the whole page is replaced, and splits its cost into build, layout,
// paint and raster.
void BM_DevicesPageRebuildWith100Devices(benchmark::State& state) {
    HundredDevices d;
    d.show();
    int n = 0;
    engine::FrameHost& host = d.tester.host();
    engine::FrameTimings phases;
    for (auto _ : state) {
        // A fresh page over the loaded list: every piece is built, laid out and painted.
        const engine::FrameTimings before = host.totalTimings();
        // Raised before use, because the notifier starts at 0 and only a changed value makes it
        // notify: the first pass sets 1, the next 2.
        d.page->setValue(++n);
        d.tester.pump();
        benchmark::DoNotOptimize(d.tester.render());
        // The host's timings are running totals, so the frame's share is the difference. The
        // earlier reading is a copy, while this one refers to the live totals and is used before
        // the next frame changes them.
        const engine::FrameTimings& after = host.totalTimings();
        phases.buildMs += after.buildMs - before.buildMs;
        phases.layoutMs += after.layoutMs - before.layoutMs;
        phases.paintMs += after.paintMs - before.paintMs;
        phases.rasterMs += after.rasterMs - before.rasterMs;
        // With the timer stopped, whatever the new page has asked for is answered and drawn, so
        // the next pass starts again from a settled page.
        state.PauseTiming();
        d.world.loop.runUntilIdle();
        d.tester.pump();
        state.ResumeTiming();
    }
    // The rebuilt frame's phases.
    const double iterations = static_cast<double>(state.iterations());
    // The sums cover all passes; divided by their number they give the mean for one frame.
    state.counters["build_ms"] = phases.buildMs / iterations;
    state.counters["layout_ms"] = phases.layoutMs / iterations;
    state.counters["paint_ms"] = phases.paintMs / iterations;
    state.counters["raster_ms"] = phases.rasterMs / iterations;
}
BENCHMARK(BM_DevicesPageRebuildWith100Devices)->Unit(benchmark::kMillisecond);

void BM_DevicesPageFrameWhileARemovalRuns(benchmark::State& state) {
    HundredDevices d;
    d.show();
    // Started without waiting, as its answer is an hour away. Id 1001 is the second device, not
    // the current one.
    d.world.container->notifier(platformDevicesProvider).revoke(1001).detach();
    // The frame in which the row changes to its busy look is drawn here, outside the loop, so that
    // only the steady frames are timed.
    d.tester.pump(16ms);
    for (auto _ : state) {
        // Each pass moves the clock on by 16 ms, so the spinner turns and there is something new
        // to draw.
        d.tester.pump(16ms);
        benchmark::DoNotOptimize(d.tester.render());
    }
}
BENCHMARK(BM_DevicesPageFrameWhileARemovalRuns)->Unit(benchmark::kMillisecond);

}  // namespace
