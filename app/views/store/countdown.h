#pragma once
// The store's order texts (amounts, times in fixed UTC+8, the order operation) and the payment
// countdown of an unpaid order.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/common/platform_order_records.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

class AppLocalizations;

// "¥84.00" for 8400, "¥0.05" for 5, "¥-0.05" for -5: whole cents, never a binary fraction.
QString formatStoreOrderPrice(int64_t cents);
// "1970-01-01 08:00" for 0: the time in UTC+8 whatever the device's time zone.
QString formatStoreOrderDate(int64_t epochSeconds);
// "Renew", "Change plan", "Traffic reset", else "Buy".
QString storeOperationLabel(const AppLocalizations& l10n, const std::optional<std::string>& op);
QString storeOrderStatusLabel(const AppLocalizations& l10n, int64_t status);
// Minutes and seconds of at least two digits each; the minutes are not capped.
QString storeCountdownText(int64_t seconds);
// The deadline the countdown runs to: the payment deadline, else 900 s after a positive
// creation time.
std::optional<int64_t> storeOrderDeadline(const PlatformOrder& order);

// "Payment time remaining mm:ss" of an unpaid order with a deadline, with the expired line at
// 0; nothing otherwise. Polls each second while its page is active and the app in the
// foreground, and stops for good at 0.
class StoreOrderCountdown final : public engine::StatefulView {
public:
    using NowMillis = std::function<int64_t()>;
    StoreOrderCountdown(PlatformOrder order, std::function<void()> onExpired = {},
                        NowMillis nowMillis = {},
                        std::optional<engine::TextStyle> style = std::nullopt,
                        engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          order(std::move(order)),
          onExpired(std::move(onExpired)),
          nowMillis(std::move(nowMillis)),
          style(std::move(style)) {}
    PlatformOrder order;
    std::function<void()> onExpired;
    // The wall clock in milliseconds; the executor's clock when empty.
    NowMillis nowMillis;
    // The kit's muted subheadline when empty; a list row gives its own, no larger than its
    // title.
    std::optional<engine::TextStyle> style;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
