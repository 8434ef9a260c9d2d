#include "orlith_ui/orlith_app.h"

#include <QGuiApplication>
#include <stdexcept>

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/measure.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_cross_fade.h"

namespace orlith {

namespace {

class OrlithAppState final : public engine::State<OrlithApp> {
public:
    void initState() override {
        // Windows family names resolve to installed stand-ins where they are missing.
        if (QGuiApplication::instance()) {
            installFontStandIns();
        }
    }

    engine::ViewPtr build(engine::BuildContext&) override {
        auto app = std::static_pointer_cast<const OrlithApp>(view().self());
        // The wrapper runs in its own builder so that it sees the media above the app.
        engine::ViewPtr wrapper = engine::make<engine::Builder>([app](engine::BuildContext& c) {
            const OrlithApp::Options& o = app->options;
            engine::ViewPtr inner = o.home ? o.home : engine::make<engine::SizedBox>(0.0, 0.0);
            if (o.builder) {
                auto builder = o.builder;
                inner = engine::make<engine::Builder>(
                    [builder, inner](engine::BuildContext& bc) { return builder(bc, inner); });
            }
            if (o.emojiFont) {
                inner = engine::make<EmojiFont>(o.emojiFont->family, o.emojiFont->pattern, inner);
            }
            inner = engine::make<TextScaleStep>(o.textScale, o.minTextScale, o.maxTextScale, inner);
            inner = engine::make<ThemeCrossFade>(
                std::chrono::duration_cast<engine::Duration>(OrlithApp::kCrossFadeDuration), inner);
            const MediaQueryData* media =
                MediaQuery::maybeOf(c, MediaQueryAspect::platformBrightness);
            const ThemeDataPtr& theme =
                app->themeFor(media ? media->platformBrightness : Brightness::light);
            return engine::make<Theme>(theme, inner);
        });
        return engine::make<UiLocalizationsScope>(
            view().options.uiLocalizations,
            engine::make<engine::DefaultTextStyle>(OrlithApp::fallbackTextStyle(), wrapper));
    }
};

}  // namespace

OrlithApp::OrlithApp(Options o, engine::KeyPtr key)
    : StatefulView(std::move(key)), options(std::move(o)) {
    if (!options.theme) {
        throw std::invalid_argument("OrlithApp needs a theme");
    }
}

std::shared_ptr<engine::StateBase> OrlithApp::createState() const {
    return std::make_shared<OrlithAppState>();
}

const ThemeDataPtr& OrlithApp::themeFor(Brightness platformBrightness) const {
    const ThemeChoice choice =
        chooseTheme(options.themeMode, platformBrightness, options.darkTheme != nullptr);
    return choice == ThemeChoice::dark ? options.darkTheme : options.theme;
}

engine::TextStyle OrlithApp::fallbackTextStyle() {
    engine::TextStyle s;
    s.color = QColor::fromRgba(0xD0FF0000);
    s.fontFamily = QStringLiteral("monospace");
    s.fontSize = 48;
    s.fontWeight = engine::FontWeight::w900;
    s.decoration = engine::TextDecoration::underline;
    return s;
}

namespace {

// Overrides the media of its subtree with a copy at the clamped text scale.
class TextScaler final : public engine::StatelessView {
public:
    TextScaler(double factor, engine::ViewPtr child) : factor(factor), child(std::move(child)) {}
    double factor;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override {
        const MediaQueryData* media = MediaQuery::maybeOf(context);
        return engine::make<MediaQuery>((media ? *media : MediaQueryData{}).withTextScale(factor),
                                        child);
    }
};

}  // namespace

engine::ViewPtr TextScaleStep::build(engine::BuildContext& context) const {
    // Registers for the text scale alone, so a change of the system scale rebuilds this step.
    const double platformScale = MediaQuery::textScaleOf(context);
    const double factor = effectiveTextScale(textScale, platformScale, minTextScale, maxTextScale);
    return engine::make<MeasureScope>(std::make_shared<Measure>(context, factor),
                                      engine::make<TextScaler>(factor, child));
}

}  // namespace orlith
