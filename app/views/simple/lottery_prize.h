#pragma once
// What the daily draw says about a prize, in the draw sheet, the history and the grid: the
// glyph of each kind, the detail text of a won draw, the duration, discount and amount texts,
// and the result card with its coupon and buttons.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/common/platform_lottery.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

class AppLocalizations;

// The gift box for a kind the client does not know (and for the draw buttons).
const orlith::GlyphPtr& lotteryGlyph(std::optional<PlatformLotteryKind> kind);
// `today`: the service's current day; a traffic prize for another day names that day.
QString lotteryResultDetail(const AppLocalizations& l10n, const PlatformLotteryDraw& draw,
                            const std::optional<std::string>& today);
// "+1 day", "+25 hours", "+1 minute".
QString lotteryDuration(const AppLocalizations& l10n, int64_t seconds);
// "20% off", "¥5 off"; empty without a usable discount.
QString lotteryDiscount(const AppLocalizations& l10n, const PlatformLotteryCoupon& coupon);
// "+1GB".
QString lotteryAmount(std::optional<int64_t> bytes);
// A service time as the simple screens show it; empty without one.
QString lotteryTime(const AppLocalizations& l10n, const std::optional<QDateTime>& time);
// "Valid until …"; empty without an end time.
QString lotteryCouponEnds(const AppLocalizations& l10n, const PlatformLotteryCoupon& coupon);
// The code on the clipboard, confirmed with "Copied successfully".
void copyLotteryCode(const QString& code);

struct LotteryResultAction {
    QString label;
    std::function<void()> onPressed;
};

// One draw: its glyph, label and detail, the coupon with a copy button, and a row with
// "Go to store" (coupons only) and the primary action.
class LotteryResultCard final : public engine::StatelessView {
public:
    LotteryResultCard(PlatformLotteryDraw draw, std::optional<std::string> today,
                      std::optional<LotteryResultAction> primary, std::function<void()> onStore,
                      engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          draw(std::move(draw)),
          today(std::move(today)),
          primary(std::move(primary)),
          onStore(std::move(onStore)) {}
    PlatformLotteryDraw draw;
    std::optional<std::string> today;
    std::optional<LotteryResultAction> primary;
    std::function<void()> onStore;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
