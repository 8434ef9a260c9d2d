#pragma once
// The kit's application view: the root of the app and of the start-up error app. It picks the
// theme, wraps everything in the kit's global scopes in a fixed order (theme, cross-fade, text
// scale with the measuring scope, emoji font, the app's builder) and gives text outside every
// kit surface a loud warning style.
//
// The engine does not yet offer a navigator, overlay, localisations, banner host, glass host,
// focus adapter or selection style; those steps join this view as their views land. Until
// then the kit's texts are placed by a scope of their own.

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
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
        engine::ViewPtr home;
        std::function<engine::ViewPtr(engine::BuildContext&, engine::ViewPtr)> builder;
        QString title;
        ThemeDataPtr theme;  // required
        ThemeDataPtr darkTheme;
        ThemeMode themeMode = ThemeMode::system;
        std::optional<double> textScale;  // none: follow the platform
        double minTextScale = 0.0;
        double maxTextScale = std::numeric_limits<double>::infinity();
        std::optional<EmojiFontSpec> emojiFont;
        // The kit's texts in the app's language; views that need one fail without it.
        UiLocalizationsPtr uiLocalizations;
    };

    explicit OrlithApp(Options options, engine::KeyPtr key = nullptr);
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The theme the wrapper uses for the platform's brightness.
    const ThemeDataPtr& themeFor(Brightness platformBrightness) const;

    // Text placed outside every kit surface: red monospace 48 underlined.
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

}  // namespace orlith
