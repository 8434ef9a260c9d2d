/*
 * Passes the exception of a failed detached task to the uncaught-error handler when there is one,
 * and otherwise rethrows it locally to log a warning with its text.
 */
#include "base/task.h"

#include "base/log.h"

namespace base::detail {

void reportDetachedFailure(std::exception_ptr error) noexcept {
    if (hasUncaughtErrorHandler()) {
        reportUncaughtError(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log(LogLevel::warning, std::string("Detached task failed: ") + e.what());
    } catch (...) {
        log(LogLevel::warning, "Detached task failed with a non-standard exception");
    }
}

}  // namespace base::detail
