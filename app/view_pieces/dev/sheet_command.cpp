// velquin-dev sheet: one app view sheet rendered offscreen under the kit's app view, in the
// chosen brightness and locale, without the app's start-up (shot does the same on the real
// root, which needs a developer build).

#include <QImage>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/screens.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme_data.h"
#include "tools/velquin-dev/command.h"

// Arguments are checked in full before the GUI application or the tester exists, so a bad call
// ends with 2 and renders nothing. A result of 1 means the picture was rendered but could not be
// saved.
VELQUIN_DEV_COMMAND(sheet,
                    "sheet NAME --png FILE [--dark] [--locale L] [--size WxH]   render an app "
                    "view sheet offscreen") {
    if (args.empty()) {
        ctx.err << "usage: velquin-dev sheet NAME --png FILE [--dark] [--locale L] [--size WxH]\n";
        return 2;
    }
    const velquin::dev::AppSheet* sheet = velquin::dev::findAppSheet(args[0]);
    if (!sheet) {
        ctx.err << "sheet: no sheet named " << args[0] << "\n";
        return 2;
    }
    std::string png;
    bool dark = false;
    QString localeTag = "en";
    int width = 1280, height = 880;
    // Index 0 is the sheet name, so options start at 1. An option given twice keeps its last
    // value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dark") {
            dark = true;
            continue;
        }
        // --dark has already moved on, so whatever is left takes the next argument as its value.
        // For `sheet NAME --png`, i is 1 and the size is 2, so this stops before args[2] would be
        // read.
        if (i + 1 >= args.size()) {
            ctx.err << "sheet: " << a << " needs a value\n";
            return 2;
        }
        const std::string& v = args[++i];
        if (a == "--png") {
            png = v;
        } else if (a == "--locale") {
            localeTag = QString::fromStdString(v);
        } else if (a == "--size") {
            // Both numbers must be filled in: "800x600" gives 2 and passes, "800" gives 1 and is
            // refused, and so is a zero or negative side.
            if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                ctx.err << "sheet: bad size " << v << "\n";
                return 2;
            }
        } else {
            ctx.err << "sheet: unknown argument " << a << "\n";
            return 2;
        }
    }
    if (png.empty()) {
        ctx.err << "sheet: --png FILE is required\n";
        return 2;
    }
    // The tag has to parse and the app has to have texts for it; the loads below dereference the
    // locale without a further check.
    const std::optional<velquin::Locale> locale = velquin::getLocaleForString(localeTag);
    if (!locale || !velquin::AppLocalizations::isSupported(*locale)) {
        ctx.err << "sheet: no texts for locale " << localeTag.toStdString() << "\n";
        return 2;
    }
    engine::ensureGuiApplication();
    orlith::ThemeData::Options darkOptions;
    darkOptions.brightness = orlith::Brightness::dark;
    // Loaded once here, then captured by the delegate below, which hands out this same object.
    const auto texts = velquin::AppUiLocalizationsDelegate().load(*locale);
    const QString tag = locale->toString();
    const velquin::AppLocalizations appTexts = velquin::AppLocalizations::load(*locale);

    engine::ViewTester tester(engine::Size(width, height), 1.0);
    orlith::OrlithApp::Options o;
    o.theme = orlith::ThemeData::create();
    o.darkTheme = orlith::ThemeData::create(darkOptions);
    o.themeMode = dark ? orlith::ThemeMode::dark : orlith::ThemeMode::light;
    o.locale = tag;
    // The requested tag is the sole supported locale, and the delegate accepts whichever tag it is
    // asked for.
    o.supportedLocales = {tag};
    o.localizationsDelegates = {orlith::uiLocalizationsDelegate(
        [](const QString&) { return true; },
        [texts](const QString&) -> orlith::UiLocalizationsPtr { return texts; })};
    // A copy of the function, because the builder runs later, while the tester pumps frames.
    const auto build = sheet->build;
    // The builder runs beneath OrlithApp, so the colour scheme it reads is that of the chosen
    // brightness. The page colour goes behind the sheet, which need not paint a background of its
    // own.
    o.home = engine::make<velquin::AppLocalizationsScope>(
        appTexts, engine::make<engine::Builder>([build](engine::BuildContext& c) {
            const auto& scheme = orlith::BuildContextExtension::colorScheme(c);
            return engine::ViewPtr(engine::make<engine::ColoredBox>(
                orlith::toEngineColor(
                    orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme)),
                build(c)));
        }));
    tester.pumpView(engine::make<velquin::ScreenLinksScope>(
        std::make_shared<const velquin::ScreenLinks>(velquin::appScreenLinks()),
        engine::make<orlith::OrlithApp>(std::move(o))));
    // A sheet may act after its first frame, as the window caption's input does, so the frames
    // that follow have to run before the picture is taken.
    tester.pumpAndSettle();
    if (!tester.render().save(QString::fromStdString(png), "PNG")) {
        ctx.err << "sheet: cannot write " << png << "\n";
        return 1;
    }
    ctx.out << "wrote " << png << "\n";
    return 0;
}
