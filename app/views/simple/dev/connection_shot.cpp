#include "app/views/simple/dev/connection_shot.h"

#include "app/common/dev/dev_support.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/state.h"
#include "app/views/simple/connection.h"
#include "base/task.h"
#include "reactive/views/consumer.h"

namespace velquin::dev {

const std::vector<std::string>& connectionShotStates() {
    static const std::vector<std::string> states = {"signed-out", "signed-in",   "connected",
                                                    "direct",     "failed",      "suspended",
                                                    "expired",    "update-ready"};
    return states;
}

namespace {

bool connect(reactive::Container& c) {
    auto start = c.notifier(setupActionProvider).setRunning(true);
    return pump(start, 20000) && std::move(start).result();
}

}  // namespace

bool prepareConnectionShot(reactive::Container& c, const std::string& state) {
    if (state == "connected" || state == "direct" || state == "failed" || state == "suspended") {
        if (!connect(c)) {
            return false;
        }
    }
    if (state == "failed") {
        // The core went away under a started connection.
        c.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    }
    if (state == "update-ready") {
        c.notifier(updateDownloadStateProvider)
            .setState(UpdateReady{QStringLiteral("v1.4.0+212"), "/tmp/velquin-setup"});
    }
    return true;
}

engine::ViewPtr connectionShotPage(reactive::Container& c, const std::string& state) {
    engine::ViewPtr page = engine::make<SimpleConnectionView>();
    // The app's own watchers would turn these back (a new network read, the direct switch's
    // restart): the page alone sees them.
    std::vector<reactive::Override> overrides;
    if (state == "direct") {
        PatchClashConfig config = c.read(patchClashConfigProvider);
        config.mode = Mode::direct;
        overrides.push_back(patchClashConfigProvider.overrideWithValue(config));
    }
    if (state == "suspended") {
        overrides.push_back(suspendProvider.overrideWithValue(true));
    }
    if (overrides.empty()) {
        return page;
    }
    return engine::make<reactive::ProviderScope>(std::move(overrides), std::move(page));
}

}  // namespace velquin::dev
