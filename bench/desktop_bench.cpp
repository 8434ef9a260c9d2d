// The desktop shell's channels: one round trip (invoke, native half, answer on the loop), a
// burst of window events to ten listeners, and the encoding of the tray's full menu. Each
// must stay far under a frame (16 ms).
#include <benchmark/benchmark.h>

#include "app/common/shell/app_tray.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"
#include "window/desktop_window.h"

namespace {

using base::Json;

// The fake native half answers from a fixed value, so the figure is the cost of the channel and
// the loop, not of a window system.
void ChannelRoundTrip(benchmark::State& state) {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native(messenger, "window");
    native.answer("getBounds", {{"x", 1}, {"y", 2}, {"width", 800}, {"height", 600}});
    engine::MethodChannel channel("window", messenger);
    for (auto _ : state) {
        // Runs the loop until the answer has arrived, so a pass covers the whole way there and
        // back.
        Json answer = loop.run(channel.invokeMethod("getBounds"));
        benchmark::DoNotOptimize(answer);
        // The fake keeps the calls it got; without this the list would grow with the number of
        // passes.
        native.clearCalls();
    }
}
BENCHMARK(ChannelRoundTrip)->Unit(benchmark::kMicrosecond);

// Counts one kind of event only, so the listener's own work is next to nothing.
struct Counter final : velquin::WindowListener {
    int events = 0;
    void onWindowGeometryChanged() override { ++events; }
};

void ThousandEventsToTenListeners(benchmark::State& state) {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native(messenger, "window");
    auto displays = std::make_shared<platform::FakeDisplayInfo>();
    velquin::DesktopWindow window(messenger, displays);
    std::vector<Counter> listeners(10);
    for (auto& l : listeners) {
        // The window keeps plain pointers into the vector, which is therefore made at its full
        // size and must not grow afterwards.
        window.addListener(&l);
    }
    Json event = {{"name", "geometry-changed"}};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            native.send("onEvent", event);
        }
        // All thousand events are sent before the loop runs; running it inside the timed part
        // includes whatever delivery was queued.
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(listeners[9].events);
}
BENCHMARK(ThousandEventsToTenListeners)->Unit(benchmark::kMicrosecond);

void EncodeTwelveEntryMenu(benchmark::State& state) {
    // Loaded before the menu is built, so that its texts are there in a known language.
    velquin::AppLocalizations::load(*velquin::getLocaleForString(QStringLiteral("en")));
    velquin::TrayState running;
    running.isStart = true;
    running.hotKeys[velquin::HotAction::view] = {
        velquin::HotAction::view, 0x70016, {velquin::KeyboardModifier::control}};
    velquin::TraySpec spec = velquin::AppTray::specFor(running, nullptr);
    // Guards the benchmark's name: if the menu gets more or fewer entries, the run reports an
    // error instead of a figure for another size.
    if (spec.menu.size() != 12) {
        state.SkipWithError("the running menu has not 12 entries");
        return;
    }
    for (auto _ : state) {
        // The menu is built once above, so only its encoding is timed.
        auto encoded = velquin::TrayCodec::encode(spec);
        benchmark::DoNotOptimize(encoded.signature);
    }
}
BENCHMARK(EncodeTwelveEntryMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
