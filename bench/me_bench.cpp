// The Me page at 1280 x 880 under a language switch (the whole page builds again in the new
// language), and one keystroke in the domain routing form's domain field.

#include <benchmark/benchmark.h>

#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/domain_routing.h"
#include "app/views/simple/me.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using namespace std::chrono_literals;

// Times two kinds of frame on pages shown to a logged-in account: a rebuild of SimpleMeView after
// the locale changes, and a single edit in the text field of SimpleDomainRoutingPage. Each
// benchmark logs in through the account fixture, pumps its page wrapped by app(), and calls
// settle() before the timed loop, so that login and first loading are not counted. app() keeps its
// navigator key and theme in statics, so successive pumps share both.
constexpr engine::Size kSize{1280, 880};

// The app's scopes in `locale`, over a navigator whose first page is `page`.
ViewPtr app(reactive::Container& container, const char* locale, std::function<ViewPtr()> page) {
    engine::Navigator::Options o;
    // Whatever route is asked for, the answer is the same page; the settings are only handed on to
    // the route.
    o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                   const engine::DoubleAnimationPtr&) -> ViewPtr { return page(); },
            s);
    };
    // Static, so that a second pumpView passes a Navigator with the same key as the first, not one
    // with a new identity.
    static const auto navigator = engine::globalKey();
    // One theme throughout: a new one would cross-fade the whole window.
    static const orlith::ThemeDataPtr theme = orlith::ThemeData::create();
    return testing::withAppScopes(container, make<engine::Navigator>(o, navigator),
                                  {.size = kSize, .locale = locale, .theme = theme});
}

// Alternates the loop with frames, because a reply taken in by the loop may need a frame to show,
// and a frame may start more work for the loop. Six rounds make 600 ms of frame time.
void settle(testing::AccountWorld& world, engine::ViewTester& tester) {
    for (int i = 0; i < 6; ++i) {
        world.loop.runUntilIdle();
        tester.pump(100ms);
    }
}

void BM_MePageLanguageSwitch(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    world.run(world.account().login("demo@velquin.test", "p"));
    engine::ViewTester tester(kSize);
    auto page = [] { return make<SimpleMeView>(); };
    tester.pumpView(app(*world.container, "en", page));
    settle(world, tester);
    // The page is first pumped in en, so zh_CN comes first here: i = 0 gives zh_CN, i = 1 gives
    // en, and no iteration repeats the language before it.
    const char* locales[] = {"zh_CN", "en"};
    int i = 0;
    for (auto _ : state) {
        tester.pumpView(app(*world.container, locales[i++ % 2], page));
        benchmark::DoNotOptimize(tester.render());
    }
}
BENCHMARK(BM_MePageLanguageSwitch)->Unit(benchmark::kMillisecond);

void BM_DomainFieldKeystroke(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    world.run(world.account().login("demo@velquin.test", "p"));
    engine::ViewTester tester(kSize);
    tester.pumpView(app(*world.container, "en", [] { return make<SimpleDomainRoutingPage>(); }));
    settle(world, tester);
    auto byKey = [&](const char* key) {
        return tester.find(tester.findByKey(engine::valueKey(QString::fromLatin1(key))));
    };
    engine::Element* add = byKey("domain-routing-add");
    if (!add) {
        // SkipWithError only marks the run as failed; the return is what keeps the null element
        // from being tapped.
        state.SkipWithError("the add row is not shown");
        return;
    }
    tester.tap(add);
    settle(world, tester);
    engine::Element* input = byKey("domain-routing-input");
    if (!input) {
        state.SkipWithError("the domain field is not shown");
        return;
    }
    tester.tap(input);
    settle(world, tester);
    for (QChar c : QStringLiteral("example.co"))
        tester.sendKey(Qt::Key_unknown, Qt::NoModifier, QString(c));
    settle(world, tester);
    int n = 0;
    for (auto _ : state) {
        // Even passes type an m and odd passes delete it, so the text alternates between
        // example.com and example.co and does not grow with the number of iterations.
        if (n++ % 2 == 0)
            tester.sendKey(Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
        else
            tester.sendKey(Qt::Key_Backspace);
        tester.pump(16ms);
        benchmark::DoNotOptimize(tester.render());
    }
}
BENCHMARK(BM_DomainFieldKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
