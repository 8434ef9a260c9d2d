/*
 * Shows one saved order, loaded by its trade number. The page creates DetailsState, which supplies
 * the request, the title and the content to the shared session page state it derives from. The
 * loaded order then goes to StoreOrderDetails, which lays out a card of facts above a summary of
 * the saved amounts. Optional times are left out when the order lacks them, while the payment
 * method row has a fallback text.
 */
#include "app/views/store/order_details.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/views/store/countdown.h"
#include "app/views/store/payment_layout.h"
#include "app/views/store/store_page_state.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using R = StorePaymentTextRole;

// Without a method name the amounts decide. A total of 0 with a balance of 500 gives the balance
// text, 0 and 0 gives the text for no extra payment, and a total of 500 gives a dash, since money
// was due but the method is unknown.
QString storeOrderPaymentText(const AppLocalizations& l10n, const PlatformOrder& order) {
    if (order.paymentMethodName) {
        return QString::fromStdString(*order.paymentMethodName);
    }
    const PlatformOrderQuote& q = order.quote;
    if (q.totalCents < 1) {
        return q.balanceCents < 1 ? l10n.storeNoExtraPayment() : l10n.storeBalancePayment();
    }
    return QStringLiteral("\u2014");
}

ViewPtr StoreOrderDetails::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    auto text = [](QString s, engine::TextStyle style) {
        return storeText(std::move(s), std::move(style));
    };
    // The start side is expanded and takes the width left over, which pushes the end side to the
    // right edge; a long plan name cannot push the badge out.
    auto between = [](ViewPtr start, ViewPtr end) {
        return engine::row(
            {make<engine::Expanded>(std::move(start)), std::move(end)},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 8));
    };
    // Status 3 gets the success colour; other statuses keep the muted one, including 1, which is
    // paid but not completed.
    engine::TextStyle status = StorePaymentText::of(R::caption, context, true);
    status.color =
        orlith::toEngineColor(order.status == 3 ? orlith::ColorSchemeExtension::success(scheme)
                                                : scheme.onSurfaceVariant);
    std::vector<ViewPtr> rows{
        between(text(QString::fromStdString(order.plan.name),
                     StorePaymentText::of(R::plan, context, true)),
                storePaymentStatusBadge(context, storeOperationLabel(l10n, order.quote.operation))),
        between(text(PlatformPlanPeriodL10n::label(order.period),
                     StorePaymentText::of(R::caption, context, false, true)),
                text(storeOrderStatusLabel(l10n, order.status), status)),
        storePaymentDetail(context, l10n.storeOrderNumber(),
                           QString::fromStdString(order.tradeNumber), true),
    };
    if (order.createdSec) {
        rows.push_back(storePaymentDetail(context, l10n.storeCreatedAt(),
                                          formatStoreOrderDate(*order.createdSec)));
    }
    // The countdown needs both an unpaid order and a known deadline; without the deadline there is
    // nothing to count to.
    if (order.status == 0 && storeOrderDeadline(order)) {
        rows.push_back(make<StoreOrderCountdown>(order));
    }
    // A stored time of 0 is treated like a missing one, so an unpaid order does not show the epoch
    // as its payment date.
    if (order.paidSec && *order.paidSec > 0) {
        rows.push_back(
            storePaymentDetail(context, l10n.storePaidAt(), formatStoreOrderDate(*order.paidSec)));
    }
    rows.push_back(
        storePaymentDetail(context, l10n.storePaymentMethod(), storeOrderPaymentText(l10n, order)));
    if (order.quote.newExpiry) {
        rows.push_back(storePaymentDetail(context, l10n.storePaymentValidity(),
                                          formatStoreOrderDate(*order.quote.newExpiry)));
    }
    orlith::Card::Options card;
    card.passive = true;
    card.padding = engine::EdgeInsets::all(18);
    StorePaymentSummaryInput summary;
    summary.plan = order.plan;
    summary.period = order.period;
    summary.quote = order.quote;
    summary.tradeNumber = order.tradeNumber;
    summary.handlingCents = order.handlingCents;
    summary.breakdown = true;
    summary.title = l10n.storeSavedAmounts();
    // Paid and completed differ for status 1: it sets paid but not completed. Status 3 sets both,
    // and 0, 2 and 4 set neither.
    summary.paid = order.status == 3 || order.status == 1;
    summary.completed = order.status == 3;
    engine::FlexConfig c =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, 12);
    // A copy, so that the gap between card and summary can be 15 while the rows inside the card
    // keep 12.
    engine::FlexConfig outer = c;
    outer.spacing = 15;
    return engine::column({make<orlith::Card>(card, engine::column(std::move(rows), c)),
                           make<StorePaymentSummary>(std::move(summary))},
                          outer);
}

namespace {

// Supplies just the parts that differ from the other session page; the base class calls fetch and
// hands the result to content.
class DetailsState final : public StoreSessionPageState<StoreOrderDetailsPage, PlatformOrder> {
protected:
    base::Task<PlatformOrder> fetch(PlatformPurchase& purchase) override {
        return purchase.detail(view().tradeNumber);
    }
    QString title(const AppLocalizations& l10n) const override { return l10n.storeOrderDetails(); }
    ViewPtr content(engine::BuildContext&, const PlatformOrder& order) override {
        return make<StorePaymentBody>(std::vector<ViewPtr>{make<StoreOrderDetails>(order)});
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> StoreOrderDetailsPage::createState() const {
    return std::make_shared<DetailsState>();
}

}  // namespace velquin
