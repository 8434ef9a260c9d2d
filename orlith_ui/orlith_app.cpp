/*
 * Assembles the root of an application's view tree around a navigator. The app's state puts
 * scrolling behaviour and one shared-element controller around BasicApp and hands it a builder;
 * when BasicApp calls that with its navigator, wrap encloses the navigator layer by layer, ending
 * with the theme. Inside those layers the navigator is shown through a single overlay entry that
 * outlives rebuilds. The text scale is worked out in a step of its own, so it can follow the
 * system scale without wrap running again.
 */
#include "orlith_ui/orlith_app.h"

#include <QGuiApplication>
#include <stdexcept>

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/measure.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/remote_focus_adapter.h"
#include "orlith_ui/scroll_configuration.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/shared_element.h"
#include "orlith_ui/system_chrome.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_cross_fade.h"

namespace orlith {

namespace {

// The pages the navigator generates enter as cards and can be dragged back.
engine::RoutePtr homePageRoute(engine::RouteSettings settings,
                               std::function<engine::ViewPtr(engine::BuildContext&)> build) {
    return std::make_shared<CardPageRoute>(std::move(build), true, std::move(settings));
}

// Everything above the navigator, inside out; runs on every build of the application view.
engine::ViewPtr wrap(const OrlithApp& app, engine::BuildContext& c, engine::ViewPtr navigator) {
    // Each assignment below encloses the previous result, so a view can look up only what is added
    // after it. What the app's own builder returns, for example, lies under the banners, glass,
    // text scale and theme.
    const OrlithApp::Options& o = app.options;
    engine::ViewPtr inner = engine::make<NavigatorOverlay>(navigator);
    inner = engine::make<RemoteFocusAdapter>(false, inner);
    if (o.builder) {
        auto builder = o.builder;
        // The lambda copies inner before the assignment replaces it, so it holds the focus adapter
        // and not the Builder itself. Running inside a Builder gives the callback a context below
        // the theme, where c is above it.
        inner = engine::make<engine::Builder>(
            [builder, inner](engine::BuildContext& bc) { return builder(bc, inner); });
    }
    inner = engine::make<BannerHost>(o.stackBanners, o.bannerTopOffset, inner);
    if (o.emojiFont) {
        inner = engine::make<EmojiFont>(o.emojiFont->family, o.emojiFont->pattern, inner);
    }
    const bool glass = o.glassQuality.has_value();
    inner = engine::make<LiquidGlassHost>(glass, inner);
    inner = engine::make<LiquidGlassScope>(
        glass, o.glassQuality.value_or(LiquidGlassQuality::standard), inner);
    inner = engine::make<TextScaleStep>(o.textScale, o.minTextScale, o.maxTextScale, inner);
    inner = engine::make<ThemeCrossFade>(
        std::chrono::duration_cast<engine::Duration>(OrlithApp::kCrossFadeDuration), inner);

    // Asks for the brightness aspect alone; without any media the light brightness is assumed.
    const MediaQueryData* media = MediaQuery::maybeOf(c, MediaQueryAspect::platformBrightness);
    const ThemeDataPtr& theme = app.themeFor(media ? media->platformBrightness : Brightness::light);
    inner = engine::make<DefaultSelectionStyle>(DefaultSelectionStyle::forScheme(theme->scheme()),
                                                inner);
    // The overlay style is the opposite of the scheme: a dark theme asks for the light style.
    SystemChrome::setSystemUIOverlayStyle(theme->scheme().isDark() ? SystemUiOverlayStyle::light
                                                                   : SystemUiOverlayStyle::dark);
    // The theme goes on last because the cross fade and everything under it must find it above
    // them.
    return engine::make<Theme>(theme, inner);
}

class OrlithAppState final : public engine::State<OrlithApp> {
public:
    void initState() override {
        // Windows family names resolve to installed stand-ins where they are missing.
        if (QGuiApplication::instance()) {
            // Skipped without a QGuiApplication, which Qt's font handling needs.
            installFontStandIns();
        }
        // Made once per state, so each rebuild passes the same controller to its new scope.
        sharedElements_ = std::make_shared<SharedElementController>();
    }

    void dispose() override { sharedElements_->dispose(); }

    engine::ViewPtr build(engine::BuildContext&) override {
        // The builder below runs after this method has returned, so it shares ownership of the
        // view; the theme references taken in wrap point into its options.
        auto app = std::static_pointer_cast<const OrlithApp>(view().self());
        const OrlithApp::Options& o = app->options;
        BasicApp::Options b;
        b.navigatorKey = o.navigatorKey;
        b.home = o.home;
        b.onGenerateRoute = o.onGenerateRoute;
        b.onNavigationNotification = o.onNavigationNotification;
        b.title = o.title;
        // Uses the base theme, since light or dark is chosen only later, in wrap.
        b.color = toEngineColor(o.theme->scheme().primary);
        b.textStyle = OrlithApp::fallbackTextStyle();
        b.pageRouteBuilder = homePageRoute;
        b.locale = o.locale;
        b.localizationsDelegates = o.localizationsDelegates;
        b.supportedLocales = o.supportedLocales;
        b.builder = [app](engine::BuildContext& c, engine::ViewPtr navigator) {
            return wrap(*app, c, std::move(navigator));
        };
        return engine::make<ScrollConfiguration>(
            BaseScrollBehavior{},
            engine::make<SharedElementScope>(sharedElements_, engine::make<BasicApp>(b)));
    }

private:
    SharedElementControllerPtr sharedElements_;
};

class NavigatorOverlayState final : public engine::State<NavigatorOverlay> {
public:
    void initState() override {
        // The entry reads the view when it builds, not when it is made, so it picks up the latest
        // navigator. The weak handle covers a build after the state is gone; that case and a null
        // navigator both give an empty box.
        entry_ = std::make_shared<engine::OverlayEntry>(
            [self = weak(this)](engine::BuildContext&) -> engine::ViewPtr {
                engine::ViewPtr navigator = self ? self->view().navigator : nullptr;
                return navigator ? navigator : engine::make<engine::SizedBox>(0.0, 0.0);
            });
    }
    void didUpdateView(const NavigatorOverlay& old) override {
        if (old.navigator != view().navigator) {
            // The overlay is given the same entry object again, so a new navigator would not show
            // unless the entry is marked.
            entry_->markNeedsBuild();
        }
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        return engine::make<engine::Overlay>(std::vector<engine::OverlayEntryPtr>{entry_});
    }

private:
    engine::OverlayEntryPtr entry_;
};

}  // namespace

OrlithApp::OrlithApp(Options o, engine::KeyPtr key)
    : StatefulView(std::move(key)), options(std::move(o)) {
    // Tests the member, as o has been moved from. Past this check the code dereferences
    // options.theme without testing it.
    if (!options.theme) {
        throw std::invalid_argument("OrlithApp needs a theme");
    }
}

std::shared_ptr<engine::StateBase> OrlithApp::createState() const {
    return std::make_shared<OrlithAppState>();
}

std::shared_ptr<engine::StateBase> NavigatorOverlay::createState() const {
    return std::make_shared<NavigatorOverlayState>();
}

const ThemeDataPtr& OrlithApp::themeFor(Brightness platformBrightness) const {
    // The last argument says whether a dark theme exists. The dark pointer is returned unchecked,
    // so the choice must not be dark when that is false.
    const ThemeChoice choice =
        chooseTheme(options.themeMode, platformBrightness, options.darkTheme != nullptr);
    return choice == ThemeChoice::dark ? options.darkTheme : options.theme;
}

engine::TextStyle OrlithApp::fallbackTextStyle() {
    engine::TextStyle s;
    // fromRgba keeps the alpha byte: 0xD0 is 208 of 255, a red about 82 % opaque.
    s.color = QColor::fromRgba(0xD0FF0000);
    s.fontFamily = QStringLiteral("monospace");
    s.fontSize = 48;
    s.fontWeight = engine::FontWeight::w900;
    s.decoration = engine::TextDecoration::underline;
    s.decorationColor = QColor::fromRgba(0xFFFFFF00);
    s.decorationStyle = engine::TextDecorationStyle::doubleLine;
    return s;
}

namespace {

// Overrides the media of its subtree with a copy at the clamped text scale.
class TextScaler final : public engine::StatelessView {
public:
    TextScaler(double factor, engine::ViewPtr child) : factor(factor), child(std::move(child)) {}
    double factor;
    engine::ViewPtr child;
    // Looks up the whole media, so other changes to it reach the copy too; without media it starts
    // from default data.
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
    // The measure and the media copy get the same factor, so text is measured at the scale the
    // subtree reads. The platform scale was read above this override, so the factor never feeds
    // back into itself.
    return engine::make<MeasureScope>(std::make_shared<Measure>(context, factor),
                                      engine::make<TextScaler>(factor, child));
}

}  // namespace orlith
