// Frame cost of an open container growing into a 500-row list page at 1280 x 880, from a row of
// a list page below.

#include <benchmark/benchmark.h>

#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/bench/bench_support.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/open_container.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/theme.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

using orlith::bench::listPage;

// The container hands its open and close actions to its builders, which store them here so that
// the benchmark can call them without a tap. The builders capture `this`, so a scene must stay
// where it was constructed and not be copied or moved.
struct Scene {
    engine::ViewTester tester{kPage};
    std::function<void()> open;
    OpenContainer::CloseAction close;
    Scene() {
        engine::ensureGuiApplication();
        static bool fonts = (installFontStandIns(), true);
        (void)fonts;
        MediaQueryData media;
        media.size = kPage;
        OpenContainer::Options c;
        c.transition = OpenContainerTransition::containerTransform;
        c.shape = AppShape::all(16);
        c.closedBuilder = [this](engine::BuildContext&, std::function<void()> opener) -> ViewPtr {
            // Each build of the closed row replaces the stored action, so `open` is the one from
            // the latest build.
            open = std::move(opener);
            return make<engine::SizedBox>(
                std::nullopt, 96.0,
                make<engine::Padding>(engine::EdgeInsets::all(16), engine::text("Open me")));
        };
        c.openBuilder = [this](engine::BuildContext&, OpenContainer::CloseAction closer) {
            // Set when the detail page is built; a non-empty `close` is how the benchmark knows
            // that there is an opening to undo.
            close = std::move(closer);
            return listPage("Detail");
        };
        ViewPtr page = listPage("Row", make<OpenContainer>(std::move(c)));
        engine::Navigator::Options o;
        // `page` is captured by value because the navigator keeps this generator after the
        // constructor, and its local variables, are gone.
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>([page](engine::BuildContext&) { return page; },
                                                   true, s);
        };
        // This first pump has to build the closed row, since that is what fills `open` before the
        // benchmark calls it.
        tester.pumpView(make<MediaQuery>(
            media, make<Theme>(ThemeData::create(), make<ViewScope>(kPage, true, engine::Size(),
                                                                    make<engine::Navigator>(o)))));
        tester.render();
    }
};

const engine::Duration kFrame(16667);

// Frames in the middle of the container's opening; a fresh opening every 12 frames.
void BM_OpenContainerFrame(benchmark::State& state) {
    Scene scene;
    // Brings the container back to its row and starts a new opening. On the first call `close` is
    // still empty, so the closing part is skipped.
    auto restart = [&] {
        if (scene.close) {
            scene.close(QVariant());
            // The closing motion runs to its end before the next opening, so that one starts from
            // the row at rest.
            scene.tester.pumpAndSettle();
            // Cleared so that it stays empty until the detail page is built again.
            scene.close = nullptr;
        }
        scene.open();
        // Two untimed frames follow the opening: one builds the detail page, the other takes the
        // first 16.667 ms step. Timing therefore starts with the container already growing.
        scene.tester.pump();
        scene.tester.render();
        scene.tester.pump(kFrame);
        scene.tester.render();
    };
    // movingFrames runs `restart` once before its loop, so the container need not be opened here.
    // Its default of 12 frames covers 12 x 16.667 = 200 ms of each opening.
    orlith::bench::movingFrames(state, scene.tester, restart);
}
BENCHMARK(BM_OpenContainerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
