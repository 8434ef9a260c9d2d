#pragma once
// What the payment page shows for its state: the progress step, the stage notice, the footer,
// the method icons and fee texts (worked out here, so they can be checked without a screen),
// and the views built from them.

#include <QString>
#include <optional>

#include "app/common/platform_order_records.h"
#include "app/views/store/payment.h"
#include "engine/views/framework.h"

namespace velquin {

class AppLocalizations;

// 0 confirm order, 1 payment, 2 activation, 3 all done.
int storePaymentProgressStep(PaymentStage displayed, bool paid);
// The notice under the progress; none while choosing.
std::optional<QString> storePaymentStageNotice(const AppLocalizations& l10n, PaymentStage displayed,
                                               bool paid, const QString& planName);
// How the notice reads: a failed sync and paused checks ask something of the user and stand
// out as warnings; activation done is a success; the other stages are routine notes.
enum class StoreNoticeTone { note, success, warning };
StoreNoticeTone storePaymentNoticeTone(PaymentStage displayed);

// How a method's icon is drawn: its own short text, a built-in picture (an asset path), a
// remote address, or the generic glyph.
struct StoreMethodLeading {
    enum Kind { glyph, text, builtin, remote };
    Kind kind = glyph;
    QString value;
    bool operator==(const StoreMethodLeading&) const = default;
};
// `origin`: the website origin, else the API origin in use ("https://host[:port]").
StoreMethodLeading storeMethodLeading(const PlatformPaymentMethod& method, const QString& origin);

QString storeMethodFeeText(const AppLocalizations& l10n, const PlatformPaymentMethod& method,
                           const std::optional<PlatformOrder>& order,
                           const std::optional<PlatformOrderQuote>& quote);

struct StorePaymentFooterModel {
    QString label;
    QString amount;
    QString button;
    bool enabled = false;
    bool operator==(const StorePaymentFooterModel&) const = default;
};
StorePaymentFooterModel storePaymentFooterModel(const AppLocalizations& l10n,
                                                const StorePaymentState& state);

// The status dialog after a payment: activating, activated, synced or sync failed.
class StorePaymentStatusDialog final : public engine::StatefulView {
public:
    StorePaymentStatusDialog(std::shared_ptr<engine::ValueNotifier<StorePaymentStatus>> status,
                             std::optional<PlatformOrderQuote> quote,
                             std::optional<std::string> accountToken, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          status(std::move(status)),
          quote(std::move(quote)),
          accountToken(std::move(accountToken)) {}
    std::shared_ptr<engine::ValueNotifier<StorePaymentStatus>> status;
    std::optional<PlatformOrderQuote> quote;
    std::optional<std::string> accountToken;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
