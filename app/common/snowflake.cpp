/*
 * Makes strictly increasing ids by packing a millisecond count above a 22-bit sequence, with the
 * last pair kept under a mutex.
 */
#include "app/common/snowflake.h"

#include <chrono>

namespace velquin {

namespace {
constexpr int64_t kEpochMillis = 1577836800000;  // 2020-01-01T00:00:00Z
constexpr int kSequenceBits = 22;
}  // namespace

int64_t Snowflake::id() {
    std::lock_guard lock(mutex_);
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count() -
                  kEpochMillis;
    // Ids stay increasing even when the wall clock steps back.
    if (now <= lastMillis_) {
        now = lastMillis_;
        // After 4194304 ids in one millisecond the next millisecond is borrowed; lastMillis_ then
        // runs ahead of the clock, and this branch is taken until the clock passes it.
        if (++sequence_ >= (int64_t{1} << kSequenceBits)) {
            ++now;
            sequence_ = 0;
        }
    } else {
        sequence_ = 0;
    }
    lastMillis_ = now;
    return now << kSequenceBits | sequence_;
}

int64_t Snowflake::buildId(std::optional<int64_t> id) {
    return id ? *id : snowflake().id();
}

Snowflake& snowflake() {
    static Snowflake generator;
    return generator;
}

}  // namespace velquin
