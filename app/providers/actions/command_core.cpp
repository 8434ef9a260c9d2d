/*
 * Gives commands the core's command interface and its lifecycle through two container providers,
 * and forwards lifecycle calls to the core service.
 */
#include "app/providers/actions/command_core.h"

#include "app/core/core_method_exception.h"
#include "app/core/core_service.h"

namespace velquin {

base::Task<CoreLifecycleResult> CoreServiceLifecycle::start() {
    co_return co_await service_->start();
}

base::Task<CoreLifecycleResult> CoreServiceLifecycle::restart() {
    co_return co_await service_->restart();
}

base::Task<void> CoreServiceLifecycle::close() {
    co_await service_->close();
}

bool CoreServiceLifecycle::needsStart() const {
    // Asks the service on each call and stores nothing, so an answer can be outdated after a
    // suspension.
    return service_->lifecycle().lost();
}

// Both begin empty and are set separately, so one may be present without the other; each accessor
// checks only its own.
const reactive::StateProvider<std::shared_ptr<CoreHandlerInterface>> commandCoreProvider(
    "commandCoreProvider", nullptr);
const reactive::StateProvider<std::shared_ptr<CoreLifecycleControl>> coreLifecycleProvider(
    "coreLifecycleProvider", nullptr);

CoreHandlerInterface& coreOf(reactive::Container& container) {
    const auto& handler = container.read(commandCoreProvider);
    if (!handler) {
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("no core is attached"));
    }
    return *handler;
}

CoreLifecycleControl& coreLifecycleOf(reactive::Container& container) {
    const auto& lifecycle = container.read(coreLifecycleProvider);
    if (!lifecycle) {
        // Uses the same error code as the handler lookup, so callers can treat both cases alike.
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("no core is attached"));
    }
    return *lifecycle;
}

}  // namespace velquin
