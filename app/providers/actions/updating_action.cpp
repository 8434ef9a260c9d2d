/*
 * Ages the marks of core work and drops those still present at their sixth sweep. The listener on
 * updatingKeysProvider starts the timer with the first key and stops it with the last. sweep()
 * adds up the ages, and its stopKeys() call comes back through that listener, which forgets them.
 */
#include "app/providers/actions/updating_action.h"

#include <set>
#include <vector>

#include "app/common/util/print.h"
#include "app/providers/app.h"

namespace velquin {

const reactive::NotifierProvider<UpdatingAction> updatingActionProvider("updatingActionProvider");

Empty UpdatingAction::build(reactive::Ref& ref) {
    ref.onDispose([this] { cancelSweep(); });
    ref.listen<std::set<std::string>>(
        updatingKeysProvider,
        [this](const std::optional<std::set<std::string>>&, const std::set<std::string>& keys) {
            // A key that stops and comes back later must start again from age zero.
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
    // Collected first, because stopKeys() replaces the set being looped over.
    std::vector<std::string> stale;
    for (const auto& key : keys.state()) {
        if (keys.scopeOf(key) != UpdatingScope::core) {
            continue;
        }
        base::Millis& age = ages_[key];
        age += kSweepInterval;
        // 6 x 30000 = 180000; a key set just before a sweep goes after about 150 seconds.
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

}  // namespace velquin
