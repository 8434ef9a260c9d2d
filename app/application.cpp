/*
 * Builds the app's view tree and drives what starts after the first frame. ApplicationState turns
 * the watched settings into the kit's options and passes the content through the wrapContent hook,
 * by default buildManagerStack. Once the first frame is done it awaits attach, and only then
 * starts the update timer and the link listener. Work that can outlive a state holds a weak handle
 * and checks it before touching members. Themes are cached for the whole process, one per
 * brightness.
 */
#include "app/application.h"

#include <QLocale>

#include <cmath>
#include <map>

#include "app/bootstrap.h"
#include "app/common/shell/link_manager.h"
#include "app/common/shell/root_navigator.h"
#include "app/common/shell/window.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/network_change.h"
#include "app/manager/proxy_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_manager.h"
#include "app/pages/home.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/resources.h"
#include "app/providers/actions/theme_action.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "app/startup_joins.h"
#include "app/ui/emoji.h"
#include "app/ui/keyboard_inset_hold.h"
#include "app/view_pieces/elevated_surface.h"
#include "app/view_pieces/window_header.h"
#include "app/views/notification_popup_host.h"
#include "app/views/simple/screens.h"
#include "base/timer.h"
#include "engine/scheduler/scheduler.h"
#include "engine/views/basic.h"
#include "engine/views/platform_events.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/typography.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// The kit's locales are tags; the app's are records.
QString tagOf(const Locale& locale) {
    return locale.toString();
}

std::optional<QString> qtext(const std::optional<std::string>& s) {
    if (!s) {
        return std::nullopt;
    }
    return QString::fromStdString(*s);
}

std::optional<QString> localeTag(const std::optional<std::string>& setting) {
    if (auto locale = getLocaleForString(qtext(setting))) {
        return tagOf(*locale);
    }
    return std::nullopt;
}

// Falls back to English, so the delegates below have a locale to work with even for a tag that
// does not parse.
Locale localeOfTag(const QString& tag) {
    return getLocaleForString(tag).value_or(Locale{QStringLiteral("en"), {}, {}});
}

// The two-line adapters from the app's delegates to the kit's.
orlith::LocalizationsDelegatePtr appTextsDelegate() {
    return orlith::localizationsDelegate(
        [](const QString& tag) { return AppLocalizationDelegate().isSupported(localeOfTag(tag)); },
        [](const QString& tag, ViewPtr child) -> ViewPtr {
            return make<AppLocalizationsScope>(AppLocalizationDelegate().load(localeOfTag(tag)),
                                               std::move(child));
        });
}

orlith::LocalizationsDelegatePtr kitTextsDelegate() {
    return orlith::uiLocalizationsDelegate(
        [](const QString& tag) {
            return AppUiLocalizationsDelegate().isSupported(localeOfTag(tag));
        },
        [](const QString& tag) -> orlith::UiLocalizationsPtr {
            return AppUiLocalizationsDelegate().load(localeOfTag(tag));
        });
}

std::optional<orlith::LiquidGlassQuality> glassQualityOf(LiquidGlassMode mode) {
    switch (mode) {
        case LiquidGlassMode::standard:
            return orlith::LiquidGlassQuality::standard;
        case LiquidGlassMode::ultra:
            return orlith::LiquidGlassQuality::ultra;
        case LiquidGlassMode::none:
            break;
    }
    return std::nullopt;
}

orlith::ThemeMode themeModeOf(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return orlith::ThemeMode::light;
        case ThemeMode::dark:
            return orlith::ThemeMode::dark;
        case ThemeMode::system:
            break;
    }
    return orlith::ThemeMode::system;
}

// ---- watchAppTheme's cache ----

struct ThemeInputs {
    orlith::ColorSchemePtr scheme;
    std::optional<std::string> fontFamily;
    QString locales;
    std::string platform;
    bool operator==(const ThemeInputs& o) const {
        // Compares the pointers first and the contents only if they differ, so a scheme generated
        // again with equal colours does not force a new theme. Two null schemes are equal; a null
        // and a real one are not.
        const bool sameScheme = scheme == o.scheme || (scheme && o.scheme && *scheme == *o.scheme);
        return sameScheme && fontFamily == o.fontFamily && locales == o.locales &&
               platform == o.platform;
    }
};

// One entry per brightness: a theme built for new inputs replaces the last one, so going back to
// earlier inputs builds again.
std::map<orlith::Brightness, std::pair<ThemeInputs, orlith::ThemeDataPtr>>& appThemes() {
    static std::map<orlith::Brightness, std::pair<ThemeInputs, orlith::ThemeDataPtr>> themes;
    return themes;
}

int themeBuilds = 0;

// ---- the root view's state ----

class ApplicationState final : public reactive::ConsumerState<Application> {
public:
    void initState() override {
        // Copied once, so an Application rebuilt with other hooks does not change the ones this
        // state uses.
        hooks_ = view().hooks;
        auto weak = this->weak(this);
        context().addPostFrameCallback([weak] {
            if (weak && weak->mounted()) {
                weak->afterFirstFrame().detach();
            }
        });
        // A post-frame callback needs a frame to follow; asking for one here keeps start-up from
        // waiting for an unrelated redraw.
        if (auto* scheduler = context().scheduler()) {
            scheduler->scheduleFrame();
        }
    }

    void dispose() override {
        // This also runs when the state ends before startLinks was called, so a stopLinks hook
        // must accept being called with nothing started.
        if (hooks_.stopLinks) {
            hooks_.stopLinks();
        }
        autoUpdateTimer_.reset();
        ConsumerState::dispose();
    }

    engine::ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) override {
        const AppSettingProps app = ref.watch(appSettingProvider);
        const ThemeProps theme = ref.watch(themeSettingProvider);
        orlith::OrlithApp::Options o;
        o.navigatorKey = rootNavigatorKey();
        // The route name is not looked at: whatever is asked for, the home page is built.
        o.onGenerateRoute = [](const engine::RouteSettings& settings) -> engine::RoutePtr {
            return std::make_shared<HomeRoute>(settings, [](engine::BuildContext&) {
                return make<KeyboardInsetHold>(
                    make<PlatformNotificationPopupHost>(make<HomePage>()));
            });
        };
        o.onNavigationNotification = [](const orlith::NavigationNotification&) { return true; };
        // The fallback callback shares ownership of one handler, so rebuilds keep using the same
        // object and its memory of the last VPN report survives. A hook, when set, replaces it
        // entirely.
        ConnectivityCallback connectivity = hooks_.connectivityChanged;
        if (!connectivity) {
            auto handler = networkChange_;
            connectivity = [handler](const platform::ConnectivityResults& results) {
                return handler->handleConnectivityChanged(results);
            };
        }
        // Copied so that the builder does not refer to this state. Unlike the link hooks it is not
        // tested for emptiness, so it has to be set.
        auto wrap = hooks_.wrapContent;
        o.builder = [connectivity, wrap](engine::BuildContext&, ViewPtr child) {
            return wrap(std::move(child), connectivity);
        };
        o.title = QStringLiteral("Velquin VPN");
        o.theme = watchAppTheme(ref, orlith::Brightness::light);
        o.darkTheme = watchAppTheme(ref, orlith::Brightness::dark);
        o.themeMode = themeModeOf(theme.themeMode);
        o.locale = localeTag(app.locale);
        o.localizationsDelegates = appLocalizationsDelegates();
        o.supportedLocales = Application::supportedLocales();
        if (theme.textScale.enable) {
            o.textScale = theme.textScale.scale;
        }
        o.minTextScale = Application::kMinTextScale;
        o.maxTextScale = Application::kMaxTextScale;
        o.glassQuality = glassQualityOf(theme.liquidGlass);
        o.emojiFont = orlith::EmojiFontSpec{QStringLiteral("Twemoji"), emojiPattern()};
        o.stackBanners = !ref.watch(isMobileViewProvider);
        o.bannerTopOffset = ref.watch(overlayTopOffsetProvider);
        return make<ScreenLinksScope>(links_, make<orlith::OrlithApp>(std::move(o)));
    }

private:
    // The weak handle and the copy of attach are taken before the await, because the state may be
    // disposed while attach is running; the code after it must check the handle before it touches
    // a member.
    base::Task<void> afterFirstFrame() {
        auto weak = this->weak(this);
        // Without a navigator context after the first frame there is no mounted navigator to work
        // with, so the process ends with code 0 and attach is not called.
        if (rootNavigatorKey()->currentContext() == nullptr) {
            hooks_.exitProcess(0);
            co_return;
        }
        auto attach = hooks_.attach;
        co_await attach();
        if (!weak || !weak->mounted()) {
            co_return;
        }
        autoUpdateProfilesTask();
        initLink();
    }

    void autoUpdateProfilesTask() {
        // A new timer is set after each run, so the interval counts from the end of that run: with
        // 1,200 seconds and a run of 30, starts are about 1,230 seconds apart.
        autoUpdateTimer_ = std::make_unique<base::Timer>();
        auto weak = this->weak(this);
        autoUpdateTimer_->start(Application::kAutoUpdateInterval, [weak] {
            if (weak) {
                weak->runAutoUpdate().detach();
            }
        });
    }

    // The container is fetched while the state is still there; after the await, members are
    // reached only through the weak handle.
    base::Task<void> runAutoUpdate() {
        auto weak = this->weak(this);
        auto update = hooks_.autoUpdate;
        try {
            co_await update(ref().container());
        } catch (const std::exception& e) {
            // One failed run must not end the cycle for the rest of the process.
            commonPrint.log(std::string("auto update failed: ") + e.what(),
                            base::LogLevel::warning);
        }
        // The next run is set after success and after a caught error alike, but not once the view
        // is gone, which is what ends the cycle.
        if (weak && weak->mounted()) {
            weak->autoUpdateProfilesTask();
        }
    }

    void initLink() {
        if (!hooks_.startLinks) {
            return;
        }
        // The first callback shows the window, if there is one; the second hands the link to
        // startupJoins. Neither captures this state, so a late call does not depend on it.
        hooks_.startLinks(
            [] {
                if (Window* w = window()) {
                    w->show().detach();
                }
            },
            [](QUrl link) { startupJoins().captureInvite(std::move(link)); });
    }

    ApplicationHooks hooks_;
    const std::shared_ptr<const ScreenLinks> links_ =
        std::make_shared<const ScreenLinks>(appScreenLinks());
    std::unique_ptr<base::Timer> autoUpdateTimer_;
    // Keeps whether the last report listed a VPN.
    std::shared_ptr<NetworkChangeHandler> networkChange_ = std::make_shared<NetworkChangeHandler>();
};

// ---- managers of this file ----

class LocaleManagerState final : public reactive::ConsumerState<LocaleManager> {
public:
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        std::optional<QString> resolved = orlith::Localizations::localeOf(context);
        // The comparison keeps a rebuild with an unchanged locale from publishing again. The new
        // value is remembered before the callback is queued, since the callback checks against it.
        if (resolved && resolved != remembered_) {
            remembered_ = resolved;
            auto weak = this->weak(this);
            QString locale = *resolved;
            context.addPostFrameCallback([weak, locale] {
                // If the locale goes from en to ja before the callbacks run, the one for en finds
                // ja remembered and does nothing, so only the latest is published. The provider is
                // set after the frame because a build should not change state that other views
                // watch.
                if (weak && weak->mounted() && weak->remembered_ == locale) {
                    weak->ref()
                        .container()
                        .notifier(loadedLocaleProvider)
                        .setState(localeOfTag(locale));
                }
            });
        }
        return view().child;
    }

private:
    std::optional<QString> remembered_;
};

class RootMediaQueryState final : public engine::State<RootMediaQuery>,
                                  public engine::PlatformObserver {
public:
    void initState() override {
        // There may be no PlatformEvents here; then nothing is observed, and build leaves size,
        // pixel ratio and brightness at their defaults.
        events_ = engine::PlatformEvents::of(context());
        if (events_) {
            events_->addObserver(this);
            ThemeAction::setBrightnessSource([events = events_] {
                return events->platformBrightness() == engine::PlatformBrightness::dark
                           ? orlith::Brightness::dark
                           : orlith::Brightness::light;
            });
        }
    }
    void dispose() override {
        // The observer is registered as a bare pointer to this state, so it has to be taken off
        // before the state is destroyed.
        if (events_) {
            events_->removeObserver(this);
        }
    }
    // The three observer methods only ask for a rebuild; build reads the values again from
    // events_, so the argument can be ignored.
    void didChangeAppLifecycleState(engine::AppLifecycleState) override { setState(); }
    void didChangePlatformBrightness() override { setState(); }
    void didChangeMetrics() override { setState(); }

    engine::ViewPtr build(engine::BuildContext& context) override {
        orlith::MediaQueryData data;
        if (events_) {
            data.size = events_->metrics().size;
            data.devicePixelRatio = events_->metrics().devicePixelRatio;
            data.platformBrightness =
                events_->platformBrightness() == engine::PlatformBrightness::dark
                    ? orlith::Brightness::dark
                    : orlith::Brightness::light;
            if (auto state = events_->lifecycleState()) {
                // The cast relies on both lifecycle enums having the same values in the same
                // order; a change to one must be made in the other.
                data.lifecycle = static_cast<orlith::AppLifecycleState>(*state);
            }
        }
        if (auto* scheduler = context.scheduler()) {
            // The interval is in microseconds: 16,667 gives 1e6 / 16,667, about 60 frames a
            // second. A zero interval gives 0 and avoids the division.
            const double us = double(scheduler->frameInterval().count());
            data.refreshRate = us > 0 ? 1e6 / us : 0;
        }
        return make<orlith::MediaQuery>(data, view().child);
    }

private:
    engine::PlatformEvents* events_ = nullptr;
};

// The app's view scope: the view size and whether the app is laid out as on a phone.
class AppViewScope final : public reactive::ConsumerView {
public:
    explicit AppViewScope(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) const override {
        const ViewSize size = ref.watch(viewSizeProvider);
        const bool mobile = ref.watch(isMobileViewProvider);
        // The caption's four buttons of 46 by 32.
        return make<orlith::ViewScope>(engine::Size(size.width, size.height), mobile,
                                       engine::Size(4 * 46, 32), child);
    }
};

}  // namespace

// ---- Application ----

ApplicationHooks ApplicationHooks::app() {
    ApplicationHooks h;
    h.attach = [] { return bootstrap().attach(); };
    // The steps run one after another: an exception from the profiles step skips resources and
    // modules for this run. runAutoUpdate logs a standard exception, and the next run starts from
    // profiles again.
    h.autoUpdate = [](reactive::Container& c) -> base::Task<void> {
        co_await c.notifier(profilesActionProvider).autoUpdateProfiles();
        co_await c.notifier(resourcesActionProvider).autoUpdate();
        co_await c.notifier(mitmModulesActionProvider).autoUpdate();
    };
    h.startLinks = [](std::function<void()> activate, std::function<void(QUrl)> onLink) {
        linkManager()
            .initAppLinksListen([](QString) {}, std::move(activate), std::move(onLink))
            .detach();
    };
    h.stopLinks = [] { linkManager().destroy(); };
    h.exitProcess = [](int code) { bootstrap().services().exitProcess(code); };
    h.wrapContent = [](ViewPtr child, ConnectivityCallback onConnectivity) {
        return buildManagerStack(std::move(child), std::move(onConnectivity));
    };
    return h;
}

std::vector<orlith::LocalizationsDelegatePtr> appLocalizationsDelegates() {
    return {appTextsDelegate(), kitTextsDelegate()};
}

std::shared_ptr<engine::StateBase> Application::createState() const {
    return std::make_shared<ApplicationState>();
}

const std::vector<QString>& Application::supportedLocales() {
    static const std::vector<QString> locales = {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};
    return locales;
}

ViewPtr buildManagerStack(ViewPtr child, ConnectivityCallback onConnectivity) {
    // Wraps from the inside out: the first line is the innermost view and the last, AppEnvManager,
    // the outermost. A manager has those wrapped after it as ancestors, so moving a line changes
    // what it can find through its context.
    ViewPtr v = make<WindowHeaderContainer>(std::move(child));
    v = make<ConnectivityManager>(std::move(onConnectivity), std::move(v));
    v = make<CoreManager>(std::move(v));
    v = make<AppStateManager>(std::move(v));
    v = make<ProxyManager>(std::move(v));
    v = make<HotKeyManager>(std::move(v));
    v = make<TrayManager>(std::move(v));
    v = make<WindowManager>(std::move(v));
    v = make<ThemeManager>(std::move(v));
    v = make<LocaleManager>(std::move(v));
    return make<AppEnvManager>(std::move(v));
}

// ---- watchAppTheme ----

orlith::ThemeDataPtr watchAppTheme(reactive::ViewRef& ref, orlith::Brightness brightness) {
    // All three watches come before the cache lookup; a return from the cache would otherwise
    // leave the calling view without a subscription, and it would miss the next change. The
    // selectors limit the first two to one field.
    const std::optional<std::string> setting =
        ref.watch(appSettingProvider, [](const AppSettingProps& s) { return s.locale; });
    const std::optional<std::string> fontFamily =
        ref.watch(themeSettingProvider, [](const ThemeProps& t) { return t.fontFamily; });
    const orlith::ColorSchemePtr scheme = ref.watch(genColorSchemeProvider(brightness));

    // The chosen locale goes first and the system languages follow in their order, with hyphens
    // turned into underscores: a setting of ja and the languages en-US and zh-CN give ja, en_US,
    // zh_CN. The list is part of the inputs because the font fallback is derived from it.
    std::vector<QString> locales;
    if (auto locale = getLocaleForString(qtext(setting))) {
        locales.push_back(tagOf(*locale));
    }
    for (const QString& l : QLocale::system().uiLanguages()) {
        locales.push_back(QString(l).replace('-', '_'));
    }
    ThemeInputs inputs{
        scheme, fontFamily,
        locales.empty() ? QString() : QStringList(locales.begin(), locales.end()).join(','),
        "windows"};
    auto& cache = appThemes();
    if (auto it = cache.find(brightness); it != cache.end() && it->second.first == inputs) {
        return it->second.second;
    }
    std::vector<orlith::LocaleParts> parts;
    for (const QString& l : locales) {
        parts.push_back(orlith::LocaleParts::parse(l.toStdString()));
    }
    orlith::ThemeData::Options o;
    o.colorScheme = scheme;
    o.fontFamily = fontFamily;
    o.fontFamilyFallback = orlith::appFontFamilyFallback(fontFamily, parts);
    // Only the dark theme gets an elevated scheme, derived from its own scheme; for light the
    // option stays unset.
    if (brightness == orlith::Brightness::dark) {
        o.elevatedColorScheme = ElevatedSurfaceExt::elevated(scheme);
    }
    orlith::ThemeDataPtr theme = orlith::ThemeData::create(o);
    ++themeBuilds;
    cache[brightness] = {inputs, theme};
    return theme;
}

int appThemeBuilds() {
    return themeBuilds;
}

// ---- HomeRoute ----

engine::ViewPtr HomeRoute::buildPage(engine::BuildContext& context,
                                     const engine::DoubleAnimationPtr&,
                                     const engine::DoubleAnimationPtr&) {
    engine::SemanticsConfiguration semantics;
    semantics.scopesRoute = true;
    semantics.explicitChildNodes = true;
    return make<engine::Semantics>(semantics, builder_(context));
}

// ---- AppEnvManager ----

ViewPtr AppEnvManager::build(engine::BuildContext&, reactive::ViewRef& ref) const {
    // With safe mode off the child is returned as it is, with no stack around it.
    if (!ref.watch(safeModeProvider)) {
        return child;
    }
    engine::TextStyle style;
    style.color = engine::colorFromArgb(0xFFFFFFFF);
    style.fontSize = 10.2;
    style.fontWeight = engine::FontWeight::w900;
    style.height = 1.0;
    // A band across the top end corner.
    engine::Container::Options box;
    box.alignment = engine::Alignment::center();
    box.color = engine::colorFromArgb(0xFFB00020);
    box.width = 120.0;
    box.height = 20.0;
    ViewPtr band = make<engine::Container>(box, engine::text(QStringLiteral("SAFE MODE"), style));
    // With 18 from the top and 30 past the end edge, the band's centre lies 18 + 20 / 2 = 28 down
    // and 120 / 2 - 30 = 30 in. Turned by 45 degrees, its middle line crosses the corner over
    // about 82 units, so the 120 long band runs out past both edges.
    ViewPtr corner =
        make<engine::Positioned>(engine::Positioned::Insets{{}, 18.0, -30.0, {}, {}, {}},
                                 engine::Transform::rotate(M_PI / 4, band));
    // IgnorePointer lets clicks on the band reach the child below it.
    return make<engine::Stack>(std::vector<ViewPtr>{child, make<engine::IgnorePointer>(corner)},
                               engine::Alignment::topLeft(), engine::StackFit::expand);
}

// ---- LocaleManager ----

std::shared_ptr<engine::StateBase> LocaleManager::createState() const {
    return std::make_shared<LocaleManagerState>();
}

// ---- ThemeManager ----

ViewPtr ThemeManager::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // This holds a pointer and not a copy: a reader has to cast the std::any to the exact pointer
    // type. It is set again on each build.
    globalState().setMeasure(std::any(&orlith::MeasureScope::of(context)));
    reactive::Container* container = &ref.container();
    ViewPtr layout = make<engine::LayoutBuilder>([container, child = child](
                                                     engine::BuildContext&,
                                                     const engine::BoxConstraints& c) {
        // Reports the space offered, not the child's own size, which is not known until it is laid
        // out: limits of 1280 by 720 are passed on as a view size of 1280 by 720.
        container->notifier(themeActionProvider).updateViewSize(ViewSize{c.maxWidth, c.maxHeight});
        return make<engine::RepaintBoundary>(child);
    });
    return make<AppViewScope>(make<AppMediaQuery>(make<engine::RepaintBoundary>(layout)));
}

// ---- RootMediaQuery ----

std::shared_ptr<engine::StateBase> RootMediaQuery::createState() const {
    return std::make_shared<RootMediaQueryState>();
}

}  // namespace velquin
