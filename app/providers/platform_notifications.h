#pragma once
// The operator's notification feed for the current identity (a signed-in account or a guest
// installation): the notification centre's items, the connection page's banners and the
// unread count. Reloads when the app becomes visible and when the signed-in account changes;
// guests keep their read and acknowledged marks on the device; new items raise at most three
// system notifications per load while the app is hidden; chooses the pop-up due for a launch,
// sign-in or connect; records reads, acknowledgements and shown pop-ups.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/common/local_notification_service.h"
#include "app/common/platform_notification_records.h"
#include "app/common/preferences.h"
#include "base/shared.h"
#include "reactive/reactive.h"

namespace velquin {

// The feed's items, shared by the states that hold them: a state copied for another change
// (loading, an error) copies no item, and states holding the same list compare equal without
// comparing items. Read like a vector; a change builds a new list.
class PlatformNotificationList {
public:
    using value_type = PlatformNotificationItem;
    using Items = std::vector<PlatformNotificationItem>;
    using const_iterator = Items::const_iterator;

    PlatformNotificationList() = default;
    PlatformNotificationList(Items items)  // NOLINT: a list of items is one
        : items_(items.empty() ? nullptr : std::make_shared<const Items>(std::move(items))) {}

    const Items& list() const { return items_ ? *items_ : none(); }
    operator const Items&() const { return list(); }  // NOLINT: reads as the vector it holds
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const PlatformNotificationItem& operator[](std::size_t i) const { return list()[i]; }
    const PlatformNotificationItem& front() const { return list().front(); }
    const PlatformNotificationItem& back() const { return list().back(); }

    bool operator==(const PlatformNotificationList& other) const {
        return items_ == other.items_ || list() == other.list();
    }

private:
    static const Items& none() {
        static const Items empty;
        return empty;
    }
    std::shared_ptr<const Items> items_;
};

struct PlatformNotificationState {
    PlatformNotificationList items;
    std::vector<PlatformNotificationItem> banners;
    int64_t unreadCount = 0;
    bool loading = false;
    std::optional<QString> error;

    struct Changes {
        std::optional<std::vector<PlatformNotificationItem>> items;
        std::optional<int64_t> unreadCount;
        std::optional<bool> loading;
        std::optional<QString> error;
        bool clearError = false;
    };
    // Unset changes keep their values; clearError wins over error; the banners always stay.
    PlatformNotificationState copyWith(Changes changes) const;
    bool operator==(const PlatformNotificationState&) const = default;
};

// Lets one pop-up check run at a time and keeps only the latest trigger that waits.
class PlatformNotificationCheckQueue {
public:
    // The trigger to check now, or none while a check runs.
    std::optional<PlatformNotificationTrigger> request(PlatformNotificationTrigger trigger);
    // Ends the running check; the trigger queued meanwhile, which the caller checks next.
    std::optional<PlatformNotificationTrigger> complete();

    bool running() const { return running_; }
    bool launchRunning() const { return launchRunning_; }
    std::optional<PlatformNotificationTrigger> pending() const { return pending_; }

private:
    bool running_ = false;
    bool launchRunning_ = false;
    std::optional<PlatformNotificationTrigger> pending_;
};

// The preferences the marks are kept in: the app's store by default. Throws when it cannot
// be opened.
using PlatformNotificationPreferences =
    std::shared_ptr<const std::function<base::Task<SharedPreferences*>()>>;
extern const reactive::Provider<PlatformNotificationPreferences>
    platformNotificationPreferencesProvider;
// The system notifications: the process-wide service by default.
extern const reactive::Provider<LocalNotificationService*> localNotificationServiceProvider;

class PlatformNotifications : public reactive::Notifier<PlatformNotificationState>,
                              public std::enable_shared_from_this<PlatformNotifications> {
public:
    static constexpr const char* kKeyPrefix = "pobbi.notifications.";
    static constexpr size_t kMaxToastsPerLoad = 3;
    // Item ids whose marks an identity keeps, the newest seen kept first.
    static constexpr size_t kMaxRememberedItems = 1000;

    PlatformNotificationState build(reactive::Ref& ref) override;

    // Completes when the load ends; joins a running load of the same account and session.
    base::Task<void> refresh();
    base::Task<void> markRead(std::string id);
    base::Task<void> markAllRead();
    // False when the service refused.
    base::Task<bool> acknowledge(PlatformNotificationItem item);
    base::Task<void> markPopupShown(PlatformNotificationItem item);
    base::Task<std::optional<PlatformNotificationItem>> nextPopup(
        PlatformNotificationTrigger trigger);
    base::Task<bool> requestSystemPermission();

    // The key prefix of an identity's marks.
    static std::string prefixOf(const std::string& identityKey);
    // Local "yyyy-MM-dd" of a point in time (milliseconds since the epoch).
    static std::string dayKeyOf(int64_t wallMillis);
    static const char* platformName();
    // The identity key of the state's last load; none before it.
    const std::optional<std::string>& identityKey() const { return identity_; }

private:
    using Self = std::shared_ptr<PlatformNotifications>;
    bool current(int64_t generation) const { return mounted() && generation == generation_; }
    std::optional<std::string> token();
    std::string requestKey();
    base::Task<std::string> computeIdentityKey(std::optional<std::string> token);
    base::Task<std::string> currentIdentityKey();
    base::Task<SharedPreferences*> preferences();
    static base::Task<void> refreshRun(Self self);
    static base::Task<void> notifyNewItems(Self self, int64_t generation,
                                           std::vector<PlatformNotificationItem> items,
                                           std::string prefix, SharedPreferences* prefs,
                                           int64_t serverTime);
    // The removals (and the ".seen" record) that keep an identity's marks bounded.
    static std::map<std::string, std::optional<Json>> prunedKeys(
        const SharedPreferences& prefs, const std::string& prefix,
        const std::vector<PlatformNotificationItem>& feed, int64_t now);
    static std::set<std::string> markedIds(const SharedPreferences& prefs, const std::string& stem);
    static base::Task<void> afterRefresh(Self self, base::Shared<void> run, int64_t serial);
    bool isGuest() { return !token().has_value(); }

    base::Shared<void> running_;
    std::string runningKey_;
    int64_t runningSerial_ = 0;
    int64_t generation_ = 0;
    std::optional<std::string> identity_;
};
extern const reactive::NotifierProvider<PlatformNotifications> platformNotificationsProvider;

}  // namespace velquin
