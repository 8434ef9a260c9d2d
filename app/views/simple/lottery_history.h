#pragma once
// The past draws page by page, under day headers, with a filter for coupon prizes; coupon rows
// show the code and its state, a copy button and, while usable, a way to the Store.

#include <QDateTime>
#include <QString>

#include "app/common/platform_lottery.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

enum class LotteryHistoryFilter { all, coupons };
enum class LotteryCouponState { used, expired, usable };

// Opens the history sheet; "Go to store" there opens the Store once it has closed.
base::Task<void> openLotteryHistory(engine::BuildContext& context, reactive::ViewRef& ref);

// The draw's day, else its local date as "2026-03-05" (the year unpadded); else empty.
QString lotteryDayOf(const PlatformLotteryDraw& draw);
// Local "HH:mm"; empty without a time.
QString lotteryClock(const std::optional<QDateTime>& time);
LotteryCouponState lotteryCouponState(const PlatformLotteryCoupon& coupon, const QDateTime& now);

// A row of the list: a day header or a draw.
struct LotteryHistoryRow {
    QString header;                             // for a header row
    const PlatformLotteryDraw* draw = nullptr;  // for a draw row
};
// The draws that pass the filter in their order, each new day under its header; the first
// row always has one.
std::vector<LotteryHistoryRow> lotteryHistoryRows(const std::vector<PlatformLotteryDraw>& draws,
                                                  LotteryHistoryFilter filter);

class LotteryHistorySheet final : public engine::StatefulView {
public:
    explicit LotteryHistorySheet(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
