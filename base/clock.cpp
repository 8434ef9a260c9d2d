/*
 * Reads the machine's steady and system clocks and cuts both to whole milliseconds, so 1.9 ms
 * counts as 1.
 */
#include "base/clock.h"

namespace base {

TimePoint SystemClock::now() const {
    return std::chrono::time_point_cast<Millis>(std::chrono::steady_clock::now());
}

int64_t SystemClock::wallMillis() const {
    return std::chrono::duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

}  // namespace base
