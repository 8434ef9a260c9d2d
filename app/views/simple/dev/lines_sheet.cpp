#include "app/views/simple/dev/lines_sheet.h"

#include "app/models/proxy_selection.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/groups.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/lines.h"

namespace velquin::dev {

namespace {

const AppSheetRegistration linesSheet({"lines", [](engine::BuildContext&) -> engine::ViewPtr {
                                           return engine::make<SimpleLinesView>();
                                       }});

}  // namespace

const std::vector<std::string>& linesShotStates() {
    static const std::vector<std::string> states = {"signed-out", "signed-in", "loading", "testing",
                                                    "locked"};
    return states;
}

void prepareLinesShot(reactive::Container& c, const std::string& state) {
    if (state == "loading") {
        // Start-up not finished and the account's profile not current: the loading column.
        c.notifier(initProvider).setState(false);
        c.notifier(currentProfileIdProvider).setState(std::nullopt);
    } else if (state == "locked") {
        // The account's profile is not the current one: only the catalog's locked lines.
        c.notifier(currentProfileIdProvider).setState(std::nullopt);
    } else if (state == "testing") {
        const SharedGroup group = c.read(simpleCurrentGroupProvider);
        if (!group)
            return;
        const std::string url = c.read(realTestUrlProvider(group->testUrl));
        std::vector<Delay> delays;
        std::vector<std::string> running;
        int i = 0;
        for (const Proxy& p : group->all) {
            if (i++ % 2 == 0)
                delays.push_back({p.name, url, int64_t(40 + 37 * i)});
            else
                running.push_back(delayTestKey(url, p.name));
        }
        c.notifier(delayDataSourceProvider).setDelays(delays);
        c.notifier(pendingDelayTestsProvider).apply(running, running, {}, {});
        startDelayTestingGroup(c, group->name);
    }
}

}  // namespace velquin::dev
