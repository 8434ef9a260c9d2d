// The QR sign-in panel and its approving page, the registration and password-reset page over
// the account tests' service double on virtual time.

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/common/preferences.h"
#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform.h"
#include "app/providers/platform_public.h"
#include "app/providers/tests/account_fixture.h"
#include "app/ui/inline_message.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/view_pieces/platform_google_login.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_login.h"
#include "app/views/platform_qr_confirm.h"
#include "app/views/platform_qr_panel.h"
#include "app/views/simple/screens.h"
#include "base/delay.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;
using testing::Answer;

// Runs the sign-in pages against request handlers that read the fixture's fields at the moment of
// each call, so a test steers the service by changing a field or replacing a handler between
// steps. A test sets its fields, calls show(), opens a page and then works it by key or text.
// After an action, runUntilIdle() lets requests and tasks finish, and a pump moves virtual time
// and draws the frame that the next check reads. The account state is shared through the container
// in w, so pages and tests see one session. kNow is the loop's starting wall time in seconds, the
// unit of expires_at.
constexpr int64_t kNow = base::VirtualLoop::kDefaultWallStart / 1000;

// A named coroutine taking the path by value, so the path lives in the coroutine's own frame. A
// lambda coroutine would keep its captures in the lambda object, which may be gone when the body
// resumes.
base::Task<std::filesystem::path> pathTask(std::filesystem::path p) {
    co_return p;
}

// "used" follows from the list, so two devices with limit 2 describe a full account; tests
// overwrite the field when they need a free slot. Braced lists are evaluated left to right, so the
// size is read before the vector is moved from.
base::Json summary(int64_t limit, std::vector<base::Json> devices) {
    return {{"limit", limit},
            {"used", int64_t(devices.size())},
            {"unlimited", false},
            {"devices", std::move(devices)}};
}
// The row with is_current set is the one the confirmation page treats as this phone, whose choice
// needs the extra consent.
base::Json device(int64_t id, const char* model, bool current = false) {
    return {{"id", id}, {"model", model}, {"os_version", "iOS 18"}, {"is_current", current}};
}

// One world per test: gtest builds a new fixture for each test, so counters, handlers, the
// invitation file and the session start afresh.
class SignInFlowsTest : public ::testing::Test {
protected:
    // Handlers are keyed by method and path and capture the fixture, not copies of its fields.
    // Changing desktopState or options later therefore alters the next answer without registering
    // the handler again.
    void SetUp() override {
        engine::ensureGuiApplication();
        // No camera here: a scan reads nothing.
        links.signIn.scan =
            [](engine::BuildContext&) -> base::Task<std::optional<PlatformQrPayload>> {
            co_return std::nullopt;
        };
        // The registration, reset and Google tests shape their page through this answer, so
        // options has to be set before the page asks for it, or the config provider refreshed
        // afterwards.
        w.routes["GET guest/comm/config"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", options}}};
        };
        // Counts before answering, so the first grant is q1 and the second q2, which lets a test
        // tell which one was cancelled. The expiry is counted from the loop's start and not from
        // the request: with 300 seconds, a grant made 6 seconds in has 294 left.
        w.routes["POST passport/app/qr/create"] = [this](const net::HttpRequest&,
                                                         const base::Json&) {
            ++grants;
            return Answer{200,
                          {{"data",
                            {{"qr_id", "q" + std::to_string(grants)},
                             {"scan_secret", "scan"},
                             {"poll_secret", "poll"},
                             {"expires_at", kNow + grantSeconds},
                             {"poll_seconds", 2}}}}};
        };
        // The computer's poll reads this state; the phone's poll has its own route and field
        // below, so each side can be moved on separately.
        w.routes["POST passport/app/qr/status"] = [this](const net::HttpRequest&,
                                                         const base::Json&) {
            return Answer{200, {{"data", {{"state", desktopState}}}}};
        };
        w.routes["POST passport/app/qr/cancel"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", {{"state", "cancelled"}}}}};
        };
        w.routes["POST user/devices/qr/scan"] = [this](const net::HttpRequest&, const base::Json&) {
            return Answer{200,
                          {{"data",
                            {{"state", "scanned"},
                             {"desktop",
                              {{"model", "Office PC"},
                               {"os_version", "Windows 11"},
                               {"app_version", "2.1.0"}}},
                             {"device_summary", scanSummary}}}}};
        };
        w.routes["POST user/devices/qr/confirm"] = [this](const net::HttpRequest&,
                                                          const base::Json&) {
            // The exchange empties the field while handing over the refusal, so just one approval
            // is refused and the next one succeeds without any change by the test.
            if (confirmRefusal)
                return *std::exchange(confirmRefusal, std::nullopt);
            return Answer{200, {{"data", {{"state", "approved"}}}}};
        };
        w.routes["POST passport/app/qr/scan-status"] = [this](const net::HttpRequest&,
                                                              const base::Json&) {
            return Answer{200, {{"data", {{"state", phoneState}}}}};
        };
        w.routes["POST passport/comm/sendEmailVerify"] = [](const net::HttpRequest&,
                                                            const base::Json&) {
            return Answer{200, {{"data", true}}};
        };
        w.routes["POST passport/auth/forget"] = [](const net::HttpRequest&, const base::Json&) {
            return Answer{200, {{"data", true}}};
        };
    }
    // Replacing the tree unmounts the page under test while the world and the fields its handlers
    // use still exist; the loop then runs whatever the unmounting cancelled or left ready.
    void TearDown() override {
        t.pumpView(make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
        w.loop.runUntilIdle();
    }

    // Mounts the app around home, or around a small box when home is null, for tests that open
    // their page by navigation. Call it before anything that uses callerContext or callerRef, as
    // they are null until the first build.
    void show(engine::ViewPtr home) {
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
        o.builder = [](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
            return make<orlith::ViewScope>(engine::Size(700, 1400), false, engine::Size(0, 0),
                                           std::move(navigator));
        };
        // The consumer is there to hand out a context below the navigator and a ref into the
        // container; page-opening functions such as ensurePlatformLogin() need both.
        o.home = make<reactive::Consumer>(
            [this, home](engine::BuildContext& context, reactive::ViewRef& ref) {
                callerContext = &context;
                callerRef = &ref;
                return home ? home : make<engine::SizedBox>(10.0, 10.0);
            });
        // The scope uses the world's own container, so a sign-in made through w.account() is the
        // one the pages see. The links are copied here, so a test that replaces the scan function
        // must do so before show().
        t.pumpView(make<reactive::ProviderScope>(
            *w.container,
            make<ScreenLinksScope>(
                std::make_shared<const ScreenLinks>(links),
                make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
        t.pump(100ms);
    }
    // The assertion ends this helper and not the calling test, which would go on signed out after
    // a recorded failure.
    void signIn() {
        w.run(w.account().login("demo@velquin.test", "demo-password"));
        ASSERT_TRUE(w.account().token());
    }
    // The returned task finishes when the pushed page closes and carries the page's result, so a
    // test can check both that the page went away and what it returned. Needs show() first.
    base::Task<QVariant> push(engine::ViewPtr page) {
        base::Task<QVariant> closed = orlith::BaseNavigator::push(*callerContext, page);
        t.pumpAndSettle();
        return closed;
    }
    // For tests that don't look at the result: the unfinished task is kept in pages instead of
    // being destroyed when the call returns.
    void open(engine::ViewPtr page) { pages.push_back(push(std::move(page))); }
    std::vector<base::Task<QVariant>> pages;

    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    bool shows(const char* text) { return shows(QString::fromUtf8(text)); }
    // Gives null for a missing key, so has() can ask about absence and the tapping helpers can
    // name the key in their failure.
    engine::Element* byKey(const char* key) { return t.find(t.findByKey(engine::valueKey(key))); }
    bool has(const char* key) { return byKey(key) != nullptr; }
    // A real tap at the element's place, so the element has to be within reach on the screen;
    // press() is for those that may be scrolled away. The 50 ms pump draws the result but is too
    // short for a 2-second poll.
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        ASSERT_NE(e, nullptr) << key;
        t.tap(e);
        t.pump(50ms);
    }
    // Taps whichever element find() picks for the text, so use it for a text that stands for one
    // target.
    void tapText(const char* text) {
        engine::Element* e = t.find(t.findByText(QString::fromUtf8(text)));
        ASSERT_NE(e, nullptr) << text;
        t.tap(e);
        t.pump(50ms);
    }
    // Runs a button's action as a tap would, wherever the button lies in its scroll view.
    template <class B>
    void press(const char* key) {
        // The cast below is unchecked, so the type given as B must be the type of the view that
        // carries the key. An empty action fails the test, which makes a press also a proof that
        // the button is enabled.
        engine::Element* e = byKey(key);
        ASSERT_NE(e, nullptr) << key;
        const auto& tap = static_cast<const B&>(e->view()).options.onTap;
        ASSERT_TRUE(tap) << key;
        tap();
        t.pump(50ms);
    }
    template <class B>
    bool enabled(const char* key) {
        // A missing button and a disabled one both give false; where the difference matters, pair
        // the call with has().
        engine::Element* e = byKey(key);
        return e && static_cast<const B&>(e->view()).options.onTap != nullptr;
    }
    // The e-mail field is a view type of its own with its own options, so it is tried first and
    // any other key is taken to be a PlatformAuthField. A missing key throws, because a function
    // returning a reference can't use the ASSERT macros.
    engine::TextEditingController& field(const char* key) {
        engine::Element* e = byKey(key);
        if (!e)
            throw std::logic_error(key);
        if (const auto* email = dynamic_cast<const PlatformEmailField*>(&e->view()))
            return *email->options.controller;
        return *static_cast<const PlatformAuthField&>(e->view()).options.controller;
    }
    // Replaces the whole text through the controller, with no focus or key events, so a second
    // call on a field overwrites the first.
    void type(const char* key, const char* text) {
        field(key).setText(QString::fromUtf8(text));
        t.pump(10ms);
    }
    // Lets a submitted form run to its end, including the page transition. It moves the clock by
    // at least 2 seconds, a full poll interval, so tests that count polls or seconds pump by hand
    // instead.
    void settle() {
        t.pump(2s);
        w.loop.runUntilIdle();
        t.pumpAndSettle();
    }
    // Counts requests by the same method-and-path key as the routes. A count of 0 is how the tests
    // show that a check stopped an action before anything was sent.
    size_t count(const std::string& call) { return w.bodiesOf(call).size(); }

    // The overrides replace what would reach outside the test: the installation's description is
    // fixed, the invitation store writes to a temporary directory, the Google flow ends in
    // browser(), and links for the external browser are collected in opened. Their lambdas use
    // members declared further down, so they may be called only once the fixture is complete.
    testing::AccountWorld w{
        true,
        {platformInstallationFieldsProvider.overrideWithValue(
             base::Json{{"model", "Test PC"}, {"os_version", ""}}),
         platformInviteStoreProvider.overrideWithValue(
             std::make_shared<
                 const std::function<base::Task<std::shared_ptr<PlatformInviteStore>>()>>(
                 [this]() -> base::Task<std::shared_ptr<PlatformInviteStore>> {
                     co_return inviteStore();
                 })),
         platformGoogleAuthProvider.overrideWithValue(
             std::make_shared<PlatformGoogleAuthorize::element_type>(
                 [this](std::shared_ptr<PlatformAccountApi>, base::Json,
                        base::CancellationToken cancel, bool, bool) { return browser(cancel); })),
         platformExternalBrowserProvider.overrideWithValue(
             std::make_shared<const std::function<base::Task<bool>(QString)>>(
                 [this](QString url) -> base::Task<bool> {
                     opened.push_back(url);
                     co_return true;
                 }))}};
    // The browser: answers the callback, lets the wait time out, or waits until cancelled.
    enum class Browser { answers, timesOut, waits };
    // The opening is counted before the mode is looked at, so attempts that fail count too. The
    // number goes into the challenge: the first opening gives c1, and a later request still
    // carrying c1 shows that the first authorisation was reused.
    base::Task<base::Json> browser(base::CancellationToken cancel) {
        ++browserOpens;
        if (browserMode == Browser::timesOut)
            throw GoogleSignInTimeout("timed out");
        if (browserMode == Browser::waits) {
            // Cancelling and waiting out the 180 seconds both leave this block normally and reach
            // the same exception below, so the caller gets a message exception and not the raw
            // cancellation.
            try {
                co_await base::delay(base::Millis(180'000), cancel);
            } catch (const base::CancelledException&) {
            }
            throw MessageException(QStringLiteral("Google sign-in cancelled."));
        }
        co_return base::Json{{"challenge", "c" + std::to_string(browserOpens)},
                             {"code", "g"},
                             {"code_verifier", "v"},
                             {"flow", "login"}};
    }
    // Created on first use and then shared, so an invitation captured by a test is the one the
    // page reads, and the test sees what the page removed. Opening the preferences runs a task on
    // the world's loop, so this has to be called from outside that loop the first time, or before
    // the page asks.
    std::shared_ptr<PlatformInviteStore> inviteStore() {
        if (!invites_) {
            files_ = std::make_unique<AtomicFilePreferencesStore>(
                real_, [p = temp_.path() / "prefs.json"] { return pathTask(p); });
            prefs_ = w.run(SharedPreferences::open(*files_));
            invites_ = std::make_shared<PlatformInviteStore>(prefs_.get(), "https://api-a.test");
        }
        return invites_;
    }

    engine::ViewTester t{{700, 1400}};
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();
    ScreenLinks links = appScreenLinks();
    engine::BuildContext* callerContext = nullptr;
    reactive::ViewRef* callerRef = nullptr;

    // The base case: registration and reset ask for an e-mail code, and the form is shown in the
    // app without the web check.
    base::Json options = {{"is_email_verify", 1}, {"is_captcha", 0}};
    int grants = 0;
    int64_t grantSeconds = 300;
    std::string desktopState = "pending";
    std::string phoneState = "approved";
    // A full account: both places of a limit of 2 are taken, so the computer fits only if one
    // device is signed out.
    base::Json scanSummary = summary(2, {device(101, "This phone", true), device(102, "iPad")});
    // Set by a test to have the next approval refused; empty means that approvals succeed.
    std::optional<Answer> confirmRefusal;
    std::vector<QString> opened;
    Browser browserMode = Browser::answers;
    int browserOpens = 0;

private:
    // The order of these members matters. The invitation store holds a plain pointer to prefs_,
    // which was opened over files_, which is built on real_ and a path in temp_. Members are
    // destroyed in reverse order, so each one goes before what it rests on.
    base::RealFileOps real_;
    base::ScopedTempDir temp_{"velquin-sign-in"};
    std::unique_ptr<AtomicFilePreferencesStore> files_;
    std::unique_ptr<SharedPreferences> prefs_;
    std::shared_ptr<PlatformInviteStore> invites_;
};

// ---- the QR panel ----

TEST_F(SignInFlowsTest, TheQrTabCountsDownToTheVeilAndANewTabMakesANewGrant) {
    grantSeconds = 3;
    show(nullptr);
    base::Task<bool> result = ensurePlatformLogin(*callerContext, *callerRef);
    t.pumpAndSettle();
    tapKey("login-tab-qr");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(grants, 1);
    EXPECT_TRUE(has("qr-code"));
    EXPECT_TRUE(shows("Open the scan tool on your phone"));
    EXPECT_TRUE(shows("Expires in 3s"));
    EXPECT_FALSE(has("qr-refresh"));

    // Two seconds of the 3-second grant pass, leaving "1s"; the third brings the count to 0.
    t.pump(1s);
    t.pump(1s);
    EXPECT_TRUE(shows("Expires in 1s"));
    EXPECT_TRUE(has("qr-code"));
    // At 0 the code goes under the veil and the countdown line is gone, before the poll says so.
    t.pump(1s);
    EXPECT_FALSE(has("qr-code"));
    EXPECT_TRUE(has("qr-veil"));
    EXPECT_FALSE(has("qr-countdown"));
    // The service double still answers "pending" here, so the notice and the refresh button come
    // from the page's own reckoning of the expiry time.
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("The QR code expired"));
    EXPECT_TRUE(has("qr-refresh"));

    // Password tab and back: the old grant is withdrawn… (an expired one needs no withdrawal)
    grantSeconds = 300;
    tapKey("qr-refresh");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(grants, 2);
    tapKey("login-tab-password");
    w.loop.runUntilIdle();
    // Exactly one withdrawal, and for q2: q1 had already expired when it was replaced, so nothing
    // was sent for it.
    EXPECT_EQ(count("POST passport/app/qr/cancel"), 1u);
    EXPECT_EQ(w.bodiesOf("POST passport/app/qr/cancel")[0]["qr_id"], "q2");
    tapKey("login-tab-qr");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(grants, 3);

    // …and an approval signs in and pops the page with true.
    desktopState = "approved";
    // One poll interval: the next poll reads the changed state, and the settling that follows
    // plays the page's closing transition.
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pumpAndSettle();
    ASSERT_TRUE(result.done());
    EXPECT_TRUE(result.result());
    EXPECT_TRUE(w.account().token());
    EXPECT_TRUE(t.findByType<PlatformLoginPage>().empty());
}

// ---- the confirmation page ----

TEST_F(SignInFlowsTest, ChoosingThisPhoneNeedsTheConsentAndSignsItOutOnceUsed) {
    // The confirmation page belongs to a signed-in phone and remembers the session it was opened
    // under, so the sign-in comes before the page.
    signIn();
    show(nullptr);
    open(make<PlatformQrConfirmPage>(PlatformQrPayload{"q9", "scan"}));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Office PC"));
    EXPECT_TRUE(shows("Windows 11 · v2.1.0"));
    EXPECT_TRUE(shows("Currently signed in on 2 devices; device limit: 2."));
    EXPECT_TRUE(shows("Every slot is taken; choose the devices to sign out."));
    EXPECT_FALSE(enabled<orlith::FilledButton>("confirm-approve"));

    tapText("This phone");
    EXPECT_TRUE(shows("This phone will sign out and lose this account's plan after you approve."));
    EXPECT_FALSE(enabled<orlith::FilledButton>("confirm-approve"));
    tapText("I understand this phone will sign out");
    EXPECT_TRUE(enabled<orlith::FilledButton>("confirm-approve"));
    // Unticking this phone clears the consent.
    tapText("This phone");
    tapText("This phone");
    EXPECT_FALSE(enabled<orlith::FilledButton>("confirm-approve"));
    tapText("I understand this phone will sign out");

    phoneState = "approved";
    tapKey("confirm-approve");
    w.loop.runUntilIdle();
    t.pump(10ms);
    // Device 101 is the current one in the summary, so the request has to carry both its id and
    // the explicit consent flag.
    const base::Json body = w.bodiesOf("POST user/devices/qr/confirm").at(0);
    EXPECT_EQ(body["revoke_device_ids"], base::Json::array({101}));
    EXPECT_EQ(body["confirm_self_logout"], true);
    EXPECT_TRUE(shows("Approved. Waiting for the computer."));
    // Other answers keep it waiting.
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Approved. Waiting for the computer."));
    // The approval alone must not sign this phone out, as the computer may not have used it yet;
    // "consumed" is the state that ends the wait and the phone's session.
    phoneState = "consumed";
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("The computer is signed in; this phone has signed out."));
    EXPECT_FALSE(w.account().token());
    // Signed out without asking the service to revoke this phone's session.
    EXPECT_EQ(count("POST user/devices/logout"), 0u);
}

TEST_F(SignInFlowsTest, ASessionOtherThanTheOneAtOpeningNeitherApprovesNorSignsOut) {
    signIn();
    show(nullptr);
    scanSummary = summary(1, {device(101, "This phone", true)});
    // Overrides the count of 1 made by summary(): with limit 1 and 0 used there is a free slot, so
    // approving is enabled at once and the session check is the one thing left to stop it.
    scanSummary["used"] = 0;
    open(make<PlatformQrConfirmPage>(PlatformQrPayload{"q9", "scan"}));
    w.loop.runUntilIdle();
    t.pump(10ms);
    ASSERT_TRUE(enabled<orlith::FilledButton>("confirm-approve"));
    // Signed out and in again elsewhere in the app: a new session.
    w.run(w.account().logout(false));
    // The account is the same but the session is new. The approval has to compare sessions, since
    // a check for merely being signed in would pass here.
    signIn();
    tapKey("confirm-approve");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(count("POST user/devices/qr/confirm"), 0u);
    EXPECT_TRUE(shows("Your sign-in has expired. Verify your account and continue."));
    // The new session survives: a page opened under the old one may neither approve with it nor
    // sign it out.
    EXPECT_TRUE(w.account().token());
}

TEST_F(SignInFlowsTest, AQuotaChangeAtApprovalRefillsTheChoice) {
    signIn();
    show(nullptr);
    scanSummary = summary(1, {device(101, "This phone", true)});
    scanSummary["used"] = 0;  // a free slot: no choice, an empty revoke list
    // Prepared before the page opens: the scan reports a free slot, then the approval answers with
    // a newer summary where 2 of 2 places are taken. This is the case of another device signing in
    // while the page is open.
    confirmRefusal =
        Answer{403,
               {{"code", "DEVICE_LIMIT_EXCEEDED"},
                {"message", "Limit"},
                {"data",
                 {{"device_summary",
                   summary(2, {device(101, "This phone", true), device(103, "Laptop")})}}}}};
    open(make<PlatformQrConfirmPage>(PlatformQrPayload{"q9", "scan"}));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_FALSE(has("confirm-devices"));
    tapKey("confirm-approve");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(w.bodiesOf("POST user/devices/qr/confirm").at(0)["revoke_device_ids"],
              base::Json::array());
    // The desktop stays, the new summary asks for one device.
    EXPECT_TRUE(shows("Office PC"));
    EXPECT_TRUE(has("confirm-devices"));
    EXPECT_TRUE(shows("Laptop"));
    // Two copies are expected, which shows() couldn't tell from one.
    EXPECT_EQ(
        t.findByText(QStringLiteral("Every slot is taken; choose the devices to sign out.")).size(),
        2u);
    tapText("Laptop");
    tapKey("confirm-approve");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(w.bodiesOf("POST user/devices/qr/confirm").at(1)["revoke_device_ids"],
              base::Json::array({103}));
    // The chosen laptop is 103 and this phone is 101, so no consent is needed and the flag stays
    // false; that is also why the phone is still signed in at the end.
    EXPECT_EQ(w.bodiesOf("POST user/devices/qr/confirm").at(1)["confirm_self_logout"], false);
    phoneState = "consumed";
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("The computer is signed in; this phone keeps working."));
    EXPECT_TRUE(w.account().token());
}

TEST_F(SignInFlowsTest, PollingEndsAfterTheLongestGrantAndOnTransientErrorsGoesOn) {
    signIn();
    show(nullptr);
    // With no limit there is nothing to choose, although the summary still lists 2 devices for a
    // limit of 2.
    scanSummary["unlimited"] = true;
    open(make<PlatformQrConfirmPage>(PlatformQrPayload{"q9", "scan"}));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("This plan does not limit signed-in devices."));
    tapKey("confirm-approve");
    w.loop.runUntilIdle();
    // Replaced only after the approval, so the failure meets a poll. Its message is shown, yet the
    // polling must go on.
    w.routes["POST passport/app/qr/scan-status"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{500, {{"code", "BUSY"}, {"message", "Try later"}}};
    };
    t.pump(2s);
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Try later"));
    EXPECT_TRUE(has("confirm-close"));
    w.routes["POST passport/app/qr/scan-status"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", {{"state", "approved"}}}}};
    };
    // 510 steps of 2 seconds make 1020 seconds, a little beyond the 1000 seconds that 500 polls
    // take, so the page must have given up by the end of the loop.
    for (int i = 0; i < 510; ++i) {
        w.loop.advance(base::Millis(2000));
    }
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Refresh it and scan again."));
    const size_t polls = count("POST passport/app/qr/scan-status");
    EXPECT_LE(polls, 500u);
    // Room for ten more polls at 2 seconds each; an unchanged count shows that the polling has
    // stopped and isn't just slow.
    w.loop.advance(base::Millis(20'000));
    EXPECT_EQ(count("POST passport/app/qr/scan-status"), polls);
}

TEST_F(SignInFlowsTest, AScanWhileSignedOutStopsAtTheLoginPage) {
    bool scanned = false;
    // Set before show(), which copies the links. The flag records whether the camera step was
    // reached at all.
    links.signIn.scan =
        [&scanned](engine::BuildContext&) -> base::Task<std::optional<PlatformQrPayload>> {
        scanned = true;
        co_return PlatformQrPayload{"q1", "s"};
    };
    show(nullptr);
    base::Task<void> flow = openPlatformScanLogin(*callerContext, *callerRef);
    t.pumpAndSettle();
    EXPECT_FALSE(t.findByType<PlatformLoginPage>().empty());
    // Leaves the login page without signing in. The flow has to end there, without scanning and
    // without opening the confirmation page.
    navigatorKey->currentState()->pop();
    t.pumpAndSettle();
    EXPECT_TRUE(flow.done());
    EXPECT_FALSE(scanned);
    EXPECT_TRUE(t.findByType<PlatformQrConfirmPage>().empty());
}

// ---- registration and reset ----

TEST_F(SignInFlowsTest, TheCodeCooldownCountsDownOnVirtualTime) {
    show(nullptr);
    open(make<PlatformAuthPage>(true));
    w.loop.runUntilIdle();
    t.pump(10ms);
    // The address is still empty, so the check fails locally: no request goes out and no cooldown
    // starts, which lets the valid attempt below succeed at once.
    tapKey("auth-send-code");
    EXPECT_TRUE(shows("Enter a valid email address."));
    EXPECT_EQ(count("POST passport/comm/sendEmailVerify"), 0u);
    // The surrounding spaces are there on purpose; the request below has to carry the address
    // without them.
    type("auth-email", " new@velquin.test ");
    tapKey("auth-send-code");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(w.bodiesOf("POST passport/comm/sendEmailVerify").at(0)["email"], "new@velquin.test");
    EXPECT_TRUE(shows("Verification code sent. Check your email."));
    EXPECT_TRUE(shows("60 seconds"));
    EXPECT_FALSE(enabled<orlith::TextButton>("auth-send-code"));
    // 59 of the 60 seconds leave the last one, which also tests the singular wording; one second
    // more brings the label back and enables the button.
    t.pump(59s);
    EXPECT_TRUE(shows("1 second"));
    t.pump(1s);
    EXPECT_TRUE(shows("Send code"));
    EXPECT_TRUE(enabled<orlith::TextButton>("auth-send-code"));
}

TEST_F(SignInFlowsTest, EveryRegistrationFieldStartsItsHintAtOneEdge) {
    show(nullptr);
    open(make<PlatformAuthPage>(true));
    w.loop.runUntilIdle();
    t.pump(10ms);
    // With a glyph (the e-mail, the passwords) and without (the codes).
    std::vector<double> starts;
    // The default options ask for an e-mail code; without that the code field would be missing and
    // its hint not found.
    for (const char* hint :
         {"Email", "Email code", "Password", "Confirm password", "Invitation code (optional)"}) {
        const auto found = t.findByText(QString::fromUtf8(hint));
        ASSERT_FALSE(found.empty()) << hint;
        starts.push_back(t.globalRect(found.front()).left());
    }
    for (double start : starts)
        EXPECT_DOUBLE_EQ(start, starts.front());
}

TEST_F(SignInFlowsTest, RegistrationChecksInOrderAndSendsTheInvitationWithItsSource) {
    // Captured before the page opens, as the page fills its field from the store. The same store
    // is read at the end to see that a used invitation is gone.
    w.run(inviteStore()->capture(QUrl("velquin://invite?code=FRIEND1")));
    show(nullptr);
    base::Task<QVariant> closed = push(make<PlatformAuthPage>(true));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(field("auth-invite").text(), QStringLiteral("FRIEND1"));
    EXPECT_TRUE(shows("Filled in"));
    EXPECT_TRUE(has("auth-invite-gift"));
    EXPECT_FALSE(enabled<orlith::FilledButton>("auth-submit"));

    // Submitting the invitation field runs the checks in order.
    struct Case {
        const char *email, *password, *confirm, *code;
        bool terms;
        const char* error;
    };
    // Most rows break several rules, and the message must be that of the first one broken. In the
    // second, the password has 7 characters, the code is bad and the terms are open, so the length
    // is reported. The third counts its spaces: " 234567 " has 8 characters and passes, while "
    // 234567" has 7 and doesn't match, so passwords are compared untrimmed.
    const Case cases[] = {
        {"nope", "12345678", "12345678", "123456", false, "Enter a valid email address."},
        {"a@b.cn", "1234567", "1234567", "x", false,
         "Use at least 8 characters for your password."},
        {"a@b.cn", " 234567 ", " 234567", "x", false, "The passwords do not match."},
        {"a@b.cn", " 234567 ", " 234567 ", "12345", false, "Enter the 6-digit email code."},
        {"a@b.cn", " 234567 ", " 234567 ", "123456", false,
         "Read and accept the terms and privacy policy."},
    };
    for (const Case& c : cases) {
        type("auth-email", c.email);
        type("auth-password", c.password);
        type("auth-confirm", c.confirm);
        type("auth-code", c.code);
        // The submit button is disabled until the terms are accepted, so the checks are reached
        // through the field's own submit action. The view is looked up anew in each round, since a
        // rebuild may have replaced it.
        const auto& invite = static_cast<const PlatformAuthField&>(byKey("auth-invite")->view());
        invite.options.onSubmitted(invite.options.controller->text());
        t.pump(10ms);
        engine::Element* e = byKey("auth-error");
        EXPECT_TRUE(shows(c.error))
            << c.error << " / "
            << (e ? static_cast<const InlineMessage&>(e->view()).text.toStdString() : "none");
    }
    EXPECT_EQ(count("POST passport/app/register"), 0u);

    // The fields still hold the last row, which lacked nothing but the terms, so ticking them is
    // enough to enable the button.
    tapKey("auth-terms");
    EXPECT_TRUE(enabled<orlith::FilledButton>("auth-submit"));
    tapKey("auth-submit");
    settle();
    const base::Json body = w.bodiesOf("POST passport/app/register").at(0);
    EXPECT_EQ(body["invite_code"], "FRIEND1");
    // The code came from the captured link and wasn't edited, hence "global"; a code typed by hand
    // goes as "form".
    EXPECT_EQ(body["invite_source"], "global");
    EXPECT_EQ(body["email_code"], "123456");
    // Sent with its spaces, unlike the e-mail address: trimming would change the password that the
    // user chose.
    EXPECT_EQ(body["password"], " 234567 ");
    ASSERT_TRUE(closed.done());
    EXPECT_TRUE(w.account().token());
    EXPECT_EQ(w.run(inviteStore()->read()), std::nullopt);
}

TEST_F(SignInFlowsTest, ATypedInvitationGoesAsFormAndTheDeviceLimitShowsThePanel) {
    w.run(inviteStore()->capture(QUrl("velquin://invite?code=FRIEND1")));
    // Refuses the registration with a ticket and a device list, which has to lead to the device
    // choice and not to an error on the form.
    w.routes["POST passport/app/register"] = [](const net::HttpRequest&, const base::Json&) {
        return Answer{403,
                      {{"code", "DEVICE_LIMIT_EXCEEDED"},
                       {"message", "Limit"},
                       {"data",
                        {{"login_ticket", "t1"},
                         {"limit", 1},
                         {"used", 1},
                         {"devices", {device(7, "Old PC")}}}}}};
    };
    options["is_email_verify"] = 0;
    show(nullptr);
    open(make<PlatformAuthPage>(true));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_FALSE(has("auth-code"));
    type("auth-email", "a@b.cn");
    type("auth-password", "password1");
    type("auth-confirm", "password1");
    // Overwrites the filled-in FRIEND1, so the gift mark goes away and the source changes with it.
    type("auth-invite", "MINE22");
    EXPECT_FALSE(has("auth-invite-gift"));
    tapKey("auth-terms");
    tapKey("auth-submit");
    settle();
    const base::Json body = w.bodiesOf("POST passport/app/register").at(0);
    EXPECT_EQ(body["invite_code"], "MINE22");
    EXPECT_EQ(body["invite_source"], "form");
    EXPECT_TRUE(has("login-limit"));
    EXPECT_TRUE(shows("Old PC"));
    // Going back returns to the form as it was left, with the typed code and without an error from
    // the refused attempt.
    tapKey("limit-back");
    t.pumpAndSettle();
    EXPECT_FALSE(has("login-limit"));
    EXPECT_FALSE(has("auth-error"));
    EXPECT_EQ(field("auth-invite").text(), QStringLiteral("MINE22"));
    // Not used: the captured code stays.
    EXPECT_EQ(w.run(inviteStore()->read()), std::optional<std::string>("FRIEND1"));
}

TEST_F(SignInFlowsTest, AResetKeepsThePageWithItsNoticeAndEmptiesThePasswords) {
    show(nullptr);
    open(make<PlatformAuthPage>(false));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_FALSE(has("auth-terms"));
    type("auth-email", "demo@velquin.test");
    type("auth-code", "654321");
    type("auth-password", "new-password");
    type("auth-confirm", "new-password");
    tapKey("auth-submit");
    // Checked before settle(), because the busy text is gone once the answer has been handled.
    EXPECT_TRUE(shows("Resetting your password…"));
    settle();
    // Compares the whole body, so a field that belongs to registration, such as an invitation,
    // would fail the test too.
    EXPECT_EQ(w.bodiesOf("POST passport/auth/forget").at(0),
              (base::Json{{"email", "demo@velquin.test"},
                          {"password", "new-password"},
                          {"email_code", "654321"}}));
    EXPECT_TRUE(shows("Password updated. Sign in with your new password."));
    EXPECT_FALSE(t.findByType<PlatformAuthPage>().empty());
    // Passwords and the code are spent and get cleared; the address stays, since it is needed for
    // signing in next.
    EXPECT_TRUE(field("auth-password").text().isEmpty());
    EXPECT_TRUE(field("auth-confirm").text().isEmpty());
    EXPECT_TRUE(field("auth-code").text().isEmpty());
    EXPECT_EQ(field("auth-email").text(), QStringLiteral("demo@velquin.test"));
}

TEST_F(SignInFlowsTest, TheWebCheckOpensTheConsolePage) {
    // With the web check on, the page can't finish in the app: the form's fields and its submit
    // button give way to one button that opens the browser.
    options["is_captcha"] = 1;
    show(nullptr);
    open(make<PlatformAuthPage>(false));
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_FALSE(has("auth-submit"));
    EXPECT_FALSE(has("auth-email"));
    tapKey("auth-web");
    w.loop.runUntilIdle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/zhs/account/forget/")))
        << opened[0].toStdString();
}

// ---- Google ----

TEST_F(SignInFlowsTest, GoogleBacksOffAndTriesAgainUntilCancelled) {
    options["google_login_desktop"] = {{"enabled", true}};
    browserMode = Browser::timesOut;
    show(nullptr);
    open(make<PlatformLoginPage>());
    w.loop.runUntilIdle();
    t.pump(10ms);
    ASSERT_TRUE(enabled<orlith::OutlinedButton>("google-submit"));
    // In this mode the browser call fails at once, so the time between openings is purely the
    // page's own waiting.
    press<orlith::OutlinedButton>("google-submit");
    w.loop.runUntilIdle();
    EXPECT_EQ(browserOpens, 1);
    EXPECT_TRUE(shows("Continue in your browser…"));
    // Waits of 2, 4, 8, 16 s, then 32 s for every later attempt, with no limit on attempts.
    for (int wait : {2, 4, 8, 16, 32, 32, 32}) {
        const int before = browserOpens;
        // (The press's frames took 60 ms of the first wait.)
        w.loop.advance(base::Millis(wait * 1000 - 100));
        EXPECT_EQ(browserOpens, before) << wait;
        w.loop.advance(base::Millis(100));
        EXPECT_EQ(browserOpens, before + 1) << wait;
    }
    t.pump(10ms);
    EXPECT_EQ(browserOpens, 8);
    EXPECT_FALSE(shows("Google sign-in timed out. Please try again."));
    EXPECT_TRUE(shows("Continue in your browser…"));
    // 320 seconds hold ten waits of 32 seconds: 8 openings become 18.
    w.loop.advance(base::Millis(320'000));
    EXPECT_EQ(browserOpens, 18);
    // Cancelling ends the attempts; a new press starts over.
    press<orlith::TextButton>("google-cancel");
    // Longer than the longest wait of 32 seconds, so an attempt still scheduled would show up in
    // the count.
    w.loop.advance(base::Millis(60'000));
    EXPECT_EQ(browserOpens, 18);
    EXPECT_TRUE(shows("Continue with Google"));
    press<orlith::OutlinedButton>("google-submit");
    EXPECT_EQ(browserOpens, 19);
    press<orlith::TextButton>("google-cancel");
    w.loop.advance(base::Millis(60'000));
    EXPECT_EQ(browserOpens, 19);
}

TEST_F(SignInFlowsTest, GoogleVerificationKeepsTheAuthorisationAndMailsOnceAMinute) {
    options["google_login_desktop"] = {{"enabled", true}};
    // The answer depends on the request: without a code it asks for verification of the address,
    // with one it signs in. Both exchanges therefore run through the same route.
    w.routes["POST passport/app/google/login"] = [this](const net::HttpRequest&,
                                                        const base::Json& body) {
        if (!body.contains("email_code"))
            return Answer{
                200,
                {{"data",
                  {{"requires_email_verification", true}, {"email", "demo@velquin.test"}}}}};
        return Answer{200, {{"data", {{"auth_data", "Bearer g1"}, {"is_new_user", false}}}}};
    };
    show(nullptr);
    base::Task<QVariant> closed = push(make<PlatformLoginPage>());
    w.loop.runUntilIdle();
    t.pump(10ms);
    press<orlith::OutlinedButton>("google-submit");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Verify demo@velquin.test to link your existing account."));
    EXPECT_TRUE(has("google-cancel"));
    press<orlith::TextButton>("google-send-code");
    w.loop.runUntilIdle();
    t.pump(10ms);
    // press() fails on a button without an action, so this button stays enabled during the
    // cooldown, and the repeat is held back by the action itself. The registration page's button
    // is disabled instead.
    press<orlith::TextButton>("google-send-code");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_EQ(count("POST passport/comm/sendEmailVerify"), 1u);
    EXPECT_TRUE(shows("Verification code sent. Check your email."));

    type("google-code", "123456");
    press<orlith::OutlinedButton>("google-submit");
    w.loop.runUntilIdle();
    t.pumpAndSettle();
    // One browser opening for two exchanges: the second sends the code together with the kept
    // challenge c1, so the user isn't sent through the browser again.
    EXPECT_EQ(browserOpens, 1);
    const auto exchanges = w.bodiesOf("POST passport/app/google/login");
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[1]["email_code"], "123456");
    EXPECT_EQ(exchanges[1]["challenge"], "c1");
    EXPECT_EQ(exchanges[1]["installation_id"], "inst-1");
    ASSERT_TRUE(closed.done());
    EXPECT_EQ(closed.result(), QVariant(true));
    EXPECT_EQ(w.account().token(), "Bearer g1");
}

TEST_F(SignInFlowsTest, CancellingTheBrowserWaitReturnsToIdleWithoutAMessage) {
    options["google_login_desktop"] = {{"enabled", true}};
    // The browser call stays pending until it is cancelled, which keeps the page in its waiting
    // state for the checks.
    browserMode = Browser::waits;
    show(nullptr);
    open(make<PlatformLoginPage>());
    w.loop.runUntilIdle();
    t.pump(10ms);
    press<orlith::OutlinedButton>("google-submit");
    EXPECT_TRUE(shows("Continue in your browser…"));
    press<orlith::TextButton>("google-cancel");
    w.loop.runUntilIdle();
    t.pump(10ms);
    EXPECT_TRUE(shows("Continue with Google"));
    // The cancelled call still ends in an exception with a text, but the user asked for it, so the
    // page goes back to idle and shows none.
    EXPECT_FALSE(has("google-message"));
    EXPECT_FALSE(has("google-cancel"));
    EXPECT_EQ(count("POST passport/app/google/login"), 0u);
    // Without the switch the control takes no space.
    options.erase("google_login_desktop");
    // The config was read when the page opened, so erasing the option takes effect only after this
    // refresh fetches it again.
    w.run(w.container->notifier(platformPublicConfigProvider).refresh());
    t.pump(10ms);
    EXPECT_FALSE(has("google-submit"));
}

}  // namespace
}  // namespace velquin
