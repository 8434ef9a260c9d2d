// The login page: one keystroke in the e-mail field with ten saved logins and the suggestion
// panel open (a steady frame), and the first frame of the wide page at 1280 x 880.

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/platform_login.h"
#include "app/views/tests/app_scopes.h"
#include "engine/focus/focus_manager.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

// Nests the scopes from the outside in: the provider scope over the caller's container, the links,
// the English localizations, then the application with `home`. Both benchmarks below mount their
// page through this, so they differ only in `home`.
ViewPtr app(reactive::Container& container, ViewPtr home, engine::Size size) {
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    orlith::OrlithApp::Options o;
    o.theme = orlith::ThemeData::create(theme);
    o.locale = QStringLiteral("en");
    o.localizationsDelegates = appLocalizationsDelegates();
    o.supportedLocales = Application::supportedLocales();
    o.home = std::move(home);
    // The builder sets the size the pages are told, apart from the tester's own surface. Both
    // callers pass the same 1280 x 880 to the tester and here; change one without the other and
    // the layout would be chosen for a window that is not the one rendered.
    o.builder = [size](engine::BuildContext&, ViewPtr navigator) -> ViewPtr {
        return make<orlith::ViewScope>(size, false, engine::Size(0, 0), std::move(navigator));
    };
    return make<reactive::ProviderScope>(
        container, make<ScreenLinksScope>(velquin::testing::appLinks(),
                                          make<AppLocalizationsScope>(
                                              AppLocalizations::load(*getLocaleForString("en")),
                                              make<orlith::OrlithApp>(std::move(o)))));
}

void BM_EmailKeystrokeWithTenSavedLogins(benchmark::State& state) {
    engine::ensureGuiApplication();
    testing::AccountWorld world;
    engine::ViewTester tester({1280, 880});
    std::vector<QString> history;
    for (int i = 0; i < 10; ++i)
        history.push_back(QStringLiteral("user%1@velquin.test").arg(i));
    auto controller = std::make_shared<engine::TextEditingController>();
    engine::FocusNode node;
    PlatformEmailField::Options field;
    field.controller = controller;
    field.focusNode = &node;
    field.history = history;
    // The field gets a fixed width of 380 and no fixed height.
    tester.pumpView(
        app(*world.container,
            make<engine::Align>(
                engine::Alignment::topCenter(),
                make<engine::SizedBox>(380.0, std::nullopt, make<PlatformEmailField>(field))),
            {1280, 880}));
    tester.pumpAndSettle();
    // Focus and a first text come before the loop and are settled there, so the work of opening
    // the panel stays out of the measured frames.
    node.requestFocus();
    controller->setText(QStringLiteral("user"));
    tester.pumpAndSettle();
    // Both texts are prefixes of all ten saved addresses. The index runs 0, 1, 0, 1, so from the
    // second iteration on every call changes the text by one character.
    const QString typed[] = {QStringLiteral("user"), QStringLiteral("use")};
    int i = 0;
    for (auto _ : state) {
        controller->setText(typed[i++ % 2]);
        // A single pump, not a settle: an iteration is one frame and its rendering.
        tester.pump();
        benchmark::DoNotOptimize(tester.render());
    }
}
BENCHMARK(BM_EmailKeystrokeWithTenSavedLogins)->Unit(benchmark::kMillisecond);

void BM_FirstFrameOfTheWideLoginPage(benchmark::State& state) {
    engine::ensureGuiApplication();
    // One world serves all iterations, so what its container holds is kept between them; only the
    // views are mounted anew.
    testing::AccountWorld world;
    engine::ViewTester tester({1280, 880});
    int n = 0;
    for (auto _ : state) {
        // The key differs in each iteration (1, 2, 3 and so on), so the page can't be matched with
        // an earlier one and updated in place.
        tester.pumpView(
            app(*world.container, make<PlatformLoginPage>(engine::valueKey(++n)), {1280, 880}));
        benchmark::DoNotOptimize(tester.render());
        // Off the clock, a 1 x 1 box replaces the whole tree and is settled, so the next iteration
        // again starts with nothing of the page mounted.
        state.PauseTiming();
        tester.pumpView(make<engine::SizedBox>(1.0, 1.0));
        tester.pumpAndSettle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameOfTheWideLoginPage)->Unit(benchmark::kMillisecond);

}  // namespace
