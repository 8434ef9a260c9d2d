// The shared page pieces: a page of 40 grouped switch rows under the page scaffold
// re-rendering after one switch changes (a steady frame at 1280 x 880), and the worker's decode of
// an 88-px brand mark from a 512-px WebP asset.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "app/ui/app_image.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// Forty grouped switch rows under the scaffold; each row watches its own value, as the
// settings rows bound to one value of the state do.
struct TogglePage {
    std::vector<std::shared_ptr<engine::ValueNotifier<bool>>> values;
    int pageBuilds = 0, rowBuilds = 0;
    reactive::Container container;

    TogglePage() {
        for (int i = 0; i < 40; ++i)
            values.push_back(std::make_shared<engine::ValueNotifier<bool>>(false));
    }

    ViewPtr view() {
        std::vector<ViewPtr> rows;
        for (int i = 0; i < 40; ++i) {
            auto value = values[size_t(i)];
            rows.push_back(make<engine::AnimatedBuilder>(
                value, [this, i, value](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                    ++rowBuilds;
                    return ListItem::toggle(make<engine::Text>(QStringLiteral("Setting %1").arg(i)),
                                            value->value(),
                                            [value](bool on) { value->setValue(on); });
                }));
        }
        ViewPtr body = make<engine::Builder>([this, rows](engine::BuildContext&) -> ViewPtr {
            ++pageBuilds;
            return make<SimplePageBody>(
                false, std::vector<ViewPtr>{make<SimpleSection>(rows, QStringLiteral("Settings"))});
        });
        return testing::withAppScopes(container,
                                      make<Scaffold>(std::move(body), QStringLiteral("Settings")));
    }
};

// The frame in which one row's switch changes: only that row rebuilds, nothing is laid out
// again, and only the switch repaints.
void BM_ToggleOneOfFortyGroupedRows(benchmark::State& state) {
    engine::ensureGuiApplication();
    engine::ViewTester tester({1280, 880});
    TogglePage page;
    tester.pumpView(page.view());
    tester.pumpAndSettle();
    tester.render();
    engine::FrameHost& host = tester.host();
    int toggled = 0, rowBuilds = 0, pageBuilds = 0, layouts = 0, repaints = 0;
    engine::FrameTimings phases;
    for (auto _ : state) {
        toggled = (toggled + 1) % 40;
        auto& value = *page.values[size_t(toggled)];
        const int rowsBefore = page.rowBuilds, pagesBefore = page.pageBuilds;
        const engine::FrameTimings before = host.totalTimings();
        host.pipeline().resetStats();
        value.setValue(!value.value());
        tester.pump();
        benchmark::DoNotOptimize(tester.render());
        const engine::FrameTimings& after = host.totalTimings();
        layouts += host.pipeline().stats().layouts;
        repaints += host.pipeline().stats().repaints;
        rowBuilds += page.rowBuilds - rowsBefore;
        pageBuilds += page.pageBuilds - pagesBefore;
        phases.buildMs += after.buildMs - before.buildMs;
        phases.layoutMs += after.layoutMs - before.layoutMs;
        phases.paintMs += after.paintMs - before.paintMs;
        phases.rasterMs += after.rasterMs - before.rasterMs;
        state.PauseTiming();
        tester.pumpAndSettle();  // the switch's own motion is not the frame being measured
        tester.render();
        state.ResumeTiming();
    }
    // Per changed frame: what rebuilt, laid out and repainted, and the phases.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["row_builds"] = rowBuilds / n;
    state.counters["page_builds"] = pageBuilds / n;
    state.counters["layouts"] = layouts / n;
    state.counters["repaints"] = repaints / n;
    state.counters["build_ms"] = phases.buildMs / n;
    state.counters["layout_ms"] = phases.layoutMs / n;
    state.counters["paint_ms"] = phases.paintMs / n;
    state.counters["raster_ms"] = phases.rasterMs / n;
}
BENCHMARK(BM_ToggleOneOfFortyGroupedRows)->Unit(benchmark::kMillisecond);

QByteArray brandMarkWebp() {
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(98, 80, 160));
    p.drawRoundedRect(QRectF(32, 32, 448, 448), 120, 120);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(256, 256), 120, 120);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "WEBP");
    return bytes;
}

void BM_DecodeBrandMarkAt88(benchmark::State& state) {
    engine::ensureGuiApplication();
    const ImageSource source = ImageSource::data(QStringLiteral("brand"), brandMarkWebp());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeRasterSource(source, 88));
}
BENCHMARK(BM_DecodeBrandMarkAt88)->Unit(benchmark::kMillisecond);

}  // namespace
