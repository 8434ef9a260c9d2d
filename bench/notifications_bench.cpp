// Notifications: reading a 500-item feed, loading it into the notification state (the feed
// call over a fake transport, guest marks, the system-notification step and the key upkeep
// in a preferences file), and choosing the pop-up due among 500 items.

#include <benchmark/benchmark.h>

#include <string>

#include "app/common/platform_notification_records.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/tests/account_fixture.h"
#include "base/file_ops.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

using base::Json;
using namespace velquin;

// Times three stages of a notification feed: reading it from JSON text, refreshing the
// notification state from it, and asking that state for the next pop-up. feedJson() makes the feed
// for all three. The last two run it through World, which answers the fetch route with it and
// replaces the preferences and system-notification providers with its own. There the order
// matters: the state must be refreshed before its items can be marked as shown or a pop-up asked
// for.
constexpr int64_t kStart = 1767225600;

// Fields vary with the index so that the feed is mixed but the same on each run. Item 3, for
// example, has priority 3, is read, and has a normal daily pop-up; item 4 is unread with a
// required once_device one.
Json itemJson(int i) {
    const char* frequencies[] = {"once_device", "daily", "every_trigger"};
    Json item = {{"id", "item-" + std::to_string(i)},
                 {"title", "Notification " + std::to_string(i)},
                 {"summary", "A short summary of the notification"},
                 {"content_text", std::string(200, 'x')},
                 {"published_at", kStart - 10'000 + i},
                 {"updated_at", kStart - 10'000 + i},
                 {"priority", i % 7},
                 {"tags", {"news"}},
                 {"read", i % 3 == 0},
                 {"action", {{"type", "web"}, {"route", "plan"}}}};
    // Every pop-up but one is already shown, so the walk reaches the end.
    item["popup"] = {{"mode", i % 4 == 0 ? "required" : "normal"},
                     {"frequency", frequencies[i % 2 == 0 ? 0 : 1]},
                     {"triggers", {"launch", "connect"}}};
    // Replaces the once_device that item 0 gets from its even index, leaving it the one pop-up
    // that being shown once does not rule out.
    if (i == 0)
        item["popup"]["frequency"] = frequencies[2];
    return item;
}

Json feedJson(int count) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(itemJson(i));
    return {{"items", items}, {"unread_count", count}, {"server_time", kStart}};
}

// The path is taken by value, so the coroutine frame holds its own copy and does not refer to one
// the caller may have dropped.
base::Task<std::filesystem::path> pathTask(std::filesystem::path p) {
    co_return p;
}

// Opens the preferences on the first call and returns the same object afterwards. The caller keeps
// ownership, and both pointers must stay valid until the task ends.
base::Task<SharedPreferences*> openPrefs(AtomicFilePreferencesStore* store,
                                         std::unique_ptr<SharedPreferences>* prefs) {
    if (!*prefs)
        *prefs = co_await SharedPreferences::open(*store);
    co_return prefs->get();
}

// Members are destroyed in reverse order, so the account world goes before the service,
// preferences, store and directory that its overrides lead to. The overrides capture this, so a
// World must stay where it was built.
struct World {
    base::ScopedTempDir dir{"velquin-notifications-bench"};
    AtomicFilePreferencesStore store{base::RealFileOps::instance(),
                                     [p = dir / "prefs.json"] { return pathTask(p); }};
    std::unique_ptr<SharedPreferences> prefs;
    std::shared_ptr<platform::FakeLocalNotifications> facility =
        std::make_shared<platform::FakeLocalNotifications>();
    std::unique_ptr<LocalNotificationService> toasts;
    std::unique_ptr<testing::AccountWorld> world;

    explicit World(int count) {
        auto open = std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
            [this] { return openPrefs(&store, &prefs); });
        world = std::make_unique<testing::AccountWorld>(
            true, std::vector<reactive::Override>{
                      platformNotificationPreferencesProvider.overrideWithValue(open),
                      localNotificationServiceProvider.overrideWith(
                          [this](reactive::Ref&) -> LocalNotificationService* {
                              // Made on the first read and then reused, so a provider that builds
                              // again gets the same service. World owns it; the provider only sees
                              // the raw pointer.
                              if (!toasts)
                                  toasts = std::make_unique<LocalNotificationService>(facility);
                              return toasts.get();
                          })});
        // Built once and captured, so that generating the items is not part of a timed refresh.
        const Json feed = feedJson(count);
        world->routes["GET guest/notification/fetch"] = [feed](const net::HttpRequest&,
                                                               const Json&) {
            return testing::Answer{200, {{"data", feed}}};
        };
    }
    ~World() {
        // The container goes first, and the loop then runs whatever its disposal left queued while
        // the preferences and their store still exist.
        world->container.reset();
        world->loop.runUntilIdle();
    }
    PlatformNotifications& notifications() {
        return world->container->notifier(platformNotificationsProvider);
    }
};

void BM_ReadFeed(benchmark::State& state) {
    // The text is made before the loop, so only parsing and fromJson are timed.
    const std::string text = base::dumpCompact(feedJson(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const auto feed = PlatformNotificationFeed::fromJson(Json::parse(text));
        benchmark::DoNotOptimize(feed);
    }
}
BENCHMARK(BM_ReadFeed)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_LoadFeedIntoTheState(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    // One refresh before timing, so the loop measures reloading a feed already held, not the first
    // load.
    w.world->run(w.notifications().refresh());
    for (auto _ : state) {
        w.world->run(w.notifications().refresh());
        benchmark::DoNotOptimize(w.world->container->read(platformNotificationsProvider));
    }
}
BENCHMARK(BM_LoadFeedIntoTheState)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_NextPopup(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    w.world->run(w.notifications().refresh());
    // Shown once: every once-per-device and daily pop-up is then not due.
    for (const auto& item : w.world->container->read(platformNotificationsProvider).items)
        w.world->run(w.notifications().markPopupShown(item));
    for (auto _ : state) {
        // The loop does not mark the result as shown, so each pass asks the same question.
        auto next = w.world->run(w.notifications().nextPopup(PlatformNotificationTrigger::launch));
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_NextPopup)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
