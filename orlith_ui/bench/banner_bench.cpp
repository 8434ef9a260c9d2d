// Frame cost of a banner dropping in over a 500-row page at 1280 x 880 with glass off, in the
// stacked column of a wide window.

#include <benchmark/benchmark.h>

#include "engine/rendering/view.h"
#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);
// 1,000,000 µs / 60 is about 16,667 µs, one frame at 60 Hz.
const engine::Duration kFrame(16667);

// Builds the page once and keeps it mounted for the whole benchmark. `host` points at state inside
// the tester's view tree, so it is usable only while `tester` lives and that tree stays mounted.
// `shown` numbers the messages, so each drop brings a text not shown before in this scene.
struct Scene {
    engine::ViewTester tester{kPage};
    BannerHostState* host = nullptr;
    int shown = 0;
    Scene() {
        engine::ensureGuiApplication();
        // The static's initializer runs the installer once per process, however many scenes are
        // made; the comma operator gives the flag its value.
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        MediaQueryData media;
        media.size = kPage;
        auto row = [](engine::BuildContext&, int i) -> ViewPtr {
            return make<engine::SizedBox>(
                std::nullopt, 48.0,
                make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12),
                                      engine::text("Row " + QString::number(i))));
        };
        ViewPtr page = make<engine::ColoredBox>(
            engine::colorFromArgb(0xFFFFFFFF),
            make<engine::ListView>(engine::SliverChildBuilderDelegate{row, 500, true}));
        tester.pumpView(make<MediaQuery>(
            media,
            make<Theme>(ThemeData::create(),
                        make<LiquidGlassScope>(false, std::nullopt,
                                               make<UiLocalizationsScope>(
                                                   std::make_shared<test_support::EnglishTexts>(),
                                                   make<BannerHost>(true, 0, page))))));
        tester.render();
        // The state can be found only once pumpView has mounted the tree, so the lookup comes
        // last.
        host = BannerHost::maybeOf(*tester.find(tester.findByType<BannerHost>()));
    }
    // Clears the column and starts a new drop.
    void drop() {
        // The loop walks a copy, because dismiss acts on the same host whose entries are being
        // read.
        for (const BannerEntry& e : std::vector<BannerEntry>(host->entries())) {
            host->dismiss(e.message.id);
        }
        // The dismissed banners finish leaving before the next one is shown, so every drop starts
        // from a settled page and no frame mixes two motions.
        tester.pumpAndSettle();
        tester.render();
        host->show(QString("Connected to Tokyo %1").arg(++shown), BannerLevel::success);
        // The first build and raster of the new banner happen here, which leaves them out of the
        // timed frames after a restart.
        tester.pump();
        tester.render();
    }
};

// Frames of the drop, from the first after the show to the spring's settling.
void BM_BannerDropFrame(benchmark::State& state) {
    Scene scene;
    int frames = 0;
    scene.drop();
    for (auto _ : state) {
        // Counting starts at 1, so the first drop is timed for 23 frames and later ones for 24, or
        // 24 x 16.667 = 400 ms of motion.
        if (++frames % 24 == 0) {
            state.PauseTiming();
            scene.drop();
            state.ResumeTiming();
        }
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_BannerDropFrame)->Unit(benchmark::kMillisecond);

}  // namespace
