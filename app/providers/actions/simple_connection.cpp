#include "app/providers/actions/simple_connection.h"

#include "app/common/platform_api_exception.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/app.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"

namespace velquin {

const reactive::NotifierProvider<SimpleConnectionAction> simpleConnectionActionProvider(
    "simpleConnectionActionProvider");

reactive::AsyncValue<Empty> SimpleConnectionAction::build(reactive::Ref& ref) {
    ref.listen<bool>(isStartProvider, [this](const std::optional<bool>&, const bool& started) {
        if (started && !state().isLoading()) {
            setState(reactive::AsyncValue<Empty>::data({}));
        }
    });
    return reactive::AsyncValue<Empty>::data({});
}

base::Task<void> SimpleConnectionAction::toggle() {
    if (state().isLoading()) {
        co_return;
    }
    const bool connect = !ref().read(isStartProvider);
    setState(reactive::AsyncValue<Empty>::loading());
    std::exception_ptr error;
    try {
        co_await press(connect);
    } catch (...) {
        error = std::current_exception();
    }
    if (!mounted()) {
        co_return;
    }
    setState(error ? reactive::AsyncValue<Empty>::error(error)
                   : reactive::AsyncValue<Empty>::data({}));
}

base::Task<void> SimpleConnectionAction::press(bool connect) {
    auto& c = ref().container();
    if (connect) {
        auto group = c.read(simpleCurrentGroupProvider);
        if (!group || !c.read(selectedProxyNameProvider(group->name))) {
            throw MessageException(currentAppLocalizations().platformConfigUnavailable());
        }
    }
    const bool initialize = connect && !c.read(initProvider);
    bool done = co_await c.notifier(setupActionProvider).setRunning(connect, initialize);
    if (!done) {
        throw MessageException(currentAppLocalizations().simpleConnectionFailed());
    }
}

}  // namespace velquin
