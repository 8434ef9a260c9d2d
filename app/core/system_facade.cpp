/*
 * Implements the process-wide System and BootGuard objects, each a function-local static built on
 * first use.
 */
#include "app/core/system_facade.h"

#include "app/core/windows_version.h"

namespace velquin {

base::Task<int64_t> System::init() {
    co_return windowsMajorVersion();
}

base::Task<AuthorizeCode> System::authorizeCore(HelperBanner showErrorBanner) {
    // The qualified name reaches the free function; unqualified, the call would find this member
    // and recurse.
    co_return co_await velquin::authorizeCore(std::move(showErrorBanner));
}

System& systemFacade() {
    static System instance;
    return instance;
}

std::string BootDecision::toString() const {
    // Recovery is a fixed word because BootRecovery has one value.
    return "BootDecision(none, failures: " + std::to_string(failures) +
           ", profile: " + (profile ? std::to_string(*profile) : std::string("null")) +
           ", confirmed: " + (confirmed ? "true" : "false") + ", exit: -)";
}

base::Task<BootDecision> BootGuard::evaluate(std::optional<int64_t> profileId) {
    (void)profileId;
    co_return BootDecision{};
}

BootGuard& bootGuard() {
    static BootGuard instance;
    return instance;
}

}  // namespace velquin
