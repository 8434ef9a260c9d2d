// The login page and the sign-in gate on screen over the account tests' service double, which
// answers like the operator's demo account: limit 2 with both slots taken, a wrong password
// refused with the service's message.

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform.h"
#include "app/providers/tests/account_fixture.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_login_limit.h"
#include "app/views/platform_login.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// The login answer compares the posted e-mail with this text exactly. With the right password this
// address meets the device limit, while a different address is signed in directly.
constexpr const char* kDemo = "demo@velquin.test";
constexpr const char* kPassword = "demo-password";

// The body of the refusal for a full account. Used equals limit, so one device has to go before
// this one fits: 2 - 2 + 1 = 1, the number the panel asks for. The second device has no status on
// purpose, because the panel must then show it as Offline.
base::Json demoLimit() {
    return {{"login_ticket", "ticket-1"},
            {"limit", 2},
            {"used", 2},
            {"devices",
             {{{"id", 101}, {"model", "iPhone 15"}, {"os_version", "iOS 18"}, {"status", "online"}},
              {{"id", 102}, {"model", "Office PC"}, {"os_version", "Windows 11"}}}}};
}

// Mounts the app with a bare caller view and lets each test open the login page through the gate,
// as a feature that needs a session would. Requests go to the routes of w, the frames come from t,
// and both run on virtual time, so a test has to call settle() before it looks at the outcome of a
// sign-in. show() must come before gate() and maybeBack(), since it mounts the navigator and fills
// the caller pointers.
class LoginPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // The password is checked before the e-mail, so a wrong password gives 400 whatever the
        // address. The route replaces the login answer of the account world for this fixture.
        w.routes["POST passport/app/login"] = [this](const net::HttpRequest&,
                                                     const base::Json& body) -> testing::Answer {
            // Counted before the checks, so refused attempts count too and a test can prove that
            // the form sent nothing.
            ++logins;
            if (body.value("password", "") != kPassword)
                return {
                    400,
                    {{"code", "INVALID_CREDENTIALS"}, {"message", "Incorrect e-mail or password"}}};
            // An address other than the demo one stands for an account with a free slot: it gets a
            // token at once and no panel.
            if (body.value("email", "") != kDemo)
                return {200, {{"data", {{"auth_data", "Bearer other"}}}}};
            // The last value delays the answer by 500 ms, which leaves time to look at the page
            // while the sign-in runs.
            return {
                403,
                {{"code", "DEVICE_LIMIT_EXCEEDED"}, {"message", "Limit"}, {"data", demoLimit()}},
                500};
        };
    }
    // Replaces the tree while the container and the navigator key still exist, so the page and its
    // caller are disposed with everything they may reach still alive.
    void TearDown() override {
        t.pumpView(make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
    }

    // Builds the app around a home that is just a Consumer. Its build hands out the context and
    // the ref that the gate takes from a real caller.
    void show(bool caller = true) {
        // The tests look for English texts, so the strings and the app's locale are both fixed to
        // English.
        const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
        orlith::ThemeData::Options theme;
        theme.colorScheme = orlith::seededColorScheme(orlith::Brightness::light,
                                                      orlith::Color::fromArgb32(0xFFF47735));
        orlith::OrlithApp::Options o;
        o.theme = orlith::ThemeData::create(theme);
        o.navigatorKey = navigatorKey;
        o.locale = QStringLiteral("en");
        o.localizationsDelegates = appLocalizationsDelegates();
        o.supportedLocales = Application::supportedLocales();
        // Gives the pages the same 700 x 880 window that the tester draws, so layout and taps
        // agree.
        o.builder = [](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
            return make<orlith::ViewScope>(engine::Size(700, 880), false, engine::Size(0, 0),
                                           std::move(navigator));
        };
        o.home = caller ? engine::ViewPtr(make<reactive::Consumer>(
                              [this](engine::BuildContext& context, reactive::ViewRef& ref) {
                                  // These are plain pointers into the mounted tree. They are valid
                                  // while the caller stays mounted, and a rebuild sets them again.
                                  callerContext = &context;
                                  callerRef = &ref;
                                  return make<engine::SizedBox>(10.0, 10.0);
                              },
                              engine::valueKey("caller")))
                        : engine::ViewPtr(make<engine::SizedBox>(10.0, 10.0));
        // The provider scope is outermost and holds the container of w, so the page changes the
        // same state that the tests read through w.
        t.pumpView(make<reactive::ProviderScope>(
            *w.container,
            make<ScreenLinksScope>(
                testing::appLinks(),
                make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
        t.pump(100ms);
    }
    // Opens the login page through the gate.
    base::Task<bool> gate() {
        // The task starts at the call and is returned unfinished, since the gate answers when the
        // page closes. Tests check done() before they read result().
        base::Task<bool> result = ensurePlatformLogin(*callerContext, *callerRef);
        t.pumpAndSettle();
        return result;
    }

    // The texts go through UTF-8 because some hold characters such as the ellipsis or the middle
    // dot.
    bool shows(const char* text) { return !t.findByText(QString::fromUtf8(text)).empty(); }
    engine::Element* byKey(const char* key) { return t.find(t.findByKey(engine::valueKey(key))); }
    // A failed ASSERT leaves this helper but not the test that called it. It keeps the tap from a
    // null element, and the test runs on with the failure recorded.
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        ASSERT_NE(e, nullptr) << key;
        t.tap(e);
        t.pump(50ms);
    }
    void tapText(const char* text) {
        engine::Element* e = t.find(t.findByText(QString::fromUtf8(text)));
        ASSERT_NE(e, nullptr) << text;
        t.tap(e);
        t.pump(50ms);
    }
    // Takes the controller out of the mounted field, so setting its text reaches the form's own
    // listeners. It throws when no login page is open.
    engine::TextEditingController& email() {
        auto* e = t.findByType<PlatformEmailField>().at(0);
        return *static_cast<const PlatformEmailField&>(e->view()).options.controller;
    }
    // The page may hold other fields of this type, so the password flag picks the right one. It
    // returns a reference and therefore throws when there is none.
    engine::TextEditingController& password() {
        for (engine::Element* e : t.findByType<PlatformAuthField>()) {
            const auto& field = static_cast<const PlatformAuthField&>(e->view());
            if (field.options.password)
                return *field.options.controller;
        }
        throw std::logic_error("no password field");
    }
    // A button without a tap handler is a disabled one. A missing button also gives false, so a
    // true result proves both that it is there and that it can be tapped.
    bool submitEnabled(const char* key) {
        engine::Element* e = byKey(key);
        return e && static_cast<const orlith::FilledButton&>(e->view()).options.onTap != nullptr;
    }
    // Lets the sign-in and its 1.5 s minimum finish.
    void settle() {
        // Two seconds cover the 1.5 s minimum and the 500 ms answer even one after the other. The
        // loop then runs what the answer queued, and the last call draws the result.
        t.pump(2s);
        w.loop.runUntilIdle();
        t.pumpAndSettle();
    }
    // Reads the store itself instead of the form, so the tests see what a later start would find.
    std::vector<SavedPlatformLogin> saved() {
        return w.run(w.container->read(platformLoginStoreProvider)->load());
    }
    // Records a login as an earlier sign-in would have. Call it before gate(), because the form is
    // filled from the store when the page opens.
    void save(const char* mail, const char* pass, bool remember) {
        w.run(w.container->read(platformLoginStoreProvider)->record(mail, pass, remember));
    }
    bool pageOpen() { return !t.findByType<PlatformLoginPage>().empty(); }
    // Asks the navigator as a back key would, so a page that refuses to close stays. A plain pop
    // would not ask it.
    bool maybeBack() { return navigatorKey->currentState()->maybePop(); }

    // Declared before the tester, so it is destroyed after it and the container outlives the
    // views. The model given here is the name the panel shows for this computer.
    testing::AccountWorld w{true,
                            {platformInstallationFieldsProvider.overrideWithValue(
                                base::Json{{"model", "Test PC"}, {"os_version", ""}})}};
    engine::ViewTester t{{700, 880}};
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();
    engine::BuildContext* callerContext = nullptr;
    reactive::ViewRef* callerRef = nullptr;
    int logins = 0;
};

// Follows the long way in: form, refusal with the device list, choice of a device, replacement,
// and at last the gate's true.
TEST_F(LoginPageTest, TheDemoSignInGoesThroughThePanelAndRemembersTheLogin) {
    show();
    base::Task<bool> result = gate();
    ASSERT_TRUE(pageOpen());
    EXPECT_TRUE(shows("Welcome back"));
    email().setText(QString::fromUtf8(kDemo));
    password().setText(QString::fromUtf8(kPassword));
    // With an empty store remember starts off, so this tap turns it on. The saved password at the
    // end depends on it.
    tapKey("login-remember");
    tapKey("login-submit");

    // Signing in: the overlay is up, the password field already empty, back refused.
    EXPECT_TRUE(shows("Signing in…"));
    EXPECT_TRUE(password().text().isEmpty());
    maybeBack();
    t.pumpAndSettle();
    EXPECT_TRUE(pageOpen());

    settle();
    ASSERT_TRUE(w.state().loginLimit);
    EXPECT_TRUE(shows("Every device slot is taken"));
    EXPECT_TRUE(shows("Currently signed in on 2 devices; device limit: 2."));
    EXPECT_TRUE(shows("This plan allows up to 2 devices; choose at least 1 to sign out."));
    EXPECT_TRUE(shows("iPhone 15"));
    EXPECT_TRUE(shows("iOS 18 · Online"));
    EXPECT_TRUE(shows("Windows 11 · Offline"));
    EXPECT_TRUE(shows("Test PC"));  // this computer, from the installation fields
    EXPECT_TRUE(shows("Signing in · Test PC"));
    // Nothing is chosen yet and at least one device must go, so the button has no handler.
    EXPECT_FALSE(submitEnabled("limit-submit"));

    tapText("iPhone 15");
    EXPECT_TRUE(submitEnabled("limit-submit"));
    tapKey("limit-submit");
    settle();

    ASSERT_TRUE(result.done());
    EXPECT_TRUE(result.result());
    EXPECT_FALSE(pageOpen());
    // The token comes from the replacement's answer. The login route of this fixture gives either
    // a refusal or a different token.
    EXPECT_EQ(w.account().token(), "Bearer s1");
    // The chosen row was "iPhone 15", whose id in demoLimit() is 101. The ids are sent as numbers
    // in a list.
    EXPECT_EQ(w.bodiesOf("POST passport/app/replace").at(0)["revoke_device_ids"],
              base::Json::array({101}));
    const auto logins = saved();
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.front().email, kDemo);
    EXPECT_EQ(logins.front().password, std::optional<std::string>(kPassword));
}

// The panel may be unmounted while its own request still runs, so closing the page must not depend
// on the panel being there.
TEST_F(LoginPageTest, APanelGoneBeforeASlowReplacementEndsStillClosesThePage) {
    // The first sync after the replacement is slow: the page drops the panel (the limit is
    // cleared) before the replacement's task ends.
    w.routes["GET user/getSubscribe"] = [](const net::HttpRequest&, const base::Json&) {
        return testing::Answer{200, {{"data", testing::AccountWorld::activeSubscription()}}, 800};
    };
    show();
    base::Task<bool> result = gate();
    email().setText(QString::fromUtf8(kDemo));
    password().setText(QString::fromUtf8(kPassword));
    tapKey("login-submit");
    settle();
    ASSERT_TRUE(w.state().loginLimit);
    tapText("iPhone 15");
    tapKey("limit-submit");
    // Settled twice, 4 s in all, because the 800 ms of the slow sync come on top of the
    // replacement.
    settle();
    settle();

    ASSERT_TRUE(result.done());
    EXPECT_TRUE(result.result());
    EXPECT_FALSE(pageOpen());
}

TEST_F(LoginPageTest, AWrongPasswordShowsTheServiceMessageAndKeepsTheEmail) {
    show();
    base::Task<bool> result = gate();
    // The form checks the e-mail first and the password second, one message at a time. Both
    // attempts end before a request, which the counter proves below.
    tapKey("login-submit");
    EXPECT_TRUE(shows("Email cannot be empty"));
    email().setText(QString::fromUtf8(kDemo));
    tapKey("login-submit");
    EXPECT_TRUE(shows("Password cannot be empty"));
    EXPECT_EQ(logins, 0);

    password().setText(QStringLiteral("wrong"));
    tapKey("login-submit");
    settle();
    EXPECT_TRUE(shows("Incorrect e-mail or password"));
    // A refused password is emptied while the e-mail stays, so the user types just the password
    // again.
    EXPECT_TRUE(password().text().isEmpty());
    EXPECT_EQ(email().text(), QString::fromUtf8(kDemo));
    EXPECT_TRUE(pageOpen());

    // A new attempt clears the error at once; signing in without remember keeps no password.
    password().setText(QString::fromUtf8(kPassword));
    tapKey("login-submit");
    // Looked at before settle(), so it is the start of the attempt that removes the message and
    // not its answer.
    EXPECT_FALSE(shows("Incorrect e-mail or password"));
    settle();
    tapText("Office PC");
    tapKey("limit-submit");
    settle();
    ASSERT_TRUE(result.done());
    EXPECT_TRUE(result.result());
    // The e-mail is saved even without remember, but its password is left empty.
    EXPECT_EQ(saved().front().email, kDemo);
    EXPECT_EQ(saved().front().password, std::nullopt);
}

TEST_F(LoginPageTest, CancellingThePanelReturnsToTheFormAndBackLeavesWithoutSession) {
    show();
    base::Task<bool> result = gate();
    email().setText(QString::fromUtf8(kDemo));
    password().setText(QString::fromUtf8(kPassword));
    tapKey("login-submit");
    settle();
    ASSERT_TRUE(shows("Every device slot is taken"));

    tapKey("limit-back");
    t.pumpAndSettle();
    // Going back must clear the limit in the account state too, since the page shows the panel for
    // as long as it is set.
    EXPECT_FALSE(w.state().loginLimit);
    EXPECT_FALSE(shows("Every device slot is taken"));
    // Leaving the panel is the user's choice, so the form shows no error for it.
    EXPECT_TRUE(t.findByKey(engine::valueKey("login-error")).empty());
    EXPECT_TRUE(password().text().isEmpty());
    EXPECT_EQ(email().text(), QString::fromUtf8(kDemo));

    // Back is allowed on the panel: the gate answers false.
    password().setText(QString::fromUtf8(kPassword));
    tapKey("login-submit");
    settle();
    ASSERT_TRUE(shows("Every device slot is taken"));
    // While a sign-in runs the page refuses this, but on the panel no request is pending and back
    // is granted.
    EXPECT_TRUE(maybeBack());
    t.pumpAndSettle();
    w.loop.runUntilIdle();
    EXPECT_FALSE(pageOpen());
    ASSERT_TRUE(result.done());
    EXPECT_FALSE(result.result());
    // The password was right, yet a login is not stored until it has led to a session.
    EXPECT_FALSE(saved().size());
}

TEST_F(LoginPageTest, TheGateAnswersWithoutAPageWhenSignedInAndSkipsAGoneCaller) {
    show();
    // A direct sign-in (an account with a free slot) pops the page with the gate's true.
    base::Task<bool> direct = gate();
    email().setText(QStringLiteral("free@velquin.test"));
    password().setText(QString::fromUtf8(kPassword));
    tapKey("login-submit");
    settle();
    ASSERT_TRUE(direct.done());
    EXPECT_TRUE(direct.result());
    EXPECT_FALSE(pageOpen());

    // Signed in: true at once, nothing pushed.
    base::Task<bool> again = ensurePlatformLogin(*callerContext, *callerRef);
    // A short pump is enough: with a session the gate has nothing to wait for.
    t.pump(50ms);
    ASSERT_TRUE(again.done());
    EXPECT_TRUE(again.result());
    EXPECT_FALSE(pageOpen());

    // Signed out, the caller leaves while the page is open: false, and the action never runs.
    w.run(w.account().logout(false));
    t.pump(50ms);
    bool ran = false;
    // The action gets the same context and ref as the gate. Its flag is declared first, so it
    // outlives the task that refers to it.
    base::Task<void> action =
        runPlatformLoginAction(*callerContext, *callerRef, [&ran]() -> base::Task<void> {
            ran = true;
            co_return;
        });
    t.pumpAndSettle();
    ASSERT_TRUE(pageOpen());
    // The sign-in succeeds before the caller goes, so the action is held back by the missing
    // caller and not by a missing session.
    w.run(w.account().login("free@velquin.test", kPassword));
    // Removes the caller together with the open page. The two caller pointers must not be used
    // after this.
    t.pumpView(make<engine::SizedBox>(1.0, 1.0));
    t.pumpAndSettle();
    w.loop.runUntilIdle();
    EXPECT_TRUE(action.done());
    EXPECT_FALSE(ran);
}

TEST_F(LoginPageTest, SavedLoginsFillTheFormAndFollowTheEmail) {
    // The order matters: the second record is the newer one, and the form opens with it.
    save("second@velquin.test", "", false);
    save("Demo@Velquin.test", kPassword, true);
    show();
    base::Task<bool> result = gate();
    // The newest login with its password, remember on.
    EXPECT_EQ(email().text(), QStringLiteral("Demo@Velquin.test"));
    EXPECT_EQ(password().text(), QString::fromUtf8(kPassword));
    // The checked state is on the Semantics view around the keyed element, hence the step to its
    // parent.
    auto rememberOn = [this] {
        return static_cast<const engine::Semantics&>(byKey("login-remember")->parent()->view())
            .config.isChecked.value_or(false);
    };
    EXPECT_TRUE(rememberOn());

    // One typed e-mail and what the form must show after it. The rows build on each other:
    // "nobody" keeps remember on from the row before it, and "other" keeps it off in the same way.
    struct Step {
        const char* typed;
        const char* password;
        bool remember;
    };
    const Step steps[] = {
        {"second@velquin.test", "", false},         // a saved login without password
        {"  DEMO@velquin.TEST ", kPassword, true},  // case and blanks: the saved password
        {"nobody@velquin.test", "", true},          // no match: emptied, remember kept
        {"SECOND@velquin.test", "", false},        {"other", "", false},
    };
    for (const Step& s : steps) {
        email().setText(QString::fromUtf8(s.typed));
        t.pump(50ms);
        EXPECT_EQ(password().text(), QString::fromUtf8(s.password)) << s.typed;
        EXPECT_EQ(rememberOn(), s.remember) << s.typed;
    }

    // Unchecking remember drops the stored password of the typed e-mail at once.
    email().setText(QStringLiteral("demo@velquin.test"));
    t.pump(50ms);
    // The last row left remember off. The saved login has to turn it on again, or the tap below
    // would check it instead of unchecking it.
    ASSERT_TRUE(rememberOn());
    tapKey("login-remember");
    // The store is written on the loop, so this has to run before the saved logins are read.
    w.loop.runUntilIdle();
    EXPECT_FALSE(rememberOn());
    for (const auto& login : saved())
        EXPECT_EQ(login.password, std::nullopt) << login.email;
    (void)result;
}

TEST_F(LoginPageTest, TheSuggestionPanelChoosesByKeysOrTap) {
    save("Demo@Velquin.test", kPassword, true);
    show();
    base::Task<bool> result = gate();
    t.tap(byKey("login-email"));
    // "de" begins the saved e-mail without regard to case, so the panel offers that login first
    // and the completed addresses below it.
    email().setText(QStringLiteral("de"));
    t.pumpAndSettle();
    ASSERT_NE(byKey("email-suggestions"), nullptr);
    // The page opened with the saved password. The typed text matches no saved login in full, so
    // the password is emptied.
    EXPECT_TRUE(password().text().isEmpty());

    // Down moves past the saved login to the first completion; Enter takes it, fills no
    // password and moves on to the password field.
    t.sendKey(Qt::Key_Down);
    t.sendKey(Qt::Key_Return);
    t.pumpAndSettle();
    EXPECT_EQ(email().text(), QStringLiteral("de@gmail.com"));
    EXPECT_TRUE(password().text().isEmpty());
    EXPECT_EQ(byKey("email-suggestions"), nullptr);
    EXPECT_TRUE(static_cast<const PlatformAuthField&>(
                    t.find(t.findByKey(engine::valueKey("login-password")))->view())
                    .options.focusNode->hasPrimaryFocus());

    // Tapping the saved login fills its password.
    t.tap(byKey("login-email"));
    email().setText(QStringLiteral("demo@"));
    t.pumpAndSettle();
    ASSERT_NE(byKey("email-suggestions"), nullptr);
    // The typed text is "demo@" in lower case, so the saved spelling is found in the panel's row
    // and not in the field.
    t.tap(t.find(t.findByText(QStringLiteral("Demo@Velquin.test"))));
    t.pumpAndSettle();
    EXPECT_EQ(email().text(), QStringLiteral("Demo@Velquin.test"));
    EXPECT_EQ(password().text(), QString::fromUtf8(kPassword));
    (void)result;
}

}  // namespace
}  // namespace velquin
