#include "app/views/store/payment.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/scaffold/scaffold.h"
#include "engine/views/basic.h"

namespace velquin {

engine::ViewPtr StorePaymentPage::build(engine::BuildContext& context, reactive::ViewRef&) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    return engine::make<Scaffold>(engine::make<engine::SizedBox>(std::nullopt, std::nullopt),
                                  tradeNo ? l10n.storeOrders() : l10n.storeConfirmOrder());
}

}  // namespace velquin
