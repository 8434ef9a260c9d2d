#include "app/providers/app.h"

namespace velquin {

namespace {
RunFlags currentRunFlags;
}  // namespace

std::string toString(const ViewSize& size) {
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
    ref.listen<CoreStatus>(coreStatusProvider, [this](const auto&, CoreStatus status) {
        if (status == CoreStatus::connected) {
            return;
        }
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

int64_t UpdatingKeys::start(const std::string& key, UpdatingScope scope) {
    int64_t token = ++counter_;
    tokens_[key].insert(token);
    scopes_[key] = scope;
    if (mounted() && !state().count(key)) {
        auto next = state();
        next.insert(key);
        setState(std::move(next));
    }
    return token;
}

void UpdatingKeys::stop(const std::string& key, int64_t token) {
    auto it = tokens_.find(key);
    if (it == tokens_.end()) {
        return;
    }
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
    if (next.size() != state().size()) {
        setState(std::move(next));
    }
}

const reactive::NotifierProvider<UpdatingKeys> updatingKeysProvider("updatingKeysProvider");

const reactive::Family<std::string, reactive::Provider<bool>> isUpdatingProvider(
    "isUpdatingProvider", [](const std::string& key, std::string name) {
        return std::make_unique<reactive::Provider<bool>>(std::move(name), [key](reactive::Ref& r) {
            return r.watch(updatingKeysProvider).count(key) != 0;
        });
    });

std::optional<int64_t> DelayMapView::delay(const std::string& url, const std::string& name) const {
    auto byUrl = map_->find(url);
    if (byUrl == map_->end()) {
        return std::nullopt;
    }
    auto it = byUrl->second.find(name);
    return it == byUrl->second.end() ? std::nullopt : it->second;
}

void DelayDataSource::setDelays(const std::vector<Delay>& delays) {
    if (!mounted()) {
        return;
    }
    // Mutate in place between our own publications; after an outside reset start from a copy.
    if (!own_ || !published_ || !(state() == *published_)) {
        own_ = std::make_shared<DelayMap>(state().map());
    }
    bool changed = false;
    for (const auto& d : delays) {
        auto& byName = (*own_)[d.url];
        auto it = byName.find(d.name);
        std::optional<int64_t> stored = it == byName.end() ? std::nullopt : it->second;
        if (stored != d.value) {
            byName[d.name] = d.value;
            changed = true;
        } else if (byName.empty()) {
            own_->erase(d.url);
        }
    }
    if (!changed) {
        return;
    }
    uint64_t version = published_ && published_->map_ == own_ ? published_->version_ + 1 : 1;
    published_ = DelayMapView(own_, version);
    setState(*published_);
}

const reactive::NotifierProvider<DelayDataSource> delayDataSourceProvider(
    "delayDataSourceProvider");

const reactive::StateProvider<std::set<std::string>> delayTestingGroupsProvider(
    "delayTestingGroupsProvider", {});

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
const reactive::StateProvider<std::optional<QString>> localIpProvider("localIpProvider",
                                                                      std::nullopt);
const reactive::StateProvider<orlith::Brightness> systemBrightnessProvider(
    "systemBrightnessProvider", orlith::Brightness::dark);
const reactive::StateProvider<ViewSize> viewSizeProvider("viewSizeProvider", ViewSize{});
const reactive::StateProvider<double> sideWidthProvider("sideWidthProvider", 0);
const reactive::StateProvider<std::optional<double>> windowBlurProvider("windowBlurProvider",
                                                                        std::nullopt);
const reactive::StateProvider<std::optional<LaunchStep>> currentLaunchStepProvider(
    "currentLaunchStepProvider", std::nullopt);
const reactive::StateProvider<bool> hotKeyRecordingProvider("hotKeyRecordingProvider", false);
const reactive::StateProvider<std::optional<QString>> currentSSIDProvider("currentSSIDProvider",
                                                                          std::nullopt);
const reactive::StateProvider<std::optional<Locale>> loadedLocaleProvider("loadedLocaleProvider",
                                                                          std::nullopt);
const reactive::StateProvider<PageLabel> currentPageLabelProvider("currentPageLabelProvider",
                                                                  PageLabel::simpleConnection);
const reactive::Provider<bool> safeModeProvider(
    "safeModeProvider", [](reactive::Ref&) { return runFlags().safeMode; },
    reactive::Lifetime::keepAlive);
const reactive::Provider<bool> platformOnlyProvider(
    "platformOnlyProvider", [](reactive::Ref&) { return runFlags().platformOnly; },
    reactive::Lifetime::keepAlive);

const reactive::Family<QueryTag, reactive::StateProvider<QString>> queryProvider(
    "queryProvider", [](const QueryTag&, std::string name) {
        return std::make_unique<reactive::StateProvider<QString>>(std::move(name), QString(),
                                                                  reactive::Lifetime::autoDispose);
    });

}  // namespace velquin

namespace velquin {

std::string toString(ViewMode mode) {
    switch (mode) {
        case ViewMode::mobile:
            return "ViewMode.mobile";
        case ViewMode::laptop:
            return "ViewMode.laptop";
        case ViewMode::desktop:
            return "ViewMode.desktop";
    }
    return "ViewMode.?";
}

ViewMode viewModeOf(double width) {
    if (width <= 600) {
        return ViewMode::mobile;
    }
    if (width <= 840) {
        return ViewMode::laptop;
    }
    return ViewMode::desktop;  // NaN lands here too: every comparison above is false
}

const reactive::Provider<double> viewWidthProvider(
    "viewWidthProvider",
    [](reactive::Ref& ref) {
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
