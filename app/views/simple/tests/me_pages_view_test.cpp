// The Me page and the settings pages it opens, over the account tests' service double: what
// each shows for the plan, what its rows write, and the forms' rules.

#include <gtest/gtest.h>

#include <array>

#include "app/common/local_notification_service.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/domain_routing.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/socks5_chain.h"
#include "app/providers/tests/account_fixture.h"
#include "app/ui/list_item.h"
#include "app/views/platform_login.h"
#include "app/views/simple/advanced.h"
#include "app/views/simple/domain_routing.h"
#include "app/views/simple/me.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/socks5_chain.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/services/clipboard.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/popup_value_text.h"
#include "orlith_ui/switch.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;

const std::string kEmail = "demo@velquin.test";

// Runs saveDomainRoute as a plain function: each case starts from the same two routes and saves
// with the proxy route. An empty `editing` adds a rule; a set one replaces the rule of that name.
// The result is either the whole new list or the reason for the refusal.
TEST(DomainRouteForm, SavesNormalisedRulesAndRefusesBadOrDuplicateDomains) {
    const DomainRoutes routes{{"a.com", DomainRoute::direct}, {"b.com", DomainRoute::proxy}};
    // DNS allows at most 63 characters in one label, so these two strings sit on either side of
    // the limit.
    const std::string label63(63, 'x'), label64(64, 'x');
    using R = std::variant<DomainRoutes, DomainFormError>;
    // `expected` holds one of two alternatives, so a single table covers both accepted and refused
    // input.
    struct Case {
        std::optional<std::string> editing;
        std::string input;
        R expected;
    } cases[] = {
        {std::nullopt, "Example.COM.",
         DomainRoutes{{"a.com", DomainRoute::direct},
                      {"b.com", DomainRoute::proxy},
                      {"example.com", DomainRoute::proxy}}},
        {std::nullopt, "*.example.com",
         DomainRoutes{{"a.com", DomainRoute::direct},
                      {"b.com", DomainRoute::proxy},
                      {"*.example.com", DomainRoute::proxy}}},
        {std::nullopt, label63 + ".com",
         DomainRoutes{{"a.com", DomainRoute::direct},
                      {"b.com", DomainRoute::proxy},
                      {label63 + ".com", DomainRoute::proxy}}},
        {std::nullopt, "*.com", DomainFormError::invalid},
        {std::nullopt, "192.168.1.1", DomainFormError::invalid},
        {std::nullopt, "http://example.com", DomainFormError::invalid},
        {std::nullopt, "example", DomainFormError::invalid},
        {std::nullopt, "-a.com", DomainFormError::invalid},
        {std::nullopt, label64 + ".com", DomainFormError::invalid},
        {std::nullopt, "B.COM", DomainFormError::duplicate},
        // Its own domain in another case: kept, and moved to the end.
        {"a.com", "A.Com",
         DomainRoutes{{"b.com", DomainRoute::proxy}, {"a.com", DomainRoute::proxy}}},
        {"a.com", "b.com", DomainFormError::duplicate},
        {"a.com", "c.com",
         DomainRoutes{{"b.com", DomainRoute::proxy}, {"c.com", DomainRoute::proxy}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const R got =
            saveDomainRoute(routes, c.editing, QString::fromStdString(c.input), DomainRoute::proxy);
        // Checked with ASSERT because std::get below throws when the variant holds the other
        // alternative.
        ASSERT_EQ(got.index(), c.expected.index());
        if (const auto* map = std::get_if<DomainRoutes>(&got)) {
            const auto& want = std::get<DomainRoutes>(c.expected);
            // The keys are also compared as a sequence, so a rule in the wrong place fails here
            // whatever the equality of DomainRoutes covers. Editing "a.com" to "c.com", for
            // instance, must give b.com, c.com and not c.com, b.com.
            std::vector<std::string> order, wantOrder;
            for (const auto& [k, v] : *map)
                order.push_back(k);
            for (const auto& [k, v] : want)
                wantOrder.push_back(k);
            EXPECT_EQ(order, wantOrder);
            EXPECT_EQ(*map, want);
        } else {
            EXPECT_EQ(std::get<DomainFormError>(got), std::get<DomainFormError>(c.expected));
        }
    }
    // Removing a rule returns a new list with the others left in it; `routes` is const and stays
    // as it was.
    EXPECT_EQ(withoutDomainRoute(routes, "a.com"), (DomainRoutes{{"b.com", DomainRoute::proxy}}));
}

// Follows the form's own path: raw field texts become a config, the config names its first issue,
// and socks5ChainFormError turns that issue into the text to show. Building the config does not
// refuse anything itself, so bad input only shows up in issue().
TEST(Socks5ChainForm, ReadsTheFieldsAndNamesTheFirstIssue) {
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    // An empty `error` means the fields are accepted. Ports are tried at both ends of the range: 1
    // and 65535 pass, 0 and 65536 do not. User name and password must be given together or not at
    // all.
    struct Case {
        const char *host, *port, *user, *password;
        std::optional<QString> error;
    } cases[] = {
        {" 203.0.113.7 ", "1080", "", "", std::nullopt},
        {"[2001:db8::1]", "65535", "u", "p", std::nullopt},
        {"proxy.example.com", "1", "", "", std::nullopt},
        {"proxy.example.com", "", "", "", l10n.portTip(l10n.port())},
        {"proxy.example.com", "0", "", "", l10n.portTip(l10n.port())},
        {"proxy.example.com", "65536", "", "", l10n.portTip(l10n.port())},
        {"socks5://proxy.example.com", "1080", "", "", l10n.socks5ChainInvalidHost()},
        {"proxy.example.com/path", "1080", "", "", l10n.socks5ChainInvalidHost()},
        {"proxy.example.com:1080", "1080", "", "", l10n.socks5ChainInvalidHost()},
        {"proxy example.com", "1080", "", "", l10n.socks5ChainInvalidHost()},
        {"proxy.example.com", "1080", "user", "", l10n.socks5ChainInvalidAuth()},
        {"proxy.example.com", "1080", "", "pass", l10n.socks5ChainInvalidAuth()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.port);
        const Socks5ChainConfig config = socks5ChainFormConfig(c.host, c.port, c.user, c.password);
        // The form marks the config as enabled even when its fields are bad, so `enabled` says
        // nothing about whether it can be used.
        EXPECT_TRUE(config.enabled);
        EXPECT_EQ(socks5ChainFormError(true, config.issue(), l10n), c.error);
    }
    // SOCKS5 sends the length of the user name in one byte, which caps it at 255 bytes; 256 is the
    // first length that cannot be sent.
    const std::string user256(256, 'u');
    EXPECT_EQ(socks5ChainFormError(
                  true,
                  socks5ChainFormConfig("h.example", "1080", QString::fromStdString(user256), "p")
                      .issue(),
                  l10n),
              l10n.socks5ChainInvalidAuth());
    // The port text must be a number as a whole: "12x" gives 0, not 12, and 0 then counts as an
    // invalid port, just as an empty field does.
    EXPECT_EQ(socks5ChainFormConfig(" h ", "12x", " u ", " p ").port, 0);
    // Spaces in the user name are kept because they may belong to it, whereas the host case above
    // is accepted with spaces around it.
    EXPECT_EQ(socks5ChainFormConfig(" h ", "12", " u ", " p ").username, " u ");
    // Not allowed wins over every issue.
    EXPECT_EQ(socks5ChainFormError(false, std::nullopt, l10n), l10n.socks5ChainLocked());
    EXPECT_EQ(lanAddressOf(std::string("10.0.0.5"), 7890), QStringLiteral("10.0.0.5:7890"));
    // An empty address is treated like a missing one, so a bare ":7890" is not offered as an
    // endpoint.
    EXPECT_EQ(lanAddressOf(std::string(), 7890), std::nullopt);
    EXPECT_EQ(lanAddressOf(std::nullopt, 7890), std::nullopt);
}

// The position of an option is what a language row reports when one is picked, so the order
// checked here is the one that other code and tests index into.
TEST(MeLanguage, OptionsAndTheirSavedTexts) {
    const auto& options = meLanguageOptions();
    // An ASSERT, since the lines below read fixed positions up to index 6.
    ASSERT_EQ(options.size(), 8u);
    // The first entry holds no locale: it stands for the default, which is saved as no text at
    // all.
    EXPECT_FALSE(options.front());
    EXPECT_EQ(savedLocaleOf(options.back()), "zh_CN");
    EXPECT_EQ(savedLocaleOf(options[1]), "en");
    EXPECT_EQ(savedLocaleOf(std::nullopt), std::nullopt);
    // A saved text with a country shows its language's option, not the raw text.
    const std::pair<std::optional<std::string>, std::optional<Locale>> choices[] = {
        {std::nullopt, std::nullopt},
        {"en", options[1]},
        {"en_US", options[1]},
        {"ru_RU", options[6]},
        {"zh_CN", options.back()},
        {"zh_TW", Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("TW")}},
    };
    // "en_US" and "ru_RU" fall back to their language's option. "zh_TW" keeps its country instead,
    // so it is not shown as the zh_CN option.
    for (const auto& [saved, shown] : choices)
        EXPECT_EQ(meLanguageChoiceOf(saved), shown) << saved.value_or("none");
    // The cases fit one rule: an agent does not see the invitations, and anyone else sees them
    // unless the data is present and says disabled. Missing data therefore counts as visible.
    struct Case {
        bool present, enabled, agent, visible;
    } cases[] = {{false, false, false, true},
                 {true, true, false, true},
                 {true, false, false, false},
                 {true, true, true, false},
                 {false, false, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(meInvitationsVisible(c.present, c.enabled, c.agent), c.visible);
}

// Stands in for the app's command shell and records the banners, so a test can check the level and
// text without drawing them.
class BannerShell final : public CommandShell {
public:
    // Kept in the order shown and not cleared between steps, so a size of 1 means one banner since
    // the test began.
    std::vector<std::pair<BannerLevel, QString>> banners;
    // The callback that comes with a banner is dropped, so nothing a banner would trigger runs in
    // these tests.
    void showBanner(const QString& text, BannerLevel level, std::function<void()>) override {
        banners.emplace_back(level, text);
    }
};

// Builds an account world `w`, a view tester `t` and a recording shell anew for each test. A test
// usually prepares server answers and links, calls show() and signIn() in the order it wants to
// examine, then reads the screen through the finders and the stored state through w->container.
// Async work and frames advance only when a helper drives them, so settle() must follow a change
// before its effect on screen is checked.
class MePagesTest : public ::testing::Test {
protected:
    // setCommandShell hands back the shell it replaces, which is kept for TearDown.
    void SetUp() override {
        engine::ensureGuiApplication();
        previousShell_ = setCommandShell(&shell);
    }
    void TearDown() override {
        // Replaces the page with an empty box first, so its elements go away while the container
        // and the shell they use still exist.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        // The shell is set process-wide while BannerShell dies with the fixture; without this the
        // next test would start with a dangling pointer.
        setCommandShell(previousShell_);
    }

    // Lays `changes` over the standard active subscription and answers the subscription request
    // with the result. Only later requests see it, so call it before signIn().
    void serve(const base::Json& changes) {
        base::Json sub = testing::AccountWorld::activeSubscription();
        sub.update(changes);
        // The handler holds its own copy of the answer, because it runs long after this function
        // has returned.
        w->routes["GET user/getSubscribe"] = [sub](const net::HttpRequest&, const base::Json&) {
            return testing::Answer{200, {{"data", sub}}};
        };
    }
    // Signs in through the account notifier, not the login page, so it works with any page on
    // screen or with none.
    void signIn() {
        w->run(w->account().login(kEmail, "p"));
        w->loop.runUntilIdle();
        settle();
    }
    // Mounts `page` as the first route of a real navigator, so pages, forms and menus it opens
    // land on a stack the test can pop.
    void show(std::function<ViewPtr()> page, engine::Size size = {720, 2400},
              const char* locale = "en") {
        engine::Navigator::Options o;
        // The route name is ignored: whatever name is asked for, this generator builds the same
        // page.
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return page(); },
                s);
        };
        t.setSize(size);
        // The links are copied here, so a test that replaces one has to do it before calling
        // show().
        t.pumpView(testing::withAppScopes(
            *w->container, make<engine::Navigator>(o, navigatorKey),
            {.size = size, .locale = locale, .links = std::make_shared<const ScreenLinks>(links)}));
        settle();
    }
    void settle() {
        // Finished work can ask for a frame, and a frame can start more work, so the two
        // alternate. Four rounds move the tester on by 400 ms in total; longer animations need an
        // extra pump.
        for (int i = 0; i < 4; ++i) {
            w->loop.runUntilIdle();
            t.pump(100ms);
        }
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // Gives null when no element has the key, which the tests use to check that something is
    // absent.
    engine::Element* byKey(const char* key) {
        return t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key))));
    }
    // Null means either that the key is missing or that its view is of another type. Fetch the
    // view again after a rebuild, because the element may then hold a different one.
    template <class V>
    const V* viewByKey(const char* key) {
        engine::Element* e = byKey(key);
        return e ? dynamic_cast<const V*>(&e->view()) : nullptr;
    }
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(e) << key;
        t.tap(e);
        settle();
    }
    // The switch inside the row that holds `text`.
    void flip(const QString& text) {
        engine::Element* label = t.find(t.findByText(text));
        ASSERT_TRUE(label) << text.toStdString();
        const ListItem* row = label->findAncestorViewOfExactType<ListItem>();
        // Fails when the row has no change handler, as with a row that is not a switch.
        ASSERT_TRUE(row && row->onChanged) << text.toStdString();
        // Calls the handler directly with the opposite of the value now shown, so the row need not
        // be inside the window.
        row->onChanged(!row->value);
        settle();
    }
    // Reads the container on each call; call it again after a change instead of keeping the
    // reference.
    const AppSettingProps& app() { return w->container->read(appSettingProvider); }

    // Lets a test close the top route itself, as the Back button would.
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();

    // The override looks up `notifications` when the provider is first read, not here. That
    // matters because the member is declared further down and does not exist yet at this point.
    std::unique_ptr<testing::AccountWorld> w = std::make_unique<testing::AccountWorld>(
        true, std::vector<reactive::Override>{localNotificationServiceProvider.overrideWith(
                  [this](reactive::Ref&) { return notifications.get(); })});
    // This system's notifications refuse to start: the permission is never granted.
    std::shared_ptr<platform::FakeLocalNotifications> facility = [] {
        auto f = std::make_shared<platform::FakeLocalNotifications>();
        // Set before the service below receives the facility; the member order guarantees it.
        f->failInitialize = true;
        return f;
    }();
    std::unique_ptr<LocalNotificationService> notifications =
        std::make_unique<LocalNotificationService>(facility);
    BannerShell shell;
    engine::ViewTester t{{720, 2400}};
    // A fresh copy of the app's links for each test, so replacing a page here does not reach other
    // tests.
    ScreenLinks links = appScreenLinks();
    // The same locale as the default of show(), so expected texts come from the translations and
    // not from literals.
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));

private:
    CommandShell* previousShell_ = nullptr;
};

TEST_F(MePagesTest, TheDevicesRowSignsAGuestInFirstAndOpensTheDevicesPageOnlyThen) {
    // A small keyed box takes the place of the devices page, so the test checks only whether and
    // when it opens.
    links.account.devicesPage = [] {
        return make<engine::SizedBox>(10.0, 10.0, nullptr, engine::valueKey("devices-page"));
    };
    show([] { return make<SimpleMeView>(); });
    auto tapDevices = [&] {
        t.tap(t.find(t.findByText(l10n.platformDevices())));
        settle();
    };
    auto loginOpen = [&] { return !t.findByType<PlatformLoginPage>().empty(); };
    auto closeTop = [&] {
        navigatorKey->currentState()->pop();
        settle();
    };

    // A guest who closes the login page stays on the Me page.
    tapDevices();
    ASSERT_TRUE(loginOpen());
    EXPECT_EQ(byKey("devices-page"), nullptr);
    closeTop();
    EXPECT_FALSE(loginOpen());
    EXPECT_EQ(byKey("devices-page"), nullptr);

    // A guest who signs in there gets the devices page once the login page closes.
    tapDevices();
    ASSERT_TRUE(loginOpen());
    signIn();
    // Signing in alone opens nothing: the row waits for the login page to close and only then
    // looks at the account.
    EXPECT_EQ(byKey("devices-page"), nullptr);
    closeTop();
    EXPECT_FALSE(loginOpen());
    EXPECT_NE(byKey("devices-page"), nullptr);

    // Signed in, the row opens the page at once.
    closeTop();
    // Makes sure the earlier devices page is gone, otherwise the last check could pass on a
    // leftover.
    ASSERT_EQ(byKey("devices-page"), nullptr);
    tapDevices();
    EXPECT_FALSE(loginOpen());
    EXPECT_NE(byKey("devices-page"), nullptr);
}

TEST_F(MePagesTest, MeRowsFollowTheAccountAndWriteOneFieldEach) {
    show([] { return make<SimpleMeView>(); });
    // Signed out: devices stay, the signed-in rows and sign-out are gone, both chain rows locked.
    EXPECT_TRUE(shows(l10n.platformDevices()));
    EXPECT_TRUE(shows(l10n.inviteFriends()));
    EXPECT_FALSE(shows(l10n.agentCenter()));
    EXPECT_FALSE(shows(l10n.platformLogout()));
    // Looks for an element that holds the very object the row names as its trailing view, compared
    // by address, so the view must be mounted and not just configured.
    auto trailingIsLock = [&](const char* key) {
        const ListItem* row = viewByKey<ListItem>(key);
        return row && row->parts.trailing && t.find(t.findAll([&](engine::Element& e) {
            return &e.view() == row->parts.trailing.get();
        }));
    };
    ASSERT_TRUE(trailingIsLock("me-domain-routing"));

    signIn();
    EXPECT_TRUE(shows(l10n.agentCenter()));
    EXPECT_TRUE(shows(l10n.platformLogout()));

    // Language: the text form of the choice, and "Default" removes it.
    const ListItem* language = viewByKey<ListItem>("me-language");
    ASSERT_TRUE(language && language->onOption);
    // Index 7 is the last of the eight language options, zh_CN.
    language->onOption(7);
    settle();
    EXPECT_EQ(app().locale, std::optional<std::string>("zh_CN"));
    // The row is looked up again because the change has rebuilt it; `language` may be stale by
    // now.
    viewByKey<ListItem>("me-language")->onOption(0);
    settle();
    EXPECT_EQ(app().locale, std::nullopt);
    // The theme options run auto, light, dark, so index 2 is dark.
    viewByKey<ListItem>("me-theme")->onOption(2);
    settle();
    EXPECT_EQ(w->container->read(themeSettingProvider).themeMode, ThemeMode::dark);

    // The TUN switch keeps every other TUN field.
    w->container->notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
        // A marker value: a switch that wrote a fresh TUN section instead of changing one field
        // would lose it.
        c.tun.mtu = 1400;
        return c;
    });
    flip(l10n.tun());
    EXPECT_TRUE(w->container->read(patchClashConfigProvider).tun.enable);
    EXPECT_EQ(w->container->read(patchClashConfigProvider).tun.mtu, 1400);
    flip(l10n.simpleAutoConnect());
    EXPECT_TRUE(app().autoRun);
    // Connecting on its own and launching with the system are separate settings; the switch must
    // touch only the first.
    EXPECT_FALSE(app().autoLaunch);
}

TEST_F(MePagesTest, SigningInOrOutTakesThePageBackToItsTopAndKeepsItsRows) {
    show([] { return make<SimpleMeView>(); });
    // A lower window leaves part of the page out of view, so there is something to scroll.
    t.setSize({720, 600});
    settle();
    // Finds the position through the theme row on each call, so no pointer is kept across a
    // sign-in.
    auto scroll = [&]() -> engine::ScrollPosition* {
        engine::Element* row = t.find(t.findByText(l10n.theme()));
        engine::ScrollableState* s = row ? engine::Scrollable::maybeOf(*row) : nullptr;
        return s ? s->position().get() : nullptr;
    };
    ASSERT_NE(scroll(), nullptr);
    // Kept only to compare identity later: a row that was removed and built again would be another
    // element.
    engine::Element* const themeRow = t.find(t.findByText(l10n.theme()));
    scroll()->jumpTo(300);
    settle();
    // Without this, a jump that did nothing would let the check for 0 below pass for no reason.
    ASSERT_DOUBLE_EQ(scroll()->pixels(), 300);
    signIn();
    EXPECT_TRUE(shows(l10n.platformLogout()));
    EXPECT_DOUBLE_EQ(scroll()->pixels(), 0);
    // The rows stay mounted, so an action waiting for the sign-in still finds its row.
    EXPECT_EQ(t.find(t.findByText(l10n.theme())), themeRow);

    scroll()->jumpTo(400);
    settle();
    ASSERT_DOUBLE_EQ(scroll()->pixels(), 400);
    // Any other change of the account leaves the reader where they are.
    w->run(w->account().refresh());
    settle();
    EXPECT_DOUBLE_EQ(scroll()->pixels(), 400);
    w->run(w->account().logout());
    settle();
    EXPECT_FALSE(shows(l10n.platformLogout()));
    EXPECT_DOUBLE_EQ(scroll()->pixels(), 0);
}

// The theme menu shows its three entries whole; the language menu's eight scroll in a card of
// seven and a half rows, the half row telling that there is more. Both stay inside the window,
// also when their row is at its bottom edge.
TEST_F(MePagesTest, TheLanguageAndThemeMenusStayInTheWindowWithTheirEntriesWhole) {
    for (const char* locale : {"en", "ja"}) {
        for (const engine::Size size : {engine::Size(720, 2400), engine::Size(560, 600)}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(int(size.height())));
            show([] { return make<SimpleMeView>(); }, size, locale);
            const AppLocalizations texts = AppLocalizations::load(*getLocaleForString(locale));
            for (const char* key : {"me-language", "me-theme"}) {
                SCOPED_TRACE(key);
                const bool language = std::string(key) == "me-language";
                // The row at the window's bottom edge, as far down as the page lets it go.
                engine::ScrollableState* page = engine::Scrollable::maybeOf(*byKey(key));
                ASSERT_NE(page, nullptr);
                // Goes back to the top first, so the row's rectangle equals its place in the page
                // and can serve as a scroll distance.
                page->position()->jumpTo(0);
                settle();
                const engine::Rect row = t.globalRect(byKey(key));
                // Puts the row's lower edge 8 above the window's. With a bottom at 900 in a window
                // of 600 the jump is 308, which leaves the edge at 592. A row that is already
                // higher gives a negative number, and max keeps the page at 0.
                page->position()->jumpTo(std::max(0.0, row.bottom() - size.height() + 8));
                settle();
                const auto values = t.findByType<orlith::PopupValueText>();
                // One value text for each of the two menus, language first; the index below relies
                // on that order.
                ASSERT_EQ(values.size(), 2u);
                t.tap(values[language ? 0 : 1]);
                settle();
                // Gives the opening animation time to end, so the card is measured at its final
                // size.
                t.pump(1s);
                engine::Element* card = t.find(t.findByType<orlith::PopupMenuCard>());
                ASSERT_NE(card, nullptr);
                const engine::Rect box = t.globalRect(card);
                EXPECT_GE(box.top(), 0);
                EXPECT_LE(box.bottom(), size.height());
                std::vector<QString> labels{texts.auto_(), texts.light(), texts.dark()};
                if (language) {
                    labels.clear();
                    for (const auto& l : meLanguageOptions())
                        labels.push_back(l ? LocaleL10n::label(*l) : texts.defaultText());
                }
                int whole = 0;
                for (const QString& label : labels) {
                    const auto found = t.findByText(label);
                    ASSERT_FALSE(found.empty()) << label.toStdString();
                    // The current choice may also be written in the row behind the menu, so the
                    // last match is taken as the menu's entry.
                    const engine::Rect r = t.globalRect(found.back());
                    if (r.top() >= box.top() && r.bottom() <= box.bottom())
                        ++whole;
                }
                // Seven of the eight languages fit completely; the eighth is cut by the card's
                // edge and is not counted.
                EXPECT_EQ(whole, language ? 7 : 3);
                if (language) {
                    EXPECT_LE(box.height(), orlith::PopupMenu::maxRootHeight(1));
                }
                // A tap near the left edge closes the menu. It must be gone before the next round,
                // which expects to find its own card.
                t.tapAt({5, 300});
                settle();
                t.pump(1s);
                EXPECT_TRUE(t.findByType<orlith::PopupMenuCard>().empty());
            }
        }
    }
}

TEST_F(MePagesTest, ARefusedNotificationPermissionWarnsAndKeepsTheSwitchOn) {
    show([] { return make<SimpleMeView>(); });
    flip(l10n.platformNotificationSystemNotifications());
    // The setting is stored even though the permission was refused; the refusal only adds the
    // warning.
    EXPECT_TRUE(app().showSystemNotifications);
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0],
              std::make_pair(BannerLevel::warning, l10n.platformNotificationPermissionDenied()));
}

TEST_F(MePagesTest, AdvancedRowsLockWithoutThePlanAndCopyTheLanAddress) {
    // Sharing is stored as on before the page opens, so the test can tell a stored setting from
    // one the plan allows.
    w->container->notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
        c.allowLan = true;
        c.mixedPort = 7890;
        return c;
    });
    w->container->notifier(localIpProvider).setState(std::string("10.0.0.5"));
    show([] { return make<SimpleAdvancedSettingsPage>(); });
    EXPECT_TRUE(shows(l10n.advancedSettingsLoginRequired()));
    EXPECT_FALSE(byKey("advanced-lan-endpoint"));  // stored on, but locked
    const ListItem* locked = viewByKey<ListItem>("advanced-allow-lan");
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->onTap);
    EXPECT_TRUE(byKey("advanced-routing-mode"));
    // Where the description starts and how tall it is, and the glyph: unlocking swaps only the
    // trailing lock for a switch (which leaves the text a little less width).
    auto look = [&] {
        // Positions are taken relative to the row, because the login notice above disappears on
        // sign-in and shifts the rows.
        const engine::Rect row = t.globalRect(byKey("advanced-allow-lan"));
        const engine::Rect text =
            t.globalRect(t.find(t.findByText(l10n.advancedSettingsAllowLanDesc())));
        engine::Rect glyph;
        for (engine::Element* e : t.findByType<orlith::GlyphIcon>()) {
            const engine::Rect r = t.globalRect(e);
            // Picks the leading glyph: inside the row's height and left of the text, which rules
            // out the trailing lock and other rows' icons.
            if (r.left() < text.left() && r.top() >= row.top() && r.bottom() <= row.bottom())
                glyph = r;
        }
        return std::array<double, 4>{text.left() - row.left(), text.height(), glyph.width(),
                                     glyph.left() - row.left()};
    };
    const auto lockedLook = look();

    // Must come before signIn(), which fetches the subscription that unlocks the rows.
    serve({{"advanced_features_enabled", true}});
    signIn();
    EXPECT_FALSE(shows(l10n.advancedSettingsLoginRequired()));
    EXPECT_EQ(look(), lockedLook);
    EXPECT_TRUE(shows(QStringLiteral("10.0.0.5:7890")));
    engine::FakeClipboard clipboard;
    // Replaces the clipboard while `use` is in scope, so the test leaves the system's own
    // untouched.
    engine::ClipboardOverride use(clipboard);
    tapKey("advanced-lan-copy");
    EXPECT_EQ(clipboard.text(), QStringLiteral("10.0.0.5:7890"));
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0], std::make_pair(BannerLevel::success, l10n.copySuccess()));

    w->container->notifier(localIpProvider).setState(std::nullopt);
    settle();
    EXPECT_TRUE(shows(l10n.noNetwork()));
    const auto* copy = viewByKey<orlith::IconButton>("advanced-lan-copy");
    ASSERT_TRUE(copy);
    // With no address there is nothing to copy: the button stays in place but has no handler.
    EXPECT_FALSE(copy->options.onPressed);

    // The bypass switch writes only its own field.
    const NetworkProps before = w->container->read(networkSettingProvider);
    flip(l10n.bypassPrivateRoute());
    NetworkProps expected = before;
    expected.bypassPrivateRoute = !before.bypassPrivateRoute;
    EXPECT_EQ(w->container->read(networkSettingProvider), expected);
}

TEST_F(MePagesTest, DomainRulesListInOrderAndTheAddRowStopsAtTheLimit) {
    show([] { return make<SimpleDomainRoutingPage>(); });
    EXPECT_TRUE(shows(l10n.domainRoutingLocked()));
    signIn();
    ASSERT_TRUE(shows(l10n.domainRoutingAdd()));
    // The key belongs to the signed-in account, so it can be read only after signIn().
    const auto key = *w->container->read(domainRoutingAccountKeyProvider);
    DomainRoutes many;
    // Exactly 100 rules, d0.com to d99.com, saved through the notifier to reach the limit without
    // filling in the form.
    for (int i = 0; i < 100; ++i)
        many.set("d" + std::to_string(i) + ".com", DomainRoute::direct);
    w->run(w->container->notifier(domainRoutingProvider).save(key, many));
    settle();
    const ListItem* add = viewByKey<ListItem>("domain-routing-add");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->onTap);
    const ListItem* rule = viewByKey<ListItem>("domain-routing-rule-d0.com");
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->onTap);  // editing still works

    // A damaged stored list: the load-failed text with Retry, which reads again.
    w->storage->memory.write(key, "not json").detach();
    w->container->notifier(domainRoutingProvider).reload();
    settle();
    EXPECT_TRUE(shows(l10n.domainRoutingLoadFailed()));
    // Repairs the stored text before Retry is tapped; the notifier still holds the failure until
    // then.
    w->storage->memory.write(key, R"({"a.com":"proxy"})").detach();
    t.tap(t.find(t.findByText(l10n.retry())));
    settle();
    EXPECT_TRUE(shows(QStringLiteral("a.com")));
    EXPECT_TRUE(shows(l10n.domainRoutingCurrentLine()));
}

TEST_F(MePagesTest, ADeleteThatCannotBeStoredKeepsTheListAndSaysSo) {
    signIn();
    const auto key = *w->container->read(domainRoutingAccountKeyProvider);
    w->run(
        w->container->notifier(domainRoutingProvider).save(key, {{"a.com", DomainRoute::proxy}}));
    show([] { return make<SimpleDomainRoutingPage>(); });
    // Switched on only after the rule has been saved, so the delete is the write that fails.
    w->storage->memory.failing = true;
    tapKey("domain-routing-rule-a.com");
    // The tap opens the rule's form; its transition must end before the delete button can be
    // tapped.
    t.pumpAndSettle();
    tapKey("domain-routing-delete");
    t.pumpAndSettle();
    settle();
    ASSERT_EQ(shell.banners.size(), 1u);
    EXPECT_EQ(shell.banners[0], std::make_pair(BannerLevel::error, l10n.domainRoutingSaveFailed()));
    // The rule stays listed, so the screen agrees with what is still in storage.
    EXPECT_TRUE(byKey("domain-routing-rule-a.com"));

    // The same steps with working storage, which shows that the failure left nothing blocked.
    w->storage->memory.failing = false;
    tapKey("domain-routing-rule-a.com");
    t.pumpAndSettle();
    tapKey("domain-routing-delete");
    t.pumpAndSettle();
    settle();
    EXPECT_FALSE(byKey("domain-routing-rule-a.com"));
    EXPECT_TRUE(byKey("domain-routing-add"));
    // Deleting the last rule leaves a loaded, empty list, not a missing value.
    EXPECT_EQ(w->container->read(domainRoutingProvider).valueOrNull()->size(), 0u);
}

TEST_F(MePagesTest, SwitchingTheChainOnWithoutAnExitOpensTheFormWhichRefusesAnotherAccount) {
    // The plan allows the chain but no exit has been stored, so switching it on has nothing to
    // connect to.
    serve({{"socks5_chain_enabled", true}});
    signIn();
    show([] { return make<SimpleSocks5ChainPage>(); });
    flip(l10n.socks5ChainEnable());
    t.pumpAndSettle();
    ASSERT_TRUE(byKey("socks5-chain-host"));  // the form, not a save
    EXPECT_FALSE(w->container->read(socks5ChainProvider).valueOrNull()->enabled);

    // Signed out while the form is open: it says so and keeps its settings to itself.
    w->run(w->account().logout());
    settle();
    EXPECT_TRUE(shows(l10n.socks5ChainLocked()));
    // The last match is used because the form is the topmost route.
    t.tap(t.findByText(l10n.save()).back());
    t.pumpAndSettle();
    // The form is still open, so the refused save did not close it.
    EXPECT_TRUE(byKey("socks5-chain-host"));
}

TEST_F(MePagesTest, BeforeStartUpEndsTheSwitchOnlyStoresTheSettings) {
    serve({{"socks5_chain_enabled", true}});
    signIn();
    // A complete exit stored as disabled, so the switch has something to turn on and need not open
    // the form.
    w->run(w->container->notifier(socks5ChainProvider).save({false, "203.0.113.7", 1080, "", ""}));
    show([] { return make<SimpleSocks5ChainPage>(); });
    // The precondition of this test: start-up has not finished.
    ASSERT_FALSE(w->container->read(initProvider));
    flip(l10n.socks5ChainEnable());
    EXPECT_TRUE(w->container->read(socks5ChainProvider).valueOrNull()->enabled);
    EXPECT_TRUE(shell.banners.empty());
    EXPECT_FALSE(byKey("socks5-chain-host"));
}

TEST_F(MePagesTest, TheChainSwitchFollowsThePlanAndTheStoredSettings) {
    // Shown while signed out first, so the same mounted page has to follow the plan and then the
    // settings.
    show([] { return make<SimpleSocks5ChainPage>(); });
    EXPECT_TRUE(shows(l10n.socks5ChainLocked()));
    EXPECT_FALSE(byKey("socks5-chain-toggle"));
    EXPECT_FALSE(byKey("socks5-chain-edit"));
    serve({{"socks5_chain_enabled", true}});
    signIn();
    EXPECT_FALSE(shows(l10n.socks5ChainLocked()));
    EXPECT_TRUE(byKey("socks5-chain-toggle"));
    EXPECT_TRUE(shows(l10n.socks5ChainNotConfigured()));
    // The saved exit appears as host and port even though the chain is still off.
    w->run(w->container->notifier(socks5ChainProvider).save({false, "203.0.113.7", 1080, "", ""}));
    settle();
    EXPECT_TRUE(shows(QStringLiteral("203.0.113.7:1080")));
}

}  // namespace
}  // namespace velquin
