#include "app/providers/actions/action_hooks.h"

#include "app/core/core_method_exception.h"

namespace velquin {

ActionHooks& actionHooks() {
    static ActionHooks hooks;
    return hooks;
}

CoreHandlerInterface& actionCore() {
    CoreHandlerInterface* core = actionHooks().core ? actionHooks().core() : nullptr;
    if (core == nullptr) {
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("The core is not running"));
    }
    return *core;
}

}  // namespace velquin
