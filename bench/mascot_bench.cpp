// One frame of the mascot with every layer moving (240 px at pixel ratio 2, the connected
// entry with its ripples, sparks and rings): build, paint and raster, within 1.5 ms. Over
// 300 frames the expression image is decoded once.
#include <benchmark/benchmark.h>

#include <set>

#include "app/ui/pobbi_mascot.h"
#include "bench/app_assets.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace {

using namespace velquin;
using namespace std::chrono_literals;

engine::ViewPtr mascot(PobbiMascotState state, PobbiMascotTheme theme) {
    return engine::make<engine::Center>(engine::make<PobbiMascot>(state, 240, theme));
}

// The distinct pictures the mascot's image views held.
std::set<qint64> pictures(engine::ViewTester& t) {
    std::set<qint64> keys;
    for (engine::Element* e : t.findByType<engine::RawImage>()) {
        keys.insert(static_cast<const engine::RawImage&>(e->view()).image.cacheKey());
    }
    return keys;
}

void BM_MascotFrame(benchmark::State& state) {
    if (!bench::appAssetsFound(state))
        return;
    engine::ViewTester t({240, 245}, 2.0);
    t.pumpView(mascot(PobbiMascotState::connected, PobbiMascotTheme::dark));
    t.pump(16ms);
    int frames = 0;
    std::set<qint64> seen;
    for (auto _ : state) {
        if (frames % 300 == 0) {
            // A theme change replays the connected entry: the pop and the ripples move again.
            t.pumpView(mascot(PobbiMascotState::connected, frames % 600 == 0
                                                               ? PobbiMascotTheme::light
                                                               : PobbiMascotTheme::dark));
        }
        t.pump(3ms);
        benchmark::DoNotOptimize(t.render());
        if (frames < 300) {  // one entry and a bit of idle
            const auto now = pictures(t);
            seen.insert(now.begin(), now.end());
        }
        ++frames;
    }
    state.counters["decodes_in_300_frames"] = double(seen.size());
}
BENCHMARK(BM_MascotFrame)->Unit(benchmark::kMillisecond);

// What the character covers, worked out in the first frame of the connected state: the
// connection page's mascot (240 px) at pixel ratio 2.
void BM_MascotCover(benchmark::State& state) {
    if (!bench::appAssetsFound(state))
        return;
    const QImage picture =
        loadAppImage(imageAssetOf(PobbiMascotExpression::connected), pobbiPictureWidth(240, 2));
    for (auto _ : state) {
        pobbi::Cover cover(picture, 240, PobbiMascotState::connected, false);
        benchmark::DoNotOptimize(cover.covers(QRectF(118, 135, 4, 4)));
    }
}
BENCHMARK(BM_MascotCover)->Unit(benchmark::kMillisecond);

}  // namespace
