// The shared page pieces: a page of 40 grouped switch rows under the page scaffold
// re-rendering after one switch changes (a steady frame at 1280 x 880), and the worker's decode of
// an 88-px brand mark from a 512-px WebP asset.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "app/l10n/app_localizations_delegate.h"
#include "app/ui/app_image.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

ViewPtr page(int toggled) {
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(ListItem::toggle(make<engine::Text>(QStringLiteral("Setting %1").arg(i)),
                                        i == toggled, [](bool) {}));
    orlith::MediaQueryData media;
    media.size = {1280, 880};
    static const auto texts =
        AppUiLocalizationsDelegate().load(Locale{QStringLiteral("en"), {}, {}});
    ViewPtr body = make<SimplePageBody>(false, std::vector<ViewPtr>{make<SimpleSection>(
                                                   std::move(rows), QStringLiteral("Settings"))});
    return make<orlith::MediaQuery>(
        media, make<orlith::Theme>(
                   orlith::ThemeData::create(),
                   make<orlith::UiLocalizationsScope>(
                       texts, make<orlith::ViewScope>(
                                  media.size, false, engine::Size{},
                                  make<Scaffold>(std::move(body), QStringLiteral("Settings"))))));
}

void BM_ToggleOneOfFortyGroupedRows(benchmark::State& state) {
    engine::ensureGuiApplication();
    engine::ViewTester tester({1280, 880});
    tester.pumpView(page(0));
    tester.pumpAndSettle();
    int toggled = 0;
    for (auto _ : state) {
        toggled = (toggled + 1) % 40;
        tester.pumpView(page(toggled));
        state.PauseTiming();
        tester.pumpAndSettle();  // the switch's own motion is not the frame being measured
        state.ResumeTiming();
        benchmark::DoNotOptimize(tester.render());
    }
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
