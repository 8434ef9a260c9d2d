#pragma once
// The records of the daily prize draw: the day's grid of up to eight cells, the chances left,
// the draws made, a draw's answer and the pages of the draw history.

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace velquin {

enum class PlatformLotteryKind {
    traffic,
    tomorrowTraffic,
    extraDraw,
    planTrial,
    coupon,
    membershipTime,
    none,
};
const char* wireWord(PlatformLotteryKind kind);
// The kind whose wire word equals the value; none for anything else.
std::optional<PlatformLotteryKind> parsePlatformLotteryKind(const base::Json& value);

enum class PlatformLotteryAudience { free, paid };
enum class PlatformLotteryDiscountType { percent, amount };

struct PlatformLotteryCell {
    int index = 0;  // 0..7
    std::optional<PlatformLotteryKind> kind;
    std::string label;
    bool available = true;

    // None unless an object whose "index" truncates to 0..7.
    static std::optional<PlatformLotteryCell> fromJson(const base::Json& json);
    bool operator==(const PlatformLotteryCell&) const = default;
};

struct PlatformLotteryPlan {
    std::string name;
    bool operator==(const PlatformLotteryPlan&) const = default;
};

struct PlatformLotteryCoupon {
    std::string code;
    std::string name;
    std::optional<PlatformLotteryDiscountType> discountType;
    std::optional<int64_t> percentOff;
    std::optional<int64_t> amountCents;
    std::optional<QDateTime> endTime;
    std::optional<bool> used;

    // None unless an object with a non-empty "code".
    static std::optional<PlatformLotteryCoupon> fromJson(const base::Json& json);
    bool operator==(const PlatformLotteryCoupon&) const = default;
};

struct PlatformLotteryDraw {
    int64_t id = 0;
    std::optional<QDateTime> drawnTime;
    std::optional<int> cell;
    std::optional<std::string> day;
    std::optional<PlatformLotteryKind> kind;
    std::string label;
    std::optional<int64_t> trafficBytes;
    std::optional<std::string> appliesOn;
    std::optional<PlatformLotteryPlan> plan;
    std::optional<int64_t> days;
    std::optional<QDateTime> expiryTime;
    std::optional<PlatformLotteryCoupon> coupon;
    std::optional<int64_t> seconds;

    static PlatformLotteryDraw fromJson(const base::Json& json);
    bool operator==(const PlatformLotteryDraw&) const = default;
};

struct PlatformLotteryState {
    bool enabled = false;
    std::optional<std::string> reason;
    PlatformLotteryAudience audience = PlatformLotteryAudience::free;
    std::optional<std::string> day;
    std::optional<QDateTime> resetTime;
    int64_t chances = 0;
    std::vector<PlatformLotteryCell> cells;  // by index
    std::vector<PlatformLotteryDraw> today;

    static PlatformLotteryState fromJson(const base::Json& json);
    bool operator==(const PlatformLotteryState&) const = default;
};

struct PlatformLotteryDrawResult {
    PlatformLotteryDraw draw;
    PlatformLotteryState state;

    // "result" and "state" must both be objects.
    static PlatformLotteryDrawResult fromJson(const base::Json& json);
};

struct PlatformLotteryHistoryPage {
    std::vector<PlatformLotteryDraw> draws;
    bool hasMore = false;

    static PlatformLotteryHistoryPage fromJson(const base::Json& json);
};

// A fresh version-4 UUID from the secure random generator, in its lowercase text form.
std::string newPlatformLotteryRequestId();

}  // namespace velquin
