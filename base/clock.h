#pragma once
// Time as the app sees it. App code reads time only through a Clock (usually
// Executor::current().clock()), so tests can run it on virtual time.

#include <chrono>
#include <cstdint>

namespace base {

using Millis = std::chrono::milliseconds;

// Monotonic time in milliseconds. Only differences between two TimePoints mean anything.
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Millis>;

class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic; never goes back, unaffected by changes of the wall clock.
    virtual TimePoint now() const = 0;
    // Wall-clock time: milliseconds since the Unix epoch (UTC).
    virtual int64_t wallMillis() const = 0;

    int64_t nowMillis() const { return now().time_since_epoch().count(); }
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    int64_t wallMillis() const override;

    static SystemClock& instance();
};

}  // namespace base
