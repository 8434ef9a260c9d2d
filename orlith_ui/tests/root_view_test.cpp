// The root view's navigator, overlay, localisation scopes, banner host, focus, glass and
// selection scopes, on the view tester.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <typeindex>

#include "engine/focus/actions.h"
#include "engine/focus/focus_view.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/remote_focus_adapter.h"
#include "orlith_ui/scroll_configuration.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/shared_element.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/system_chrome.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_cross_fade.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;

// Both brightnesses start from the same seed colour and style, so the light and dark themes differ
// by the brightness passed in and nothing else.
ThemeDataPtr themeOf(Brightness b) {
    ThemeData::Options o;
    o.colorScheme = seededColorScheme(b, Color::fromArgb32(0xFFF47735), ColorStyle::soft);
    return ThemeData::create(o);
}

// The kit's texts, French only in "back", to see which locale a scope was made for.
class Texts final : public test_support::EnglishTexts {
public:
    explicit Texts(QString locale) : locale(std::move(locale)) {}
    QString locale;
    QString back() const override { return locale == "fr" ? "Retour" : "Back"; }
};

// Stands for the app's own texts: a scope the kit knows only through its delegate.
class AppTexts final : public engine::InheritedView {
public:
    AppTexts(QString locale, ViewPtr child)
        : InheritedView(std::move(child)), locale(std::move(locale)) {}
    QString locale;
    // Notifies without comparing locales, so a page that depends on this scope is rebuilt even
    // when an update brings the same locale.
    bool updateShouldNotify(const engine::InheritedView&) const override { return true; }
};

// Gives the app's delegate, which takes en, fr and zh_CN, and the kit's, which takes kitLocales. A
// shorter kitLocales makes the two disagree: with {"en"} and the locale fr, the app's scope is
// made and the kit's is not.
std::vector<LocalizationsDelegatePtr> delegates(std::vector<QString> kitLocales = {"en", "fr"}) {
    auto supported = [](std::vector<QString> list) {
        // The list is captured by copy, because the predicate lives on inside the delegate after
        // this call has returned.
        return [list](const QString& l) {
            return std::find(list.begin(), list.end(), l) != list.end();
        };
    };
    return {localizationsDelegate(supported({"en", "fr", "zh_CN"}),
                                  [](const QString& l, ViewPtr child) -> ViewPtr {
                                      return make<AppTexts>(l, std::move(child));
                                  }),
            uiLocalizationsDelegate(supported(kitLocales), [](const QString& l) {
                return std::make_shared<const Texts>(l);
            })};
}

// What a page sees of the scopes above it.
struct Seen {
    // The page writes these fields again on each build, so a test reads what the latest build saw.
    // Tests that loop over cases reuse one record, and a field that a build skips keeps its value
    // from the case before.
    ThemeDataPtr theme;
    QString back, appLocale, locale;
    bool kitTextsMissing = false;
    double textScale = 0;
    SharedElementControllerPtr sharedElements;
    bool glass = false;
    // Starts at ultra although the first glass case expects standard, so a page that never wrote
    // this field would fail there.
    LiquidGlassQuality glassQuality = LiquidGlassQuality::ultra;
    bool glassHosted = false;
    std::optional<SelectionStyle> selection;
    // Points into the mounted tree, so it may be used only while the page that stored it is still
    // mounted.
    engine::BuildContext* context = nullptr;
};

// The builder holds copies of label, seen and extra, since it runs when the tree is built and
// again on rebuilds, after this function has returned. The shared pointer lets the test and the
// page work on the same record.
ViewPtr page(const QString& label, std::shared_ptr<Seen> seen, ViewPtr extra = nullptr) {
    return make<engine::Builder>([=](engine::BuildContext& c) -> ViewPtr {
        seen->theme = Theme::of(c);
        // A missing kit scope shows up as a std::logic_error. It is noted here instead of ending
        // the build, so a test can check a locale that the kit's delegate lacks. The field back
        // then keeps its old text and must not be compared.
        try {
            seen->back = UiLocalizations::of(c).back();
            seen->kitTextsMissing = false;
        } catch (const std::logic_error&) {
            seen->kitTextsMissing = true;
        }
        const auto* app = c.dependOnInheritedViewOfExactType<AppTexts>();
        seen->appLocale = app ? app->locale : QString();
        seen->locale = Localizations::localeOf(c).value_or(QString());
        seen->textScale = MediaQuery::textScaleOf(c);
        seen->sharedElements = SharedElementScope::maybeOf(c);
        seen->glass = LiquidGlassScope::of(c);
        seen->glassQuality = LiquidGlassScope::qualityOf(c);
        seen->glassHosted = LiquidGlassHost::isHosted(c);
        const SelectionStyle* s = DefaultSelectionStyle::maybeOf(c);
        // The style is copied out of the scope, so the record stays readable after the scope has
        // been replaced or unmounted.
        seen->selection = s ? std::optional<SelectionStyle>(*s) : std::nullopt;
        seen->context = &c;
        std::vector<ViewPtr> children{engine::text(label)};
        if (extra) {
            children.push_back(extra);
        }
        return make<engine::ColoredBox>(toEngineColor(seen->theme->scaffoldBackgroundColor()),
                                        engine::column(children));
    });
}

// The content is made once and returned unchanged by the route's builder, which ignores both
// animations. The route is given 200 ms, so tests settle the tree after a push or a pop before
// they look for a page's text.
engine::RoutePtr route(const engine::RouteSettings& s, ViewPtr content) {
    return std::make_shared<engine::PageRouteBuilder>(
        [content](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                  const engine::DoubleAnimationPtr&) { return content; },
        s, nullptr, engine::fromMillis(200));
}

class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members are constructed before SetUp runs, so their constructors must not count on the
        // Qt application. From here on it exists, which is before the first view is pumped.
        testing::ensureQtApp();
        // The overlay style is read back through a static call, so it is reset here to keep one
        // test from seeing the style that another has set.
        SystemChrome::reset();
    }

    // The common starting point, which tests change before they pump it. The apps built from it
    // share navigatorKey, so a test that loops over cases makes its ViewTester inside the loop:
    // the old tree is gone before the next app takes the key.
    OrlithApp::Options options() {
        OrlithApp::Options o;
        o.navigatorKey = navigatorKey;
        o.title = "Velquin VPN";
        o.theme = light;
        o.darkTheme = dark;
        o.locale = "en";
        o.localizationsDelegates = delegates();
        // The order matters: en stands first and so is the fallback when nothing matches, as for
        // de. zh_CN is the one entry with a region, and zh_TW resolves to it through the shared
        // language.
        o.supportedLocales = {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};
        o.minTextScale = 0.8;
        o.maxTextScale = 1.4;
        // Runs when a route is needed, not when the options are made, so the pages are built from
        // the fixture's members as they are then. A name other than these two gives a null route.
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            if (s.name == "/") {
                return route(s, page("Home", home));
            }
            if (s.name == "/details") {
                return route(s, page("Details", details, detailsExtra));
            }
            return nullptr;
        };
        return o;
    }
    ViewPtr app(OrlithApp::Options o) { return make<MediaQuery>(media, make<OrlithApp>(o)); }
    // Dereferences the key's state without a check, so call it only after an app with this key has
    // been pumped and while it is still mounted.
    engine::NavigatorState& navigator() { return *navigatorKey->currentState(); }

    ThemeDataPtr light = themeOf(Brightness::light);
    ThemeDataPtr dark = themeOf(Brightness::dark);
    MediaQueryData media;
    BasicApp::NavigatorKey navigatorKey = engine::globalKey<engine::NavigatorState>();
    std::shared_ptr<Seen> home = std::make_shared<Seen>();
    std::shared_ptr<Seen> details = std::make_shared<Seen>();
    ViewPtr detailsExtra;
    engine::ViewTester tester{{360, 480}};
};

TEST_F(RootViewTest, RoutesPushAndPopUnderTheRootNavigatorWithTheScopesAbove) {
    std::vector<bool> canPop;
    OrlithApp::Options o = options();
    o.textScale = 2.0;
    o.onNavigationNotification = [&](const NavigationNotification& n) {
        canPop.push_back(n.canHandlePop);
        return true;
    };
    tester.pumpView(app(o));
    ASSERT_NE(navigatorKey->currentState(), nullptr);
    EXPECT_EQ(tester.findByText("Home").size(), 1u);
    // The first frame sends a single notification: the home route stands alone, so there is
    // nothing to pop.
    EXPECT_EQ(canPop, std::vector<bool>{false});

    EXPECT_TRUE(navigator().pushNamed("/details"));
    tester.pumpAndSettle();
    EXPECT_EQ(tester.findByText("Details").size(), 1u);
    // The whole history is compared, not just the last value, so a repeated notification would
    // fail here as well as a missing one.
    EXPECT_EQ(canPop, (std::vector<bool>{false, true}));
    // A pushed page sits below every kit scope.
    EXPECT_EQ(details->theme, light);
    EXPECT_EQ(details->back, "Back");
    EXPECT_EQ(details->appLocale, "en");
    // The app asks for 2.0, above maxTextScale, and the page sees the upper limit of 1.4.
    EXPECT_DOUBLE_EQ(details->textScale, 1.4);
    EXPECT_EQ(details->sharedElements, home->sharedElements);
    // Two null pointers would pass the comparison above, so the controller's presence is checked
    // on its own.
    EXPECT_NE(details->sharedElements, nullptr);

    navigator().pop();
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.findByText("Details").empty());
    EXPECT_EQ(canPop, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(navigator().canPop());
}

TEST_F(RootViewTest, HomeIsTheFirstPageWithoutARouteFactory) {
    OrlithApp::Options o = options();
    o.onGenerateRoute = nullptr;
    o.home = page("Start-up failed", home);
    tester.pumpView(app(o));
    EXPECT_EQ(tester.findByText("Start-up failed").size(), 1u);
    ASSERT_NE(navigatorKey->currentState(), nullptr);
    // The home view is wrapped in a route named "/", the same name that a route factory is asked
    // for first. Without a factory no other name can be resolved, so the push below returns false.
    EXPECT_EQ(navigator().currentRoute()->settings.name, "/");
    EXPECT_FALSE(navigator().pushNamed("/details"));
}

// Listens to raw pointer events, with no gesture recogniser: onTap runs on a pointer up that hit
// testing brings to the listener, without waiting for a gesture to be decided.
engine::PointerCallbacks tapCallbacks(std::function<void()> onTap) {
    engine::PointerCallbacks callbacks;
    callbacks.onUp = [onTap](const engine::PointerEvent&) { onTap(); };
    return callbacks;
}

TEST_F(RootViewTest, AnEntryInTheRootOverlayStaysAboveNewRoutes) {
    tester.pumpView(app(options()));
    // With true the lookup passes the navigator's overlay and returns the one above the navigator
    // in the tree. Pushed routes go into the inner overlay, so they cannot cover an entry inserted
    // here.
    engine::OverlayState* root = engine::Overlay::of(*home->context, true);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, navigator().overlay());  // not the navigator's own overlay
    auto entry = std::make_shared<engine::OverlayEntry>([](engine::BuildContext&) -> ViewPtr {
        return make<engine::Positioned>(engine::Positioned::Insets{10, 10, {}, {}, 80, 30},
                                        engine::text("Popup"));
    });
    root->insert(entry);
    tester.pump();
    navigator().pushNamed("/details");
    tester.pumpAndSettle();
    ASSERT_EQ(tester.findByText("Popup").size(), 1u);
    ASSERT_EQ(tester.findByText("Details").size(), 1u);
    // Hit-testing finds the popup over the page.
    bool tapped = false;
    // Replaces the builder while the entry stays inserted; the change shows after markNeedsBuild
    // and the next frame. Opaque behaviour makes the listener take hits over its whole box, not
    // just on the text. The lambda refers to the local flag, and the entry is removed before the
    // test ends.
    entry->builder = [&tapped](engine::BuildContext&) -> ViewPtr {
        return make<engine::Positioned>(
            engine::Positioned::Insets{10, 10, {}, {}, 80, 30},
            make<engine::Listener>(tapCallbacks([&tapped] { tapped = true; }),
                                   engine::text("Popup"), engine::HitTestBehavior::opaque));
    };
    entry->markNeedsBuild();
    tester.pump();
    // The popup starts at 10, 10 and measures 80 by 30, so this point lies inside it and over the
    // page as well.
    tester.tapAt({20, 20});
    EXPECT_TRUE(tapped);
    entry->remove();
    tester.pump();
    EXPECT_TRUE(tester.findByText("Popup").empty());
}

TEST_F(RootViewTest, LocalisationScopesFollowTheResolvedLocale) {
    struct Case {
        std::optional<QString> locale;
        std::vector<QString> kitLocales;
        QString resolved, back;
        bool kitMissing;
    };
    // The texts are French for exactly "fr", so Retour in the fr_CA row shows that the kit's
    // delegate was given the resolved locale, not the wanted one. In the last row the app still
    // resolves to fr: a locale that the kit lacks does not change the app's choice.
    const Case cases[] = {
        {"fr", {"en", "fr"}, "fr", "Retour", false},
        {"fr_CA", {"en", "fr"}, "fr", "Retour", false},  // a region the app lacks
        {"zh_TW", {"en", "fr", "zh_CN"}, "zh_CN", "Back", false},
        {"de", {"en", "fr"}, "en", "Back", false},  // unsupported: the first locale
        {"fr", {"en"}, "fr", "", true},             // the kit's delegate lacks it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.value_or("system").toStdString());
        OrlithApp::Options o = options();
        o.locale = c.locale;
        o.localizationsDelegates = delegates(c.kitLocales);
        // A new tester gives each case its own tree, so the locale is resolved from the start and
        // not as an update of the previous app.
        engine::ViewTester t({200, 200});
        t.pumpView(app(o));
        EXPECT_EQ(home->locale, c.resolved);
        EXPECT_EQ(home->appLocale, c.resolved);
        EXPECT_EQ(home->kitTextsMissing, c.kitMissing);
        if (!c.kitMissing) {
            EXPECT_EQ(home->back, c.back);
        }
    }
}

TEST(ResolveLocaleTest, PicksTheSupportedLocale) {
    const std::vector<QString> supported = {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};
    // A hyphen counts as an underscore, so zh-CN matches zh_CN. A region that is not listed falls
    // back to the language, and an unknown or empty locale gives the first entry, en.
    const std::pair<QString, QString> cases[] = {
        {"zh_CN", "zh_CN"}, {"zh-CN", "zh_CN"}, {"zh_TW", "zh_CN"}, {"en_US", "en"},
        {"ja_JP", "ja"},    {"de_DE", "en"},    {"", "en"},
    };
    for (const auto& [wanted, expected] : cases) {
        EXPECT_EQ(resolveLocale(wanted, supported), expected) << wanted.toStdString();
    }
    // With no supported locales there is no first entry to fall back on, and the wanted locale
    // comes back unchanged.
    EXPECT_EQ(resolveLocale("de", {}), "de");
}

// ---- Banners ----

TEST_F(RootViewTest, BannersStackUpToThreeOrShowOneAtATime) {
    for (bool stack : {true, false}) {
        SCOPED_TRACE(stack ? "stacked" : "one at a time");
        OrlithApp::Options o = options();
        o.stackBanners = stack;
        o.bannerTopOffset = 24;
        engine::ViewTester t({360, 480});
        t.pumpView(app(o));
        BannerHostState* host = BannerHost::maybeOf(*home->context);
        ASSERT_NE(host, nullptr);
        for (int i = 1; i <= 4; ++i) {
            host->show(QString("Banner %1").arg(i), BannerLevel::info);
        }
        t.pumpAndSettle();
        const size_t visible = stack ? 3 : 1;
        EXPECT_EQ(host->entries().size(), visible);
        // Four banners are asked for in both modes. Stacked, three are on screen and 4 - 3 = 1
        // waits; one at a time, 4 - 1 = 3 wait. Banner 4 is therefore queued either way, and the
        // newest visible one is Banner 3 or Banner 1.
        EXPECT_EQ(host->queue().size(), 4 - visible);
        EXPECT_EQ(t.findByText("Banner 1").size(), 1u);
        EXPECT_EQ(t.findByText("Banner 2").size(), stack ? 1u : 0u);
        EXPECT_TRUE(t.findByText("Banner 4").empty());
        // The newest one rests at the top offset, over the page; 360 wide gives 344.
        const engine::Rect newest = t.globalRect(t.findByText(stack ? "Banner 3" : "Banner 1")[0]);
        EXPECT_GE(newest.top(), 24 + 12);  // the text is centred in a card at least 52 high
        EXPECT_LT(newest.top(), 24 + 26);
        // A card 344 wide centred in 360 leaves 8 on each side, and the text starts 18 further in,
        // at 26.
        EXPECT_NEAR(newest.left(), 8 + 18, 0.5);
        EXPECT_EQ(t.findByText("Home").size(), 1u);
    }
}

TEST_F(RootViewTest, TheAppsBuilderReachesTheHost) {
    OrlithApp::Options o = options();
    BannerHostState* host = nullptr;
    // Stores the host during the build, so the pointer is set once pumpView returns. The test then
    // shows a banner from outside the tree through the same object.
    o.builder = [&host](engine::BuildContext& c, ViewPtr child) {
        host = BannerHost::maybeOf(c);  // the app's builder is below the host
        return child;
    };
    tester.pumpView(app(o));
    ASSERT_NE(host, nullptr);
    host->show("Connected", BannerLevel::success);
    tester.pumpAndSettle();
    EXPECT_EQ(tester.findByText("Connected").size(), 1u);
    // The settle above ends with the banner still up, so its time on screen has to be passed by
    // hand. The settle that follows lets the banner finish leaving before the entries are checked.
    tester.pump(milliseconds(3000));
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.findByText("Connected").empty());
    EXPECT_TRUE(host->entries().empty());
}

// ---- Focus ----

TEST_F(RootViewTest, TabReachesTheFieldsOfTheCurrentRoute) {
    engine::FocusNode homeField("home"), first("first"), second("second");
    auto field = [](engine::FocusNode* node) {
        engine::EditableTextOptions e;
        e.focusNode = node;
        return make<engine::SizedBox>(200.0, 30.0, make<engine::EditableText>(e));
    };
    OrlithApp::Options o = options();
    o.onGenerateRoute = [&](const engine::RouteSettings& s) -> engine::RoutePtr {
        if (s.name == "/") {
            return route(s, page("Home", home, field(&homeField)));
        }
        return route(s, page("Form", details, engine::column({field(&first), field(&second)})));
    };
    tester.pumpView(app(o));
    tester.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(homeField.hasPrimaryFocus());

    navigator().pushNamed("/form");
    tester.pumpAndSettle();
    // Focus moves into the new route when it is pushed, so this Tab starts at the form's first
    // field and does not carry on from the home field.
    tester.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(first.hasPrimaryFocus());
    tester.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(second.hasPrimaryFocus());
    tester.sendKey(Qt::Key_Tab);
    EXPECT_FALSE(homeField.hasPrimaryFocus()) << "the covered page is out of reach";
    EXPECT_TRUE(first.hasPrimaryFocus());  // wraps around within the current page

    // Back on the home page, its field has the focus again.
    navigator().pop();
    tester.pumpAndSettle();
    EXPECT_TRUE(homeField.hasPrimaryFocus());
}

TEST_F(RootViewTest, RemoteKeysActivateOnlyWhenTheAdapterIsOn) {
    for (bool enabled : {false, true}) {
        int activated = 0;
        engine::FocusNode node("button");
        // The action sits between the adapter and the focused node, so a key leads to it only if
        // the intent is looked up from the focused node: a search upwards from the adapter itself
        // would miss it.
        engine::ActionMap actions{engine::actionFor<engine::ActivateIntent>(
            std::make_shared<engine::CallbackAction<engine::ActivateIntent>>(
                [&activated](const engine::ActivateIntent&) { ++activated; }))};
        engine::FocusOptions f;
        f.focusNode = &node;
        engine::ViewTester t({100, 100});
        t.pumpView(make<RemoteFocusAdapter>(
            enabled, make<engine::Actions>(
                         actions, make<engine::Focus>(f, make<engine::SizedBox>(50.0, 50.0)))));
        node.requestFocus();
        t.sendKey(Qt::Key_Execute);
        t.sendKey(Qt::Key_Play);
        // Execute and Play activate the button once each, which makes 2. With the adapter off
        // nothing in this tree turns these keys into an activation, so the count stays 0.
        EXPECT_EQ(activated, enabled ? 2 : 0);
    }
}

// ---- Glass, selection style, system overlay ----

TEST_F(RootViewTest, GlassSelectionStyleAndSystemOverlayFollowTheInputs) {
    struct Case {
        std::optional<LiquidGlassQuality> quality;
        ThemeMode mode;
        bool glass;
        LiquidGlassQuality expectedQuality;
        float selectionAlpha;
        SystemUiOverlayStyle overlay;
    };
    // No quality means no glass, yet qualityOf still answers standard. The first and last rows
    // thus expect the same quality and differ in the glass flag alone. The overlay style runs
    // opposite to the theme, because its name tells how dark the system icons are: dark icons over
    // a light theme.
    const Case cases[] = {
        {std::nullopt, ThemeMode::light, false, LiquidGlassQuality::standard, 0.2f,
         SystemUiOverlayStyle::dark},
        {LiquidGlassQuality::ultra, ThemeMode::dark, true, LiquidGlassQuality::ultra, 0.35f,
         SystemUiOverlayStyle::light},
        {LiquidGlassQuality::standard, ThemeMode::light, true, LiquidGlassQuality::standard, 0.2f,
         SystemUiOverlayStyle::dark},
    };
    for (const Case& c : cases) {
        OrlithApp::Options o = options();
        o.glassQuality = c.quality;
        o.themeMode = c.mode;
        engine::ViewTester t({120, 120});
        t.pumpView(app(o));
        EXPECT_EQ(home->glass, c.glass);
        EXPECT_EQ(home->glassQuality, c.expectedQuality);
        EXPECT_EQ(home->glassHosted, c.glass);
        // Stops the test when there is no style, since the checks below dereference the optional.
        ASSERT_TRUE(home->selection);
        const Color primary = home->theme->scheme().primary;
        EXPECT_EQ(home->selection->cursorColor, primary);
        EXPECT_EQ(home->selection->selectionColor, primary.withAlpha(c.selectionAlpha));
        EXPECT_EQ(SystemChrome::lastStyle(), c.overlay);
    }
}

// ---- Order of the scopes and the shared-element controller ----

std::vector<std::string> kitAncestors(engine::Element& from) {
    // The order of this table has no effect; the result follows the tree. Views are matched by
    // their exact type, and one that is not listed is passed over, so a new scope must be added
    // here before the order test can notice it.
    static const std::vector<std::pair<std::type_index, std::string>> known = {
        {typeid(ScrollConfiguration), "scroll"},
        {typeid(SharedElementScope), "shared"},
        {typeid(BasicApp), "app"},
        {typeid(Localizations), "l10n"},
        {typeid(Theme), "theme"},
        {typeid(DefaultSelectionStyle), "selection"},
        {typeid(ThemeCrossFade), "fade"},
        {typeid(TextScaleStep), "scale"},
        {typeid(MeasureScope), "measure"},
        {typeid(LiquidGlassScope), "glass scope"},
        {typeid(LiquidGlassHost), "glass host"},
        {typeid(EmojiFont), "emoji"},
        {typeid(BannerHost), "banners"},
        {typeid(engine::Builder), "builder"},
        {typeid(RemoteFocusAdapter), "remote"},
        {typeid(engine::Overlay), "overlay"},
        {typeid(engine::Navigator), "navigator"},
    };
    std::vector<std::string> chain;
    // The walk goes from the given element up to the root and puts each name at the front, so the
    // list reads from the outermost scope inwards and ends with the starting element itself.
    for (engine::Element* e = &from; e; e = e->parent()) {
        for (const auto& [type, name] : known) {
            if (type == std::type_index(typeid(e->view()))) {
                chain.insert(chain.begin(), name);
            }
        }
    }
    return chain;
}

TEST_F(RootViewTest, ScopesSitInTheirFixedOrder) {
    OrlithApp::Options o = options();
    tester.pumpView(app(o));
    auto* nav = tester.find(tester.findByType<engine::Navigator>());
    ASSERT_NE(nav, nullptr);
    // Builders of the application view itself come first; without the app's builder the
    // banner host sits directly on the focus adapter.
    std::vector<std::string> chain = kitAncestors(*nav);
    std::erase(chain, "builder");
    const std::vector<std::string> expected = {"scroll",  "shared",      "app",        "l10n",
                                               "theme",   "selection",   "fade",       "scale",
                                               "measure", "glass scope", "glass host", "banners",
                                               "remote",  "overlay",     "navigator"};
    // Equality also proves that each scope occurs once. The emoji scope is absent because these
    // options name no emoji font.
    EXPECT_EQ(chain, expected);

    o.builder = [](engine::BuildContext&, ViewPtr child) { return child; };
    o.emojiFont = EmojiFontSpec{"Twemoji", nullptr};
    // Pumps into the same tester, so the mounted app is updated with the new options. The
    // navigator is looked up again, as its place in the tree has changed.
    tester.pumpView(app(o));
    chain = kitAncestors(*tester.find(tester.findByType<engine::Navigator>()));
    // Gives the index of the first match, or the chain's length when the name is missing.
    auto at = [&chain](const std::string& name) {
        return std::find(chain.begin(), chain.end(), name) - chain.begin();
    };
    EXPECT_EQ(at("emoji"), at("glass host") + 1);
    EXPECT_EQ(at("banners"), at("emoji") + 1);
    // Read by position, because the application view's own builders stand earlier in the chain and
    // a search by name would find one of those. The app's builder takes the place after the banner
    // host, which puts the focus adapter two places after it.
    EXPECT_EQ(chain[at("banners") + 1], "builder");
    EXPECT_EQ(at("remote"), at("banners") + 2);
}

TEST_F(RootViewTest, TheSharedElementControllerLivesAndDiesWithTheApp) {
    tester.pumpView(app(options()));
    SharedElementControllerPtr controller = home->sharedElements;
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->flights().empty());
    // The same kind of view at the root updates the mounted app and keeps its state, and with it
    // the controller.
    tester.pumpView(app(options()));
    EXPECT_EQ(home->sharedElements, controller);  // one per app state
    EXPECT_FALSE(controller->disposed());
    // A different view at the root unmounts the app and so disposes the controller. The test's own
    // shared pointer keeps the object alive, which is why disposed() can still be asked.
    tester.pumpView(make<engine::SizedBox>(10.0, 10.0));
    EXPECT_TRUE(controller->disposed());
}

// ---- A frame of the root view with a route and a banner ----

void saveShot(const QImage& frame, const QString& name) {
    // The picture goes into the build directory, and a second copy into the directory named by the
    // environment variable if that is set. Results of creating and saving are not used, so the
    // test's outcome does not depend on them.
    const QString dir = QString(VELQUIN_BINARY_DIR) + "/shots";
    QDir().mkpath(dir);
    frame.save(dir + "/" + name);
    if (const char* extra = std::getenv("VELQUIN_SHOTS_DIR")) {
        QDir().mkpath(extra);
        frame.save(QString(extra) + "/" + name);
    }
}

TEST_F(RootViewTest, RootViewShotWithARouteAndABanner) {
    // The ratio of 2.0 renders 360 by 300 logical units as a frame of 720 by 600 pixels.
    engine::ViewTester t({360, 300}, 2.0);
    OrlithApp::Options o = options();
    o.stackBanners = true;
    o.bannerTopOffset = 12;
    o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
        return route(
            s, make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
                // The factory ignores the route's name, so the first page and the pushed one both
                // write here and the last to build wins. Either context serves, because the banner
                // host lies above the navigator.
                details->context = &c;
                const ThemeDataPtr theme = Theme::of(c);
                const ColorScheme& s = theme->scheme();
                engine::Container::Options card;
                // A banner 52 high at the top offset of 12 ends at 64, so a card that starts at 90
                // stays clear of it.
                card.margin = engine::EdgeInsets{20, 90, 20, 20};
                card.padding = engine::EdgeInsets::all(16);
                engine::BoxDecoration d;
                d.color = toEngineColor(s.surfaceContainerHighest);
                d.borderRadius = engine::Radius::circular(16);
                card.decoration = d;
                engine::TextStyle title = textStyleOf(c, AppTextStyle::title2, true);
                engine::TextStyle body = BuildContextExtension::listSubtitleStyle(c);
                return make<engine::ColoredBox>(
                    toEngineColor(theme->scaffoldBackgroundColor()),
                    make<engine::Container>(
                        card,
                        engine::column({engine::text("Velquin VPN", title),
                                        engine::text("Root view: a route and a banner", body)},
                                       engine::columnConfig(engine::MainAxisAlignment::start,
                                                            engine::CrossAxisAlignment::start))));
            }));
    };
    t.pumpView(app(o));
    navigator().pushNamed("/details");
    t.pumpAndSettle();
    BannerHost::maybeOf(*details->context)->show("Connected to Tokyo 2", BannerLevel::info);
    t.pumpAndSettle();
    const QImage frame = t.render();
    ASSERT_FALSE(frame.isNull());
    saveShot(frame, "root-view.png");
    const engine::Element* banner = t.findByText("Connected to Tokyo 2")[0];
    const engine::Rect box = t.globalRect(const_cast<engine::Element*>(banner));
    EXPECT_GT(box.top(), 12);
    EXPECT_LT(box.top(), 40);
    // The banner is drawn over the page, an info one in the card colour.
    const QColor under = frame.pixelColor(int(box.left() * 2) - 8, int(box.center().y() * 2));
    // The sample is taken in frame pixels, hence the factor of 2. Eight pixels are 4 logical units
    // left of the text, inside the card's inset of 18: with the text at 26 the point is at 22, on
    // plain card and off the letters.
    EXPECT_EQ(under, toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::card, light->scheme())));
}

}  // namespace
}  // namespace orlith
