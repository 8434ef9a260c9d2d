#pragma once
// Time-ordered 64-bit ids for stored rows.

#include <cstdint>
#include <mutex>
#include <optional>

namespace velquin {

class Snowflake {
public:
    // The next id: milliseconds since 2020 in the upper bits, a sequence in the lower 22.
    int64_t id();
    // The given id, or the next one of the shared generator.
    static int64_t buildId(std::optional<int64_t> id);

private:
    std::mutex mutex_;
    int64_t lastMillis_ = 0;
    int64_t sequence_ = 0;
};

Snowflake& snowflake();

}  // namespace velquin
