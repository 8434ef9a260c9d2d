// Frame cost of the sheets at 1280 x 880 over a list page: a snap sheet of 500 rows held and
// dragged, a snap sheet settling between its stops, a side sheet sliding in, and the first
// frame of a snap sheet of 200 rows.

#include <benchmark/benchmark.h>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/bench/bench_support.h"
#include "orlith_ui/color.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/side_sheet.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

// Texts the side sheet labels itself with; their wording does not matter here.
class Texts final : public UiLocalizations {
public:
    QString back() const override { return "back"; }
    QString cancel() const override { return "cancel"; }
    QString clearSearch() const override { return "clearSearch"; }
    QString close() const override { return "close"; }
    QString copy() const override { return "copy"; }
    QString cut() const override { return "cut"; }
    QString dialog() const override { return "dialog"; }
    QString more() const override { return "more"; }
    QString noSearchResults() const override { return "noSearchResults"; }
    QString paste() const override { return "paste"; }
    QString search() const override { return "search"; }
    QString select() const override { return "select"; }
    QString selectAll() const override { return "selectAll"; }
    QString showLess() const override { return "showLess"; }
    QString showMore() const override { return "showMore"; }
};
const engine::Duration kFrame(16667);

// The phases of the frames a benchmark ran, per frame.
void reportPhases(benchmark::State& state, const engine::FrameTimings& before,
                  const engine::FrameTimings& after) {
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["layout_ms"] = (after.layoutMs - before.layoutMs) / n;
    state.counters["paint_ms"] = (after.paintMs - before.paintMs) / n;
    state.counters["raster_ms"] = (after.rasterMs - before.rasterMs) / n;
}

ViewPtr rows(const QString& prefix, int count, engine::ScrollControllerPtr controller = nullptr) {
    auto row = [prefix](engine::BuildContext&, int i) -> ViewPtr {
        return make<engine::SizedBox>(
            std::nullopt, 48.0,
            make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12),
                                  engine::text(prefix + " " + QString::number(i))));
    };
    engine::ScrollViewOptions options;
    options.controller = std::move(controller);
    return make<engine::ListView>(engine::SliverChildBuilderDelegate{row, count, true},
                                  std::nullopt, std::nullopt, options);
}

// Layouts of the content it wraps, and the height it was last laid out at (the sheet's
// content limit).
struct ContentLayouts {
    int count = 0;
    double height = 0;
};

class RenderLayoutCounter final : public engine::RenderProxyBox {
public:
    explicit RenderLayoutCounter(ContentLayouts* layouts) : layouts_(layouts) {}
    void performLayout() override {
        ++layouts_->count;
        RenderProxyBox::performLayout();
        layouts_->height = size().height();
    }

private:
    ContentLayouts* layouts_;
};

class LayoutCounter final : public engine::SingleChildRenderObjectView {
public:
    LayoutCounter(ContentLayouts* layouts, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), layouts(layouts) {}
    ContentLayouts* layouts;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLayoutCounter>(layouts);
    }
};

struct Scene {
    engine::ViewTester tester{kPage};
    engine::BuildContext* home = nullptr;
    Scene() {
        engine::ensureGuiApplication();
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        MediaQueryData media;
        media.size = kPage;
        engine::Navigator::Options o;
        ViewPtr page = make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
            home = &c;
            return make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF), rows("Row", 500));
        });
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) { return page; },
                s);
        };
        tester.pumpView(make<UiLocalizationsScope>(
            std::make_shared<Texts>(),
            make<MediaQuery>(media, make<Theme>(ThemeData::create(),
                                                make<ViewScope>(kPage, true, engine::Size(),
                                                                make<engine::Navigator>(o))))));
        tester.render();
    }
    engine::NavigatorState* nav() { return engine::Navigator::of(*home); }
    ContentLayouts content;
    void pushSnap(int count) {
        nav()->push(std::make_shared<SnapSheetRoute>(
            "Close",
            [this, count](engine::BuildContext&, const engine::ScrollControllerPtr& controller) {
                return make<LayoutCounter>(&content, rows("Sheet", count, controller));
            },
            colors::black.withAlpha(0.4f)));
    }
    void popAll() {
        while (nav()->history().size() > 1) {
            nav()->pop();
            tester.pumpAndSettle();
        }
    }
};

// A finger holding the sheet moves it a little every frame, up from its lower stop and back
// down below it. The list inside is laid out again only when its limit moves: not while the
// sheet is pulled below its lower stop.
void BM_SnapSheetDragFrame(benchmark::State& state) {
    Scene scene;
    scene.pushSnap(500);
    scene.tester.pumpAndSettle();
    const engine::Offset start(640, 600);
    const int pointer = scene.tester.pointerDown(start);
    double y = start.y();
    int frame = 0;
    int stayFrames = 0, stayLayouts = 0, moveFrames = 0, moveLayouts = 0;
    const engine::FrameTimings phases = scene.tester.host().totalTimings();
    for (auto _ : state) {
        y += (frame++ / 20) % 2 == 0 ? -4 : 4;
        const ContentLayouts before = scene.content;
        scene.tester.pointerMove(pointer, {start.x(), y});
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
        const int layouts = scene.content.count - before.count;
        if (scene.content.height == before.height) {
            ++stayFrames;
            stayLayouts += layouts;
        } else {
            ++moveFrames;
            moveLayouts += layouts;
        }
    }
    reportPhases(state, phases, scene.tester.host().totalTimings());
    scene.tester.pointerUp(pointer, {start.x(), y});
    // Content layouts per frame, while the limit stays and on frames that move it.
    state.counters["layouts_limit_stays"] = stayFrames ? double(stayLayouts) / stayFrames : 0.0;
    state.counters["layouts_limit_moves"] = moveFrames ? double(moveLayouts) / moveFrames : 0.0;
    state.counters["frames_limit_stays"] = double(stayFrames) / std::max(1, frame);
}
BENCHMARK(BM_SnapSheetDragFrame)->Unit(benchmark::kMillisecond);

// Frames of a sheet settling from one stop to the other after a wheel step.
void BM_SnapSheetSettleFrame(benchmark::State& state) {
    Scene scene;
    scene.pushSnap(500);
    scene.tester.pumpAndSettle();
    int frame = 0;
    double direction = 1;
    for (auto _ : state) {
        if (frame++ % 12 == 0) {
            state.PauseTiming();
            scene.tester.pump(std::chrono::milliseconds(600));
            scene.tester.scroll({640, 600}, {0, 40 * direction});
            direction = -direction;
            state.ResumeTiming();
        }
        scene.tester.pump(kFrame);
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_SnapSheetSettleFrame)->Unit(benchmark::kMillisecond);

// Frames of a side sheet sliding in; a fresh one every 12 frames.
void BM_SideSheetFrame(benchmark::State& state) {
    Scene scene;
    auto restart = [&] {
        scene.popAll();
        scene.nav()->push(std::make_shared<ModalSideSheetRoute>(
            [](engine::BuildContext&) { return rows("Side", 200); }, true,
            colors::black.withAlpha(0.4f), "Close", "Close"));
        scene.tester.pump();
        scene.tester.render();
    };
    orlith::bench::movingFrames(state, scene.tester, restart);
}
BENCHMARK(BM_SideSheetFrame)->Unit(benchmark::kMillisecond);

// The first frame of a snap sheet holding 200 rows.
void BM_SnapSheetFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.popAll();
        scene.pushSnap(200);
        state.ResumeTiming();
        scene.tester.pump();
        benchmark::DoNotOptimize(scene.tester.render());
    }
}
BENCHMARK(BM_SnapSheetFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
