/*
 * Checks the notification feed for guests and accounts: loading, read and acknowledge marks,
 * system notifications, pop-ups and the keys stored on the device. A test edits the fake service's
 * fields, refreshes, and then looks at the notifier's state, the requests sent, the fake facility
 * or the preferences. Guest marks live in the preferences, while those of an account go to the
 * service, so the same action is checked on different sides. Time comes from the virtual loop,
 * which starts at kStart, so publish times are written as offsets in seconds from it. The last
 * test covers the queue that orders pop-up checks and needs no world.
 */
#include "app/providers/platform_notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/tests/account_fixture.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using base::Json;
using testing::AccountWorld;
using testing::Answer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trigger = PlatformNotificationTrigger;

// 2026-01-01T00:00:00Z, the virtual loop's wall clock at the start.
constexpr int64_t kStart = 1767225600;

// The path is taken by value so that the coroutine frame owns a copy. A reference could dangle
// once the calling lambda has returned.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

// Fields in extra are written last, so they add to the base fields or replace one of the same
// name.
Json item(const std::string& id, int64_t published, Json extra = Json::object()) {
    Json j = {{"id", id}, {"title", "Title " + id}, {"published_at", published}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

Json popup(const char* mode, const char* frequency, Json triggers) {
    return {{"mode", mode}, {"frequency", frequency}, {"triggers", std::move(triggers)}};
}

// The account world with a feed on the fake service, the preferences in a file and the
// system notifications on a fake facility.
struct NotificationWorld : AccountWorld {
    // The feed handler reads the fields below on each request, so a change shows only after the
    // next load.
    Json items = Json::array();
    Json banners;  // null: none sent
    // The service's own count, sent whatever the items say. Guests ignore it and count for
    // themselves.
    int64_t unread = 0;
    int64_t serverTime = 0;
    bool fail = false;
    bool refuse = false;  // the mark calls answer false
    // In milliseconds. It keeps a load open long enough for a second refresh to join it.
    int feedDelayMs = 50;

    base::ScopedTempDir dir{"velquin-notifications"};
    std::unique_ptr<AtomicFilePreferencesStore> store;
    std::unique_ptr<SharedPreferences> prefs;
    std::shared_ptr<platform::FakeLocalNotifications> facility =
        std::make_shared<platform::FakeLocalNotifications>();
    std::unique_ptr<LocalNotificationService> toasts;

    // The overrides are handed to the base constructor before this struct's own members exist.
    // They merely capture this, so they must not run until construction is over; the store, for
    // one, is created in the body below.
    NotificationWorld()
        : AccountWorld(true, {platformNotificationPreferencesProvider.overrideWith(
                                  [this](reactive::Ref&) -> PlatformNotificationPreferences {
                                      return std::make_shared<
                                          const std::function<base::Task<SharedPreferences*>()>>(
                                          [this] { return openPrefs(this); });
                                  }),
                              localNotificationServiceProvider.overrideWith(
                                  [this](reactive::Ref&) -> LocalNotificationService* {
                                      // Created on the first build and owned by the world. The
                                      // provider hands out a plain pointer, so toasts has to
                                      // outlive the container.
                                      if (!toasts)
                                          toasts =
                                              std::make_unique<LocalNotificationService>(facility);
                                      return toasts.get();
                                  })}) {
        store = std::make_unique<AtomicFilePreferencesStore>(
            base::RealFileOps::instance(), [p = dir / "prefs.json"] { return pathTask(p); });
        auto feed = [this](const net::HttpRequest&, const Json&) {
            if (fail)
                return Answer{500, {{"message", "down"}}, feedDelayMs};
            Json data = {{"items", items}, {"unread_count", unread}, {"server_time", serverTime}};
            if (!banners.is_null())
                data["banners"] = banners;
            return Answer{200, {{"data", data}}, feedDelayMs};
        };
        routes["GET guest/notification/fetch"] = feed;
        routes["GET user/notification/fetch"] = feed;
        // A refusal is a normal 200 answer whose data is false, not an HTTP error.
        auto mark = [this](const net::HttpRequest&, const Json&) {
            return Answer{200, {{"data", !refuse}}};
        };
        for (const char* path : {"POST user/notification/read", "POST user/notification/read-all",
                                 "POST user/notification/ack"})
            routes[path] = mark;
    }
    // The container belongs to the base and would outlive the members declared here, which its
    // providers point to. It is therefore dropped first, and the loop then finishes queued work
    // while the preferences and the store still exist.
    ~NotificationWorld() {
        container.reset();
        loop.runUntilIdle();
    }

    // Static with an explicit pointer, so the coroutine frame holds all it needs and does not
    // depend on the lambda that called it. Later calls return the preferences already open, so the
    // tests and the notifier see the same values.
    static base::Task<SharedPreferences*> openPrefs(NotificationWorld* self) {
        if (!self->prefs)
            self->prefs = co_await SharedPreferences::open(*self->store);
        co_return self->prefs.get();
    }

    PlatformNotifications& notifications() {
        return container->notifier(platformNotificationsProvider);
    }
    const PlatformNotificationState& state() {
        return container->read(platformNotificationsProvider);
    }
    void refresh() { run(notifications().refresh()); }
    // Going from hidden to visible also makes the notifier reload.
    void setHidden(bool hidden) { container->notifier(appVisibleProvider).setState(!hidden); }
    // Changes a copy of the current settings, so the other settings keep their values.
    void setSystemNotifications(bool on) {
        AppSettingProps props = container->read(appSettingProvider);
        props.showSystemNotifications = on;
        container->notifier(appSettingProvider).setState(props);
    }
    std::vector<std::string> readIds() {
        std::vector<std::string> out;
        for (const auto& i : state().items) {
            if (i.read)
                out.push_back(i.id);
        }
        return out;
    }
    // The payload of a system notification is the item's id, in the order shown.
    std::vector<std::string> toasted() const {
        std::vector<std::string> out;
        for (const auto& n : facility->shown())
            out.push_back(n.payload);
        return out;
    }
    // Asking does not count as showing: the same pop-up is offered again until a test calls
    // markPopupShown or acknowledges it.
    std::optional<std::string> popupFor(Trigger trigger) {
        const auto next = run(notifications().nextPopup(trigger));
        return next ? std::optional<std::string>(next->id) : std::nullopt;
    }
    // The stored keys under the identity's prefix, without it.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        const auto identity = notifications().identityKey();
        // The preferences are opened on first use, so before that there are no keys to list.
        if (!identity || !prefs)
            return out;
        const std::string prefix = PlatformNotifications::prefixOf(*identity);
        for (auto it = prefs->values().begin(); it != prefs->values().end(); ++it) {
            if (it.key().starts_with(prefix))
                out.push_back(it.key().substr(prefix.size()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> feedUrls() {
        std::vector<std::string> out;
        // Collects guest and account fetches alike. The 8 is the length of "/api/v1/", so what
        // remains starts with "guest/" or "user/".
        for (const auto& r : http->requests()) {
            if (r.url.find("notification/fetch") != std::string::npos)
                out.push_back(r.url.substr(r.url.find("/api/v1/") + 8));
        }
        return out;
    }
};

TEST(PlatformNotificationsTest, GuestsKeepTheirMarksOnTheDevice) {
    NotificationWorld w;
    w.items = {item("a", kStart - 30), item("b", kStart - 20, {{"read", true}}),
               item("c", kStart - 10,
                    {{"tags", {"banner"}},
                     {"image_url", "https://cdn.velquin.test/c.png"},
                     {"action", {{"type", "store"}}}})};
    w.unread = 9;
    w.refresh();
    EXPECT_THAT(w.feedUrls(),
                ElementsAre("guest/notification/fetch?platform=windows&app_version=0"));
    EXPECT_THAT(w.tokensOf("GET guest/notification/fetch"), ElementsAre("-"));
    ASSERT_EQ(w.state().items.size(), 2u);
    // "c" carries the banner tag and goes to the banners, leaving "a" and "b" as items.
    ASSERT_EQ(w.state().banners.size(), 1u);
    EXPECT_EQ(w.state().unreadCount, 1);  // the guest's own count: banners never count
    EXPECT_FALSE(w.state().loading);

    w.run(w.notifications().markRead("a"));
    EXPECT_EQ(w.state().unreadCount, 0);
    w.run(w.notifications().markRead("zzz"));  // unknown: nothing happens
    EXPECT_THAT(w.calls(), ElementsAre("GET guest/notification/fetch"));

    // The service still sends "a" unread; the device's mark holds across reloads.
    w.refresh();
    EXPECT_THAT(w.readIds(), ElementsAre("a", "b"));
    EXPECT_EQ(w.state().unreadCount, 0);
    // Only "a" has a mark of its own. "b" is read because the service says so, and the unknown id
    // "zzz" left no key.
    EXPECT_THAT(w.keys(), ElementsAre(".guest.read.a", ".last_sync", ".seen"));

    // Acknowledging marks read too; a required pop-up acknowledged is no longer offered.
    w.items.push_back(
        item("r", kStart - 5, {{"popup", popup("required", "every_trigger", {"launch"})}}));
    w.refresh();
    EXPECT_EQ(w.state().unreadCount, 1);
    EXPECT_EQ(w.popupFor(Trigger::launch), "r");
    // The items keep the feed's order, so the last one is "r". Its frequency would offer it at
    // each launch; the acknowledgement is what stops it.
    EXPECT_TRUE(w.run(w.notifications().acknowledge(w.state().items.back())));
    EXPECT_EQ(w.state().unreadCount, 0);
    w.refresh();
    EXPECT_TRUE(w.state().items.back().acknowledged);
    EXPECT_EQ(w.popupFor(Trigger::launch), std::nullopt);

    w.items.push_back(item("d", kStart));
    w.refresh();
    w.run(w.notifications().markAllRead());
    w.refresh();
    // The order is that of the feed, and the banner "c" is not among the items.
    EXPECT_THAT(w.readIds(), ElementsAre("a", "b", "r", "d"));
    EXPECT_EQ(w.state().unreadCount, 0);
    EXPECT_THAT(w.calls(), ::testing::Each("GET guest/notification/fetch"));
}

TEST(PlatformNotificationsTest, SignedInMarksGoToTheService) {
    NotificationWorld w;
    w.items = {item("a", kStart - 30), item("b", kStart - 20, {{"read", true}})};
    w.unread = 4;
    w.refresh();
    // Made as a guest, before the login, to see below that it stays with the guest.
    w.run(w.notifications().markRead("a"));
    w.run(w.account().login("demo@velquin.test", "p"));
    w.loop.runUntilIdle();
    w.refresh();
    EXPECT_THAT(w.tokensOf("GET user/notification/fetch"),
                ::testing::Each(::testing::StartsWith("Bearer ")));
    EXPECT_EQ(w.state().unreadCount, 4);  // the service's count

    // A guest mark of the device does not carry over to the account.
    EXPECT_THAT(w.readIds(), ElementsAre("b"));
    w.run(w.notifications().markRead("b"));  // already read: no call
    w.refuse = true;
    w.run(w.notifications().markRead("a"));  // refused: nothing changes, nothing fails
    EXPECT_THAT(w.readIds(), ElementsAre("b"));
    EXPECT_EQ(w.state().unreadCount, 4);
    EXPECT_FALSE(w.run(w.notifications().acknowledge(w.state().items[0])));
    w.refuse = false;
    w.run(w.notifications().markRead("a"));
    EXPECT_THAT(w.readIds(), ElementsAre("a", "b"));
    // An accepted mark lowers the service's count locally, from 4 to 3, without a new load.
    EXPECT_EQ(w.state().unreadCount, 3);
    // Two requests for "a": the refused one and the accepted one. The call for "b" sent nothing.
    EXPECT_THAT(w.bodiesOf("POST user/notification/read"),
                ElementsAre(Json{{"item_ids", {"a"}}, {"platform", "windows"}},
                            Json{{"item_ids", {"a"}}, {"platform", "windows"}}));
    // Acknowledging a read item keeps the count.
    EXPECT_TRUE(w.run(w.notifications().acknowledge(w.state().items[0])));
    EXPECT_EQ(w.state().unreadCount, 3);
    EXPECT_THAT(w.bodiesOf("POST user/notification/ack").back(),
                (Json{{"item_id", "a"}, {"platform", "windows"}}));
    w.run(w.notifications().markAllRead());
    // The count drops from 3 straight to 0, although the feed holds just two items.
    EXPECT_EQ(w.state().unreadCount, 0);
    EXPECT_THAT(w.bodiesOf("POST user/notification/read-all"),
                ElementsAre(Json{{"platform", "windows"}}));
}

TEST(PlatformNotificationsTest, LoadsJoinFailuresAreKeptAsTheError) {
    NotificationWorld w;
    w.items = {item("a", kStart)};
    auto first = w.notifications().refresh();
    auto second = w.notifications().refresh();
    // The state shows the load before the loop has run at all.
    EXPECT_TRUE(w.state().loading);
    w.run(std::move(first));
    w.run(std::move(second));
    EXPECT_EQ(w.feedUrls().size(), 1u);

    w.fail = true;
    w.refresh();                            // completes normally
    EXPECT_EQ(w.state().error, "down");     // the service's message
    EXPECT_EQ(w.state().items.size(), 1u);  // the previous data stays
    EXPECT_FALSE(w.state().loading);
    w.fail = false;
    // A damaged item is left out; the feed itself loads.
    w.items = {Json{{"id", 5}, {"title", "bad"}}, item("b", kStart)};
    w.refresh();
    EXPECT_EQ(w.state().error, std::nullopt);
    ASSERT_EQ(w.state().items.size(), 1u);
    EXPECT_EQ(w.state().items[0].id, "b");
    w.items = Json::array();
    w.refresh();
    EXPECT_EQ(w.state().error, std::nullopt);

    // Becoming visible reloads.
    w.setHidden(true);
    w.setHidden(false);
    w.loop.runUntilIdle();
    // The reload started by the visibility change answers after 50 ms, so the clock has to move.
    w.loop.advance(base::Millis(100));
    // One joined load, one failure, the damaged feed, the empty feed and the reload on becoming
    // visible make 5.
    EXPECT_EQ(w.feedUrls().size(), 5u);

    // A load that finishes at once is not joined by the next one.
    w.feedDelayMs = 0;
    w.refresh();
    w.refresh();
    EXPECT_EQ(w.feedUrls().size(), 7u);
}

TEST(PlatformNotificationsTest, SystemNotificationsForNewItemsWhileHidden) {
    NotificationWorld w;
    w.setSystemNotifications(true);
    w.setHidden(true);
    w.loop.runUntilIdle();
    w.items = {item("old", kStart - 100)};
    w.serverTime = kStart;
    // It also stores kStart as the sync time, against which the next load measures what is new.
    w.refresh();  // the first load of the identity shows nothing
    EXPECT_THAT(w.toasted(), IsEmpty());

    // Five new items: the three oldest, oldest first; one read item never.
    w.items = {item("n5", kStart + 50),  item("n1", kStart + 10),
               item("n3", kStart + 30),  item("n2", kStart + 20),
               item("n4", kStart + 40),  item("r", kStart + 5, {{"read", true}}),
               item("old", kStart - 100)};
    // The sync time becomes kStart + 60, later than n4 (+40) and n5 (+50). They were over the
    // limit of three and are not caught up on later.
    w.serverTime = kStart + 60;
    w.refresh();
    EXPECT_THAT(w.toasted(), ElementsAre("n1", "n2", "n3"));
    // The sync time moved past the other two.
    w.refresh();
    EXPECT_THAT(w.toasted(), ElementsAre("n1", "n2", "n3"));

    // A new version is toasted again only when published after the last sync.
    w.items[1]["updated_at"] = 7;
    w.items.push_back(item("n6", kStart + 70, {{"updated_at", 3}}));
    w.serverTime = 0;  // the device clock then: kStart
    w.refresh();
    EXPECT_THAT(w.toasted(), ElementsAre("n1", "n2", "n3", "n6"));

    // Visible, or with the setting off: none.
    w.items.push_back(item("n7", kStart + 80));
    // First the app is hidden with the setting off; then the setting is on but the app becomes
    // visible, which starts the second load. Either condition alone is enough to keep n7 silent.
    w.setSystemNotifications(false);
    w.refresh();
    w.setSystemNotifications(true);
    w.setHidden(false);
    w.loop.advance(base::Millis(100));
    EXPECT_THAT(w.toasted(), ElementsAre("n1", "n2", "n3", "n6"));
    EXPECT_TRUE(w.run(w.notifications().requestSystemPermission()));
}

TEST(PlatformNotificationsTest, PopupsByPriorityDateAndFrequency) {
    NotificationWorld w;
    w.items = {
        item("normal1", kStart - 50,
             {{"priority", 1}, {"popup", popup("normal", "once", {"login", "launch"})}}),
        item("required5", kStart - 60,
             {{"priority", 5}, {"popup", popup("required", "once", {"login"})}}),
        item("daily", kStart - 10, {{"popup", popup("normal", "daily", {"connect"})}}),
        item("every", kStart - 20, {{"popup", popup("normal", "every_trigger", {"connect"})}}),
        item("newer1", kStart - 5,
             {{"priority", 1}, {"popup", popup("normal", "once", {"launch"})}}),
        item("banner", kStart, {{"tags", {"banner"}}, {"popup", popup("normal", "", {"launch"})}}),
    };
    EXPECT_EQ(w.popupFor(Trigger::login), "required5");  // loads first
    // The indexes follow the feed above: 0 is normal1, 1 required5, 2 daily, 3 every and 4 newer1.
    // required5 won before although it is older, because priority 5 beats 1 and the date decides
    // only between equals.
    w.run(w.notifications().markPopupShown(w.state().items[1]));
    EXPECT_EQ(w.popupFor(Trigger::login), "normal1");
    EXPECT_EQ(w.popupFor(Trigger::launch), "newer1");  // equal priority: the newer first
    w.run(w.notifications().markPopupShown(w.state().items[4]));
    // normal1 was offered at login and is marked once; that mark holds for its launch trigger too.
    w.run(w.notifications().markPopupShown(w.state().items[0]));
    EXPECT_EQ(w.popupFor(Trigger::launch), std::nullopt);  // banners never pop up

    // Daily comes first (newer), once a day; every-trigger always.
    EXPECT_EQ(w.popupFor(Trigger::connect), "daily");
    w.run(w.notifications().markPopupShown(w.state().items[2]));
    EXPECT_EQ(w.popupFor(Trigger::connect), "every");
    w.run(w.notifications().markPopupShown(w.state().items[3]));
    EXPECT_EQ(w.popupFor(Trigger::connect), "every");
    // Moves the wall clock 86,400 seconds on, to the next day. The daily pop-up is due again and
    // comes before "every" because it is newer.
    w.loop.setWallMillis((kStart + 86'400) * 1000);
    EXPECT_EQ(w.popupFor(Trigger::connect), "daily");

    // A new version of a once-per-device pop-up is offered again, and its old keys go.
    const auto before = w.keys();
    // The key ends in the item's version, which is 0 for an item without updated_at.
    EXPECT_THAT(before, ::testing::Contains(".popup.normal1.0"));
    w.items[0]["updated_at"] = 2;
    // nextPopup loads the feed itself, so the new version is seen without a refresh. Version 2 has
    // no shown mark yet, while required5 is still marked and stays out.
    EXPECT_EQ(w.popupFor(Trigger::login), "normal1");
    const auto after = w.keys();
    EXPECT_THAT(after, ::testing::Not(::testing::Contains(".popup.normal1.0")));
    // Only keys of a replaced version go; required5 is unchanged and keeps its mark.
    EXPECT_THAT(after, ::testing::Contains(".popup.required5.0"));
}

TEST(PlatformNotificationsTest, MarksOfGoneItemsStayUpToTheCap) {
    NotificationWorld w;
    for (int i = 0; i < 3; ++i)
        w.items.push_back(item("g" + std::to_string(i), kStart));
    w.refresh();
    w.run(w.notifications().markAllRead());
    // The items leave the feed; their marks stay, and they are read when they come back.
    const Json gone = w.items;
    w.items = {item("now", kStart)};
    w.refresh();
    EXPECT_THAT(w.keys(), ::testing::Contains(".guest.read.g1"));
    w.items = gone;
    w.refresh();
    EXPECT_THAT(w.readIds(), ElementsAre("g0", "g1", "g2"));

    // Over the cap the items seen longest ago lose their marks first.
    const std::string prefix = PlatformNotifications::prefixOf(*w.notifications().identityKey());
    std::map<std::string, std::optional<Json>> many;
    for (int i = 0; i < 1000; ++i)
        many[prefix + ".guest.read.x" + std::to_string(i)] = Json(true);
    // Written straight to the preferences, past the notifier, so none of these ids has ever been
    // seen in a feed. With g0 to g2 there are now 1,003 marks.
    w.run(w.prefs->apply(many));
    // Moves the clock on so that "now" is seen later than the g items were.
    w.loop.advance(base::Millis(5000));
    w.items = {item("now", kStart)};
    w.refresh();
    const auto keys = w.keys();
    const auto count = std::count_if(keys.begin(), keys.end(), [](const std::string& k) {
        return k.starts_with(".guest.read.");
    });
    // 1,000 items are remembered, "now" (which has no mark) among them; the marks never
    // seen in a feed count as the oldest and went first, those seen in one stayed.
    EXPECT_EQ(count, 999);
    EXPECT_THAT(keys, ::testing::Contains(".guest.read.g0"));
    EXPECT_EQ(w.prefs->values().size(), 1001u);  // and ".last_sync", ".seen"
}

TEST(PlatformNotificationCheckQueueTest, OneCheckAtATimeAndTheLatestWaiting) {
    PlatformNotificationCheckQueue q;
    // request returns the trigger when the check may start at once, and nothing when it has to
    // wait or is dropped.
    EXPECT_EQ(q.request(Trigger::launch), Trigger::launch);
    EXPECT_TRUE(q.launchRunning());
    EXPECT_EQ(q.request(Trigger::login), std::nullopt);  // dropped during a launch check
    EXPECT_EQ(q.pending(), std::nullopt);
    EXPECT_EQ(q.request(Trigger::connect), std::nullopt);
    // A login is dropped during a launch check, so it does not push out the waiting connect
    // either.
    EXPECT_EQ(q.request(Trigger::login), std::nullopt);
    EXPECT_EQ(q.pending(), Trigger::connect);
    EXPECT_EQ(q.complete(), Trigger::connect);
    // complete hands back the waiting trigger but does not start it. The caller has to request it
    // again, as the next line does.
    EXPECT_FALSE(q.running());
    EXPECT_EQ(q.request(Trigger::connect), Trigger::connect);
    EXPECT_FALSE(q.launchRunning());
    // The running check is now a connect, so a login may wait and replaces the launch that waited
    // before it.
    EXPECT_EQ(q.request(Trigger::launch), std::nullopt);
    EXPECT_EQ(q.request(Trigger::login), std::nullopt);  // the later one wins
    EXPECT_EQ(q.complete(), Trigger::login);
    // The login was handed out once and is not kept, so nothing is waiting any more.
    EXPECT_EQ(q.complete(), std::nullopt);
}

}  // namespace
}  // namespace velquin
