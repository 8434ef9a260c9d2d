// One keystroke in a 10,000-character multi-line field: the edit, then the frame's layout
// and paint of the change (and the raster of the damaged area).
#include <benchmark/benchmark.h>

#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

void BM_KeystrokeInLongField(benchmark::State& state) {
    ViewTester tester(Size(800, 600));
    QString text;
    while (text.size() < 10000)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    text.truncate(10000);
    for (int i = 80; i < text.size(); i += 400)
        text[i] = '\n';
    auto controller = TextEditingController::withText(text);
    controller->setSelection(TextSelection::collapsed(5000));
    EditableTextOptions o;
    o.controller = controller;
    o.maxLines = std::nullopt;
    o.autofocus = true;
    tester.pumpView(make<Align>(Alignment::topLeft(),
                                make<SizedBox>(760, 560, make<EditableText>(std::move(o)))));
    tester.render();
    double layout = 0, paint = 0, raster = 0;
    int64_t n = 0;
    bool insert = true;
    for (auto _ : state) {
        // Alternate typing and deleting so the text stays 10,000 characters long.
        if (insert)
            tester.sendKey(0, Qt::NoModifier, "x");
        else
            tester.sendKey(Qt::Key_Backspace);
        insert = !insert;
        tester.pump();
        QImage img = tester.render();
        benchmark::DoNotOptimize(img.constBits());
        const FrameTimings& t = tester.host().lastTimings();
        layout += t.layoutMs;
        paint += t.paintMs;
        raster += t.rasterMs;
        ++n;
    }
    double d = double(std::max<int64_t>(1, n));
    state.counters["layout_ms"] = layout / d;
    state.counters["paint_ms"] = paint / d;
    state.counters["raster_ms"] = raster / d;
}
BENCHMARK(BM_KeystrokeInLongField)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
