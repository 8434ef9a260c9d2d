// The scaffold's search: one frame of the motion (every channel at a time of a move), and the
// frames of the in-bar field opening on a 1280 x 880 page.

#include <benchmark/benchmark.h>

#include "app/ui/scaffold/scaffold.h"
#include "app/ui/scaffold/scaffold_search.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/search_field.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

void BM_SearchFrame(benchmark::State& state) {
    const SearchReturn kinds[] = {SearchReturn::group, SearchReturn::morph, SearchReturn::droplet,
                                  SearchReturn::pinch};
    // The opening starts from the closed rest state, and the four returns below start from the
    // open one, one for each kind. That makes five moves.
    const SearchMove open =
        SearchMove::following(SearchMove::rest(false), 0, true, SearchReturn::group);
    std::vector<SearchMove> moves{open};
    for (const auto kind : kinds)
        moves.push_back(SearchMove::following(SearchMove::rest(true), 0, false, kind));
    double t = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // About one frame at 60 Hz. 47 steps reach 0.785; the 48th would be 0.802, so it goes back
        // to 0 and on to the next move, which is then sampled from its very start. After the fifth
        // move the first comes round again.
        t += 0.0167;
        if (t > 0.8) {
            t = 0;
            i = (i + 1) % moves.size();
        }
        benchmark::DoNotOptimize(moves[i].at(t));
    }
}
BENCHMARK(BM_SearchFrame)->Unit(benchmark::kMicrosecond);

// The callbacks do nothing, so only the scaffold's own work is measured. The same action stands in
// the normal bar and in the search bar.
ViewPtr page(reactive::Container& container) {
    Scaffold::Options o;
    o.search = AppBarSearchState{[](const QString&) {}, std::nullopt};
    orlith::IconButtonData filter;
    filter.glyph = ScaffoldGlyphs::more();
    filter.tooltip = QStringLiteral("Filter");
    filter.onPressed = std::make_shared<const std::function<void()>>([] {});
    o.actions = {filter};
    o.searchActions = {filter};
    return testing::withAppScopes(container,
                                  make<Scaffold>(make<engine::SizedBox>(std::nullopt, std::nullopt),
                                                 QStringLiteral("Lines"), o));
}

// Finds the button by its tooltip, so it depends on the English texts; the page's own action is
// called "Filter" and does not match. Gives nullptr if the bar shows no such button.
engine::Element* searchButton(engine::ViewTester& tester) {
    for (auto* e : tester.findByType<orlith::AppBarActionButton>())
        if (static_cast<const orlith::AppBarActionButton&>(e->view()).data.tooltip ==
            QStringLiteral("Search"))
            return e;
    return nullptr;
}

// Every iteration is one 16-ms frame of the opening; between openings the field leaves again
// (focus loss on a wide bar) off the clock.
void BM_InBarSearchOpeningFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    engine::ViewTester tester({1280, 880});
    reactive::Container container;
    tester.pumpView(page(container));
    tester.pumpAndSettle();
    int frame = 0;
    for (auto _ : state) {
        // The tap that starts an opening is not timed, but the first frame after it is.
        if (frame == 0) {
            state.PauseTiming();
            tester.tap(searchButton(tester));
            state.ResumeTiming();
        }
        tester.pump(std::chrono::milliseconds(16));
        benchmark::DoNotOptimize(tester.render());
        // 36 frames of 16 ms cover 576 ms of each opening.
        if (++frame == 36) {
            state.PauseTiming();
            frame = 0;
            // Taking the focus away closes the field. The settle that follows lets the closing
            // finish, so the next tap starts from a resting bar.
            auto fields = tester.findByType<orlith::SearchField>();
            if (!fields.empty())
                static_cast<const orlith::SearchField&>(fields.front()->view())
                    .options.focusNode->unfocus();
            tester.pumpAndSettle();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InBarSearchOpeningFrame)->Unit(benchmark::kMillisecond);

}  // namespace
