/*
 * Holds the container's hooks as a shared read-only snapshot: readers take a pointer, and an
 * update publishes an edited copy.
 */
#include "app/providers/actions/action_hooks.h"

#include "app/core/core_method_exception.h"

namespace velquin {

const reactive::StateProvider<std::shared_ptr<const ActionHooks>> actionHooksProvider(
    "actionHooksProvider", std::make_shared<const ActionHooks>());

std::shared_ptr<const ActionHooks> actionHooks(reactive::Container& container) {
    return container.read(actionHooksProvider);
}

void updateActionHooks(reactive::Container& container,
                       const std::function<void(ActionHooks&)>& change) {
    // Starting from a copy keeps the hooks that `change` leaves alone, so separate installers can
    // each set their own.
    auto next = std::make_shared<ActionHooks>(*container.read(actionHooksProvider));
    change(*next);
    container.notifier(actionHooksProvider).setState(std::move(next));
}

CoreHandlerInterface& actionCore(reactive::Container& container) {
    const std::shared_ptr<const ActionHooks> hooks = actionHooks(container);
    // An unset hook and a hook that returns nullptr end in the same exception below.
    CoreHandlerInterface* core = hooks->core ? hooks->core() : nullptr;
    if (core == nullptr) {
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("The core is not running"));
    }
    return *core;
}

}  // namespace velquin
