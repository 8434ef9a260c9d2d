// The home page's tab switches over the real container: every frame of a 220 ms cross-fade on
// a 560 x 880 window (the slowest frame with its rasterising is reported as max_frame_ms, without
// it as max_pump_ms), and a desktop jump at 1280 x 880 (one frame, the new page drawn).

#include <benchmark/benchmark.h>

#include <chrono>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "app/pages/home.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/view_pieces/navigation_items.h"
#include "app/views/simple/screens.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/container.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

struct Home {
    explicit Home(engine::Size size) : tester(size) {
        engine::ensureGuiApplication();
        registerSimpleScreens();
        installNavigationItems();
        container.notifier(viewSizeProvider).setState({size.width(), size.height()});
        container.notifier(appSettingProvider).update([](const AppSettingProps& a) {
            AppSettingProps n = a;
            n.tabAnimation = TabAnimation::fade;
            return n;
        });
        const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
        orlith::MediaQueryData media;
        media.size = size;
        engine::Navigator::Options o;
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<HomeRoute>(
                s, [](engine::BuildContext&) -> ViewPtr { return make<HomePage>(); });
        };
        tester.pumpView(make<reactive::ProviderScope>(
            container,
            make<orlith::MediaQuery>(
                media,
                make<orlith::Theme>(
                    orlith::ThemeData::create(),
                    make<AppLocalizationsScope>(
                        l10n, make<orlith::UiLocalizationsScope>(
                                  std::make_shared<const AppUiLocalizations>(l10n),
                                  make<orlith::ViewScope>(size, size.width() <= 600, engine::Size(),
                                                          make<engine::Directionality>(
                                                              engine::TextDirection::ltr,
                                                              make<engine::Navigator>(o)))))))));
        tester.pumpAndSettle();
    }
    void select(PageLabel label) { container.notifier(currentPageLabelProvider).setState(label); }
    reactive::Container container;
    engine::ViewTester tester;
};

void BM_FadeSwitchFrames(benchmark::State& state) {
    Home home({560, 880});
    bool toMe = true;
    double slowest = 0, slowestFrame = 0;
    for (auto _ : state) {
        home.select(toMe ? PageLabel::simpleMe : PageLabel::simpleConnection);
        toMe = !toMe;
        for (int frame = 0; frame < 15; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            home.tester.pump(16ms);
            const auto built = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(home.tester.render());
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            const std::chrono::duration<double, std::milli> pumped = built - start;
            slowest = std::max(slowest, took.count());
            slowestFrame = std::max(slowestFrame, pumped.count());
        }
    }
    state.counters["max_frame_ms"] = slowest;
    // The frame alone (build, layout, paint into layers), without the tester's rasterising.
    state.counters["max_pump_ms"] = slowestFrame;
}
BENCHMARK(BM_FadeSwitchFrames)->Unit(benchmark::kMillisecond);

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
