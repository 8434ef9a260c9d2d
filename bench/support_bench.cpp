// The live-chat web view page over the scripted engine at 1280 x 880: a reload of the document
// (loading on, then off again: the bar's loading strip and the activity indicator) as a
// steady frame.

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/common/util/path.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/view_pieces/platform_web_view.h"
#include "app/views/tests/app_scopes.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "platform/web_view.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// The size goes both to the app's root options and to the scopes around it, so the two agree. Pass
// the size the tester was made with.
ViewPtr app(reactive::Container& container, ViewPtr home, engine::Size size) {
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    orlith::OrlithApp::Options o = velquin::testing::appRoot(size);
    o.theme = orlith::ThemeData::create(theme);
    o.home = std::move(home);
    return velquin::testing::withAppScopes(container, make<orlith::OrlithApp>(std::move(o)),
                                           {.size = size});
}

void BM_ChatPageReloadFrame(benchmark::State& state) {
    engine::ensureGuiApplication();
    const base::ScopedTempDir dir("velquin-support-bench");
    // The directory lookup is process-wide, so the earlier one is kept here and put back at the
    // end. The replacement holds its own copy of the path.
    const AppPath::DirectoryLookup previous = AppPath::supportDirectory;
    AppPath::supportDirectory = [p = dir.path()]() -> base::Task<std::filesystem::path> {
        co_return p;
    };
    // The fake engine is installed before the page is mounted, and this pointer is kept to reach
    // the view the page makes.
    auto engine = std::make_shared<platform::FakeWebEngine>();
    const auto previousEngine = platform::setSystemWebEngine(engine);
    {
        testing::AccountWorld world;
        // Declared after the world, so it is destroyed first, while the container its views use
        // still exists. The enclosing block ends both before the engine and the directory lookup
        // are restored.
        engine::ViewTester tester({1280, 880});
        PlatformWebView::Options o;
        o.title = QStringLiteral("Live support");
        o.origin = QUrl(QStringLiteral("https://support.velquin.test/"));
        o.storageName = "support-chat-webview";
        o.document = QStringLiteral("<html><head><title>Velquin live chat</title></head></html>");
        tester.pumpView(app(*world.container, make<PlatformWebView>(o), {1280, 880}));
        // Each round drains the loop and then settles the frames, so work begun by a frame in one
        // round is carried on in the next.
        for (int i = 0; i < 4; ++i) {
            world.loop.runUntilIdle();
            tester.pumpAndSettle();
        }
        platform::FakeWebEngine::View* view = engine->latest();
        // Without a view the timed loop is skipped, but there is no early return: the unmounting
        // and the restoring below still have to run.
        if (view == nullptr) {
            state.SkipWithError("no web view was made");
        } else {
            for (auto _ : state) {
                view->reload();
                tester.pump();
                benchmark::DoNotOptimize(tester.render());
            }
        }
        // Replaces the page with a bare box, so it is taken down while the world and the fake
        // engine are still in place.
        tester.pumpView(make<engine::SizedBox>(1.0, 1.0));
        tester.pumpAndSettle();
    }
    platform::setSystemWebEngine(previousEngine);
    AppPath::supportDirectory = previous;
}
BENCHMARK(BM_ChatPageReloadFrame)->Unit(benchmark::kMillisecond);

}  // namespace
