// The notification centre, its detail page, the notice strip, the pop-ups and the actions on
// screen over the account tests' service double, as a guest and signed in.

#include <gtest/gtest.h>

#include "app/common/local_notification_service.h"
#include "app/common/preferences.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/tests/recording_shell.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/tests/account_fixture.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/platform_login.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/platform_notification_popup.h"
#include "app/views/platform_notifications.h"
#include "app/views/simple/navigation.h"
#include "app/views/tests/app_scopes.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/root_page.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using base::Json;
using engine::make;
using engine::ViewPtr;
using testing::Answer;
using namespace std::chrono_literals;

constexpr int64_t kStart = 1767225600;  // the virtual wall clock at the start
constexpr const char* kConsole = "https://console.velquin.test";
constexpr const char* kWebsite = "https://www.velquin.test";

// One feed entry published an hour before the start. Keys in extra replace the defaults or are
// added, at the top level only: {"read", true} adds a field, and a given "title" takes the place
// of "Title a".
Json item(const std::string& id, Json extra = Json::object()) {
    Json j = {{"id", id},
              {"title", "Title " + id},
              {"summary", "Summary " + id},
              {"published_at", kStart - 3600}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        j[it.key()] = it.value();
    }
    return j;
}

// The path is a parameter by value, so the coroutine's frame owns it. A lambda that was itself a
// coroutine would depend on its closure staying alive.
base::Task<std::filesystem::path> pathTask(std::filesystem::path p) {
    co_return p;
}

// Puts a root navigator with the app's scopes on screen and answers the notification requests from
// plain fields. A test sets items, unread or a failure flag, has the provider refresh, and then
// looks at the views and at what was recorded in launched, marked or windowShows. Routes read the
// fields when a request arrives, so a change shows with the next load. Work moves in virtual time
// through settle() and wait().
class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // The command shell is global. The old one is kept and put back in TearDown, or later
        // tests would hold a pointer into a destroyed fixture.
        previousShell_ = setCommandShell(&shell);
        store = std::make_unique<AtomicFilePreferencesStore>(
            base::RealFileOps::instance(), [p = dir / "prefs.json"] { return pathTask(p); });
        // Guests and signed-in users get the same feed. Failed loads are counted as well, so the
        // counter tells how often the service was asked and not how often it answered.
        auto feed = [this](const net::HttpRequest&, const Json&) {
            ++feedLoads;
            if (feedFails) {
                return Answer{500, {{"message", "down"}}, 50};
            }
            return Answer{
                200,
                {{"data", {{"items", items}, {"unread_count", unread}, {"server_time", kStart}}}},
                50};
        };
        w->routes["GET guest/notification/fetch"] = feed;
        w->routes["GET user/notification/fetch"] = feed;
        // Notes the ids it is sent and reports success, but leaves items as they are. A later load
        // therefore still describes an entry as the test wrote it.
        auto mark = [this](const net::HttpRequest&, const Json& body) {
            if (body.contains("ids")) {
                for (const auto& id : body["ids"]) {
                    marked.push_back(id.get<std::string>());
                }
            }
            return Answer{200, {{"data", true}}};
        };
        w->routes["POST user/notification/read"] = mark;
        w->routes["POST user/notification/read-all"] = mark;
        w->routes["POST user/notification/ack"] = [this](const net::HttpRequest&, const Json&) {
            return ackFails ? Answer{500, {{"message", "down"}}} : Answer{200, {{"data", true}}};
        };
        // Builds the one-time link from the requested redirect, so the launched address shows
        // which route was asked for. The origin and the delay are fields, for the tests of a
        // foreign origin and of a sign-out during the request.
        w->routes["POST user/getQuickLoginUrl"] = [this](const net::HttpRequest&,
                                                         const Json& body) {
            const std::string redirect = body.value("redirect", "");
            return Answer{200,
                          {{"data", quickOrigin + "/#/login?verify=once&redirect=" + redirect}},
                          quickDelayMs};
        };
        // Records the address in place of opening a browser, and reports success.
        links.notifications.launchWebsite = [this](QString url) -> base::Task<bool> {
            launched.push_back(url.toStdString());
            co_return true;
        };
        links.notifications.showWindow = [this] { ++windowShows; };
        // Plain texts stand in for the real pages, so a test can recognise where an action led.
        links.pages.lines = [] { return make<engine::Text>(QStringLiteral("lines page")); };
        links.pages.store = [] { return make<engine::Text>(QStringLiteral("store page")); };
    }
    void TearDown() override {
        // Views go first, then the work they left on the loop, and the shell last, so that work
        // still finds the fixture's shell.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        w->loop.runUntilIdle();
        setCommandShell(previousShell_);
    }

    // Takes a function and not a view, because the route builder can run more than once and needs
    // a view each time.
    void show(std::function<ViewPtr()> home) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [home](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return home(); },
                s);
        };
        // The navigator uses the app's own root key, so code that opens pages from the root lands
        // in this tree. The links are copied here, so changes to the field after show() have no
        // effect on the mounted app.
        t.pumpView(testing::withAppScopes(
            *w->container,
            make<orlith::BannerHost>(false, 0.0, make<engine::Navigator>(o, rootNavigatorKey())),
            {.size = {1280, 880}, .links = std::make_shared<const ScreenLinks>(links)}));
        settle();
    }
    void settle() {
        // An answer can ask for a frame and a frame can start more work, so the two take turns.
        // The whole call moves time by 6 x 100 + 600 = 1200 ms, which tests with exact timing have
        // to count in.
        for (int i = 0; i < 6; ++i) {
            w->loop.runUntilIdle();
            t.pump(100ms);
        }
        t.pump(600ms);
        w->loop.runUntilIdle();
    }
    // Virtual time for timers, with frames in between.
    // The tester's frames move the loop's virtual time.
    void wait(std::chrono::milliseconds total) {
        // Goes in steps of 100 ms, so a total that is not a multiple is rounded up: 250 ms takes
        // three steps.
        for (auto gone = 0ms; gone < total; gone += 100ms) {
            t.pump(100ms);
            w->loop.runUntilIdle();
        }
    }
    // Plain or selectable text.
    bool shows(const QString& text) {
        if (!t.findByText(text).empty()) {
            return true;
        }
        // Selectable text is a view of its own type, so the plain search is followed by a look at
        // each element's view.
        return !t.findAll([&](engine::Element& e) {
                     const auto* s = dynamic_cast<const engine::SelectableText*>(&e.view());
                     return s && s->text == text;
                 }).empty();
    }
    engine::Element* byKey(const QString& key) {
        return t.find(t.findByKey(engine::valueKey(key)));
    }
    // When the key is missing the ASSERT ends just this helper, and the calling test continues.
    // After the tap it settles, so 1.2 s have passed on return.
    void tapKey(const QString& key) {
        engine::Element* e = byKey(key);
        ASSERT_TRUE(e) << key.toStdString();
        t.tap(e);
        settle();
    }
    // Takes the last match in the tree, which is the uppermost when several pages of one type are
    // stacked, and null when there is none.
    template <class V>
    const V* top() {
        auto found = t.findByType<V>();
        return found.empty() ? nullptr : &static_cast<const V&>(found.back()->view());
    }
    // The depth of the root navigator. A test notes it before an action and can pop back to the
    // same page afterwards.
    size_t routes() { return rootNavigatorKey()->currentState()->history().size(); }
    // Needs a mounted root navigator, so call it after show().
    engine::BuildContext& root() { return *platformRootContext(); }
    void signIn() {
        w->run(w->account().login("demo@velquin.test", "pass"));
        settle();
    }
    void signOut() {
        w->run(w->account().logout());
        settle();
    }
    // Reads the provider's state and not the posted ids, so entries that the feed itself gave as
    // read are included.
    std::vector<std::string> readIds() {
        std::vector<std::string> out;
        for (const auto& i : w->container->read(platformNotificationsProvider).items) {
            if (i.read) {
                out.push_back(i.id);
            }
        }
        return out;
    }
    // The request-failed banner is on screen.
    bool failedBanner() { return shows(l10n.platformRequestFailed()); }

    // The members that the container points to are declared before w and so are destroyed after
    // it. The preferences and the notification service are handed out as plain pointers and must
    // last that long.
    base::ScopedTempDir dir{"velquin-notices-view"};
    std::unique_ptr<AtomicFilePreferencesStore> store;
    std::unique_ptr<SharedPreferences> prefs;
    std::shared_ptr<platform::FakeLocalNotifications> facility =
        std::make_shared<platform::FakeLocalNotifications>();
    std::unique_ptr<LocalNotificationService> toasts;
    std::shared_ptr<PlatformService> service;

    // Opens the preferences at the first request and gives the same object to later ones. The
    // fixture keeps ownership, so callers must not delete it.
    static base::Task<SharedPreferences*> openPrefs(NoticesTest* self) {
        if (!self->prefs) {
            self->prefs = co_await SharedPreferences::open(*self->store);
        }
        co_return self->prefs.get();
    }

    // The overrides refer to the fixture and run when a provider is first read, not while the
    // world is built.
    std::unique_ptr<testing::AccountWorld> w = std::make_unique<testing::AccountWorld>(
        true,
        std::vector<reactive::Override>{
            platformNotificationPreferencesProvider.overrideWith(
                [this](reactive::Ref&) -> PlatformNotificationPreferences {
                    return std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
                        [this] { return openPrefs(this); });
                }),
            localNotificationServiceProvider.overrideWith(
                [this](reactive::Ref&) -> LocalNotificationService* {
                    // Created once, around the fake facility. A test can then click a notification
                    // on the facility and have the app's service receive it.
                    if (!toasts) {
                        toasts = std::make_unique<LocalNotificationService>(facility);
                    }
                    return toasts.get();
                }),
            // The account world's service with a website and a console origin.
            platformApiProvider.overrideWith([this](reactive::Ref&) {
                // Uses the storage and network of w, which exist only after the world is
                // constructed. The two origins differ so that a launched address tells whether it
                // went out with a session or without one.
                auto c = std::make_shared<PlatformConfig>();
                c->platformId = "velquin-test";
                c->apiOrigins = {"https://api-a.velquin.test"};
                c->websiteOrigin = kWebsite;
                c->consoleOrigins = {kConsole};
                service = std::make_shared<PlatformService>(c, "/tmp/velquin-notices-test",
                                                            *w->storage, w->http, w->http);
                return service;
            })});
    testing::RecordingShell shell;
    engine::ViewTester t{{1280, 880}};
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));

    // What the feed answers with. The unread count is set by hand and has to match the unread
    // entries of the test.
    Json items = Json::array();
    int64_t unread = 0;
    bool feedFails = false;
    bool ackFails = false;
    int feedLoads = 0;
    std::vector<std::string> marked;
    std::vector<std::string> launched;
    // Where the one-time link points. It starts at the console, which the app accepts, and a test
    // moves it elsewhere to see the link refused.
    std::string quickOrigin = kConsole;
    int quickDelayMs = 0;
    int windowShows = 0;
    // Starts from the app's real links, so whatever SetUp does not replace behaves as in the app.
    ScreenLinks links = appScreenLinks();

private:
    CommandShell* previousShell_ = nullptr;
};

ViewPtr blankHome() {
    return make<engine::Text>(QStringLiteral("home"));
}

// ---- actions ----

TEST_F(NoticesTest, ActionsLeadWhereTheirRouteSaysAndAskForASignInWhereNeeded) {
    // The cases share one mounted app, so each of them has to leave it as it was found.
    show(blankHome);
    // One action with the state it starts from and its expected result. An empty address means
    // that nothing may be launched, so a case with no login, tab, address or failure must have no
    // visible effect.
    struct Case {
        const char* name;
        bool signedIn;
        Json action;
        bool requireSession;
        // What follows: the login page, a page's text, a launched address, or the error banner.
        bool login;
        // The page to expect, for actions that stay inside the app.
        std::optional<PageLabel> tab;
        std::string address;
        bool failed;
    } cases[] = {
        {"devices needs a sign-in even with the flag false",
         false,
         {{"type", "client"}, {"route", "devices"}, {"requires_login", false}},
         false,
         true,
         std::nullopt,
         "",
         false},
        {"lines opens at once",
         false,
         {{"type", "client"}, {"route", "lines"}},
         false,
         false,
         PageLabel::simpleLines,
         "",
         false},
        {"lines with the flag asks first",
         false,
         {{"type", "client"}, {"route", "lines"}, {"requires_login", true}},
         false,
         true,
         std::nullopt,
         "",
         false},
        {"an unknown client route",
         false,
         {{"type", "client"}, {"route", "nowhere"}},
         false,
         false,
         std::nullopt,
         "",
         true},
        {"store", false, {{"type", "store"}}, false, false, PageLabel::simpleStore, "", false},
        {"plan without a session: the website origin with the route",
         false,
         {{"type", "web"}, {"route", "plan"}},
         false,
         false,
         std::nullopt,
         std::string(kWebsite) + "/#/plan",
         false},
        {"the tracking query follows the route",
         false,
         {{"type", "web"}, {"route", "plan?nc_link=abc123"}},
         false,
         false,
         std::nullopt,
         std::string(kWebsite) + "/#/plan?nc_link=abc123",
         false},
        {"plan from a banner needs the session",
         false,
         {{"type", "web"}, {"route", "plan"}},
         true,
         true,
         std::nullopt,
         "",
         false},
        {"plan with the flag, signed in: the quick sign-in link",
         true,
         {{"type", "web"}, {"route", "plan"}, {"requires_login", true}},
         false,
         false,
         std::nullopt,
         std::string(kConsole) + "/#/login?verify=once&redirect=plan",
         false},
        {"a campaign always takes the session",
         true,
         {{"type", "web"}, {"route", "promotion/spring-sale"}, {"requires_login", false}},
         false,
         false,
         std::nullopt,
         std::string(kConsole) + "/#/login?verify=once&redirect=promotion/spring-sale",
         false},
        {"dashboard needs the session",
         false,
         {{"type", "web"}, {"route", "dashboard"}},
         false,
         true,
         std::nullopt,
         "",
         false},
        {"a campaign with an upper-case letter",
         true,
         {{"type", "web"}, {"route", "promotion/Spring"}},
         false,
         false,
         std::nullopt,
         "",
         true},
        {"another query",
         false,
         {{"type", "web"}, {"route", "plan?x=1"}},
         false,
         false,
         std::nullopt,
         "",
         true},
        {"a url that is not https does nothing",
         false,
         {{"type", "url"}, {"url", "http://example.com"}},
         false,
         false,
         std::nullopt,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn) {
            signIn();
        }
        launched.clear();
        // Noted before the action, so the clean-up pops exactly the pages that the action pushed.
        const size_t before = routes();
        PlatformNotificationAction action = PlatformNotificationAction::fromJson(c.action);
        PlatformActionOptions options;
        // Set for actions that come from a banner. It asks for a session even where the action's
        // own flag does not: the same "plan" opens the website for a guest without it and the
        // login page with it.
        options.requireWebsiteSession = c.requireSession;
        // The task is let go because it may wait on a login page that this test leaves open. Its
        // effects are checked after settling.
        openPlatformNotificationAction(root(), action, options).detach();
        settle();
        // Compared in both directions, so a login page that should not have appeared fails the
        // case as well.
        EXPECT_EQ(top<PlatformLoginPage>() != nullptr, c.login);
        if (c.tab) {
            const QString page = *c.tab == PageLabel::simpleLines ? QStringLiteral("lines page")
                                                                  : QStringLiteral("store page");
            // An action may open the page on the navigator or switch the current tab, and either
            // counts as having arrived.
            EXPECT_TRUE(shows(page) || w->container->read(currentPageLabelProvider) == *c.tab);
        }
        if (c.address.empty()) {
            EXPECT_TRUE(launched.empty());
        } else {
            EXPECT_EQ(launched, std::vector<std::string>{c.address});
        }
        EXPECT_EQ(failedBanner(), c.failed);
        // Closes the login page or the opened page. A sign-in that the action still waits for ends
        // here without a session.
        while (routes() > before) {
            rootNavigatorKey()->currentState()->pop();
            settle();
        }
        // A tab chosen by this case would otherwise satisfy the check of the next one.
        w->container->notifier(currentPageLabelProvider).setState(PageLabel::simpleConnection);
        // Gives the error banner time to leave, or the next case would find it and seem to have
        // failed.
        wait(4000ms);
        if (c.signedIn) {
            signOut();
        }
    }
}

// A tapped banner of the connection page runs its action as a banner: a website page always
// with the session, so a guest signs in first.
TEST_F(NoticesTest, TheAppsBannerLinkOpensTheWebsiteWithTheSession) {
    show(blankHome);
    // The action carries no sign-in flag of its own, so the login page seen below comes from
    // opening it as a banner.
    PlatformNotificationItem banner;
    banner.title = "Spring sale";
    banner.action = PlatformNotificationAction::fromJson({{"type", "web"}, {"route", "plan"}});
    reactive::ViewRef ref(root(), std::function<void()>{});
    // Takes the app's own way of opening a banner, while the addresses are still recorded by the
    // links that show() mounted.
    const ScreenLinks app = appScreenLinks();
    app.notifications.openBanner(root(), ref, banner).detach();
    settle();
    EXPECT_NE(top<PlatformLoginPage>(), nullptr);
    EXPECT_TRUE(launched.empty());
    // Leaves the login page without signing in. The launched list later holds a single address,
    // which also proves that this abandoned attempt does not resume after the sign-in.
    rootNavigatorKey()->currentState()->pop();
    settle();

    signIn();
    app.notifications.openBanner(root(), ref, banner).detach();
    settle();
    EXPECT_EQ(launched, std::vector<std::string>{std::string(kConsole) +
                                                 "/#/login?verify=once&redirect=plan"});
}

TEST_F(NoticesTest, TheSessionOnlyGoesToTheConsoleAndNotAfterASignOut) {
    show(blankHome);
    signIn();
    // The flag makes the action ask for the one-time link, and the two parts below interfere with
    // that request.
    const auto plan = PlatformNotificationAction::fromJson(
        {{"type", "web"}, {"route", "plan"}, {"requires_login", true}});

    // A link the service placed on another origin is refused.
    quickOrigin = "https://evil.example";
    openPlatformNotificationAction(root(), plan).detach();
    settle();
    EXPECT_TRUE(launched.empty());
    // The refusal is reported to the user, as a link that opened nothing would look like a dead
    // button.
    EXPECT_TRUE(failedBanner());
    // The banner has to be gone before the second part, which expects none.
    wait(4000ms);

    // Signing out while the link is fetched opens nothing.
    quickOrigin = kConsole;
    // Keeps the request open for 500 ms. The next lines let 100 ms of it pass before the sign-out,
    // so the link arrives when its session is already gone.
    quickDelayMs = 500;
    openPlatformNotificationAction(root(), plan).detach();
    w->loop.advance(base::Millis(100));
    signOut();
    wait(1000ms);
    EXPECT_TRUE(launched.empty());
    // The user ended the session, so the dropped link is not shown as a failure.
    EXPECT_FALSE(failedBanner());
}

// A button needs a known type and a usable target: a route that is not empty, or an address with
// https. A store action needs no target. For example "client" with "lines" gets a button, and the
// unknown type "other" with the same route does not.
TEST(NotificationActionButtons, OnlyUsableActionsGetOne) {
    struct Case {
        Json action;
        bool button;
    } cases[] = {
        {Json::object(), false},
        {{{"type", "none"}}, false},
        {{{"type", "store"}}, true},
        {{{"type", "client"}, {"route", ""}}, false},
        {{{"type", "client"}, {"route", "lines"}}, true},
        {{{"type", "web"}, {"route", ""}}, false},
        {{{"type", "web"}, {"route", "plan"}}, true},
        {{{"type", "url"}, {"url", "http://example.com"}}, false},
        {{{"type", "url"}, {"url", "https://example.com"}}, true},
        {{{"type", "other"}, {"route", "lines"}}, false},
    };
    for (const Case& c : cases) {
        // Names the row by its JSON, since the cases have no title.
        SCOPED_TRACE(c.action.dump());
        PlatformNotificationItem i;
        i.action = PlatformNotificationAction::fromJson(c.action);
        EXPECT_EQ(hasNotificationAction(i), c.button);
    }
}

// ---- centre and detail ----

TEST_F(NoticesTest, TheCentreRefreshesMarksWhatItOpensAndFollowsTheFeed) {
    // Two unread entries and one read. The required pop-up of "b" is what gives its row the
    // "Important" mark.
    items = Json::array({item("a", {{"content_text", "Full text of a"}}),
                         item("b", {{"source", "system"},
                                    {"popup", {{"mode", "required"}, {"triggers", {"launch"}}}}}),
                         item("c", {{"read", true}})});
    unread = 2;
    show([] { return make<PlatformNotificationsPage>(); });
    // At least one load, not exactly one, because other parts of the app may ask for the feed as
    // well.
    EXPECT_GE(feedLoads, 1);
    EXPECT_TRUE(shows("Title a"));
    EXPECT_TRUE(shows("Title b"));
    EXPECT_TRUE(shows("Important"));
    EXPECT_TRUE(byKey("notifications-mark-all"));

    // A row: marked read, then its page with the content text.
    tapKey("notification-a");
    // "a" was marked by opening it and "c" came as read from the feed. "b" stays unread, so
    // opening a row marks that row alone.
    EXPECT_EQ(readIds(), (std::vector<std::string>{"a", "c"}));
    ASSERT_NE(top<PlatformNotificationDetailPage>(), nullptr);
    EXPECT_TRUE(shows("Full text of a"));
    // The entry has no source, and the page then calls it an announcement.
    EXPECT_TRUE(shows("Announcement"));

    // The item leaves the feed while its page is open.
    items = Json::array({item("b"), item("c")});
    // The refresh removes "a" beneath its open page. The page finds its entry by id in the current
    // feed and has to cope with not finding it.
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    settle();
    EXPECT_TRUE(byKey("notification-gone"));
    rootNavigatorKey()->currentState()->pop();
    settle();

    // Without unread items there is no "Mark all read".
    items = Json::array({item("c", {{"read", true}})});
    unread = 0;
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    settle();
    EXPECT_FALSE(byKey("notifications-mark-all"));

    // "Mark all read" marks every row and takes itself away.
    items = Json::array({item("d"), item("e")});
    unread = 2;
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    settle();
    tapKey("notifications-mark-all");
    // The routes never turn the entries to read, so these marks are the provider's own.
    EXPECT_EQ(readIds(), (std::vector<std::string>{"d", "e"}));
    EXPECT_FALSE(byKey("notifications-mark-all"));
}

TEST_F(NoticesTest, TheCentreShowsTheErrorOrTheEmptyRowOnlyWithoutItems) {
    // Set before the page is shown, because the page loads the feed when it opens.
    feedFails = true;
    show([] { return make<PlatformNotificationsPage>(); });
    EXPECT_TRUE(byKey("notifications-error"));
    // One sentence is not said twice, as title and as reason.
    EXPECT_EQ(t.findByText(l10n.platformRequestFailed()).size(), 1u);
    feedFails = false;
    // Taken right before the tap, so the larger number afterwards proves that tapping the error
    // row loads again.
    const int loads = feedLoads;
    tapKey("notifications-error");
    EXPECT_GT(feedLoads, loads);
    // A successful load without entries replaces the error with the empty row.
    EXPECT_TRUE(byKey("notifications-empty"));
    EXPECT_TRUE(shows(l10n.platformNotificationEmpty()));
}

TEST_F(NoticesTest, AnInitialIdOpensOnlyWhenTheFeedHoldsIt) {
    items = Json::array({item("a"), item("b", {{"content_text", "Body of b"}})});
    unread = 2;
    // An unknown id leaves the list open, with no detail page and nothing marked as read.
    show([] { return make<PlatformNotificationsPage>(std::string("missing")); });
    EXPECT_EQ(top<PlatformNotificationDetailPage>(), nullptr);
    EXPECT_TRUE(readIds().empty());

    // A second centre is pushed over the first, this time with an id that the feed holds. It opens
    // the entry's page and marks that entry.
    orlith::BaseNavigator::push(root(), make<PlatformNotificationsPage>(std::string("b"))).detach();
    settle();
    ASSERT_NE(top<PlatformNotificationDetailPage>(), nullptr);
    EXPECT_TRUE(shows("Body of b"));
    EXPECT_EQ(readIds(), std::vector<std::string>{"b"});
}

TEST_F(NoticesTest, TheDetailActionClosesThePageAndRunsFromTheRoot) {
    // "a" leads to a page of the app. "b" has a plain http address, which is not usable, so its
    // page must show no button.
    items = Json::array(
        {item("a", {{"action", {{"type", "client"}, {"route", "lines"}, {"label", "See lines"}}}}),
         item("b", {{"action", {{"type", "url"}, {"url", "http://x.test"}}}})});
    unread = 2;
    show(blankHome);
    // The detail page gets just an id, so the feed has to be loaded before the page is pushed.
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    orlith::BaseNavigator::push(root(), make<PlatformNotificationDetailPage>("b")).detach();
    settle();
    EXPECT_FALSE(byKey("notification-action"));
    rootNavigatorKey()->currentState()->pop();
    settle();
    orlith::BaseNavigator::push(root(), make<PlatformNotificationDetailPage>("a")).detach();
    settle();
    ASSERT_TRUE(shows("See lines"));
    tapKey("notification-action");
    // The page closes before the action runs, so the action cannot use the page's own context.
    // Going back from the new page must not return to the detail.
    EXPECT_EQ(top<PlatformNotificationDetailPage>(), nullptr);
    EXPECT_TRUE(shows("lines page"));
}

// ---- strip ----

TEST(NoticeStrip, TakesUnreadNoticesOrElseTheNewest) {
    // Within this test the name stands for an entry builder and hides the view helper. The ids
    // double as titles, so the expected lists stay short.
    auto make = [](const char* id, bool read, int64_t published, const char* source = "notice",
                   Json tags = Json::array()) {
        return PlatformNotificationItem::fromJson({{"id", id},
                                                   {"title", id},
                                                   {"read", read},
                                                   {"published_at", published},
                                                   {"source", source},
                                                   {"tags", tags}});
    };
    auto ids = [](const std::vector<PlatformNotificationItem>& list) {
        std::vector<std::string> out;
        for (const auto& i : list) {
            out.push_back(i.id);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // "s" is dropped for its source, "b" for its banner tag and "c" because it is read, although
    // "b" and "c" are newer than the rest. "a" and "d" have the same time and keep the order of
    // the feed.
    EXPECT_EQ(ids(noticeStripItems({make("a", false, 1), make("s", false, 5, "system"),
                                    make("b", false, 2, "notice", {"banner"}), make("c", true, 3),
                                    make("d", false, 1)})),
              (V{"a", "d"}));
    // All read: the newest, the earlier one of a tie.
    EXPECT_EQ(ids(noticeStripItems({make("a", true, 1), make("b", true, 3), make("c", true, 3)})),
              V{"b"});
    // A system entry is not a notice, so it does not return even when there is nothing else to
    // show.
    EXPECT_TRUE(noticeStripItems({make("s", false, 1, "system")}).empty());
}

TEST_F(NoticesTest, TheStripCyclesEveryFiveSecondsWhileVisibleAndKeepsItsIndex) {
    items = Json::array({item("a")});
    unread = 1;
    show([] { return make<PlatformNoticeStrip>(); });
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    // A single pump and not settle(), which would use up 1.2 s of the five that are measured
    // below.
    t.pump();
    EXPECT_TRUE(shows("Title a"));
    // Longer than one turn: with a single notice there is nothing to change to.
    wait(6000ms);
    EXPECT_TRUE(shows("Title a"));

    // A second and third unread notice: the cycle starts from the shown index.
    items = Json::array({item("a"), item("b"), item("c")});
    unread = 3;
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    t.pump();
    // The turn is bracketed: nothing at 4.8 s, and the next title at 5.3 s.
    wait(4800ms);
    EXPECT_TRUE(shows("Title a"));
    wait(500ms);
    EXPECT_TRUE(shows("Title b"));
    EXPECT_FALSE(shows("Title a"));

    // Hidden: the tick passes without a step.
    w->container->notifier(appVisibleProvider).setState(false);
    wait(5000ms);
    EXPECT_TRUE(shows("Title b"));
    w->container->notifier(appVisibleProvider).setState(true);
    // One visible interval brings one step, from "b" to "c". The tick that passed while hidden is
    // not made up for.
    wait(5000ms);
    EXPECT_TRUE(shows("Title c"));

    // A tap marks the shown one read and opens it.
    tapKey("notice-strip-card");
    // Just the notice on show is marked, although two others had their turn before it.
    EXPECT_EQ(readIds(), std::vector<std::string>{"c"});
    EXPECT_NE(top<PlatformNotificationDetailPage>(), nullptr);
}

// Guards the cost of the turn and its correctness together: a frame may redraw little, but the
// result has to equal a complete frame.
TEST_F(NoticesTest, AStripTurnDrawsOnlyItsLineAndTheSamePixelsAsAWholeFrame) {
    items = Json::array({item("a"), item("b")});
    unread = 2;
    // The strip on a page that has more to draw than the strip.
    show([] {
        // The coloured areas give the page pixels outside the strip, so drawing too much shows up
        // in the measured area.
        return make<engine::ColoredBox>(
            QColor(240, 236, 230),
            engine::column({make<PlatformNoticeStrip>(),
                            make<engine::SizedBox>(
                                600.0, 400.0, make<engine::ColoredBox>(QColor(30, 90, 200)))}));
    });
    w->run(w->container->notifier(platformNotificationsProvider).refresh());
    t.pump();
    // Draws the whole page once, so the frames that follow have just their changes left to draw.
    t.render();
    const engine::Rect strip =
        t.globalRect(t.find(t.findByKey(engine::valueKey(QStringLiteral("notice-strip-card")))));
    // Stops 100 ms short of the five-second turn. The loop below then goes on for 24 x 16 = 384
    // ms, from before the start of the turn until after it.
    wait(4900ms);
    t.render();
    // Through the turn, frame by frame: only the strip's pixels are drawn again, with the
    // margin that the pixels kept beneath a moving layer take around it.
    const QRect line = strip.toAlignedRect().adjusted(-9, -9, 9, 9);
    int turning = 0;
    for (int i = 0; i < 24; ++i) {
        t.pump(16ms);
        w->loop.runUntilIdle();
        t.render();
        const QRect area = t.host().lastRasterArea();
        // Frames before or after the movement draw nothing and say nothing about it.
        if (area.isEmpty()) {
            continue;
        }
        ++turning;
        EXPECT_TRUE(line.contains(area)) << "frame " << i << " drew " << area.x() << "," << area.y()
                                         << " " << area.width() << "x" << area.height();
        // Seven frames of 16 ms make 112 ms, so this one is at about 5012 ms, shortly after the
        // turn began.
        if (i == 6) {
            // Mid-turn, the frame drawn in part is the frame drawn whole.
            const QImage part = t.render().copy();
            // Drawn into an image of its own with the same size and format, so the comparison
            // covers pixels alone.
            QImage whole(part.size(), QImage::Format_ARGB32_Premultiplied);
            t.host().rasterizeInto(whole, false);
            EXPECT_EQ(part, whole);
            t.render();
        }
    }
    // Keeps the test from passing on empty frames: the turn must really have been drawn over
    // several of them.
    EXPECT_GT(turning, 5);
    EXPECT_TRUE(shows("Title b"));
}

// ---- pop-ups ----

Json popupItem(const std::string& id, const char* mode, Json triggers,
               Json extra = Json::object()) {
    Json j = item(id, std::move(extra));
    // The frequency lets an entry appear again at each matching trigger, so a pop-up that stays
    // away in these tests was held back by the situation and not by having been seen.
    j["popup"] = {
        {"mode", mode}, {"frequency", "every_trigger"}, {"triggers", std::move(triggers)}};
    return j;
}

TEST_F(NoticesTest, TheLaunchPopUpWaitsForStartUpAndARequiredOneNeedsGotIt) {
    // Signed in, so that the acknowledgement goes to the service.
    signIn();
    // No test line ends start-up here, unlike in the tests below, so the check has to run through
    // its full waiting time.
    items = Json::array({popupItem("r", "required", {"launch"}, {{"content_text", "Must read"}})});
    unread = 1;
    show([] { return make<PlatformNotificationPopupHost>(blankHome()); });
    // Start-up has not ended: the check waits up to about 6 s.
    wait(1800ms);
    EXPECT_FALSE(shows("Must read"));
    // show() took 1.2 s and the wait above 1.8 s, so 3 s had passed while nothing was shown. These
    // 5 s make it 8 s, well beyond the limit of about 6 s.
    wait(5000ms);
    settle();
    ASSERT_TRUE(shows("Must read"));
    // A required pop-up offers no way out but the acknowledgement.
    EXPECT_FALSE(byKey("popup-close"));

    // Back does not close it; a failed acknowledgement keeps it with the banner.
    rootNavigatorKey()->currentState()->maybePop();
    settle();
    EXPECT_TRUE(shows("Must read"));
    ackFails = true;
    // The service refuses the acknowledgement. Closing now would lose it, so the pop-up stays for
    // another attempt.
    tapKey("popup-acknowledge");
    EXPECT_TRUE(shows("Must read"));
    EXPECT_TRUE(failedBanner());
    const auto* ack = dynamic_cast<const orlith::TextButton*>(&byKey("popup-acknowledge")->view());
    ASSERT_NE(ack, nullptr);
    // The button must work again after the failure, or the user would be stuck behind a pop-up
    // that cannot be closed.
    EXPECT_TRUE(static_cast<bool>(ack->options.onTap));
    ackFails = false;
    tapKey("popup-acknowledge");
    EXPECT_FALSE(shows("Must read"));
}

TEST_F(NoticesTest, ConnectPopUpsAreDroppedUnderAnOpenPageAndQueuedBehindAPopUp) {
    // Marks start-up as ended, so the launch check need not wait for it.
    w->container->notifier(initProvider).setState(true);
    items =
        Json::array({popupItem("n", "normal", {"launch", "connect"}, {{"content_text", "Hello"}})});
    unread = 1;
    show([] { return make<PlatformNotificationPopupHost>(blankHome()); });
    wait(1000ms);
    ASSERT_TRUE(shows("Hello"));

    // Connecting while the pop-up is open: shown again after it closes.
    w->container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    // The connect trigger arrives with the first pop-up still open. It is kept, and its turn comes
    // after the close.
    settle();
    tapKey("popup-close");
    wait(1000ms);
    EXPECT_TRUE(shows("Hello"));
    tapKey("popup-close");
    // One connection queued one showing, so closing the second leaves nothing behind.
    EXPECT_FALSE(shows("Hello"));

    // With a page open, a connect trigger is dropped.
    w->container->notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    orlith::BaseNavigator::push(root(), make<engine::Text>(QStringLiteral("a page"))).detach();
    settle();
    // The status went back to disconnected above, so this is a fresh connection and a real
    // trigger.
    w->container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    wait(1000ms);
    EXPECT_FALSE(shows("Hello"));
    rootNavigatorKey()->currentState()->pop();
    wait(1000ms);
    // A trigger that met an open page is dropped for good. Closing the page does not bring it
    // back, unlike one that met a pop-up.
    EXPECT_FALSE(shows("Hello"));
}

TEST_F(NoticesTest, APopUpIsNotShownOverADialogThatOpenedWhileItWasChecked) {
    w->container->notifier(initProvider).setState(true);
    items = Json::array({popupItem("n", "normal", {"launch"}, {{"content_text", "Hello"}})});
    unread = 1;
    // Start-up's update offer opens during the check's settling wait.
    w->loop.postDelayed(base::Millis(150), [this] {
        orlith::BaseNavigator::push(root(), make<engine::Text>(QStringLiteral("an update")))
            .detach();
    });
    // The delayed push was posted first, so its 150 ms run from before the host is mounted, and it
    // falls into the check.
    show([] { return make<PlatformNotificationPopupHost>(blankHome()); });
    wait(1000ms);
    EXPECT_TRUE(shows("an update"));
    // The pop-up is missing from the tree altogether and does not merely lie behind the other
    // page. The check therefore looks at the navigator again before it shows anything.
    EXPECT_FALSE(shows("Hello"));
}

TEST_F(NoticesTest, APopUpWaitsForARunningSignInAndStaysOffAPageOpenBesideTheSidebar) {
    w->container->notifier(initProvider).setState(true);
    items =
        Json::array({popupItem("n", "normal", {"launch", "connect"}, {{"content_text", "Hello"}})});
    unread = 1;
    // A sign-in whose answer takes 6 s is running when the launch check starts.
    const testing::AccountWorld::Route session = w->routes["POST passport/app/login"];
    // The old route was copied first, and the wrapper holds that copy. Had it looked up the route
    // by name, it would call itself without end.
    w->routes["POST passport/app/login"] = [session](const net::HttpRequest& r, const Json& b) {
        Answer a = session(r, b);
        a.delayMs = 6000;
        return a;
    };
    // Let go so that the test can mount the host while the sign-in is still running.
    w->account().login("demo@velquin.test", "pass").detach();
    // A wide window's home: the pages open on their own navigator below the root one.
    const auto pages = engine::globalKey<engine::NavigatorState>();
    // The inner navigator has its own key, because pages opened on it do not change the history of
    // the root one. The host has to watch both.
    show([pages] {
        return make<PlatformNotificationPopupHost>(
            make<engine::Navigator>(orlith::RootPage(blankHome()).navigatorOptions(), pages));
    });
    // With the 1.2 s of show() this is 3.2 s, so the answer at 6 s is still to come. The next wait
    // goes to 7.2 s.
    wait(2000ms);
    ASSERT_TRUE(w->state().busy);
    EXPECT_FALSE(shows("Hello"));
    wait(4000ms);
    ASSERT_FALSE(w->state().busy);
    settle();
    ASSERT_TRUE(shows("Hello"));
    tapKey("popup-close");

    // A payment open in the page's area: a connect trigger shows nothing, and nothing
    // stands over the page when it closes.
    pages->currentState()->push(std::make_shared<engine::PageRouteBuilder>(
        [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
           const engine::DoubleAnimationPtr&) -> ViewPtr {
            return make<engine::Text>(QStringLiteral("confirm order"));
        },
        engine::RouteSettings{}));
    settle();
    ASSERT_TRUE(shows("confirm order"));
    // The root navigator shows just its home here. The trigger has to be dropped because of the
    // page on the inner one.
    w->container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    wait(1000ms);
    EXPECT_FALSE(shows("Hello"));
    pages->currentState()->pop();
    wait(1000ms);
    EXPECT_FALSE(shows("Hello"));

    // With the page gone the next connect shows it.
    w->container->notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    // The trigger is the change to connected, so the status has to leave it first. Settling in
    // between lets the host see both changes.
    settle();
    w->container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    wait(1000ms);
    EXPECT_TRUE(shows("Hello"));
}

TEST_F(NoticesTest, ASignInWithASubscriptionChecksTheLoginPopUp) {
    w->container->notifier(initProvider).setState(true);
    // The entry names the login trigger alone, so the launch check finds nothing to show and the
    // first wait ends without a pop-up.
    items = Json::array({popupItem("l", "normal", {"login"}, {{"content_text", "Welcome back"}})});
    unread = 1;
    show([] { return make<PlatformNotificationPopupHost>(blankHome()); });
    wait(1000ms);
    EXPECT_FALSE(shows("Welcome back"));
    // The sign-in happens with the host mounted and start-up over, so the change of session is
    // what starts this check.
    signIn();
    wait(1000ms);
    EXPECT_TRUE(shows("Welcome back"));
}

TEST_F(NoticesTest, ATappedSystemNotificationShowsTheWindowAndOpensTheCentreThere) {
    w->container->notifier(initProvider).setState(true);
    items = Json::array({item("t", {{"content_text", "Tapped body"}})});
    unread = 1;
    show([] { return make<PlatformNotificationPopupHost>(blankHome()); });
    wait(1000ms);
    // The click carries the entry's id, the same value that a shown notification would hand back.
    facility->click(std::string("t"));
    wait(1000ms);
    // The window is brought up once, and the page is opened in it. The entry is found by its id in
    // the feed, whose text is checked below.
    EXPECT_EQ(windowShows, 1);
    ASSERT_NE(top<PlatformNotificationDetailPage>(), nullptr);
    EXPECT_TRUE(shows("Tapped body"));
}

}  // namespace
}  // namespace velquin
