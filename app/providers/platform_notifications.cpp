/*
 * Loads the notification feed for the account or a guest, shows system toasts for new items while
 * the app is hidden, and picks the pop-up for a trigger. refresh() shares a run per account and
 * token; refreshRun() works out the identity, fetches the feed, adds the guest's stored marks,
 * sets the state, and then sends toasts and prunes old marks. Marks live in the preferences under
 * a prefix hashed from the identity. Marking goes to the service when there is a token and to the
 * preferences otherwise, and the state follows once that has succeeded. Runs compare their
 * generation after suspensions, so a superseded one stops.
 */
#include "app/providers/platform_notifications.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <map>

#include "app/common/platform_api_exception.h"
#include "app/common/platform_notification_api.h"
#include "app/common/util/message_exception.h"
#include "app/enum/enum.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"
#include "app/providers/read_async.h"
#include "base/executor.h"

namespace velquin {
namespace {

using base::Json;
using Frequency = PlatformNotificationPopupFrequency;

// The first 16 hex digits are the first 8 bytes of the digest. They form part of stored keys, so a
// different length would orphan the marks already written, and they keep the email and token text
// out of those keys.
std::string sha256Hex16(const std::string& text) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    return digest.toHex().left(16).toStdString();
}

// Scheme, host and the port when one is written, as an origin is written.
std::string originOf(const std::optional<std::string>& uri) {
    if (!uri)
        return "";
    const QUrl url(QString::fromStdString(*uri));
    if (!url.isValid() || url.host().isEmpty())
        return "";
    // The path and query are dropped: a base URI with port 8443 and path /api keeps the port and
    // loses the path. port() is -1 when none is written, and then none is added.
    QString origin = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        origin += QStringLiteral(":") + QString::number(url.port());
    return origin.toStdString();
}

QString errorText(const std::exception_ptr& error) {
    return platformErrorText(error, genericPlatformError().message());
}

// A missing value, a number or a date string is not true; the pop-up marks rely on this, as they
// hold either a date or true.
bool isTrue(const Json* value) {
    return value && value->is_boolean() && value->get<bool>();
}

// Id "n7" with updatedAt 42 gives the prefix, ".sent.", then "n7.42". An item that the service
// updates gets a new key, so it counts as not yet sent or shown. prunedKeys() takes these keys
// apart again and has to match this layout.
std::string versionKey(const std::string& prefix, const char* kind,
                       const PlatformNotificationItem& item) {
    return prefix + kind + item.id + "." + std::to_string(item.updatedAt);
}

std::string popupKey(const std::string& prefix, const PlatformNotificationItem& item) {
    return versionKey(prefix, ".popup.", item);
}

std::string sentKey(const std::string& prefix, const PlatformNotificationItem& item) {
    return versionKey(prefix, ".sent.", item);
}

int64_t wallMillis() {
    return base::Executor::current().clock().wallMillis();
}

// In the changes an empty optional stands for a key to remove. No changes means no write. A
// refused write throws: refreshRun() turns that into the state's error, while the marking methods
// pass it on to their caller.
base::Task<void> store(SharedPreferences* prefs,
                       std::map<std::string, std::optional<Json>> changes) {
    if (changes.empty())
        co_return;
    const bool written = co_await prefs->apply(std::move(changes));
    if (!written)
        throw std::runtime_error("the preferences could not be written");
}

base::Task<void> storeOne(SharedPreferences* prefs, std::string key, Json value) {
    std::map<std::string, std::optional<Json>> change;
    change.emplace(std::move(key), std::move(value));
    co_await store(prefs, std::move(change));
}

PlatformNotificationState::Changes loadingChange(bool loading) {
    PlatformNotificationState::Changes c;
    c.loading = loading;
    // Starting to load clears the old error; finishing with false leaves whatever error there is.
    c.clearError = loading;
    return c;
}

PlatformNotificationState::Changes failedChange(QString error) {
    PlatformNotificationState::Changes c;
    c.loading = false;
    c.error = std::move(error);
    return c;
}

// Takes the handle by value, so the coroutine frame keeps it for as long as the wait lasts.
base::Task<void> awaitShared(base::Shared<void> run) {
    co_await run.get();
}

}  // namespace

// ---- state and check queue ----

PlatformNotificationState PlatformNotificationState::copyWith(Changes c) const {
    PlatformNotificationState next = *this;
    if (c.items)
        next.items = std::move(*c.items);
    if (c.unreadCount)
        next.unreadCount = *c.unreadCount;
    if (c.loading)
        next.loading = *c.loading;
    // clearError wins if both it and an error are given.
    if (c.clearError)
        next.error.reset();
    else if (c.error)
        next.error = std::move(c.error);
    return next;
}

std::optional<PlatformNotificationTrigger> PlatformNotificationCheckQueue::request(
    PlatformNotificationTrigger trigger) {
    // One trigger at most waits, and a later one replaces it: with a check running, two further
    // requests leave the second pending. An empty result tells the caller not to start a check
    // now.
    if (running_) {
        // Signing in during the launch check: the launch pop-up covers it.
        if (!(launchRunning_ && trigger == PlatformNotificationTrigger::login))
            pending_ = trigger;
        return std::nullopt;
    }
    running_ = true;
    launchRunning_ = trigger == PlatformNotificationTrigger::launch;
    return trigger;
}

std::optional<PlatformNotificationTrigger> PlatformNotificationCheckQueue::complete() {
    // The queue is already idle when the waiting trigger is handed back, so the caller has to pass
    // it through request() again for that check to count as running.
    running_ = false;
    launchRunning_ = false;
    return std::exchange(pending_, std::nullopt);
}

// ---- seams ----

const reactive::Provider<PlatformNotificationPreferences> platformNotificationPreferencesProvider(
    "platformNotificationPreferencesProvider",
    [](reactive::Ref&) -> PlatformNotificationPreferences {
        // Throws instead of returning null, so the code that receives the pointer uses it without
        // a check.
        return std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
            []() -> base::Task<SharedPreferences*> {
                SharedPreferences* prefs = co_await Preferences::instance().shared();
                if (!prefs)
                    throw std::runtime_error("the preferences store is unavailable");
                co_return prefs;
            });
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<LocalNotificationService*> localNotificationServiceProvider(
    "localNotificationServiceProvider",
    [](reactive::Ref&) { return &LocalNotificationService::instance(); },
    reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<PlatformNotifications> platformNotificationsProvider(
    "platformNotificationsProvider");

// ---- the notifier ----

PlatformNotificationState PlatformNotifications::build(reactive::Ref& ref) {
    // Runs still suspended at disposal find their generation out of date and stop.
    ref.onDispose([this] { ++generation_; });
    ref.listen<bool>(appVisibleProvider, [this](const std::optional<bool>&, const bool& visible) {
        if (visible)
            refresh().detach();
    });
    ref.listen<PlatformAccountState>(
        platformAccountProvider,
        [this](const std::optional<PlatformAccountState>& before, const PlatformAccountState& now) {
            // Empty without an account state or a subscription, so signing in and signing out both
            // count as a change of email.
            auto emailOf = [](const PlatformAccountState* s) -> std::optional<std::string> {
                if (!s || !s->subscription)
                    return std::nullopt;
                return s->subscription->email;
            };
            // The account state changes for other reasons too; as long as the email is the same,
            // the feed is neither cleared nor loaded again.
            if (emailOf(before ? &*before : nullptr) == emailOf(&now))
                return;
            // Cleared before the reload, so the former account's items are not on display while
            // the new feed is under way.
            setState({});
            refresh().detach();
        });
    return {};
}

const char* PlatformNotifications::platformName() {
    // The static string keeps the returned pointer valid for the rest of the process.
    static const std::string name(enumWord(currentSupportPlatform()));
    return name.c_str();
}

std::string PlatformNotifications::prefixOf(const std::string& identityKey) {
    return kKeyPrefix + sha256Hex16(identityKey);
}

// The calendar day in local time: 23:30 and 00:30 the next morning give different keys although
// one hour apart, which is what lets a daily pop-up return after midnight.
std::string PlatformNotifications::dayKeyOf(int64_t millis) {
    return QDateTime::fromMSecsSinceEpoch(millis)
        .toLocalTime()
        .date()
        .toString(QStringLiteral("yyyy-MM-dd"))
        .toStdString();
}

std::optional<std::string> PlatformNotifications::token() {
    return ref().notifier(platformAccountProvider).token();
}

// A change of email or of token changes this key, and refresh() then starts a new run instead of
// joining the one in flight.
std::string PlatformNotifications::requestKey() {
    const PlatformAccountState& account = ref().read(platformAccountProvider);
    const std::string email = account.subscription ? account.subscription->email : "";
    return email + "|" + token().value_or("");
}

base::Task<SharedPreferences*> PlatformNotifications::preferences() {
    // A local copy of the shared function, so it outlives the wait even if the provider's value is
    // replaced.
    const PlatformNotificationPreferences open =
        ref().read(platformNotificationPreferencesProvider);
    co_return co_await (*open)();
}

// The strongest identity at hand wins: origin and email, then origin and hashed token, then
// origin, "guest" and the installation id, and last origin and "guest". The origin comes first, so
// marks made against one service do not apply to another.
base::Task<std::string> PlatformNotifications::computeIdentityKey(
    std::optional<std::string> token) {
    const std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    const std::string origin = originOf(service->api().baseUri());
    const PlatformAccountState& account = ref().read(platformAccountProvider);
    if (account.subscription && !account.subscription->email.empty())
        co_return origin + "|" + account.subscription->email;
    if (token && !token->empty())
        co_return origin + "|" + sha256Hex16(*token);
    std::optional<std::string> installation;
    try {
        const PlatformInstallation identity =
            co_await readAsync(ref().container(), platformInstallationProvider);
        installation = identity.id;
    } catch (...) {
        // Without an installation identity the guest's marks are kept for the device.
    }
    if (!installation)
        co_return origin + "|guest";
    co_return origin + "|guest|" + *installation;
}

base::Task<std::string> PlatformNotifications::currentIdentityKey() {
    // The identity of the last load is preferred, so marks are written under the prefix from which
    // that load read them.
    if (identity_)
        co_return *identity_;
    co_return co_await computeIdentityKey(token());
}

// With the stem ending in ".guest.read.", a key that continues with "n7" and holds true yields
// "n7". The stem has to end in the dot, or the ids would start with it.
std::set<std::string> PlatformNotifications::markedIds(const SharedPreferences& prefs,
                                                       const std::string& stem) {
    std::set<std::string> ids;
    const Json& values = prefs.values();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().starts_with(stem) && isTrue(&it.value()))
            ids.insert(it.key().substr(stem.size()));
    }
    return ids;
}

// ---- loading ----

base::Task<void> PlatformNotifications::refresh() {
    Self self = shared_from_this();
    if (!mounted())
        co_return;
    const std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    if (!service->api().configured())
        co_return;
    const std::string key = requestKey();
    base::Shared<void> run = running_;
    // A run is joined while it is unfinished and belongs to the same email and token. Otherwise a
    // new one starts, and its higher generation makes the older one stop at its next check.
    if (!run.valid() || run.done() || runningKey_ != key) {
        run = base::Shared<void>(refreshRun(self));
        // Stored before afterRefresh() starts: if the run is already finished, afterRefresh() may
        // clear running_ at once, and a later assignment would put the finished run back.
        running_ = run;
        runningKey_ = key;
        afterRefresh(self, run, ++runningSerial_).detach();
    }
    co_await run.get();
}

base::Task<void> PlatformNotifications::afterRefresh(Self self, base::Shared<void> run,
                                                     int64_t serial) {
    co_await awaitShared(run);
    // Still the running one: forget it, so the next refresh loads again.
    if (self->runningSerial_ == serial)
        self->running_ = {};
}

base::Task<void> PlatformNotifications::refreshRun(Self self) {
    // Raising the number here is what retires an earlier run that is still waiting for its answer.
    const int64_t g = ++self->generation_;
    self->setState(self->state().copyWith(loadingChange(true)));
    const std::optional<std::string> token = self->token();
    const std::string identity = co_await self->computeIdentityKey(token);
    // Checked before identity_ is written, so a superseded run cannot replace the identity of a
    // newer one.
    if (!self->current(g))
        co_return;
    self->identity_ = identity;
    const std::string prefix = prefixOf(identity);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<PlatformService> service = self->ref().read(platformApiProvider);
        const std::string appVersion = std::to_string(self->ref().read(versionProvider));
        PlatformNotificationApi api(service->api(), service);
        PlatformNotificationFeed feed =
            co_await api.notifications(token, platformName(), appVersion);
        if (!self->current(g))
            co_return;
        SharedPreferences* prefs = co_await self->preferences();
        if (!self->current(g))
            co_return;
        std::set<std::string> readIds;
        std::set<std::string> ackIds;
        // Guest marks are kept on the device alone, so they are read back here; with a token the
        // feed's own flags are used.
        if (!token) {
            readIds = markedIds(*prefs, prefix + ".guest.read.");
            ackIds = markedIds(*prefs, prefix + ".guest.ack.");
        }
        std::vector<PlatformNotificationItem> items = std::move(feed.items);
        int64_t unread = 0;
        for (auto& item : items) {
            // The marks can turn an item read but not unread again.
            item.read = item.read || readIds.contains(item.id);
            item.acknowledged = item.acknowledged || ackIds.contains(item.id);
            unread += item.read ? 0 : 1;
        }
        PlatformNotificationState next;
        // A copy, because the list is still needed for the toasts and the pruning below.
        next.items = items;
        next.banners = std::move(feed.banners);
        // The service's count does not know the guest's marks, so a guest's is counted after
        // merging: five unread items in the feed with two marked here give 3.
        next.unreadCount = token ? feed.unreadCount : unread;
        self->setState(std::move(next));
        // The state is set before this, so the list appears without waiting for toasts or writes.
        co_await notifyNewItems(self, g, items, prefix, prefs, feed.serverTime);
        if (self->current(g))
            co_await store(prefs, prunedKeys(*prefs, prefix, items, wallMillis() / 1000));
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled after the catch block so that the generation is checked first: a superseded run
    // reports neither its error nor the end of loading.
    if (!self->current(g))
        co_return;
    // If the failure came after the feed was set, for instance in a write, the items stay and the
    // error is added to them.
    if (failure)
        self->setState(self->state().copyWith(failedChange(errorText(failure))));
    else if (self->state().loading)
        self->setState(self->state().copyWith(loadingChange(false)));
}

base::Task<void> PlatformNotifications::notifyNewItems(Self self, int64_t g,
                                                       std::vector<PlatformNotificationItem> items,
                                                       std::string prefix, SharedPreferences* prefs,
                                                       int64_t serverTime) {
    const std::string syncKey = prefix + ".last_sync";
    const Json* last = prefs->get(syncKey);
    const std::optional<int64_t> lastSync = last && last->is_number_integer()
                                                ? std::optional<int64_t>(last->get<int64_t>())
                                                : std::nullopt;
    // The service's time is preferred because it is compared with publication times on the next
    // load; a device clock that runs fast would otherwise hide new items. Without one, the device
    // clock is used in seconds.
    const int64_t syncTime = serverTime >= 1 ? serverTime : wallMillis() / 1000;
    const bool enabled = self->ref().read(appSettingProvider).showSystemNotifications;
    const bool visible = self->ref().read(appVisibleProvider);
    // The first load for an identity has no last_sync and shows no toasts, so the existing feed
    // does not arrive as a burst; it just records the time.
    if (lastSync && enabled && !visible) {
        std::vector<PlatformNotificationItem> fresh;
        for (const auto& item : items) {
            // The comparison is strict: with a last sync of 1000, an unread item published at 1001
            // qualifies and one at 1000 does not. The sent mark also rules out an item version
            // that an interrupted run has already shown.
            if (!item.read && item.publishedSeconds() > *lastSync &&
                !isTrue(prefs->get(sentKey(prefix, item))))
                fresh.push_back(item);
        }
        // Oldest first, so that the toasts appear in order of publication.
        std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) {
            return a.publishedAt.microsSinceEpoch < b.publishedAt.microsSinceEpoch;
        });
        if (fresh.size() > kMaxToastsPerLoad)
            fresh.resize(kMaxToastsPerLoad);
        LocalNotificationService* toasts = self->ref().read(localNotificationServiceProvider);
        for (const auto& item : fresh) {
            // Each toast and each write suspends, so the run can be superseded between two items.
            if (!self->current(g))
                co_return;
            co_await toasts->show(item);
            // Written straight after its own toast and not once for the batch, so a run that stops
            // halfway does not repeat the toasts it has shown.
            co_await storeOne(prefs, sentKey(prefix, item), Json(true));
        }
    }
    if (!self->current(g))
        co_return;
    // Written last: a run that stops earlier leaves the old time, and the next load still finds
    // the remaining items. It moves on even when toasts are off or the app is visible, so items
    // loaded then are not announced later.
    co_await storeOne(prefs, syncKey, Json(syncTime));
}

// Drops the marks of superseded versions of the feed's items, and the marks of the items seen
// longest ago beyond kMaxRememberedItems; ".seen" holds when each id was last in the feed.
std::map<std::string, std::optional<Json>> PlatformNotifications::prunedKeys(
    const SharedPreferences& prefs, const std::string& prefix,
    const std::vector<PlatformNotificationItem>& feed, int64_t now) {
    const std::string seenKey = prefix + ".seen";
    std::map<std::string, int64_t> versions;  // id -> the feed's updatedAt
    for (const auto& item : feed)
        versions.emplace(item.id, item.updatedAt);

    std::map<std::string, int64_t> seen;
    // A stored value of another type is ignored, and so is an entry whose time is not an integer.
    if (const Json* stored = prefs.get(seenKey); stored && stored->is_object()) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            if (it.value().is_number_integer())
                seen[it.key()] = it.value().get<int64_t>();
        }
    }
    for (const auto& item : feed)
        seen[item.id] = now;

    // Every key of the identity's items, by id.
    std::map<std::string, std::vector<std::string>> keysOf;
    std::map<std::string, std::optional<Json>> changes;
    const Json& values = prefs.values();
    const std::string stem = prefix + ".";
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string& key = it.key();
        if (!key.starts_with(stem))
            continue;
        const std::string rest = key.substr(stem.size());
        std::string id;
        std::optional<std::string> version;
        for (const char* kind : {"sent.", "popup."}) {
            if (rest.starts_with(kind)) {
                const std::string tail = rest.substr(std::char_traits<char>::length(kind));
                // The last dot separates the version, since an id may contain dots itself:
                // "sent.n.7.42" gives id "n.7" and version "42".
                const size_t dot = tail.rfind('.');
                if (dot == std::string::npos)
                    break;
                id = tail.substr(0, dot);
                version = tail.substr(dot + 1);
            }
        }
        // Guest marks carry no version, so an update of the item does not drop them; age alone
        // can.
        for (const char* kind : {"guest.read.", "guest.ack."}) {
            if (rest.starts_with(kind))
                id = rest.substr(std::char_traits<char>::length(kind));
        }
        // Keys of other kinds, such as ".last_sync" and ".seen", leave the id empty and are passed
        // over.
        if (id.empty())
            continue;
        keysOf[id].push_back(key);
        seen.emplace(id, 0);  // marks from before ".seen" count as the oldest
        auto inFeed = versions.find(id);
        // Without the item in the feed there is no version to compare with, so its marks stay
        // until they are dropped by age.
        if (version && inFeed != versions.end() && *version != std::to_string(inFeed->second))
            changes[key] = std::nullopt;
    }

    // Items in the present feed are not candidates, so with two ids too many the two seen longest
    // ago outside the feed go. If the feed alone exceeds the limit, the record stays above it.
    if (seen.size() > kMaxRememberedItems) {
        std::vector<std::pair<int64_t, std::string>> byAge;
        for (const auto& [id, at] : seen) {
            if (!versions.contains(id))
                byAge.emplace_back(at, id);
        }
        // Pairs sort by time and then by id, so equal times are resolved the same way on every
        // run.
        std::sort(byAge.begin(), byAge.end());
        size_t excess = seen.size() - kMaxRememberedItems;
        for (const auto& [at, id] : byAge) {
            if (excess == 0)
                break;
            for (const auto& key : keysOf[id])
                changes[key] = std::nullopt;
            seen.erase(id);
            --excess;
        }
    }
    Json stored = Json::object();
    for (const auto& [id, at] : seen)
        stored[id] = at;
    // A record that would not change is left out, so an empty feed with nothing to drop causes no
    // write.
    if (const Json* before = prefs.get(seenKey); !before || *before != stored)
        changes[seenKey] = std::move(stored);
    return changes;
}

// ---- marks and pop-ups ----

base::Task<void> PlatformNotifications::markRead(std::string id) {
    Self self = shared_from_this();
    const auto& items = state().items;
    auto found =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.id == id; });
    // An unknown or already read item ends here, so a repeated call does not lower the unread
    // count a second time.
    if (found == items.end() || found->read)
        co_return;
    if (const std::optional<std::string> token = self->token()) {
        const std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
        PlatformNotificationApi api(service->api(), service);
        bool sent = true;
        try {
            std::vector<std::string> ids(1, id);
            co_await api.markNotificationsRead(*token, std::move(ids), platformName());
        } catch (...) {
            sent = false;
        }
        // A failed request is not reported; the item simply stays unread in the state.
        if (!sent)
            co_return;
    } else {
        const std::string prefix = prefixOf(co_await self->currentIdentityKey());
        SharedPreferences* prefs = co_await self->preferences();
        co_await storeOne(prefs, prefix + ".guest.read." + id, Json(true));
    }
    if (!self->mounted())
        co_return;
    // Read again after the waits, because a refresh may have replaced the list; the iterator found
    // above is no longer used.
    PlatformNotificationState next = self->state();
    std::vector<PlatformNotificationItem> marked = next.items;
    for (auto& item : marked) {
        if (item.id == id)
            item.read = true;
    }
    next.items = std::move(marked);
    // The count can come from the service and need not match the items, so it is kept from going
    // below 0.
    next.unreadCount = next.unreadCount >= 1 ? next.unreadCount - 1 : 0;
    self->setState(std::move(next));
}

base::Task<void> PlatformNotifications::markAllRead() {
    Self self = shared_from_this();
    if (const std::optional<std::string> token = self->token()) {
        const std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
        PlatformNotificationApi api(service->api(), service);
        bool sent = true;
        try {
            co_await api.markAllNotificationsRead(*token, platformName());
        } catch (...) {
            sent = false;
        }
        if (!sent)
            co_return;
    } else {
        const std::string prefix = prefixOf(co_await self->currentIdentityKey());
        SharedPreferences* prefs = co_await self->preferences();
        std::map<std::string, std::optional<Json>> marks;
        // The marks are collected and written in one go, so a refused write leaves the state
        // unchanged for the whole list.
        for (const auto& item : self->state().items)
            marks[prefix + ".guest.read." + item.id] = Json(true);
        co_await store(prefs, std::move(marks));
    }
    if (!self->mounted())
        co_return;
    PlatformNotificationState next = self->state();
    std::vector<PlatformNotificationItem> marked = next.items;
    for (auto& item : marked)
        item.read = true;
    next.items = std::move(marked);
    next.unreadCount = 0;
    self->setState(std::move(next));
}

// False means that the service could not be told; neither the state nor the pop-up mark has
// changed then, so the item can be offered again. A refused write for a guest throws instead.
base::Task<bool> PlatformNotifications::acknowledge(PlatformNotificationItem item) {
    Self self = shared_from_this();
    if (const std::optional<std::string> token = self->token()) {
        const std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
        PlatformNotificationApi api(service->api(), service);
        bool sent = true;
        try {
            co_await api.acknowledgeNotification(*token, item.id, platformName());
        } catch (...) {
            sent = false;
        }
        if (!sent)
            co_return false;
    } else {
        const std::string prefix = prefixOf(co_await self->currentIdentityKey());
        SharedPreferences* prefs = co_await self->preferences();
        std::map<std::string, std::optional<Json>> marks;
        // For a guest, acknowledging also marks as read, in a single write, which matches the two
        // flags set on the item below.
        marks[prefix + ".guest.ack." + item.id] = Json(true);
        marks[prefix + ".guest.read." + item.id] = Json(true);
        co_await store(prefs, std::move(marks));
    }
    if (self->mounted()) {
        PlatformNotificationState next = self->state();
        std::vector<PlatformNotificationItem> marked = next.items;
        for (auto& i : marked) {
            if (i.id == item.id) {
                i.read = true;
                i.acknowledged = true;
            }
        }
        next.items = std::move(marked);
        if (!item.read)
            next.unreadCount = next.unreadCount >= 1 ? next.unreadCount - 1 : 0;
        self->setState(std::move(next));
    }
    // Recorded as shown as well, so that nextPopup() does not offer an acknowledged item again
    // under its frequency rule.
    co_await self->markPopupShown(item);
    co_return true;
}

base::Task<void> PlatformNotifications::markPopupShown(PlatformNotificationItem item) {
    Self self = shared_from_this();
    const std::string prefix = prefixOf(co_await self->currentIdentityKey());
    // An item without a pop-up rule is treated as once per device.
    const Frequency frequency = item.popup ? item.popup->frequency : Frequency::onceDevice;
    if (frequency == Frequency::everyTrigger)
        co_return;
    SharedPreferences* prefs = co_await self->preferences();
    // A daily rule stores today's date and a once-per-device rule stores true; nextPopup() tells
    // the two apart by type. A rule for every trigger has returned above and stores nothing.
    const Json value = frequency == Frequency::daily ? Json(dayKeyOf(wallMillis())) : Json(true);
    co_await storeOne(prefs, popupKey(prefix, item), value);
}

base::Task<std::optional<PlatformNotificationItem>> PlatformNotifications::nextPopup(
    PlatformNotificationTrigger trigger) {
    Self self = shared_from_this();
    // Waits for the feed first, so the choice is made from fresh items; a failed load leaves the
    // earlier items to choose from.
    co_await self->refresh();
    if (!self->mounted())
        co_return std::nullopt;
    std::vector<PlatformNotificationItem> offered;
    for (const auto& item : self->state().items) {
        if (item.shouldOfferPopup() && item.hasTrigger(trigger))
            offered.push_back(item);
    }
    // Highest priority first, and the newest first among equals: priorities 1, 5 and 5 give the
    // later of the two fives, then the other, then the 1.
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return a.publishedAt.microsSinceEpoch > b.publishedAt.microsSinceEpoch;
    });
    if (offered.empty())
        co_return std::nullopt;
    const std::string prefix = prefixOf(co_await self->currentIdentityKey());
    SharedPreferences* prefs = co_await self->preferences();
    const std::string today = dayKeyOf(wallMillis());
    for (const auto& item : offered) {
        // Choosing writes no mark, so the caller has to report the display through
        // markPopupShown() or acknowledge(). An item already shown does not block the others: the
        // loop goes on to the next in order.
        const Json* shown = prefs->get(popupKey(prefix, item));
        // The pop-up rule is read without a check, relying on shouldOfferPopup() having let
        // through just items that have one.
        switch (item.popup->frequency) {
            case Frequency::everyTrigger:
                co_return item;
            case Frequency::daily:
                // A truth value left from a once-per-device rule counts as not shown today.
                if (!(shown && shown->is_string() && shown->get<std::string>() == today))
                    co_return item;
                break;
            case Frequency::onceDevice:
                // A date left from a daily rule counts as not shown.
                if (!isTrue(shown))
                    co_return item;
                break;
        }
    }
    co_return std::nullopt;
}

base::Task<bool> PlatformNotifications::requestSystemPermission() {
    LocalNotificationService* service = ref().read(localNotificationServiceProvider);
    co_return co_await service->requestPermission();
}

}  // namespace velquin
