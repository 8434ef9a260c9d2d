// The window caption and the navigation sidebar at 1280 x 880: the frame after the mouse moves
// onto another caption button, a frame of the sidebar's expand or collapse motion, and a page
// switch chosen in the sidebar up to its next frame.

#include <benchmark/benchmark.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "app/view_pieces/app_sidebar.h"
#include "app/view_pieces/window_header.h"
#include "app/views/tests/app_scopes.h"
#include "engine/services/fake_native_channel.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/theme.h"
#include "platform/display_info.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

void BM_HoverOntoACaptionButton(benchmark::State& state) {
    engine::ensureGuiApplication();
    engine::ViewTester tester({1280, 880});
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native(messenger, "window");
    DesktopWindow window(messenger, std::make_shared<platform::FakeDisplayInfo>());
    // The answers are set before the controller and the header exist, so a query for one of these
    // states finds its reply ready.
    for (const char* m : {"isAlwaysOnTop", "isMaximized", "isFullScreen"}) {
        native.answer(m, false);
    }
    auto controller = WindowCaptionController::create(window);
    auto c = makeContainer({});
    ViewPtr bar = make<WindowHeaderBar>(
        32.0, [] {}, [] {}, std::nullopt,
        make<WindowHeaderActions>(
            controller, [] {}, [] {}, [] {}, [] {}));
    tester.pumpView(
        testing::withAppScopes(*c, make<engine::Align>(engine::Alignment::topLeft(), bar)));
    tester.pumpAndSettle();
    // These come to x = 1165 and x = 1211, the middles of two neighbouring buttons 46 wide; y = 16
    // is half the bar's height of 32. A change to the button width, the bar height or the window
    // width has to be followed here, or the pointer misses.
    const engine::Offset minimize(1280 - 92 - 23, 16), maximize(1280 - 46 - 23, 16);
    bool onMaximize = false;
    for (auto _ : state) {
        // The target alternates, so every hover leaves one button and enters the other. Hovering
        // the same button twice would measure a frame in which nothing changes.
        onMaximize = !onMaximize;
        tester.hover(onMaximize ? maximize : minimize);
        tester.pump(std::chrono::milliseconds(16));
        state.PauseTiming();
        // Lets the hover motion finish untimed, so the next iteration starts from a window at
        // rest.
        tester.pumpAndSettle();
        state.ResumeTiming();
    }
    controller->dispose();
}
BENCHMARK(BM_HoverOntoACaptionButton)->Unit(benchmark::kMillisecond);

// The container is declared before the tester, so the views are taken down before the providers
// they watch.
struct SidebarWorld {
    std::unique_ptr<reactive::Container> c;
    engine::ViewTester tester{{1280, 880}};

    SidebarWorld() {
        engine::ensureGuiApplication();
        // The source is set for the whole program, not for this container, so it has to be in
        // place before the sidebar is built. All four entries include the desktop mode, which is
        // why the page switch below can count to 4.
        setNavigationItemsSource([] {
            using M = NavigationItemMode;
            const orlith::GlyphPtr& g = orlith::Glyphs::check();
            return std::vector<NavigationEntry>{
                {PageLabel::simpleConnection, {M::mobile, M::desktop}, g},
                {PageLabel::simpleLines, {M::desktop}, g},
                {PageLabel::simpleStore, {M::desktop}, g},
                {PageLabel::simpleMe, {M::mobile, M::desktop}, g}};
        });
        c = makeContainer({});
        // The provider does not learn the tester's size by itself, so it is given the same 1280 x
        // 880 by hand.
        c->notifier(viewSizeProvider).setState({1280, 880});
        // A shell of one page per item, as the home shell shows them.
        ViewPtr shell = make<reactive::Consumer>([](engine::BuildContext&, reactive::ViewRef& ref) {
            // Watching the state rebuilds the shell on each switch. The index is part of all 30
            // texts, so no row stays the same from one page to the next.
            const int index = static_cast<int>(ref.watch(navigationStateProvider).currentIndex);
            std::vector<ViewPtr> rows;
            for (int i = 0; i < 30; ++i) {
                rows.push_back(engine::text(QStringLiteral("Page %1, row %2").arg(index).arg(i)));
            }
            return engine::column(std::move(rows));
        });
        tester.pumpView(testing::withAppScopes(*c, make<AppSidebarContainer>(shell)));
        tester.pumpAndSettle();
    }
    // Clears the source so that these entries don't outlast the benchmark that set them.
    ~SidebarWorld() { setNavigationItemsSource(nullptr); }
    // Looked up anew for each use, because a rebuild can replace the view and its callbacks. Don't
    // keep the reference across a pump.
    const orlith::NavigationSidebar& sidebar() {
        return static_cast<const orlith::NavigationSidebar&>(
            tester.findByType<orlith::NavigationSidebar>().at(0)->view());
    }
};

void BM_SidebarExpansionFrame(benchmark::State& state) {
    SidebarWorld w;
    for (auto _ : state) {
        state.PauseTiming();
        // Calls the sidebar's own callback, so no pointer handling enters the measurement. Since
        // each motion settles before the next toggle, the iterations take turns between expanding
        // and collapsing.
        w.sidebar().onToggle();
        w.tester.pump(std::chrono::milliseconds(16));  // the motion has started
        state.ResumeTiming();
        // Only this frame is timed: one in the middle of the motion, without the cost of starting
        // it.
        w.tester.pump(std::chrono::milliseconds(16));
        state.PauseTiming();
        w.tester.pumpAndSettle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SidebarExpansionFrame)->Unit(benchmark::kMillisecond);

void BM_PageSwitchFromTheSidebar(benchmark::State& state) {
    SidebarWorld w;
    int index = 0;
    for (auto _ : state) {
        // Goes 1, 2, 3, 0 and round again, so each iteration picks another page than the one
        // before.
        index = (index + 1) % 4;
        w.sidebar().onSelected(index);
        // The callback and this first frame are timed together; what remains of the motion is
        // settled outside the timing.
        w.tester.pump();
        state.PauseTiming();
        w.tester.pumpAndSettle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageSwitchFromTheSidebar)->Unit(benchmark::kMillisecond);

}  // namespace
