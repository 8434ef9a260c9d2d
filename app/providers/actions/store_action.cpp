#include "app/providers/actions/store_action.h"

#include <stdexcept>

#include "app/common/util/function.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/config.h"

namespace velquin {

const reactive::NotifierProvider<StoreAction> storeActionProvider("storeActionProvider");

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
