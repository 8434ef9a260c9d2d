#pragma once
// Pieces the kit's benches share: a long page to move, and the loop over a motion's frames.

#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/frame_clock.h"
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
// after, so the motion is never timed at rest. Reports, as slowest_frame_ms, the mean time of
// the motion's costliest frame (by its place after a restart), in CPU time of the thread that
// drew it: what the frame costs, not what else the machine was doing.
inline void movingFrames(benchmark::State& state, engine::ViewTester& tester,
                         const std::function<void()>& restart, int every = 12) {
    restart();
    std::vector<double> total(size_t(every), 0.0);
    std::vector<int> count(size_t(every), 0);
    int frames = 0;
    for (auto _ : state) {
        if (++frames % every == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        const engine::FrameClock clock;
        tester.pump(engine::Duration(16667));
        benchmark::DoNotOptimize(tester.render());
        const size_t place = size_t(frames % every);
        total[place] += clock.cpuMs();
        ++count[place];
    }
    double slowest = 0;
    for (size_t i = 0; i < total.size(); ++i) {
        if (count[i] > 0) {
            slowest = std::max(slowest, total[i] / count[i]);
        }
    }
    state.counters["slowest_frame_ms"] = slowest;
}

}  // namespace orlith::bench
