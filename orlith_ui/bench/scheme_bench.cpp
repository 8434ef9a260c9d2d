// Cost of generating colour schemes: a theme switch must cost well under one frame.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "orlith_ui/hct/hct.h"
#include "orlith_ui/seeded_color_scheme.h"

namespace {

using namespace orlith;

// A different seed every iteration, so the recipe can never reuse the last palettes.
Color nextSeed(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return Color::fromArgb32(0xFF000000u | (state >> 8));
}

void BM_SeededSchemeFreshSeed(benchmark::State& state) {
    const auto style = ColorStyle(state.range(0));
    std::uint32_t rng = 12345;
    for (auto _ : state) {
        benchmark::DoNotOptimize(seededColorScheme(Brightness::light, nextSeed(rng), style));
    }
    state.SetLabel(toString(style));
}
BENCHMARK(BM_SeededSchemeFreshSeed)
    ->Arg(int(ColorStyle::vivid))
    ->Arg(int(ColorStyle::tinted))
    ->Arg(int(ColorStyle::soft))
    ->Arg(int(ColorStyle::monochrome))
    ->Unit(benchmark::kMicrosecond);

// Light to dark (or back) of one seed and style: the palettes are reused.
void BM_SeededSchemeBrightnessSwitch(benchmark::State& state) {
    const auto style = ColorStyle(state.range(0));
    const Color seed = Color::fromArgb32(0xFFF47735);
    bool dark = false;
    seededColorScheme(Brightness::light, seed, style);
    for (auto _ : state) {
        dark = !dark;
        benchmark::DoNotOptimize(
            seededColorScheme(dark ? Brightness::dark : Brightness::light, seed, style));
    }
    state.SetLabel(toString(style));
}
BENCHMARK(BM_SeededSchemeBrightnessSwitch)
    ->Arg(int(ColorStyle::vivid))
    ->Arg(int(ColorStyle::soft))
    ->Arg(int(ColorStyle::monochrome))
    ->Unit(benchmark::kMicrosecond);

// A full theme change in the app: both brightnesses of a new seed.
void BM_ThemeSwitchBothBrightnesses(benchmark::State& state) {
    const auto style = ColorStyle(state.range(0));
    std::uint32_t rng = 999;
    for (auto _ : state) {
        const Color seed = nextSeed(rng);
        benchmark::DoNotOptimize(seededColorScheme(Brightness::light, seed, style));
        benchmark::DoNotOptimize(seededColorScheme(Brightness::dark, seed, style));
    }
    state.SetLabel(toString(style));
}
BENCHMARK(BM_ThemeSwitchBothBrightnesses)
    ->Arg(int(ColorStyle::vivid))
    ->Arg(int(ColorStyle::soft))
    ->Unit(benchmark::kMicrosecond);

void BM_HctSolve(benchmark::State& state) {
    double hue = 0;
    for (auto _ : state) {
        hue += 7.3;
        benchmark::DoNotOptimize(Hct::from(hue, 60, 50));
    }
}
BENCHMARK(BM_HctSolve);

void BM_HctFromInt(benchmark::State& state) {
    std::uint32_t argb = 0xFF000000u;
    for (auto _ : state) {
        argb = 0xFF000000u | ((argb + 0x010305u) & 0xFFFFFFu);
        benchmark::DoNotOptimize(Hct::fromInt(argb));
    }
}
BENCHMARK(BM_HctFromInt);

}  // namespace
