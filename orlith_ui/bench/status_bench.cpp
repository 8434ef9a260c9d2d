// Frame cost of a status view's entrance on a 1280 x 880 page: each frame transforms and
// fills the illustration's cached paths and repaints only its own boundary.

#include <benchmark/benchmark.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

class CheckIllustration final : public Illustration {
public:
    GlyphPtr glyph() const override { return Glyphs::check(); }
    bool isError() const override { return false; }
};

ViewPtr page(int generation) {
    MediaQueryData media;
    // The media query gets the size the tester is built with, so the views read the same page size
    // they are laid out in.
    media.size = kPage;
    const ThemeDataPtr theme = ThemeData::create();
    Surface::Options s;
    s.color = theme->scheme().surface;
    // The generation becomes the status view's key: a new number gives a new view whose entrance
    // starts again, where a repeated key would let the old one carry on.
    return make<MediaQuery>(
        media, make<Theme>(theme, make<Surface>(
                                      s, make<NullStatus>("No profiles yet",
                                                          std::make_shared<CheckIllustration>(),
                                                          QString("Add a profile to get started."),
                                                          nullptr, engine::valueKey(generation)))));
}

// Frames in the middle of the 900 ms entrance; a fresh status view (paused) every 40 frames.
void BM_IllustrationEntranceFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    // The comma expression installs the fonts on the first run alone, since the benchmark library
    // may call this function several times.
    static bool fonts = (installFontStandIns(), true);
    (void)fonts;
    engine::ViewTester tester(kPage);
    const engine::Duration frame = engine::Duration(16667);
    int generation = 0, frames = 0;
    auto restart = [&] {
        tester.pumpView(page(++generation));
        // Two frames are pumped and rendered here so that the first work on a new page stays out
        // of the timed frames.
        tester.pump(frame);
        tester.render();
        tester.pump(frame);
        tester.render();
    };
    restart();
    engine::FrameTimings sum;
    for (auto _ : state) {
        // The counter is raised before the test, so the first page serves up to 39 timed frames
        // and each later one up to 40.
        if (++frames % 40 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        tester.pump(frame);
        benchmark::DoNotOptimize(tester.render());
        // Read straight after the render so that the figures belong to this frame; those of the
        // restart frames are not added.
        const auto& t = tester.host().lastTimings();
        sum.buildMs += t.buildMs;
        sum.layoutMs += t.layoutMs;
        sum.paintMs += t.paintMs;
        sum.rasterMs += t.rasterMs;
    }
    // The sums become means per timed frame: 80 ms of painting over 40 iterations reports 2.
    const double n = double(state.iterations());
    state.counters["build_ms"] = sum.buildMs / n;
    state.counters["layout_ms"] = sum.layoutMs / n;
    state.counters["paint_ms"] = sum.paintMs / n;
    state.counters["raster_ms"] = sum.rasterMs / n;
}
BENCHMARK(BM_IllustrationEntranceFrame)->Unit(benchmark::kMillisecond);

}  // namespace
