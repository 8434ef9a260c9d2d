/*
 * Turns an exception caught from a listener into one error line in the log, with its what() text
 * when it has one.
 */
#include "base/stream.h"

#include "base/log.h"

namespace base::detail {

void reportListenerFailure(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log(LogLevel::error, std::string("Stream listener failed: ") + e.what());
    } catch (...) {
        log(LogLevel::error, "Stream listener failed with a non-standard exception");
    }
}

}  // namespace base::detail
