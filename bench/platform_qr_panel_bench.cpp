// The login page's QR tab: one tick of its one-second countdown with a grant showing (a
// steady frame at 1280 x 880; the QR image stays cached, only the countdown changes).

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/platform_qr_panel.h"
#include "app/views/tests/app_scopes.h"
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
using namespace std::chrono_literals;

// The virtual clock's start is in milliseconds; the division turns it into the seconds that
// `expires_at` is given in.
constexpr int64_t kNow = base::VirtualLoop::kDefaultWallStart / 1000;

// Starts from the shared test options and replaces only the theme and the home. The size goes in
// twice, to the application's root and to the scopes around it, and the two must agree.
ViewPtr app(reactive::Container& container, ViewPtr home, engine::Size size) {
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    orlith::OrlithApp::Options o = velquin::testing::appRoot(size);
    o.theme = orlith::ThemeData::create(theme);
    o.home = std::move(home);
    return velquin::testing::withAppScopes(container, make<orlith::OrlithApp>(std::move(o)),
                                           {.size = size});
}

void BM_QrPanelCountdownTick(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    // A grant of 900 s still waiting for a phone; the clock is set back before it runs out,
    // so every tick shows another number.
    world.routes["POST passport/app/qr/create"] = [](const net::HttpRequest&, const base::Json&) {
        // The grant ends 900 s after the clock's start, so the countdown begins near 900.
        return testing::Answer{200,
                               {{"data",
                                 {{"qr_id", "q1"},
                                  {"scan_secret", "scan"},
                                  {"poll_secret", "poll"},
                                  {"expires_at", kNow + 900},
                                  {"poll_seconds", 2}}}}};
    };
    world.routes["POST passport/app/qr/status"] = [](const net::HttpRequest&, const base::Json&) {
        // Each poll is answered with the same pending state, so no answer moves the panel on from
        // the grant during the run.
        return testing::Answer{200, {{"data", {{"state", "pending"}}}}};
    };
    engine::ViewTester tester({1280, 880});
    tester.pumpView(app(*world.container,
                        make<engine::Align>(engine::Alignment::topCenter(),
                                            make<engine::SizedBox>(380.0, std::nullopt,
                                                                   make<PlatformQrPanel>([] {}))),
                        {1280, 880}));
    // The world's loop runs first, so that the answer to the create request is there before the
    // views are settled with the code showing.
    world.loop.runUntilIdle();
    tester.pumpAndSettle();
    // One tick off the clock, so the first measured one is already a change from one number to the
    // next.
    tester.pump(1s);
    int ticks = 0;
    for (auto _ : state) {
        // With the tick before the loop and 799 inside it, about 800 of the 900 s are used when
        // the clock goes back to its start, which leaves some 100 s in hand. A limit near 900
        // would let the grant run out within the measurement. The reset itself is not timed.
        if (++ticks % 800 == 0) {
            state.PauseTiming();
            world.loop.setWallMillis(base::VirtualLoop::kDefaultWallStart);
            state.ResumeTiming();
        }
        // One pump of a whole second makes one step of the countdown, drawn as a single frame.
        tester.pump(1s);
        benchmark::DoNotOptimize(tester.render());
    }
}
BENCHMARK(BM_QrPanelCountdownTick)->Unit(benchmark::kMillisecond);

}  // namespace
