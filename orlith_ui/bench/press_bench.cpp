// Frame costs of a page of 500 press-surface cards, each with a label and a glyph icon: the
// first frame (everything built, laid out, painted and rasterised), a frame in which one card
// is pressed (only that card repaints), and 500 glyph icons at half fill.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);
constexpr int kCards = 500;
// A grid of 20 × 25 cards that fills the page.
constexpr int kColumns = 20;
constexpr double kCardWidth = 60, kCardHeight = 31, kPitch = 35;

void setUp() {
    engine::ensureGuiApplication();
    static bool fonts = (installFontStandIns(), true);
    (void)fonts;
}

ViewPtr card(int i) {
    PressSurfaceOptions o;
    o.color = Color::fromArgb32(0xFFF4F0F8);
    o.shape = AppShape::all(12);
    o.look = PressLook::tint;
    o.padding = engine::EdgeInsets::symmetric(6, 0);
    o.minimum = engine::BoxConstraints::tight({kCardWidth, kCardHeight});
    o.onPressed = [] {};
    GlyphIcon::Options icon;
    icon.size = 16;
    ViewPtr content = engine::row(
        {make<GlyphIcon>(Glyphs::check(), icon), make<engine::SizedBox>(4.0, 0.0),
         engine::text(QString::number(i + 1))},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center));
    // Each card is its own repaint boundary, as the rows of a list are.
    return make<engine::RepaintBoundary>(make<PressSurface>(o, content));
}

// `columns` columns of items, `pitch` apart vertically.
ViewPtr page(int count, const std::function<ViewPtr(int)>& item, engine::Size itemSize, int columns,
             double pitch) {
    std::vector<ViewPtr> items;
    items.reserve(count);
    const double columnWidth = kPage.width() / columns;
    for (int i = 0; i < count; ++i) {
        const double left = (i % columns) * columnWidth + 2, top = (i / columns) * pitch;
        items.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{left, top, {}, {}, itemSize.width(), itemSize.height()},
            item(i)));
    }
    Surface::Options s;
    s.color = Color::fromArgb32(0xFFEDE7F2);
    return make<Theme>(ThemeData::create(),
                       make<Surface>(s, make<engine::Stack>(std::move(items))));
}

void report(benchmark::State& state, const engine::FrameTimings& t) {
    state.counters["build_ms"] = t.buildMs;
    state.counters["layout_ms"] = t.layoutMs;
    state.counters["paint_ms"] = t.paintMs;
    state.counters["raster_ms"] = t.rasterMs;
}

void BM_CardsFirstFrame(benchmark::State& state) {
    setUp();
    engine::FrameTimings last;
    for (auto _ : state) {
        state.PauseTiming();
        auto tester = std::make_unique<engine::ViewTester>(kPage);
        ViewPtr tree = page(kCards, card, {kCardWidth, kCardHeight}, kColumns, kPitch);
        state.ResumeTiming();
        tester->pumpView(tree);
        QImage img = tester->render();
        benchmark::DoNotOptimize(img.constBits());
        last = tester->host().lastTimings();
        state.PauseTiming();
        tester.reset();
        state.ResumeTiming();
    }
    report(state, last);
}
BENCHMARK(BM_CardsFirstFrame)->Unit(benchmark::kMillisecond);

// One card pressed and released over and over: its press fades, nothing else changes.
void BM_CardsOnePressedFrame(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    tester.pointerKind = engine::PointerDeviceKind::touch;  // no hover changes
    tester.pumpView(page(kCards, card, {kCardWidth, kCardHeight}, kColumns, kPitch));
    tester.render();
    // A card in the middle of the page.
    const engine::Offset at(kPage.width() / 2 + 20, 12 * kPitch + 15);
    int64_t frames = 0, repaints = 0;
    engine::FrameTimings sum;
    int pointer = tester.pointerDown(at);
    for (auto _ : state) {
        tester.host().pipeline().resetStats();
        // Alternate between holding (the press shown) and releasing (the fade runs).
        if (frames % 2 == 0) {
            tester.pointerUp(pointer, at);
        } else {
            pointer = tester.pointerDown(at);
        }
        tester.pump(engine::fromMillis(17));
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        const auto& t = tester.host().lastTimings();
        sum.buildMs += t.buildMs;
        sum.layoutMs += t.layoutMs;
        sum.paintMs += t.paintMs;
        sum.rasterMs += t.rasterMs;
        repaints += tester.host().pipeline().stats().repaints;
        ++frames;
    }
    const double n = double(std::max<int64_t>(frames, 1));
    state.counters["build_ms"] = sum.buildMs / n;
    state.counters["paint_ms"] = sum.paintMs / n;
    state.counters["raster_ms"] = sum.rasterMs / n;
    state.counters["repaints_per_frame"] = double(repaints) / n;
}
BENCHMARK(BM_CardsOnePressedFrame)->Unit(benchmark::kMillisecond);

// 500 glyph icons at fill 0.5 (every body filled under its own clip), painted and rastered.
void BM_GlyphIconsHalfFilled(benchmark::State& state) {
    setUp();
    GlyphIcon::Options o;
    o.fill = 0.5;
    o.size = 24;
    const GlyphPtr glyph = Glyphs::sidebar(0.5);
    auto icon = [&](int) { return ViewPtr(make<GlyphIcon>(glyph, o)); };
    engine::FrameTimings last;
    for (auto _ : state) {
        state.PauseTiming();
        auto tester = std::make_unique<engine::ViewTester>(kPage);
        ViewPtr tree = page(kCards, icon, {24, 24}, 25, 44);  // a 25 × 20 grid
        state.ResumeTiming();
        tester->pumpView(tree);
        QImage img = tester->render();
        benchmark::DoNotOptimize(img.constBits());
        last = tester->host().lastTimings();
        state.PauseTiming();
        tester.reset();
        state.ResumeTiming();
    }
    report(state, last);
}
BENCHMARK(BM_GlyphIconsHalfFilled)->Unit(benchmark::kMillisecond);

}  // namespace
