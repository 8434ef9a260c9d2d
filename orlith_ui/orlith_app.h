#pragma once
// The kit's application view: the root of the app and of the start-up error app. It sets up
// the basic application view (root navigator, localisations, title) and wraps everything
// above the navigator in the kit's global scopes, in a fixed order; from the root down: theme,
// selection style, cross-fade, text scale (with the measuring scope), glass scope, glass host,
// emoji font, banner host, the app's builder, focus adapter, overlay, navigator. Text outside
// every kit surface gets a loud warning style.

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/basic_app.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/theme_enums.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

struct EmojiFontSpec {
    QString family;
    std::shared_ptr<const QRegularExpression> pattern;
};

class OrlithApp final : public engine::StatefulView {
public:
    struct Options {
        // The app passes rootNavigatorKey(); none gives the navigator a key of its own.
        BasicApp::NavigatorKey navigatorKey;
        // The first page when the route factory makes none for "/".
        engine::ViewPtr home;
        engine::Navigator::RouteFactory onGenerateRoute;
        std::function<bool(const NavigationNotification&)> onNavigationNotification;
        std::function<engine::ViewPtr(engine::BuildContext&, engine::ViewPtr)> builder;
        QString title;
        ThemeDataPtr theme;  // required
        ThemeDataPtr darkTheme;
        ThemeMode themeMode = ThemeMode::system;
        // None: follow the platform.
        std::optional<QString> locale;
        // The app's texts and the kit's (uiLocalizationsDelegate), each placing its scope.
        std::vector<LocalizationsDelegatePtr> localizationsDelegates;
        std::vector<QString> supportedLocales;
        std::optional<double> textScale;  // none: follow the platform
        double minTextScale = 0.0;
        double maxTextScale = std::numeric_limits<double>::infinity();
        // None turns glass off.
        std::optional<LiquidGlassQuality> glassQuality;
        std::optional<EmojiFontSpec> emojiFont;
        bool stackBanners = false;
        double bannerTopOffset = 0;
    };

    explicit OrlithApp(Options options, engine::KeyPtr key = nullptr);
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The theme the wrapper uses for the platform's brightness.
    const ThemeDataPtr& themeFor(Brightness platformBrightness) const;

    // Text placed outside every kit surface: red monospace 48, double yellow underline.
    static engine::TextStyle fallbackTextStyle();
    static constexpr std::chrono::milliseconds kCrossFadeDuration{200};
};

// The text-scale step: clamps the fixed or platform text scale to the limits, places a new
// Measure for it and overrides the text scale of the media below.
class TextScaleStep final : public engine::StatelessView {
public:
    TextScaleStep(std::optional<double> textScale, double minTextScale, double maxTextScale,
                  engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          textScale(textScale),
          minTextScale(minTextScale),
          maxTextScale(maxTextScale),
          child(std::move(child)) {}
    std::optional<double> textScale;
    double minTextScale;
    double maxTextScale;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The only entry of the overlay above the root navigator: popups opened from above the
// navigator (the app's builder, banners) find an overlay here.
class NavigatorOverlay final : public engine::StatefulView {
public:
    explicit NavigatorOverlay(engine::ViewPtr navigator, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), navigator(std::move(navigator)) {}
    engine::ViewPtr navigator;  // null: an empty 0 x 0 box
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
