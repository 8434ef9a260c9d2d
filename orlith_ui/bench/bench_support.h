#pragma once
// Pieces the kit's benches share: a long page to move, and the loop over a motion's frames.

#include <benchmark/benchmark.h>

#include <QString>
#include <functional>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace orlith::bench {

// A white page of 500 text rows, 48 px each; `first`, when given, stands in for row 0.
inline engine::ViewPtr listPage(const QString& prefix, engine::ViewPtr first = nullptr) {
    auto row = [prefix, first](engine::BuildContext&, int i) -> engine::ViewPtr {
        if (i == 0 && first) {
            return first;
        }
        return engine::make<engine::SizedBox>(
            std::nullopt, 48.0,
            engine::make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12),
                                          engine::text(prefix + " " + QString::number(i))));
    };
    return engine::make<engine::ColoredBox>(
        engine::colorFromArgb(0xFFFFFFFF),
        engine::make<engine::ListView>(engine::SliverChildBuilderDelegate{row, 500, true}));
}

// One 60 Hz frame per timed step, with `restart` run untimed first and every `every` frames
// after, so the motion is never timed at rest.
inline void movingFrames(benchmark::State& state, engine::ViewTester& tester,
                         const std::function<void()>& restart, int every = 12) {
    restart();
    int frames = 0;
    for (auto _ : state) {
        if (++frames % every == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        tester.pump(engine::Duration(16667));
        benchmark::DoNotOptimize(tester.render());
    }
}

}  // namespace orlith::bench
