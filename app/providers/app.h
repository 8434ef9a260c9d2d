#pragma once
// Run-time providers: what the app knows while it runs and never saves.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/enum/enum.h"
#include "app/enum/launch_step.h"
#include "app/enum/page_label.h"
#include "app/enum/query_tag.h"
#include "app/enum/view_mode.h"
#include "app/l10n/locale.h"
#include "app/models/core_payload.h"
#include "app/models/proxy_selection.h"
#include "app/models/vpn_options.h"
#include "app/providers/app_state.h"
#include "app/state.h"
#include "orlith_ui/color_scheme.h"
#include "reactive/reactive.h"

namespace velquin {

enum class UpdatingScope { local, core };
std::string toString(UpdatingScope scope);
std::string toString(QueryTag tag);

// Safe mode and the platform-only layout are decided by start-up (command line) before the
// container is built; the providers read them and watch nothing.
struct RunFlags {
    bool safeMode = false;
    bool platformOnly = true;
};
void setRunFlags(RunFlags flags);
RunFlags runFlags();

extern const reactive::StateProvider<int64_t> dnsQueryCountProvider;
extern const reactive::StateProvider<int64_t> requestCountProvider;
// Milliseconds since the connection started; none while not started.
extern const reactive::StateProvider<std::optional<int64_t>> runTimeProvider;
extern const reactive::StateProvider<bool> initProvider;
extern const reactive::StateProvider<bool> appVisibleProvider;
extern const reactive::StateProvider<CoreStatus> coreStatusProvider;

// The keys of resources being updated. A key stays until its last token stops.
class UpdatingKeys : public reactive::Notifier<std::set<std::string>> {
public:
    std::set<std::string> build(reactive::Ref& ref) override;
    int64_t start(const std::string& key, UpdatingScope scope = UpdatingScope::local);
    void stop(const std::string& key, int64_t token);
    void stopKeys(const std::vector<std::string>& keys);
    // The scope the key was started with; local for a key that is not running.
    UpdatingScope scopeOf(const std::string& key) const {
        auto it = scopes_.find(key);
        return it == scopes_.end() ? UpdatingScope::local : it->second;
    }

private:
    void discard(const std::vector<std::string>& keys);

    std::map<std::string, std::set<int64_t>> tokens_;
    std::map<std::string, UpdatingScope> scopes_;
    int64_t counter_ = 0;
};
extern const reactive::NotifierProvider<UpdatingKeys> updatingKeysProvider;
extern const reactive::Family<std::string, reactive::Provider<bool>> isUpdatingProvider;

// A published view of the delay data. Views share the notifier's storage: a reader sees the
// newest delays; each publication compares unequal to the one before.
class DelayMapView {
public:
    DelayMapView() : map_(std::make_shared<DelayMap>()), base_(nextStamp()) {}
    explicit DelayMapView(DelayMap map)
        : map_(std::make_shared<DelayMap>(std::move(map))), base_(nextStamp()) {}
    const DelayMap& map() const { return *map_; }
    std::optional<int64_t> delay(const std::string& url, const std::string& name) const;
    // Of one URL's delays: a view whose delays of `url` may differ from another's has another
    // stamp, so a reader of one URL need not compare its delays.
    uint64_t stamp(const std::string& url) const;
    bool operator==(const DelayMapView& o) const {
        return map_ == o.map_ && version_ == o.version_;
    }

private:
    friend class DelayDataSource;
    using Stamps = std::unordered_map<std::string, uint64_t>;
    DelayMapView(std::shared_ptr<DelayMap> map, uint64_t version,
                 std::shared_ptr<const Stamps> stamps, uint64_t base)
        : map_(std::move(map)), version_(version), stamps_(std::move(stamps)), base_(base) {}
    static uint64_t nextStamp();
    std::shared_ptr<DelayMap> map_;
    uint64_t version_ = 0;
    // The stamps of the URLs changed since this view's base; every other URL has `base_`.
    std::shared_ptr<const Stamps> stamps_;
    uint64_t base_ = 0;
};

class DelayDataSource : public reactive::Notifier<DelayMapView> {
public:
    DelayMapView build(reactive::Ref&) override { return DelayMapView(); }
    void setDelays(const std::vector<Delay>& delays);

private:
    std::shared_ptr<DelayMap> own_;
    DelayMapView::Stamps stamps_;
    uint64_t base_ = 0;
    std::optional<DelayMapView> published_;
};
extern const reactive::NotifierProvider<DelayDataSource> delayDataSourceProvider;

// A published view of the pending delay-test phases (a new one on every change).
class PendingDelayTestsView {
public:
    PendingDelayTestsView()
        : phases_(std::make_shared<const std::unordered_map<std::string, DelayTestPhase>>()) {}
    explicit PendingDelayTestsView(
        std::shared_ptr<const std::unordered_map<std::string, DelayTestPhase>> phases)
        : phases_(std::move(phases)) {}
    std::optional<DelayTestPhase> phase(const std::string& key) const;
    const std::unordered_map<std::string, DelayTestPhase>& phases() const { return *phases_; }
    bool operator==(const PendingDelayTestsView& o) const { return phases_ == o.phases_; }

private:
    std::shared_ptr<const std::unordered_map<std::string, DelayTestPhase>> phases_;
};

class PendingDelayTests : public reactive::Notifier<PendingDelayTestsView> {
public:
    PendingDelayTestsView build(reactive::Ref&) override { return {}; }
    void apply(const std::vector<std::string>& acquired, const std::vector<std::string>& started,
               const std::vector<std::string>& finished, const std::vector<std::string>& released);
    void clear();

private:
    void publish();
    std::unordered_map<std::string, int> queued_;
    std::unordered_map<std::string, int> running_;
    std::unordered_map<std::string, DelayTestPhase> phases_;
};
extern const reactive::NotifierProvider<PendingDelayTests> pendingDelayTestsProvider;

extern const reactive::StateProvider<std::set<std::string>> delayTestingGroupsProvider;
// Adds the group; false when it was already under test.
bool startDelayTestingGroup(reactive::Container& container, const std::string& group);
void stopDelayTestingGroup(reactive::Container& container, const std::string& group);

class SortNum : public reactive::Notifier<int64_t> {
public:
    int64_t build(reactive::Ref&) override { return 0; }
    // Returns the number before the increment.
    int64_t add();
};
extern const reactive::NotifierProvider<SortNum> sortNumProvider;

extern const reactive::StateProvider<int64_t> versionProvider;
extern const reactive::StateProvider<std::optional<std::string>> localIpProvider;
extern const reactive::StateProvider<orlith::Brightness> systemBrightnessProvider;
extern const reactive::StateProvider<ViewSize> viewSizeProvider;
extern const reactive::StateProvider<double> sideWidthProvider;
extern const reactive::StateProvider<std::optional<double>> windowBlurProvider;
extern const reactive::StateProvider<std::optional<LaunchStep>> currentLaunchStepProvider;
extern const reactive::StateProvider<bool> hotKeyRecordingProvider;
extern const reactive::StateProvider<std::optional<std::string>> currentSSIDProvider;
extern const reactive::StateProvider<std::optional<Locale>> loadedLocaleProvider;
extern const reactive::StateProvider<PageLabel> currentPageLabelProvider;
extern const reactive::Provider<bool> safeModeProvider;
extern const reactive::Provider<bool> platformOnlyProvider;
extern const reactive::Family<QueryTag, reactive::StateProvider<std::string>> queryProvider;

}  // namespace velquin

namespace velquin {

std::string toString(ViewMode mode);
// mobile up to 600, laptop up to 840, desktop beyond (and for a width that is not a number).
ViewMode viewModeOf(double width);

extern const reactive::Provider<double> viewWidthProvider;
extern const reactive::Provider<ViewMode> viewModeProvider;
extern const reactive::Provider<bool> isMobileViewProvider;
extern const reactive::Provider<double> overlayTopOffsetProvider;

}  // namespace velquin

namespace velquin {

template <class T>
class BoundedListNotifier : public reactive::Notifier<FixedList<T>> {
public:
    explicit BoundedListNotifier(int64_t bound) : bound_(bound) {}
    FixedList<T> build(reactive::Ref&) override { return FixedList<T>(bound_); }

protected:
    // Appends in place and publishes the next version; dropped once disposed.
    void append(T item) {
        if (this->mounted()) {
            FixedList<T> list = this->state();  // shares the storage
            this->setState(list.append(std::move(item)));
        }
    }

private:
    int64_t bound_;
};

class Logs : public BoundedListNotifier<Log> {
public:
    Logs() : BoundedListNotifier(5000) {}
    void add(Log log) { append(std::move(log)); }
};

class Requests : public BoundedListNotifier<TrackerInfo> {
public:
    Requests() : BoundedListNotifier(2000) {}
    void addRequest(TrackerInfo info) { append(std::move(info)); }
    // Connection id -> (download, upload); scans from the newest connection and stops when
    // every id was matched. Ids no connection carries are ignored.
    void updateTraffic(const std::map<std::string, std::pair<int64_t, int64_t>>& traffic);
};

class DnsQueries : public BoundedListNotifier<DnsQuery> {
public:
    DnsQueries() : BoundedListNotifier(3000) {}
    void addQuery(DnsQuery query) { append(std::move(query)); }
};

class Traffics : public BoundedListNotifier<Traffic> {
public:
    Traffics() : BoundedListNotifier(30) {}
    void addTraffic(Traffic traffic) { append(std::move(traffic)); }
    // An independent empty list with the same bound.
    void clear();
};

class Providers : public reactive::Notifier<std::vector<ExternalProvider>> {
public:
    std::vector<ExternalProvider> build(reactive::Ref&) override { return {}; }
    // Sets the list the core reports; a failure reaches the caller and keeps the list.
    base::Task<void> syncProviders(
        std::function<base::Task<std::vector<ExternalProvider>>()> fetch);
    // Replaces the entry of the same name; nothing for none or an unknown name.
    void setProvider(const std::optional<ExternalProvider>& provider);
};

class AccessControlState : public reactive::Notifier<AccessControlProps> {
public:
    // Read once from the VPN settings when the entry is made; not watched.
    AccessControlProps build(reactive::Ref& ref) override;
};

extern const reactive::NotifierProvider<Logs> logsProvider;
extern const reactive::NotifierProvider<Requests> requestsProvider;
extern const reactive::NotifierProvider<DnsQueries> dnsQueriesProvider;
extern const reactive::NotifierProvider<Traffics> trafficsProvider;
extern const reactive::StateProvider<Traffic> totalTrafficProvider;
extern const reactive::NotifierProvider<Providers> providersProvider;
extern const reactive::StateProvider<std::vector<Group>> groupsProvider;
extern const reactive::StateProvider<std::map<HotAction, std::string>> hotKeyFailuresProvider;
extern const reactive::StateProvider<TunAuthorizationState> authorizedTunEnableProvider;
extern const reactive::StateProvider<std::optional<VpnOptions>> runningVpnOptionsProvider;
extern const reactive::NotifierProvider<AccessControlState> accessControlStateProvider;

// Seeds of the run-time notifiers from the start-up record, in the record's order.
std::vector<reactive::Override> buildAppStateOverrides(const AppState& state);

}  // namespace velquin
