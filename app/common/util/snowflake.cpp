/*
 * Makes numeric ids from a clock, a worker number and a per-millisecond counter kept under a
 * mutex, and separately builds text ids from the time and random letters.
 */
#include "app/common/util/snowflake.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include "base/clock.h"

namespace velquin {

Snowflake::Snowflake(MillisClock clock)
    : clock_(clock ? std::move(clock)
                   : MillisClock([] { return base::SystemClock::instance().wallMillis(); })) {}

int64_t Snowflake::id() {
    std::lock_guard lock(mutex_);
    // Read under the lock; otherwise a thread could arrive with an older time than the last one
    // stored and throw.
    int64_t now = clock_();
    if (now < lastTimestamp_) {
        throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " +
                                    std::to_string(lastTimestamp_ - now) + " milliseconds");
    }
    if (now == lastTimestamp_) {
        sequence_ = (sequence_ + 1) & 4095;
        // After 4096 ids in one millisecond the counter wraps to 0, so wait for a later
        // millisecond rather than repeat an id.
        if (sequence_ == 0) {
            while (now <= lastTimestamp_)
                now = clock_();
        }
    } else {
        sequence_ = 0;
    }
    lastTimestamp_ = now;
    // One millisecond after the epoch with sequence 0 gives 4194304 + 4096 = 4198400.
    return ((now - kEpochMillis) << 22) | (kWorkerId << 12) | sequence_;
}

int64_t Snowflake::buildId(std::optional<int64_t> id) {
    return id ? *id : snowflake().id();
}

Snowflake& snowflake() {
    static Snowflake generator;
    return generator;
}

std::string uniqueId() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    static thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, 25);
    std::string out = std::to_string(micros);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>('a' + letter(engine)));
    return out;
}

}  // namespace velquin
