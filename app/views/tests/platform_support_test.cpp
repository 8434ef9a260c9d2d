// The live chat, the ticket link and the support rows on screen, over the account tests'
// service double and a scripted browser engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/application.h"
#include "app/common/preferences.h"
#include "app/common/shell/dialog.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/tests/account_fixture.h"
#include "app/state.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/platform_web_view.h"
#include "app/views/platform_support.h"
#include "app/views/tests/app_scopes.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "platform/web_view.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kChat =
    "<html><head><title>Velquin chat</title></head><body>hi</body></html>";

// Banners and alerts land in the same list, so a check that banners is empty rules out both kinds
// of message, and an alert's second string is dropped.
class RecordingUi final : public StateUi {
public:
    void showErrorBanner(const QString& text) override { banners.push_back(text); }
    void showAlert(const QString& text, const QString&) override { banners.push_back(text); }
    QString userFacingMessage(const std::exception_ptr& error) override {
        try {
            // Rethrowing is the only way to read a message out of an exception_ptr. Only types
            // derived from std::exception are caught here; anything else would pass on to the
            // caller.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }
    QString tipTitle() override { return QStringLiteral("Tip"); }
    std::vector<QString> banners;
};

// Keeps the payload alone; the level and the third string are dropped, so tests can match log text
// but not its severity.
class RecordingLog final : public AppLogTarget {
public:
    bool attached() const override { return true; }
    void addLog(base::LogLevel, const std::string& payload, const std::string&) override {
        lines.push_back(payload);
    }
    std::vector<std::string> lines;
};

// Swaps process-wide hooks (web engine, state UI, log target, support directory, URL launcher) for
// doubles owned by the fixture. The saved values must go back in TearDown, since the UI and log
// hooks hold raw pointers to members that die with the test.
class SupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        previousEngine = platform::setSystemWebEngine(engine);
        previousUi = setStateUi(&ui);
        previousLog = CommonPrint::setTarget(&log);
        previousSupport = AppPath::supportDirectory;
        // The chat's browser data folder is made under this directory, so each test starts with an
        // empty one inside its own temporary directory.
        AppPath::supportDirectory = [p = dir.path()]() -> base::Task<fs::path> { co_return p; };
        dialogs().setUrlLauncher([this](QString url) { return record(this, std::move(url)); });
        makeWorld();
    }
    // The order matters: pumping a tiny box first unmounts the pages while the tester, the world
    // and the fake engine still exist. The tester goes next, then the world whose container the
    // tree was using, and the global hooks last. The check on tester covers a test that never
    // called show().
    void TearDown() override {
        if (tester) {
            T().pumpView(make<engine::SizedBox>(1.0, 1.0));
            T().pumpAndSettle();
        }
        tester.reset();
        w.reset();
        dialogs().setUrlLauncher({});
        AppPath::supportDirectory = previousSupport;
        setStateUi(previousUi);
        CommonPrint::setTarget(previousLog);
        platform::setSystemWebEngine(previousEngine);
    }

    void makeWorld() {
        w = std::make_unique<testing::AccountWorld>(
            true,
            std::vector<reactive::Override>{platformNotificationPreferencesProvider.overrideWith(
                [this](reactive::Ref&) -> PlatformNotificationPreferences {
                    // The provider's value is a function, not the preferences themselves, so the
                    // file is opened on the first request for it and not while the world is being
                    // built.
                    return std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
                        [this] { return openPrefs(this); });
                })},
            [](PlatformConfig& c) {
                // These hosts tell the paths apart in the assertions: chat sessions go to the
                // support origin, "Open in browser" goes to the website, and the ticket link
                // answered below is on the console origin.
                c.supportOrigin = "https://support.velquin.test";
                c.websiteOrigin = "https://www.velquin.test";
                c.consoleOrigins = {"https://console.velquin.test"};
            });
        // Reads the fixture's flags through this at each request, so a test can change
        // sessionFails between a failure and its Retry without registering the route again. The
        // request is recorded before the failure check, so lastSession also holds one that was
        // refused.
        auto session = [this](const net::HttpRequest& r, const base::Json&) -> testing::Answer {
            ++sessionCalls;
            lastSession = r;
            if (sessionFails)
                return {400, {{"message", "down"}}};
            return {200, {{"data", {{"html", kChat}, {"visitor_key", "v-1"}}}}, sessionDelayMs};
        };
        // Guest and account share one answer; which of them was asked shows only in
        // lastSession.url and its headers.
        w->routes["POST guest/support/session"] = session;
        w->routes["POST user/support/session"] = session;
        w->routes["POST user/getQuickLoginUrl"] = [this](const net::HttpRequest&,
                                                         const base::Json&) -> testing::Answer {
            return {200,
                    {{"data", "https://console.velquin.test/#/login?verify=v&redirect=ticket"}},
                    ticketDelayMs};
        };
    }
    // A static coroutine taking self as a parameter: parameters are kept in the coroutine's frame,
    // whereas a coroutine lambda's captures live in the closure object and could be gone when it
    // resumes.
    static base::Task<bool> record(SupportTest* self, QString url) {
        self->opened.push_back(std::move(url));
        co_return self->launches;
    }
    static base::Task<SharedPreferences*> openPrefs(SupportTest* self) {
        // Opened once per test and then reused, so every reader sees the same preferences. The
        // fixture keeps ownership and callers get a plain pointer, valid until the fixture is
        // destroyed.
        if (!self->prefs) {
            self->store = std::make_unique<AtomicFilePreferencesStore>(
                base::RealFileOps::instance(),
                [p = self->dir / "prefs.json"]() -> base::Task<fs::path> { co_return p; });
            base::Task<std::unique_ptr<SharedPreferences>> open =
                SharedPreferences::open(*self->store);
            self->prefs = co_await std::move(open);
        }
        co_return self->prefs.get();
    }

    // On a phone the page itself is the home page.
    void show(engine::Size size = {1280, 880}, bool mobile = false) {
        tester.reset();
        tester = std::make_unique<engine::ViewTester>(size);
        // The text lookups in the tests are English, so both the localizations loaded here and the
        // app's locale are fixed to "en".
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
        // The builder wraps the navigator itself, so pages pushed later get the same size and
        // phone flag as the home page.
        o.builder = [size, mobile](engine::BuildContext&, engine::ViewPtr nav) -> engine::ViewPtr {
            return make<orlith::ViewScope>(size, mobile, engine::Size(0, 0), std::move(nav));
        };
        if (mobile)
            o.home = make<PlatformSupportPage>();
        else
            o.home = make<reactive::Consumer>(
                [this](engine::BuildContext& context, reactive::ViewRef& ref) {
                    // Kept so that tests can call showPlatformSupportPage as a view would. It is
                    // set only in the desktop layout: after show() with mobile true it is still
                    // null, and openChat() can't be used.
                    callerContext = &context;
                    callerRef = &ref;
                    PlatformSupportSection::Options section;
                    return make<PlatformSupportSection>(section);
                },
                engine::valueKey("caller"));
        // The tree is given the world's own container, so a login or logout run through the world
        // reaches the views on screen.
        T().pumpView(make<reactive::ProviderScope>(
            *w->container,
            make<ScreenLinksScope>(
                testing::appLinks(),
                make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
        T().pump(100ms);
    }
    // Alternates between the event loop and the frames, because a finished request can call for a
    // rebuild and a rebuild can start another request. Four rounds is a fixed limit: a longer
    // chain of such steps would need more.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            w->loop.runUntilIdle();
            T().pumpAndSettle();
        }
    }
    // The returned task stays pending while the page is open and completes when it closes, so
    // tests read closed.done() to learn whether the page is still there. Tests with no interest in
    // that detach it.
    base::Task<void> openChat() {
        base::Task<void> closed = showPlatformSupportPage(*callerContext);
        settle();
        return closed;
    }
    void signIn() {
        w->run(w->account().login("demo@velquin.test", "pass"));
        settle();
    }
    bool shows(const char* text) { return !T().findByText(QString::fromUtf8(text)).empty(); }
    engine::Element* byKey(const char* key) {
        return T().find(T().findByKey(engine::valueKey(key)));
    }
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        // A failed ASSERT returns from this helper only, and the test body carries on after it. It
        // also requires the helper to return void.
        ASSERT_NE(e, nullptr) << key;
        T().tap(e);
        settle();
    }
    void tapText(const char* text) {
        engine::Element* e = T().find(T().findByText(QString::fromUtf8(text)));
        ASSERT_NE(e, nullptr) << text;
        T().tap(e);
        settle();
    }
    engine::ViewTester& T() { return *tester; }
    // The bar actions of the frontmost page's scaffold, by tooltip.
    const Scaffold* frontScaffold() {
        // Takes the last scaffold found as the front page. The pointer leads into the current view
        // tree, so fetch it again after anything that can rebuild or close a page.
        const auto all = T().findByType<Scaffold>();
        return all.empty() ? nullptr : &static_cast<const Scaffold&>(all.back()->view());
    }
    // Gives an empty function both when no action has this tooltip and when the action is
    // disabled, so EXPECT_FALSE(barAction("Back")) accepts either.
    std::function<void()> barAction(const char* tooltip) {
        if (const Scaffold* s = frontScaffold())
            for (const auto& a : s->options.actions)
                if (a.tooltip == QString::fromUtf8(tooltip) && a.onPressed)
                    return *a.onPressed;
        return {};
    }
    void runBarAction(const char* tooltip) {
        // Holds a copy of the callback, because running it can rebuild the scaffold that owns the
        // original.
        std::function<void()> action = barAction(tooltip);
        ASSERT_TRUE(action) << tooltip;
        action();
        settle();
    }
    bool chatShown() { return shows("Velquin chat"); }
    // The name is compared exactly, case included. A missing header gives nullopt, which stays
    // distinct from a header with an empty value.
    std::optional<std::string> header(const char* name) {
        for (const auto& [k, v] : lastSession.headers)
            if (k == name)
                return v;
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so being first keeps the directory until the
    // preferences and their store, whose file is inside it, are gone.
    const base::ScopedTempDir dir{"velquin-support-view"};
    // Shares its name with the engine namespace. Names followed by :: are looked up among
    // namespaces and types only, so engine::Size and the like still work inside the class.
    std::shared_ptr<platform::FakeWebEngine> engine = std::make_shared<platform::FakeWebEngine>();
    std::shared_ptr<platform::WebEngine> previousEngine;
    StateUi* previousUi = nullptr;
    AppPath::DirectoryLookup previousSupport;
    RecordingUi ui;
    RecordingLog log;
    AppLogTarget* previousLog = nullptr;
    // Declared before prefs, which is opened on this store, so that prefs is destroyed first.
    std::unique_ptr<AtomicFilePreferencesStore> store;
    std::unique_ptr<SharedPreferences> prefs;
    std::unique_ptr<testing::AccountWorld> w;
    std::unique_ptr<engine::ViewTester> tester;
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();
    engine::BuildContext* callerContext = nullptr;
    reactive::ViewRef* callerRef = nullptr;
    std::vector<QString> opened;
    bool launches = true;
    bool sessionFails = false;
    int sessionDelayMs = 0;
    int ticketDelayMs = 0;
    int sessionCalls = 0;
    net::HttpRequest lastSession;
};

TEST_F(SupportTest, AGuestChatsAndSigningOutEndsTheAccountsChat) {
    show();
    base::Task<void> closed = openChat();
    ASSERT_TRUE(chatShown());
    EXPECT_EQ(lastSession.url, "https://support.velquin.test/api/v1/guest/support/session");
    EXPECT_EQ(header("X-Support-Client"), "velquin");
    ASSERT_NE(engine->latest(), nullptr);
    EXPECT_EQ(engine->latest()->options.origin.toString(), "https://support.velquin.test/");
    EXPECT_EQ(engine->latest()->history.front().toString(), "https://support.velquin.test/");
    // The folder is handed to the engine even for a guest; it is the off-the-record flag checked
    // next that differs from the account's chat.
    EXPECT_EQ(engine->environments.at(0), dir / "support-chat-webview");
    EXPECT_TRUE(engine->offTheRecord.at(0));  // a guest's chat keeps nothing on disk
    EXPECT_FALSE(shows("Open in browser"));   // only on the failure panels
    EXPECT_TRUE(engine->latest()->visible);
    navigatorKey->currentState()->maybePop();
    settle();
    EXPECT_TRUE(closed.done());

    // Signed in: the account's session, with its token.
    signIn();
    base::Task<void> again = openChat();
    ASSERT_TRUE(chatShown());
    EXPECT_EQ(lastSession.url, "https://support.velquin.test/api/v1/user/support/session");
    EXPECT_EQ(header("Authorization"), w->account().token());
    EXPECT_FALSE(engine->offTheRecord.back());
    // Counted before the logout so that the view made by Retry can be told apart. If it is 2,
    // Retry must bring it to 3, and slot 1, the account's view, must be null because that view was
    // destroyed.
    const int views = engine->viewsMade();

    // Signing out during the chat fails it; Retry makes a guest chat in a fresh view.
    w->run(w->account().logout());
    settle();
    EXPECT_FALSE(chatShown());
    EXPECT_TRUE(shows("Unable to contact the platform. Please try again."));
    EXPECT_TRUE(shows("Open in browser"));
    // This key belongs to the panel for a failed session, where Retry asks for a new one. Failures
    // of the web view itself have their own panel and the key "web-view-retry".
    tapKey("support-retry");
    ASSERT_TRUE(chatShown());
    EXPECT_EQ(lastSession.url, "https://support.velquin.test/api/v1/guest/support/session");
    EXPECT_EQ(engine->viewsMade(), views + 1);
    EXPECT_EQ(engine->views.at(static_cast<std::size_t>(views - 1)), nullptr);

    // "Open in browser" leads to the website's support address.
    engine->httpStatus = 502;
    // The code on screen is a prefix plus the engine's status, so 502 gives WV_HTTP_502.
    runBarAction("Refresh");
    EXPECT_TRUE(shows("WV_HTTP_502"));
    tapKey("web-view-open-in-browser");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://www.velquin.test/zhs/?support=1");
}

TEST_F(SupportTest, AFailedSessionAndThePhoneLayoutOfferNoBrowserOnAPhone) {
    sessionFails = true;
    show({600, 880}, true);
    // show() pumps just 100 ms; this lets the session request end and the failure panel appear.
    settle();
    EXPECT_TRUE(shows("Unable to contact the platform. Please try again."));
    EXPECT_FALSE(shows("Open in browser"));
    // The failed page closes with the same cross as the chat's own page, not a back arrow.
    ASSERT_TRUE(frontScaffold());
    EXPECT_TRUE(frontScaffold()->options.onClose);
    sessionFails = false;
    tapKey("support-retry");
    ASSERT_TRUE(chatShown());
    EXPECT_TRUE(frontScaffold()->options.onClose);
    engine->loadErrorKind = QStringLiteral("Certificate");
    runBarAction("Refresh");
    EXPECT_TRUE(shows("WV_LOAD_Certificate"));
    EXPECT_FALSE(shows("Open in browser"));
    // The failure panel offers its own retry, so the bar's Refresh is gone or disabled while it
    // shows.
    EXPECT_FALSE(barAction("Refresh"));
}

TEST_F(SupportTest, TheChatStaysHiddenBehindTheActivityIndicatorUntilItsFirstLoadEnds) {
    // Must be set before the chat opens, since the first load starts as part of opening. Every
    // load then waits for an explicit finish().
    engine->holdLoads = true;
    show();
    base::Task<void> closed = openChat();
    platform::FakeWebEngine::View* view = engine->latest();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->loading);
    // The native view lies over everything the page draws: a blank white pane, if placed.
    EXPECT_FALSE(view->visible);
    EXPECT_FALSE(T().findByType<orlith::ActivityIndicator>().empty());
    view->finish();
    settle();
    EXPECT_TRUE(view->visible);
    EXPECT_TRUE(T().findByType<orlith::ActivityIndicator>().empty());
    // A later navigation keeps the page in sight.
    EXPECT_TRUE(view->follow(QUrl("https://support.velquin.test/faq")));
    settle();
    EXPECT_TRUE(view->visible);
    view->finish();
    settle();
    EXPECT_FALSE(closed.done());
}

TEST_F(SupportTest, TheWebViewGoesBackInItsHistoryThenCloses) {
    show();
    base::Task<void> closed = openChat();
    platform::FakeWebEngine::View* view = engine->latest();
    ASSERT_NE(view, nullptr);
    // Another origin's link opens nothing; a link within the origin enables Back.
    EXPECT_FALSE(view->follow(QUrl("https://evil.test/")));
    settle();
    EXPECT_FALSE(barAction("Back"));
    EXPECT_TRUE(view->follow(QUrl("https://support.velquin.test/faq")));
    settle();
    ASSERT_TRUE(barAction("Back"));
    runBarAction("Back");
    // The history held the origin and /faq; going back leaves the origin alone, which is why Back
    // is no longer offered.
    EXPECT_EQ(view->history.size(), 1u);
    EXPECT_FALSE(barAction("Back"));
    EXPECT_FALSE(closed.done());
    // Without history the scaffold's back closes the page.
    frontScaffold()->options.onBack();
    settle();
    EXPECT_TRUE(closed.done());
}

TEST_F(SupportTest, WithoutAnEngineTheViewFailsWithItsInitCode) {
    // No version means no installed runtime. Preparation stops there, before an environment is
    // made, so the list of environments stays empty.
    engine->version.reset();
    show();
    openChat().detach();
    EXPECT_TRUE(shows("WV_INIT_RuntimeUnavailable"));
    EXPECT_TRUE(shows("Retry"));
    EXPECT_TRUE(engine->environments.empty());
    engine->version = QStringLiteral("fake 2.0");
    tapKey("web-view-retry");
    EXPECT_TRUE(chatShown());

    // A fresh view whose engine refuses to load the origin.
    engine->httpStatus = 500;
    runBarAction("Refresh");
    EXPECT_TRUE(shows("WV_HTTP_500"));
    // Cleared so that the refused navigation is the only failure left for the next retry to
    // report.
    engine->httpStatus.reset();
    engine->refuseNavigation = true;
    tapKey("web-view-retry");
    EXPECT_TRUE(shows("WV_NAV"));
    EXPECT_EQ(engine->environments.size(), 1u);  // retries reuse the environment
    const std::vector<std::string> expected{
        "WebView preparation failed: WebView2 runtime unavailable",
        "WebView navigation failed: navigation refused"};
    // Matches by substring anywhere in the log, so other lines and added prefixes don't matter.
    for (const std::string& line : expected)
        EXPECT_NE(std::find_if(log.lines.begin(), log.lines.end(),
                               [&](const std::string& l) { return l.find(line) != l.npos; }),
                  log.lines.end())
            << line;
}

TEST_F(SupportTest, TheChatFolderIsEmptiedForAnotherAccount) {
    show();
    openChat().detach();
    ASSERT_TRUE(chatShown());
    const fs::path folder = dir / "support-chat-webview";
    // Stands in for browser data. The folder must exist by now: std::ofstream creates no
    // directories and fails without an exception.
    std::ofstream(folder / "Cookies") << "guest";
    navigatorKey->currentState()->maybePop();
    settle();

    signIn();
    // The last chat here was a guest's, so opening one for the signed-in account must empty the
    // folder first.
    openChat().detach();
    ASSERT_TRUE(chatShown());
    EXPECT_FALSE(fs::exists(folder / "Cookies"));
    std::ofstream(folder / "Cookies") << "demo";
    navigatorKey->currentState()->maybePop();
    settle();

    // The same account again keeps its cookies.
    openChat().detach();
    ASSERT_TRUE(chatShown());
    EXPECT_TRUE(fs::exists(folder / "Cookies"));
}

TEST_F(SupportTest, TicketsAskAGuestToSignInAndOpenOnlyForTheSameAccount) {
    show();
    EXPECT_TRUE(shows("Support tickets"));
    // A guest's tap leads to the login page, and dismissing that page must not go on to open the
    // tickets.
    tapText("Support tickets");
    EXPECT_TRUE(opened.empty());  // the login page is up
    navigatorKey->currentState()->maybePop();
    settle();
    EXPECT_TRUE(opened.empty());

    signIn();
    tapText("Support tickets");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://console.velquin.test/#/login?verify=v&redirect=ticket");

    // Signed out while the link was being asked for: nothing opens, no error shown.
    ticketDelayMs = 500;
    // The second argument asks for the tickets instead of the chat. The account is still signed in
    // at this point, so the link request starts and is waiting on its 500 ms delay when the logout
    // runs.
    base::Task<void> ticket = showPlatformSupportPage(*callerContext, true);
    w->run(w->account().logout());
    // Moves time past the 500 ms delay so the late answer arrives. It belongs to an account no
    // longer signed in, so opened keeps its one earlier entry.
    T().pump(1s);
    settle();
    EXPECT_TRUE(ticket.done());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(ui.banners.empty());

    // A caller that skips the gate: the error banner.
    w->run(showPlatformSupportPage(*callerContext, true));
    ASSERT_EQ(ui.banners.size(), 1u);
    EXPECT_EQ(ui.banners[0], "Unable to contact the platform. Please try again.");
}

}  // namespace
}  // namespace velquin
