// Frame costs of the shell's navigation over a page of 500 rows: a lifted dock lens travelling
// under a sliding finger, the sidebar widening, and the bar's indicator growing in.

#include <benchmark/benchmark.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/floating_bar.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_bar.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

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

// 500 text rows behind the navigation, in their own layer as a list's are.
ViewPtr rows() {
    std::vector<ViewPtr> items;
    // All 500 rows are built, not just the visible ones: 500 x 20 = 10,000 px of column, which the
    // clip cuts to the page.
    for (int i = 0; i < 500; ++i) {
        items.push_back(make<engine::SizedBox>(std::nullopt, 20.0,
                                               engine::text("Row " + QString::number(i + 1))));
    }
    return make<engine::RepaintBoundary>(
        make<engine::ClipRect>(engine::column(std::move(items), engine::columnConfig())));
}

// The rows come first in the stack, so they lie under the navigation and fill the page, while
// `where` sets the edge or corner the navigation holds to.
ViewPtr page(ViewPtr navigation, engine::Alignment where) {
    Surface::Options s;
    s.color = Color::fromArgb32(0xFFEDE7F2);
    // Being static, the same texts object is passed on every call. Benchmarks that pump a new page
    // to start a motion therefore do not also change the localizations.
    static const UiLocalizationsPtr texts = std::make_shared<test_support::EnglishTexts>();
    return make<UiLocalizationsScope>(
        texts, make<Theme>(ThemeData::create(),
                           make<Surface>(s, make<engine::Stack>(std::vector<ViewPtr>{
                                                engine::Positioned::fill(rows()),
                                                make<engine::Align>(where, navigation)}))));
}

// Sums timings and pipeline counts over the frames and reports means. The counts are added as they
// stand, so they must cover one frame only: without the reset in frame(), two frames of 3 layouts
// each would add 3 and then 6.
struct Totals {
    engine::FrameTimings sum;
    int64_t frames = 0, layouts = 0, repaints = 0;
    void add(engine::ViewTester& t) {
        const auto& f = t.host().lastTimings();
        sum.buildMs += f.buildMs;
        sum.layoutMs += f.layoutMs;
        sum.paintMs += f.paintMs;
        sum.rasterMs += f.rasterMs;
        layouts += t.host().pipeline().stats().layouts;
        repaints += t.host().pipeline().stats().repaints;
        ++frames;
    }
    void report(benchmark::State& state) const {
        // The floor of 1 makes a run without frames report zeros instead of dividing by zero.
        const double n = double(std::max<int64_t>(frames, 1));
        state.counters["build_ms"] = sum.buildMs / n;
        state.counters["layout_ms"] = sum.layoutMs / n;
        state.counters["paint_ms"] = sum.paintMs / n;
        state.counters["raster_ms"] = sum.rasterMs / n;
        state.counters["layouts_per_frame"] = double(layouts) / n;
        state.counters["repaints_per_frame"] = double(repaints) / n;
    }
};

// Runs one counted frame, and its order matters: the stats are cleared before the pump, and the
// totals are read after the render, when both the pipeline counts and the raster time belong to
// this frame.
void frame(engine::ViewTester& t, Totals& totals) {
    t.host().pipeline().resetStats();
    t.pump(engine::fromMillis(16));
    QImage img = t.render();
    benchmark::DoNotOptimize(img.constBits());
    totals.add(t);
}

std::vector<NavigationDockDestination> dockDestinations() {
    std::vector<NavigationDockDestination> d;
    for (const char* label : {"Home", "Servers", "Account", "Settings"}) {
        d.push_back({Glyphs::check(), label, nullptr});
    }
    return d;
}

// A finger held on the dock sliding to and fro: the lens stays lifted and travels.
void BM_DockLensFrame(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    tester.pointerKind = engine::PointerDeviceKind::touch;
    tester.pumpView(page(
        make<engine::SizedBox>(kPage.width(), dockHeight(1) + kDockTopGap + dockBottomMargin(0),
                               make<NavigationDock>(dockDestinations(), 0, [](int) {})),
        engine::Alignment::bottomCenter()));
    tester.render();
    // Measured up from the page's bottom edge: past the margin, then half the dock's height, which
    // puts the finger on the dock's middle line.
    const double y = kPage.height() - dockBottomMargin(0) - dockHeight(1) / 2;
    const double left = 80, right = kPage.width() - 80;
    // The pointer stays down for the whole loop and is released after it, so the timed frames
    // contain moves but no press or release.
    const int pointer = tester.pointerDown({left, y});
    Totals totals;
    double x = left, step = 24;
    for (auto _ : state) {
        x += step;
        // Turns the finger round before it leaves the range 80 to 1200. From 1184 a step gives
        // 1208, which is too far; the step becomes -24 and x becomes 1208 - 48 = 1160, one step
        // back from 1184.
        if (x > right || x < left) {
            step = -step;
            x += 2 * step;
        }
        tester.pointerMove(pointer, {x, y});
        frame(tester, totals);
    }
    tester.pointerUp(pointer, {x, y});
    totals.report(state);
}
BENCHMARK(BM_DockLensFrame)->Unit(benchmark::kMillisecond);

// The dock at rest: frames with nothing moving repaint nothing.
void BM_DockAtRestFrame(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    tester.pumpView(
        page(make<engine::SizedBox>(kPage.width(), 91.0,
                                    make<NavigationDock>(dockDestinations(), 0, [](int) {})),
             engine::Alignment::bottomCenter()));
    // A second passes before the first counted frame, so motion from the first showing is not
    // taken for the dock at rest.
    tester.pump(engine::fromMillis(1000));
    Totals totals;
    for (auto _ : state) {
        frame(tester, totals);
    }
    totals.report(state);
}
BENCHMARK(BM_DockAtRestFrame)->Unit(benchmark::kMillisecond);

// The inline sidebar widening and narrowing, one frame at a time.
void BM_SidebarExpansionFrame(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    std::vector<SidebarDestination> d;
    for (const char* label : {"Home", "Servers", "Account", "Settings", "Help"}) {
        d.push_back({Glyphs::check(), label, nullptr});
    }
    bool expanded = false;
    // Pumps the page again with the current value of `expanded`, which is captured by reference.
    // Flipping the flag moves nothing until this is called.
    auto show = [&] {
        tester.pumpView(page(make<engine::SizedBox>(std::nullopt, kPage.height(),
                                                    make<NavigationSidebar>(
                                                        d, 1, expanded, [](int) {}, [] {})),
                             engine::Alignment::topLeft()));
    };
    show();
    Totals totals;
    int64_t n = 0;
    for (auto _ : state) {
        // `n` is tested before it is incremented, so the very first iteration flips the flag and
        // the first run widens from the narrow state shown above. Runs then alternate, each 16
        // frames of 16 ms.
        if (n++ % 16 == 0) {  // 256 ms a run
            // Building the new page is kept out of the benchmark's time, and out of the totals
            // too, since only frame() adds to them.
            state.PauseTiming();
            expanded = !expanded;
            show();
            state.ResumeTiming();
        }
        frame(tester, totals);
    }
    totals.report(state);
}
BENCHMARK(BM_SidebarExpansionFrame)->Unit(benchmark::kMillisecond);

// The plain bar's indicator moving between destinations, one frame at a time.
void BM_NavigationBarIndicatorFrame(benchmark::State& state) {
    setUp();
    engine::ViewTester tester(kPage);
    int selected = 0;
    // Reads `selected` by reference at each call, so the indicator sets off when the page is
    // pumped after a change of index.
    auto show = [&] {
        std::vector<NavigationDestination> d;
        for (const char* label : {"Home", "Servers", "Account", "Settings"}) {
            d.push_back({make<GlyphIcon>(Glyphs::check()), label});
        }
        tester.pumpView(page(make<engine::SizedBox>(kPage.width(), 80.0,
                                                    make<NavigationBar>(d, selected, [](int) {})),
                             engine::Alignment::bottomCenter()));
    };
    show();
    Totals totals;
    int64_t n = 0;
    for (auto _ : state) {
        if (n++ % 32 == 0) {  // 512 ms a move
            state.PauseTiming();
            // The selection goes 1, 2, 3, 0 and so on. Every fourth move runs from the last
            // destination back to the first, so the means include one long move for three short
            // ones.
            selected = (selected + 1) % 4;
            show();
            state.ResumeTiming();
        }
        frame(tester, totals);
    }
    totals.report(state);
}
BENCHMARK(BM_NavigationBarIndicatorFrame)->Unit(benchmark::kMillisecond);

}  // namespace
