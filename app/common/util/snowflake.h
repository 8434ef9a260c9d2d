#pragma once
// Time-ordered 64-bit ids for the records the app creates itself: milliseconds since
// 2024-01-01T00:00:00Z shifted left by 22, the worker id (1) in bits 12-21, a 12-bit sequence.
// One generator serves the whole process (UI thread and workers), so ids never collide.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velquin {

class Snowflake {
public:
    using MillisClock = std::function<int64_t()>;  // Unix time in milliseconds

    // The process-wide generator reads the system clock; tests make their own.
    explicit Snowflake(MillisClock clock = {});

    // Throws std::invalid_argument when the clock moved backwards.
    int64_t id();
    // The given id, or the next one of the process-wide generator.
    static int64_t buildId(std::optional<int64_t> id);

    static constexpr int64_t kEpochMillis = 1704067200000;  // 2024-01-01T00:00:00Z
    static constexpr int64_t kWorkerId = 1;

private:
    MillisClock clock_;
    std::mutex mutex_;
    int64_t lastTimestamp_ = -1;
    int64_t sequence_ = 0;
};

Snowflake& snowflake();

// Microseconds since the Unix epoch followed by 8 random letters a-z (temporary file names).
std::string uniqueId();

}  // namespace velquin
