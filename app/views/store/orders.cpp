/*
 * Lists the signed-in account's orders as cards and opens the right page for a tapped one.
 * OrdersState gives the shared session page state its request, title and content; content builds a
 * lazy list whose rows come from card. A tap goes to open, which picks the payment page or the
 * details page and hands the pushed page's result to reloadAfter, so the list can follow what
 * happened there.
 */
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
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// Adds up what the order cost in full, not just what went through a payment method: a total of
// 1500, a balance part of 490 and a handling fee of 30 show as 2020 cents.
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
        // An empty history shows a centred text and skips the scroll view.
        if (orders.empty()) {
            return make<engine::Center>(make<engine::Text>(l10n.noData()));
        }
        // Built as they scroll in: a long history ticks only the countdowns on screen.
        auto list = std::make_shared<const std::vector<PlatformOrder>>(orders);
        engine::SliverChildBuilderDelegate rows;
        rows.childCount = static_cast<int>(list->size());
        // The builder runs later, while scrolling, when the `orders` reference may be gone, so it
        // shares ownership of its own copy. It also holds `this`, because the cards it builds call
        // open.
        rows.builder = [this, list](engine::BuildContext& c, int i) -> ViewPtr {
            // The gap belongs to the row above it: with three orders, rows 0 and 1 get 15 below
            // and row 2 gets 0, where the list's own bottom padding takes over.
            const bool last = i + 1 == static_cast<int>(list->size());
            return make<engine::Padding>(
                engine::EdgeInsets{0, 0, 0, last ? 0.0 : 15.0},
                make<engine::Align>(engine::Alignment::topCenter(),
                                    make<engine::ConstrainedBox>(
                                        engine::BoxConstraints(0, StorePaymentBody::kMaxWidth, 0,
                                                               engine::kInfinity),
                                        card(c, (*list)[static_cast<size_t>(i)]))));
        };
        // The bar and bottom insets become padding inside the scroll view, so rows can scroll
        // under the bars while the first and last can still be moved clear of them.
        const double top = orlith::BuildContextExtension::appBarInset(context);
        const double bottom = orlith::BuildContextExtension::bottomInset(context) + 20;
        return make<engine::CustomScrollView>(std::vector<ViewPtr>{
            make<engine::SliverPadding>(engine::EdgeInsets{16, top + 12, 16, bottom},
                                        make<engine::SliverList>(std::move(rows)))});
    }

private:
    // Builds one row: plan and period as the title, operation, time, status and countdown below,
    // the amount at the end. The card is keyed by trade number, so a row keeps its identity when a
    // reload changes the order of the list.
    ViewPtr card(engine::BuildContext& context, const PlatformOrder& order) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // An order without a creation time shows its trade number in that place, so the line still
        // tells it apart from others.
        const QString when = order.createdSec ? formatStoreOrderDate(*order.createdSec)
                                              : QString::fromStdString(order.tradeNumber);
        const QString lines = storeOperationLabel(l10n, order.quote.operation) +
                              QStringLiteral(" · ") + when + QLatin1Char('\n') +
                              storeOrderStatusLabel(l10n, order.status);
        ViewPtr subtitle = engine::column(
            {storeText(lines,
                       StorePaymentText::of(StorePaymentTextRole::caption, context, false, true)),
             make<StoreOrderCountdown>(
                 order, nullptr, nullptr,
                 StorePaymentText::of(StorePaymentTextRole::caption, context, true, true))},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min, 2));
        ViewPtr title = storeText(QString::fromStdString(order.plan.name) + QStringLiteral(" · ") +
                                      PlatformPlanPeriodL10n::label(order.period),
                                  StorePaymentText::of(StorePaymentTextRole::body, context, true));
        ViewPtr trailing =
            storeText(formatStoreOrderPrice(storeOrderRowCents(order)),
                      StorePaymentText::of(StorePaymentTextRole::body, context, true));
        ListItem::Parts parts;
        parts.subtitle = subtitle;
        parts.trailing = trailing;
        orlith::Card::Options options;
        // The card itself takes no taps; the list item inside it carries the callback, which
        // captures its own copy of the order.
        options.passive = true;
        // Room above the title and below the countdown.
        return make<orlith::Card>(
            options,
            make<engine::Padding>(engine::EdgeInsets{0, 6, 0, 8},
                                  ListItem::plain(title, parts, [this, order] { open(order); })),
            engine::valueKey(QString::fromStdString("store-order-" + order.tradeNumber)));
    }

    // Passing the trade number makes the payment page resume this order instead of quoting a new
    // one. Orders that are not unfinished open read-only details by the same number.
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
