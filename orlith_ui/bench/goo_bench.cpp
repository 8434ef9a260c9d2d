// Frames of a goo group of three tonal icon buttons on a 1280 × 880 page: a frame at rest (the
// cached outline, none computed) and a frame while one pane's press springs (one outline).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/goo_surface.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tonal_button.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

void setUp() {
    engine::ensureGuiApplication();
    static bool fonts = (installFontStandIns(), true);
    (void)fonts;
}

// The group is centred and its three buttons are built alike with equal gaps, so the middle one
// lies at the centre of the page. The press benchmark aims its touch there and depends on this
// layout.
ViewPtr page() {
    std::vector<ViewPtr> buttons;
    for (int i = 0; i < 3; ++i) {
        IconButton::Options o;
        o.onPressed = [] {};
        o.icon = make<GlyphIcon>(Glyphs::sidebar(0));
        // Every button has its own press wrapper, so a touch on one springs that pane and leaves
        // its neighbours at rest.
        buttons.push_back(make<ElasticPress>(make<IconButton>(o)));
    }
    ViewPtr row = make<TonalButtonTheme>(
        false, false, TonalButtonSize::bar,
        engine::row(buttons, engine::rowConfig(engine::MainAxisAlignment::start,
                                               engine::CrossAxisAlignment::center,
                                               engine::MainAxisSize::min, 4)));
    Surface::Options s;
    s.color = Color::fromArgb32(0xFFEDE7F2);
    // As in a page's bar, the group stands in its own repaint boundary: its springs repaint
    // the group, not the page.
    return make<Theme>(
        ThemeData::create(),
        make<Surface>(s, make<engine::Center>(make<engine::RepaintBoundary>(
                             make<GooSurface>(std::nullopt, Color::fromArgb32(0xFFF8F2FA),
                                              std::vector<engine::BoxShadow>{}, std::move(row))))));
}

// Call this only after pumpView has mounted a GooSurface, since both lookups are dereferenced
// directly. The object belongs to the tester's tree, so the reference must not outlive that tree.
RenderGooSurface& surfaceOf(engine::ViewTester& tester) {
    return *dynamic_cast<RenderGooSurface*>(
        tester.find(tester.findByType<GooSurface>())->findRenderObject());
}

// Adds up the timings of single frames and reports means. `frames` also tells the press benchmark
// where it is in its press and release cycle, so add must be called exactly once a frame.
struct Sums {
    engine::FrameTimings t;
    int64_t frames = 0;
    void add(const engine::FrameTimings& f) {
        t.buildMs += f.buildMs;
        t.layoutMs += f.layoutMs;
        t.paintMs += f.paintMs;
        t.rasterMs += f.rasterMs;
        ++frames;
    }
    void report(benchmark::State& state, int outlines) const {
        // The floor of 1 avoids a division by zero when no frame was added. As `n` is a double, 5
        // outlines over 20 frames gives 0.25 and not 0.
        const double n = double(std::max<int64_t>(frames, 1));
        state.counters["build_ms"] = t.buildMs / n;
        state.counters["paint_ms"] = t.paintMs / n;
        state.counters["raster_ms"] = t.rasterMs / n;
        state.counters["outlines_per_frame"] = outlines / n;
    }
};

// The surface repaints with nothing moved.
void BM_GooGroupAtRest(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    tester.pumpView(page());
    tester.pumpAndSettle();
    tester.render();
    RenderGooSurface& surface = surfaceOf(tester);
    // The surface keeps a running count. Reading it after the warm-up leaves the outlines of the
    // first paint out of the result.
    const int before = surface.outlinesComputed();
    Sums sums;
    for (auto _ : state) {
        // Nothing on the page changes between iterations, so without this mark the pump would have
        // no reason to repaint the group.
        surface.markNeedsPaint();
        tester.pump();
        QImage img = tester.render();
        // constBits gives read access without detaching the image; bits could copy the pixels and
        // add that cost to the frame.
        benchmark::DoNotOptimize(img.constBits());
        // lastTimings describes the latest frame, so it has to be read after the render and before
        // the next pump.
        sums.add(tester.host().lastTimings());
    }
    sums.report(state, surface.outlinesComputed() - before);
}
BENCHMARK(BM_GooGroupAtRest)->Unit(benchmark::kMillisecond);

// The middle pane is pressed and released in turn, so its press springs every frame.
void BM_GooGroupPressSprings(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    tester.pointerKind = engine::PointerDeviceKind::touch;
    tester.pumpView(page());
    tester.pumpAndSettle();
    tester.render();
    RenderGooSurface& surface = surfaceOf(tester);
    const engine::Offset at(kPage.width() / 2, kPage.height() / 2);
    // The press begins before the loop, and one 17 ms step follows, so the spring is already
    // moving in the first timed frame.
    int pointer = tester.pointerDown(at);
    tester.pump(engine::fromMillis(17));
    const int before = surface.outlinesComputed();
    Sums sums;
    for (auto _ : state) {
        // The cycle is 40 frames long: the pane is held for frames 0 to 19, released at 20 and
        // pressed again at 40, about 340 ms each way. Frame 0 is excluded below because the
        // pointer is already down when the loop starts.
        if (sums.frames % 40 == 20) {
            tester.pointerUp(pointer, at);
        } else if (sums.frames % 40 == 0 && sums.frames > 0) {
            // The new id replaces the old one, so the next release ends this press.
            pointer = tester.pointerDown(at);
        }
        tester.pump(engine::fromMillis(17));
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        sums.add(tester.host().lastTimings());
    }
    sums.report(state, surface.outlinesComputed() - before);
}
BENCHMARK(BM_GooGroupPressSprings)->Unit(benchmark::kMillisecond);

}  // namespace
