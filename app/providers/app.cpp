/*
 * Holds the run-time state and the notifiers that keep it. Several notifiers count or cache
 * privately and publish a simpler value: tokens become a set of keys, queue counts become phases,
 * and one delay map is changed in place behind versioned views. Their changes are published
 * through setState() while mounted, and the bookkeeping avoids publishing when nothing differs. A
 * lost core connection clears the core's updating keys, and the view size feeds the width, which
 * feeds the view mode. Start-up sets the run flags first and seeds the rest through
 * buildAppStateOverrides().
 */
#include "app/providers/app.h"

#include <atomic>

namespace velquin {

namespace {
RunFlags currentRunFlags;
}  // namespace

std::string toString(const ViewSize& size) {  // NOLINT: declared with the record
    return "Size(" + std::to_string(size.width) + ", " + std::to_string(size.height) + ")";
}

std::string toString(UpdatingScope scope) {
    return scope == UpdatingScope::local ? "UpdatingScope.local" : "UpdatingScope.core";
}

std::string toString(QueryTag) {
    return "QueryTag.access";
}

void setRunFlags(RunFlags flags) {
    currentRunFlags = flags;
}
RunFlags runFlags() {
    return currentRunFlags;
}

const reactive::StateProvider<int64_t> dnsQueryCountProvider("dnsQueryCountProvider", 0);
const reactive::StateProvider<int64_t> requestCountProvider("requestCountProvider", 0);
const reactive::StateProvider<std::optional<int64_t>> runTimeProvider("runTimeProvider",
                                                                      std::nullopt);
const reactive::StateProvider<bool> initProvider("initProvider", false);
const reactive::StateProvider<bool> appVisibleProvider("appVisibleProvider", true);
const reactive::StateProvider<CoreStatus> coreStatusProvider("coreStatusProvider",
                                                             CoreStatus::disconnected);

std::set<std::string> UpdatingKeys::build(reactive::Ref& ref) {
    // Work handed to the core cannot report back once the core is gone, so any status but
    // connected ends its keys. Local keys stay.
    ref.listen<CoreStatus>(coreStatusProvider, [this](const auto&, CoreStatus status) {
        if (status == CoreStatus::connected) {
            return;
        }
        // Copied out first: discard() erases from scopes_, which this loop is walking.
        std::vector<std::string> coreKeys;
        for (const auto& [key, scope] : scopes_) {
            if (scope == UpdatingScope::core) {
                coreKeys.push_back(key);
            }
        }
        discard(coreKeys);
    });
    return {};
}

// Each start takes its own token, so overlapping updates of one key are counted apart. Two starts
// of "a" give tokens 1 and 2; stopping 1 leaves {2} and the key stays, stopping 2 removes it. The
// latest start decides the scope of the whole key.
int64_t UpdatingKeys::start(const std::string& key, UpdatingScope scope) {
    int64_t token = ++counter_;
    tokens_[key].insert(token);
    scopes_[key] = scope;
    // The scope is stored before this, so a listener that calls scopeOf() during the publication
    // finds it. A second start of a running key publishes nothing.
    if (mounted() && !state().count(key)) {
        auto next = state();
        next.insert(key);
        setState(std::move(next));
    }
    return token;
}

void UpdatingKeys::stop(const std::string& key, int64_t token) {
    auto it = tokens_.find(key);
    // The key may already have been dropped by stopKeys() or a lost connection; a late stop is
    // then harmless.
    if (it == tokens_.end()) {
        return;
    }
    // Tokens are not reused, so a late stop from before a drop erases nothing from a key started
    // again since.
    it->second.erase(token);
    if (it->second.empty()) {
        discard({key});
    }
}

void UpdatingKeys::stopKeys(const std::vector<std::string>& keys) {
    discard(keys);
}

void UpdatingKeys::discard(const std::vector<std::string>& keys) {
    if (keys.empty()) {
        return;
    }
    // The bookkeeping is cleared even when no longer mounted; only the published set needs a
    // mounted notifier.
    for (const auto& key : keys) {
        tokens_.erase(key);
        scopes_.erase(key);
    }
    if (!mounted()) {
        return;
    }
    auto next = state();
    for (const auto& key : keys) {
        next.erase(key);
    }
    // Keys are only erased from the copy, so an equal size means an equal set.
    if (next.size() != state().size()) {
        setState(std::move(next));
    }
}

const reactive::NotifierProvider<UpdatingKeys> updatingKeysProvider("updatingKeysProvider");

// One provider per key, so a reader asks about its own key instead of the whole set. The key is
// captured by value because the callback outlives this builder call.
const reactive::Family<std::string, reactive::Provider<bool>> isUpdatingProvider(
    "isUpdatingProvider", [](const std::string& key, std::string name) {
        return std::make_unique<reactive::Provider<bool>>(std::move(name), [key](reactive::Ref& r) {
            return r.watch(updatingKeysProvider).count(key) != 0;
        });
    });

// None has three causes that the caller cannot tell apart: an unknown URL, an unknown name, or an
// entry stored without a value.
std::optional<int64_t> DelayMapView::delay(const std::string& url, const std::string& name) const {
    auto byUrl = map_->find(url);
    if (byUrl == map_->end()) {
        return std::nullopt;
    }
    auto it = byUrl->second.find(name);
    return it == byUrl->second.end() ? std::nullopt : it->second;
}

// With base 5 and a batch that gave URL A stamp 9, A answers 9 and every other URL answers 5.
uint64_t DelayMapView::stamp(const std::string& url) const {
    if (stamps_) {
        if (const auto it = stamps_->find(url); it != stamps_->end()) {
            return it->second;
        }
    }
    return base_;
}

// The counter is shared by all views, so separately made views never get the same base. It starts
// at 1, which leaves 0 free to mean "not taken yet" in setDelays().
uint64_t DelayMapView::nextStamp() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Merges a batch into the private map and publishes at most once, however many entries changed.
// Entries equal to what is stored count as no change.
void DelayDataSource::setDelays(const std::vector<Delay>& delays) {
    if (!mounted()) {
        return;
    }
    // Mutate in place between our own publications; after an outside reset start from a copy.
    if (!own_ || !published_ || !(state() == *published_)) {
        // The copy has the same delays as the outside view, so it takes over that view's stamps
        // too; readers of URLs this batch leaves alone see no change.
        const DelayMapView& outside = state();
        own_ = std::make_shared<DelayMap>(outside.map());
        stamps_ = outside.stamps_ ? *outside.stamps_ : DelayMapView::Stamps{};
        base_ = outside.base_;
    }
    uint64_t stamp = 0;  // one for every URL this batch changes
    // A batch is mostly results for one URL: its map and stamp are looked up once per run.
    const std::string* runUrl = nullptr;
    DelayMap::mapped_type* byName = nullptr;
    bool runStamped = false;
    for (const auto& d : delays) {
        if (runUrl == nullptr || *runUrl != d.url) {
            // This creates an empty map for a URL not seen before; the last branch of the loop
            // removes it again if nothing is stored in it.
            byName = &(*own_)[d.url];
            runUrl = &d.url;
            runStamped = false;
        }
        auto it = byName->find(d.name);
        // A missing name reads as none, so a none for an unknown name equals it and is not stored.
        std::optional<int64_t> stored = it == byName->end() ? std::nullopt : it->second;
        if (stored != d.value) {
            if (it == byName->end()) {
                byName->emplace(d.name, d.value);
            } else {
                it->second = d.value;
            }
            if (stamp == 0) {
                stamp = DelayMapView::nextStamp();
            }
            // The stamp is written once per run. If the same URL returns in a later run of this
            // batch, it gets the same number again.
            if (!runStamped) {
                stamps_[d.url] = stamp;
                runStamped = true;
            }
        } else if (byName->empty()) {
            // Reached when a none arrives for a new URL: the empty map made by the lookup goes
            // away. byName now dangles, so the run is ended and the next entry looks its URL up
            // again, even for the same URL.
            own_->erase(d.url);
            runUrl = nullptr;
        }
    }
    if (stamp == 0) {
        return;
    }
    // Publications share one map, so only the version tells them apart. After a fresh copy it
    // restarts at 1, which cannot match an older view because the map pointer differs. The stamps
    // are copied for each publication, so an older view keeps its old stamps although it sees the
    // new delays.
    uint64_t version = published_ && published_->map_ == own_ ? published_->version_ + 1 : 1;
    published_ =
        DelayMapView(own_, version, std::make_shared<const DelayMapView::Stamps>(stamps_), base_);
    setState(*published_);
}

const reactive::NotifierProvider<DelayDataSource> delayDataSourceProvider(
    "delayDataSourceProvider");

std::optional<DelayTestPhase> PendingDelayTestsView::phase(const std::string& key) const {
    auto it = phases_->find(key);
    return it == phases_->end() ? std::nullopt : std::optional<DelayTestPhase>(it->second);
}

// Applies one batch of count changes and publishes only if some key's phase ends up different.
// queued_ counts each acquire until it is finished or released, so it includes the running ones.
// Acquiring k twice and starting one gives queued 2, running 1: phase running. Finishing that one
// leaves queued 1, running 0: phase queued. Releasing the other removes k.
void PendingDelayTests::apply(const std::vector<std::string>& acquired,
                              const std::vector<std::string>& started,
                              const std::vector<std::string>& finished,
                              const std::vector<std::string>& released) {
    // A set, so a key named in several lists is compared once, after all the counts have settled.
    std::set<std::string> touched;
    for (const auto* list : {&acquired, &started, &finished, &released}) {
        touched.insert(list->begin(), list->end());
    }
    // Entries are erased on reaching zero, so the presence of a key means a count of at least one.
    // An unknown key is ignored.
    auto decrement = [](std::unordered_map<std::string, int>& counts, const std::string& key) {
        auto it = counts.find(key);
        if (it != counts.end() && --it->second < 1) {
            counts.erase(it);
        }
    };
    // Acquires come before starts, and both before finishes, so one batch may carry a key through
    // all its steps. A new key acquired, started and finished in one call changes no phase and
    // publishes nothing.
    for (const auto& k : acquired) {
        ++queued_[k];
    }
    for (const auto& k : started) {
        if (queued_.count(k)) {  // a start that was never acquired is ignored
            ++running_[k];
        }
    }
    for (const auto& k : finished) {
        decrement(running_, k);
        decrement(queued_, k);
    }
    // A release gives up an acquire that never started, so the running count is left alone.
    for (const auto& k : released) {
        decrement(queued_, k);
    }
    bool changed = false;
    for (const auto& k : touched) {
        std::optional<DelayTestPhase> phase;
        if (queued_.count(k)) {
            phase = running_.count(k) ? DelayTestPhase::running : DelayTestPhase::queued;
        }
        auto it = phases_.find(k);
        const bool stored = it != phases_.end();
        // The stored phase is read only when both sides have one; otherwise the first test already
        // decides and the end iterator is not touched.
        if (phase.has_value() != stored || (phase && *phase != it->second)) {
            if (phase) {
                phases_[k] = *phase;
            } else {
                phases_.erase(k);
            }
            changed = true;
        }
    }
    if (changed) {
        publish();
    }
}

void PendingDelayTests::clear() {
    // phases_ has the same keys as queued_ after each apply(), so an empty queue means there is no
    // phase to withdraw.
    if (queued_.empty()) {
        return;
    }
    queued_.clear();
    running_.clear();
    phases_.clear();
    publish();
}

void PendingDelayTests::publish() {
    if (mounted()) {
        // Each publication gets its own copy. Views compare by pointer, so a new one differs from
        // the last, and views already handed out do not change with later batches.
        setState(PendingDelayTestsView(
            std::make_shared<const std::unordered_map<std::string, DelayTestPhase>>(phases_)));
    }
}

const reactive::NotifierProvider<PendingDelayTests> pendingDelayTestsProvider(
    "pendingDelayTestsProvider");

const reactive::StateProvider<std::set<std::string>> delayTestingGroupsProvider(
    "delayTestingGroupsProvider", {});

// The check and the insert claim the group. The caller that got true ends the claim with
// stopDelayTestingGroup(); a caller that got false does not hold it.
bool startDelayTestingGroup(reactive::Container& container, const std::string& group) {
    auto& n = container.notifier(delayTestingGroupsProvider);
    if (n.state().count(group)) {
        return false;
    }
    auto next = n.state();
    next.insert(group);
    n.setState(std::move(next));
    return true;
}

void stopDelayTestingGroup(reactive::Container& container, const std::string& group) {
    auto& n = container.notifier(delayTestingGroupsProvider);
    if (n.state().count(group)) {
        auto next = n.state();
        next.erase(group);
        n.setState(std::move(next));
    }
}

int64_t SortNum::add() {
    int64_t before = state();
    setState(before + 1);
    return before;
}

const reactive::NotifierProvider<SortNum> sortNumProvider("sortNumProvider");
const reactive::StateProvider<int64_t> versionProvider("versionProvider", 0);
const reactive::StateProvider<std::optional<std::string>> localIpProvider("localIpProvider",
                                                                          std::nullopt);
// Dark until the start-up record or ThemeAction::updateBrightness() supplies another value.
const reactive::StateProvider<orlith::Brightness> systemBrightnessProvider(
    "systemBrightnessProvider", orlith::Brightness::dark);
const reactive::StateProvider<ViewSize> viewSizeProvider("viewSizeProvider", ViewSize{});
const reactive::StateProvider<double> sideWidthProvider("sideWidthProvider", 0);
const reactive::StateProvider<std::optional<double>> windowBlurProvider("windowBlurProvider",
                                                                        std::nullopt);
const reactive::StateProvider<std::optional<LaunchStep>> currentLaunchStepProvider(
    "currentLaunchStepProvider", std::nullopt);
const reactive::StateProvider<bool> hotKeyRecordingProvider("hotKeyRecordingProvider", false);
const reactive::StateProvider<std::optional<std::string>> currentSSIDProvider("currentSSIDProvider",
                                                                              std::nullopt);
const reactive::StateProvider<std::optional<Locale>> loadedLocaleProvider("loadedLocaleProvider",
                                                                          std::nullopt);
const reactive::StateProvider<PageLabel> currentPageLabelProvider("currentPageLabelProvider",
                                                                  PageLabel::simpleConnection);
// The flag is read when the provider is first computed and then kept, so setRunFlags() must run
// before that. A later call does not reach this container.
const reactive::Provider<bool> safeModeProvider(
    "safeModeProvider", [](reactive::Ref&) { return runFlags().safeMode; },
    reactive::Lifetime::keepAlive);
const reactive::Provider<bool> platformOnlyProvider(
    "platformOnlyProvider", [](reactive::Ref&) { return runFlags().platformOnly; },
    reactive::Lifetime::keepAlive);

// Each tag has its own text, which starts empty again after its last user has gone.
const reactive::Family<QueryTag, reactive::StateProvider<std::string>> queryProvider(
    "queryProvider", [](const QueryTag&, std::string name) {
        return std::make_unique<reactive::StateProvider<std::string>>(
            std::move(name), std::string(), reactive::Lifetime::autoDispose);
    });

}  // namespace velquin

namespace velquin {

std::string toString(ViewMode mode) {
    return enumToString(mode);
}

ViewMode viewModeOf(double width) {
    if (width <= 600) {
        return ViewMode::mobile;
    }
    // Widths up to 600 have already returned, so this covers the range above 600 up to and
    // including 840: 600.5 and 840 are laptop, 841 is desktop.
    if (width <= 840) {
        return ViewMode::laptop;
    }
    return ViewMode::desktop;  // NaN lands here too: every comparison above is false
}

const reactive::Provider<double> viewWidthProvider(
    "viewWidthProvider",
    [](reactive::Ref& ref) {
        // Only the width is selected, so a resize that changes just the height leaves the width
        // and the view mode as they are.
        return ref.watch(viewSizeProvider, [](const ViewSize& s) { return s.width; });
    },
    reactive::Lifetime::keepAlive);
const reactive::Provider<ViewMode> viewModeProvider(
    "viewModeProvider", [](reactive::Ref& ref) { return viewModeOf(ref.watch(viewWidthProvider)); },
    reactive::Lifetime::keepAlive);
const reactive::Provider<bool> isMobileViewProvider(
    "isMobileViewProvider",
    [](reactive::Ref& ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; },
    reactive::Lifetime::keepAlive);
const reactive::Provider<double> overlayTopOffsetProvider("overlayTopOffsetProvider",
                                                          [](reactive::Ref& ref) {
                                                              ref.watch(isMobileViewProvider);
                                                              ref.watch(versionProvider);
                                                              ref.watch(viewSizeProvider);
                                                              return 91.0;
                                                          });

}  // namespace velquin

#include "app/providers/config.h"

namespace velquin {

void Requests::updateTraffic(const std::map<std::string, std::pair<int64_t, int64_t>>& traffic) {
    if (!mounted() || traffic.empty()) {
        return;
    }
    // A working copy, because matched ids are erased to let the scan stop early. If two entries
    // carry one id, only the newest is updated.
    auto working = traffic;
    std::map<size_t, TrackerInfo> changed;
    const auto& list = state();
    // The index is tested before it is lowered, so a list of three visits 2, 1, 0, and an empty
    // list visits nothing.
    for (size_t i = list.size(); i-- > 0 && !working.empty();) {
        auto it = working.find(list[i].id);
        if (it == working.end()) {
            continue;
        }
        TrackerInfo updated = list[i];
        updated.download = it->second.first;
        updated.upload = it->second.second;
        changed.emplace(i, std::move(updated));
        working.erase(it);
    }
    // The changes are gathered by index and published as one new list version; ids that match no
    // entry publish nothing.
    if (!changed.empty()) {
        FixedList<TrackerInfo> shared = state();
        setState(shared.replace(std::move(changed)));
    }
}

void Traffics::clear() {
    if (!mounted()) {
        return;
    }
    // Lists published before share their storage with the state, so clearing that in place would
    // empty them under their readers. The copy keeps them intact.
    FixedList<Traffic> fresh = state().copyWith();
    fresh.clear();
    setState(std::move(fresh));
}

// fetch is taken by value so that it lives in the coroutine across the wait. If it throws,
// setState() is not reached and the exception goes to the awaiting caller.
base::Task<void> Providers::syncProviders(
    std::function<base::Task<std::vector<ExternalProvider>>()> fetch) {
    auto list = co_await fetch();
    // Checked after the wait, since the notifier may have been disposed of meanwhile; the result
    // is then dropped.
    if (mounted()) {
        setState(std::move(list));
    }
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
    if (!provider || !mounted()) {
        return;
    }
    auto list = state();
    for (auto& entry : list) {
        if (entry.name == provider->name) {
            entry = *provider;
            setState(std::move(list));
            // Must leave here: the list being looped over has just been moved from. Only the first
            // entry of that name is replaced.
            return;
        }
    }
}

AccessControlProps AccessControlState::build(reactive::Ref& ref) {
    return ref.read(vpnSettingProvider).accessControlProps;
}

const reactive::NotifierProvider<Logs> logsProvider("logsProvider");
const reactive::NotifierProvider<Requests> requestsProvider("requestsProvider");
const reactive::NotifierProvider<DnsQueries> dnsQueriesProvider("dnsQueriesProvider");
const reactive::NotifierProvider<Traffics> trafficsProvider("trafficsProvider");
const reactive::StateProvider<Traffic> totalTrafficProvider("totalTrafficProvider", Traffic{});
const reactive::NotifierProvider<Providers> providersProvider("providersProvider");
const reactive::StateProvider<std::vector<Group>> groupsProvider("groupsProvider", {});
const reactive::StateProvider<std::map<HotAction, std::string>> hotKeyFailuresProvider(
    "hotKeyFailuresProvider", {});
const reactive::StateProvider<TunAuthorizationState> authorizedTunEnableProvider(
    "authorizedTunEnableProvider", TunAuthorizationState::none);
const reactive::StateProvider<std::optional<VpnOptions>> runningVpnOptionsProvider(
    "runningVpnOptionsProvider", std::nullopt);
// Dropped once unused, and build() reads the VPN settings only once. Together this makes the state
// a working copy: it ignores later changes of the settings while in use, and starts from them
// afresh next time.
const reactive::NotifierProvider<AccessControlState> accessControlStateProvider(
    "accessControlStateProvider", reactive::Lifetime::autoDispose);

// Providers not named here start from their own defaults. The delay map is copied into a view with
// a new base stamp, and the first setDelays() copies it again before changing anything, so the
// record itself is not altered.
std::vector<reactive::Override> buildAppStateOverrides(const AppState& s) {
    return {
        initProvider.overrideWithValue(s.isInit),
        currentPageLabelProvider.overrideWithValue(s.pageLabel),
        sortNumProvider.overrideWithValue(s.sortNum),
        viewSizeProvider.overrideWithValue(s.viewSize),
        sideWidthProvider.overrideWithValue(s.sideWidth),
        delayDataSourceProvider.overrideWithValue(DelayMapView(s.delayMap)),
        groupsProvider.overrideWithValue(s.groups),
        systemBrightnessProvider.overrideWithValue(s.brightness),
        runTimeProvider.overrideWithValue(s.runTime),
        providersProvider.overrideWithValue(s.providers),
        localIpProvider.overrideWithValue(s.localIp),
        requestsProvider.overrideWithValue(s.requests),
        versionProvider.overrideWithValue(s.version),
        logsProvider.overrideWithValue(s.logs),
        trafficsProvider.overrideWithValue(s.traffics),
        totalTrafficProvider.overrideWithValue(s.totalTraffic),
        authorizedTunEnableProvider.overrideWithValue(s.tunAuthorization),
        coreStatusProvider.overrideWithValue(s.coreStatus),
    };
}

}  // namespace velquin
