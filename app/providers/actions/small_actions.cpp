#include "app/providers/actions/small_actions.h"

#include "app/common/function.h"
#include "app/common/print.h"
#include "app/providers/actions/action_support.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "base/executor.h"

namespace velquin {

const reactive::NotifierProvider<UpdatingAction> updatingActionProvider("updatingActionProvider");
const reactive::NotifierProvider<ThemeAction> themeActionProvider("themeActionProvider");
const reactive::NotifierProvider<StoreAction> storeActionProvider("storeActionProvider");

namespace {
std::function<orlith::Brightness()>& brightnessSource() {
    static std::function<orlith::Brightness()> source;
    return source;
}
// After the frame being produced, without asking for another; at the next turn when no
// frames come.
void endOfFrame(std::function<void()> fn) {
    FrameScheduler* scheduler = setFrameScheduler(nullptr);
    setFrameScheduler(scheduler);
    if (scheduler && scheduler->canProduceFrames()) {
        scheduler->addPostFrameCallback(std::move(fn));
    } else {
        base::Executor::current().post(std::move(fn));
    }
}

}  // namespace

Empty UpdatingAction::build(reactive::Ref& ref) {
    ref.onDispose([this] { cancelSweep(); });
    ref.listen<std::set<std::string>>(
        updatingKeysProvider,
        [this](const std::optional<std::set<std::string>>&, const std::set<std::string>& keys) {
            std::erase_if(ages_, [&](const auto& entry) { return !keys.contains(entry.first); });
            if (keys.empty()) {
                cancelSweep();
            } else if (!sweepTimer_) {
                sweepTimer_ = std::make_unique<base::Timer>();
                sweepTimer_->startPeriodic(kSweepInterval, [this] { sweep(); });
            }
        });
    return {};
}

void UpdatingAction::sweep() {
    auto& keys = ref().container().notifier(updatingKeysProvider);
    std::vector<std::string> stale;
    for (const auto& key : keys.state()) {
        if (keys.scopeOf(key) != UpdatingScope::core) {
            continue;
        }
        base::Millis& age = ages_[key];
        age += kSweepInterval;
        if (age >= kStaleAge) {
            stale.push_back(key);
        }
    }
    if (stale.empty()) {
        return;
    }
    std::string joined;
    for (const auto& key : stale) {
        joined += (joined.empty() ? "" : ", ") + key;
    }
    commonPrint.log("discard stale updating state: " + joined, base::LogLevel::warning);
    keys.stopKeys(stale);
}

void UpdatingAction::cancelSweep() {
    sweepTimer_.reset();
}

void ThemeAction::setBrightnessSource(std::function<orlith::Brightness()> source) {
    brightnessSource() = std::move(source);
}

void ThemeAction::updateBrightness() {
    runAfterFrame([this] {
        if (mounted() && brightnessSource()) {
            ref().container().notifier(systemBrightnessProvider).setState(brightnessSource()());
        }
    });
}

void ThemeAction::updateViewSize(ViewSize size) {
    // Stored once the current frame ends; no frame is asked for.
    auto store = [this, size] {
        if (mounted()) {
            ref().container().notifier(viewSizeProvider).setState(size);
        }
    };
    endOfFrame(std::move(store));
}

void StoreAction::savePreferencesDebounce() {
    debouncer().call(FunctionTag::savePreferences, [this]() -> base::Task<void> { return save(); });
}

base::Task<void> StoreAction::save() {
    bool saved = co_await commandShell().saveConfig(ref().container().read(configProvider));
    if (!saved) {
        throw std::runtime_error("the settings file could not be written");
    }
}

}  // namespace velquin
