// Frames of a 1280 × 880 page with eight glass panes (bar, dock, four tonal buttons, a banner
// and a menu) over a list: the first capturing frame, a steady frame, and a scrolled one.

#include <benchmark/benchmark.h>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/detail/liquid_glass_layer.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/glass_scene.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

constexpr engine::Size kPage{1280, 880};

// The hue steps by 37 degrees a row: row 1 gets 37, row 10 gets 370 % 360 = 10. As 37 and 360
// share no factor, 360 rows pass before a hue returns, so the panes have varied colour beneath
// them.
ViewPtr row(engine::BuildContext&, int i) {
    const QColor colour = QColor::fromHsv((i * 37) % 360, 90, 240);
    engine::Container::Options o;
    o.color = colour;
    o.height = 56.0;
    o.padding = engine::EdgeInsets::symmetric(24, 16);
    return make<engine::Container>(
        o, make<engine::Text>(QString("Line %1 · Frankfurt, Tokyo, São Paulo").arg(i)));
}

// The list goes in as the backdrop and the panes as a separate vector, so scrolling through
// `controller` moves what lies under the glass while the panes stay put.
ViewPtr page(const ColorScheme& scheme, engine::ScrollControllerPtr controller,
             LiquidGlassQuality quality) {
    using testing::glassPane;
    engine::ScrollViewOptions scroll;
    scroll.controller = std::move(controller);
    // The bar leaves 20 px at either side (20 + 1240 = 1260), and the dock is centred: (1280 -
    // 400) / 2 = 440.
    std::vector<ViewPtr> panes{glassPane(LiquidGlassStyle::pill(scheme), 20, 12, 1240, 52),
                               glassPane(LiquidGlassStyle::pill(scheme), 440, 800, 400, 64)};
    // The buttons start at x = 40, 180, 320 and 460, which leaves 20 px between neighbours. The
    // banner begins lower, at y = 180, so none of them overlaps it.
    for (int i = 0; i < 4; ++i) {
        panes.push_back(glassPane(LiquidGlassStyle::regular(scheme), 40 + i * 140, 96, 120, 44));
    }
    panes.push_back(
        glassPane(LiquidGlassStyle::banner(scheme), 340, 180, 600, 72, BorderRadius::all(22)));
    panes.push_back(glassPane(LiquidGlassStyle::menu(scheme), 960, 90, 260, 320,
                              BorderRadius::all(18), menuShadows(scheme)));
    return testing::glassScene(kPage, quality,
                               make<engine::ListView>(engine::SliverChildBuilderDelegate{row, 400},
                                                      std::nullopt, std::nullopt, scroll),
                               std::move(panes));
}

// Construction builds and pumps the page but does not render it, so the first rasterAll is the
// first raster. The page and this struct share the controller, which lets a benchmark scroll the
// list from outside the tree.
struct Page {
    explicit Page(LiquidGlassQuality quality)
        : controller(std::make_shared<engine::ScrollController>()), tester(kPage, 1.0) {
        engine::ensureGuiApplication();
        tester.pumpView(page(*scheme, controller, quality));
    }
    // Every pixel rastered again, as after a change that damages the whole page.
    void rasterAll() {
        // The damage must be marked before the render that is to repaint it. No pump runs here, so
        // a timed call covers the raster without a tree update.
        tester.host().pipeline().markFullDamage();
        benchmark::DoNotOptimize(tester.render());
    }
    ColorSchemePtr scheme = seededColorScheme(Brightness::light, Color::fromArgb32(0xFF3366FF));
    engine::ScrollControllerPtr controller;
    engine::ViewTester tester;
};

// Reads the benchmark's first argument: Arg(0) selects standard and Arg(1) ultra. A benchmark that
// calls this has to be registered with an Arg, or range(0) has nothing to return.
LiquidGlassQuality qualityOf(const benchmark::State& state) {
    return state.range(0) ? LiquidGlassQuality::ultra : LiquidGlassQuality::standard;
}

// The counters are running totals, so the work of one benchmark is the difference between two
// readings: 8 more recordings over 4 iterations reads as 2. Callers must hold `before` as a copy;
// a reference to the live counters would move along with `now` and make each difference 0.
void report(benchmark::State& state, const detail::GlassCounters& before) {
    const detail::GlassCounters& now = detail::glassCounters();
    const double n = double(state.iterations());
    state.counters["pane_recordings"] = (now.paneRecordings - before.paneRecordings) / n;
    state.counters["atlas_images"] = (now.atlasImages - before.atlasImages) / n;
    state.SetLabel(toString(qualityOf(state)));
}

// The first frame that captures: no atlas and no pane picture exist yet.
void BM_GlassFirstCapturingFrame(benchmark::State& state) {
    // Pausing the timer does not pause these counters, so whatever the untimed building of a page
    // records is counted too.
    const detail::GlassCounters before = detail::glassCounters();
    for (auto _ : state) {
        state.PauseTiming();
        // A new page is needed in each iteration, because the first raster leaves behind the
        // pictures that later ones reuse.
        auto p = std::make_unique<Page>(qualityOf(state));
        state.ResumeTiming();
        p->rasterAll();
        state.PauseTiming();
        // The page is torn down while the timer is paused, so its destruction is not charged to
        // the frame.
        p.reset();
        state.ResumeTiming();
    }
    report(state, before);
}
BENCHMARK(BM_GlassFirstCapturingFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same page again: every atlas and pane picture is reused.
void BM_GlassSteadyFrame(benchmark::State& state) {
    Page p(qualityOf(state));
    // This raster fills the caches before the counters are read, which keeps the first capture out
    // of both the time and the counts.
    p.rasterAll();
    const detail::GlassCounters before = detail::glassCounters();
    for (auto _ : state) {
        p.rasterAll();
    }
    report(state, before);
}
BENCHMARK(BM_GlassSteadyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The list moves 40 px under the panes (down and back up in turn): layout, paint and raster.
void BM_GlassScrollFrame(benchmark::State& state) {
    Page p(qualityOf(state));
    p.rasterAll();
    // Starting from 400 makes the first timed jump 40 px like the rest; from the top it would be
    // 440 px.
    p.controller->jumpTo(400);
    p.tester.pump();
    p.rasterAll();
    const detail::GlassCounters before = detail::glassCounters();
    bool down = true;
    for (auto _ : state) {
        // Switching between two offsets keeps the list away from its ends, however many iterations
        // are run.
        p.controller->jumpTo(down ? 440 : 400);
        down = !down;
        p.tester.pump();
        // No full damage is marked here, so the raster covers what the scroll itself has damaged.
        benchmark::DoNotOptimize(p.tester.render());
    }
    report(state, before);
}
BENCHMARK(BM_GlassScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
