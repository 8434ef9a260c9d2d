#include "app/views/store/orders.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/store/countdown.h"
#include "app/views/store/order_details.h"
#include "app/views/store/payment.h"
#include "app/views/store/payment_layout.h"
#include "app/views/store/store_page_state.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

int64_t storeOrderRowCents(const PlatformOrder& order) {
    return order.quote.totalCents + order.quote.balanceCents + order.handlingCents;
}

namespace {

class OrdersState final
    : public StoreSessionPageState<StoreOrdersPage, std::vector<PlatformOrder>> {
protected:
    base::Task<std::vector<PlatformOrder>> fetch(PlatformPurchase& purchase) override {
        return purchase.orders();
    }
    QString title(const AppLocalizations& l10n) const override { return l10n.storeOrders(); }

    ViewPtr content(engine::BuildContext& context,
                    const std::vector<PlatformOrder>& orders) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        if (orders.empty()) {
            return make<engine::Center>(make<engine::Text>(l10n.noData()));
        }
        std::vector<ViewPtr> cards;
        for (const PlatformOrder& order : orders) {
            const QString when = order.createdSec ? formatStoreOrderDate(*order.createdSec)
                                                  : QString::fromStdString(order.tradeNumber);
            const QString lines = storeOperationLabel(l10n, order.quote.operation) +
                                  QStringLiteral(" · ") + when + QLatin1Char('\n') +
                                  storeOrderStatusLabel(l10n, order.status);
            ViewPtr subtitle =
                engine::column({storeText(lines, StorePaymentText::of(StorePaymentTextRole::caption,
                                                                      context, false, true)),
                                make<StoreOrderCountdown>(order)},
                               engine::columnConfig(engine::MainAxisAlignment::start,
                                                    engine::CrossAxisAlignment::start,
                                                    engine::MainAxisSize::min, 2));
            ViewPtr title =
                storeText(QString::fromStdString(order.plan.name) + QStringLiteral(" · ") +
                              PlatformPlanPeriodL10n::label(order.period),
                          StorePaymentText::of(StorePaymentTextRole::body, context, true));
            ViewPtr trailing =
                storeText(formatStoreOrderPrice(storeOrderRowCents(order)),
                          StorePaymentText::of(StorePaymentTextRole::body, context, true));
            ListItem::Parts parts;
            parts.subtitle = subtitle;
            parts.trailing = trailing;
            orlith::Card::Options card;
            card.passive = true;
            cards.push_back(make<orlith::Card>(
                card, ListItem::plain(title, parts, [this, order] { open(order); }),
                engine::valueKey(QString::fromStdString("store-order-" + order.tradeNumber))));
        }
        return make<StorePaymentBody>(std::move(cards));
    }

private:
    void open(const PlatformOrder& order) {
        ViewPtr page =
            order.unfinished()
                ? ViewPtr(make<StorePaymentPage>(order.plan, order.period, order.tradeNumber))
                : ViewPtr(make<StoreOrderDetailsPage>(order.tradeNumber));
        reloadAfter(orlith::BaseNavigator::push(this->context(), std::move(page)));
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> StoreOrdersPage::createState() const {
    return std::make_shared<OrdersState>();
}

}  // namespace velquin
