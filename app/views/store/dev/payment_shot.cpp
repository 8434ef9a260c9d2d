/*
 * Builds the payment page in a named state from fixed records. The page function registers a
 * preset that fills the page's state directly, then creates the page, with a trade number for the
 * states that already have an order. Helpers set up the two common starting points, choosing a
 * method and holding an order, and the branches add what is special to a state. Sheets and dialogs
 * are opened by a task posted to the executor, after the preset has returned.
 */
#include "app/views/store/dev/payment_shot.h"

#include "app/l10n/current_localizations.h"
#include "app/views/store/payment.h"
#include "base/executor.h"

namespace velquin::dev {

namespace {

using S = PaymentStage;

PlatformPlan shotPlan() {
    PlatformPlan plan;
    plan.id = 7;
    plan.name = "Velquin Pro";
    plan.onSale = true;
    plan.prices = {{PlatformPlanPeriod::month, 1990}, {PlatformPlanPeriod::year, 19900}};
    return plan;
}

// The entries differ on purpose in their icons, a path with a leading slash, one without and a
// bare character, and in which of the last two fields are filled.
std::vector<PlatformPaymentMethod> shotMethods() {
    PlatformPaymentMethod alipay{1, "Alipay", "/assets/payment-icons/alipay.png", {}, {}};
    PlatformPaymentMethod card{2, "Bank card", "assets/payment-icons/bank-card.svg", 30, 2.5};
    PlatformPaymentMethod usdt{3, "USDT", "\u20ae", {}, 1.5};
    return {alipay, card, usdt};
}

// The clock is read once so that all times agree: created 95 s ago and expiring in 805 s makes 900
// s in all. 805 s reads "13:25" in the countdown's format.
PlatformOrder shotOrder(int64_t status) {
    const int64_t now = base::Executor::current().clock().wallMillis();
    PlatformOrder o;
    o.tradeNumber = "2026100042";
    o.status = status;
    o.plan = shotPlan();
    o.period = PlatformPlanPeriod::month;
    o.quote.totalCents = 1990;
    o.quote.operation = "new";
    o.quote.newExpiry = now / 1000 + 30 * 86400;
    o.handlingCents = 80;
    // The id and name match the second entry of shotMethods(), the one the helpers below select.
    o.paymentMethodId = 2;
    o.paymentMethodName = "Bank card";
    o.createdSec = now / 1000 - 95;
    o.expiresSec = now / 1000 + 805;
    o.serverSec = now / 1000;
    // Milliseconds, unlike the other times of the order, which are in seconds.
    o.receivedMs = now;
    // Only the processing and completed orders carry a payment time, 20 s ago and so after their
    // creation.
    if (status == 3 || status == 1) {
        o.paidSec = now / 1000 - 20;
    }
    return o;
}

// Takes just the quote from an order and sets no order or trade number, as nothing has been placed
// yet. The methods must be filled before one is selected from them.
void choosing(StorePaymentState& s) {
    s.quote = shotOrder(0).quote;
    s.methods = shotMethods();
    s.selectedMethod = (*s.methods)[1];
}

// The trade number and quote are copied from the order just built, so the three cannot disagree.
// The stage is passed separately because one status can go with several: status 0 serves both
// waiting and timedOut.
void withOrder(StorePaymentState& s, int64_t status, S stage) {
    s.order = shotOrder(status);
    s.tradeNo = s.order->tradeNumber;
    s.quote = s.order->quote;
    s.methods = shotMethods();
    s.selectedMethod = (*s.methods)[1];
    s.stage = stage;
    s.paid = status == 1 || status == 3;
}

// Runs fn from the executor's queue and not inside the preset, and skips it if the page is not
// mounted by then.
void after(StorePaymentState& s, std::function<void(StorePaymentState&)> fn) {
    StorePaymentState* state = &s;
    base::Executor::current().post([state, fn] {
        if (state->mounted()) {
            fn(*state);
        }
    });
}

}  // namespace

// The names must match the comparisons in storePaymentShotPage(); one without a branch there would
// leave the page's state unfilled.
const std::vector<std::string>& storePaymentShotStates() {
    static const std::vector<std::string> states = {
        "choosing",        "free",       "blocking",   "method-sheet",    "waiting-link",
        "waiting-qr",      "no-browser", "processing", "settled",         "sync-failed",
        "timed-out",       "cancelled",  "discounted", "account-changed", "dialog-confirmed",
        "dialog-completed"};
    return states;
}

engine::ViewPtr storePaymentShotPage(const std::string& state) {
    // Registered before the page is created below. The name is captured by copy, so the preset
    // does not depend on the caller's string.
    setStorePaymentPreset([state](StorePaymentState& s) {
        if (state == "choosing" || state == "method-sheet") {
            choosing(s);
            if (state == "method-sheet") {
                after(s, [](StorePaymentState& st) { st.launch(st.chooseMethod()); });
            }
        } else if (state == "free") {
            // The balance covers the whole 1990 and the total is 0, so no payment methods are
            // supplied.
            PlatformOrderQuote q;
            q.totalCents = 0;
            q.balanceCents = 1990;
            q.operation = "renewal";
            s.quote = q;
        } else if (state == "blocking") {
            choosing(s);
            // The page has its own quote and, beside it, an unpaid order for a plan of another
            // name, so the two can be told apart in the picture.
            s.blockingOrder = shotOrder(0);
            s.blockingOrder->plan.name = "Velquin Basic";
        } else if (state == "waiting-link") {
            withOrder(s, 0, S::waiting);
            s.checkout = PlatformCheckout{1, "https://pay.velquin.test/pay/2026100042"};
        } else if (state == "waiting-qr") {
            // Same order and stage as waiting-link; only the checkout record differs.
            withOrder(s, 0, S::waiting);
            s.checkout = PlatformCheckout{0, "weixin://wxpay/bizpayurl?pr=Vq2026100042"};
        } else if (state == "no-browser") {
            // The double's answer when no browser could open its page.
            const QString link = QStringLiteral("http://127.0.0.1:38117/pay/2026100042");
            withOrder(s, 0, S::waiting);
            s.checkout = PlatformCheckout{0, link.toStdString()};
            // The text comes from the current localizations because a preset has no build context.
            // The link is repeated under the message.
            s.errorText =
                currentAppLocalizations().storePaymentNoBrowser() + QLatin1Char('\n') + link;
        } else if (state == "processing") {
            withOrder(s, 1, S::processing);
        } else if (state == "settled") {
            withOrder(s, 3, S::settled);
            // Marks the completion dialog as already shown; dialog-completed leaves this flag
            // alone and opens the dialog itself.
            s.completedDialogShown = true;
        } else if (state == "sync-failed") {
            withOrder(s, 3, S::syncFailed);
        } else if (state == "timed-out") {
            withOrder(s, 0, S::timedOut);
            s.checkout = PlatformCheckout{1, "https://pay.velquin.test/pay/2026100042"};
            // The count stands at the limit, to agree with the timed-out stage.
            s.pollCount = StorePaymentState::kPollLimit;
        } else if (state == "cancelled") {
            withOrder(s, 2, S::cancelled);
        } else if (state == "discounted") {
            withOrder(s, 4, S::discounted);
        } else if (state == "account-changed") {
            withOrder(s, 0, S::waiting);
            // An ordinary waiting order whose token is not that of the signed-in account.
            s.accountToken = "another-session";
        } else if (state == "dialog-confirmed") {
            withOrder(s, 1, S::processing);
            after(s, [](StorePaymentState& st) { st.showStatus(false); });
        } else if (state == "dialog-completed") {
            withOrder(s, 3, S::settled);
            after(s, [](StorePaymentState& st) { st.showStatus(true); });
        }
    });
    // Lists the states that come before an order exists. A new state of that kind must be added
    // here, or the page is given a trade number.
    const bool order =
        state != "choosing" && state != "free" && state != "blocking" && state != "method-sheet";
    return engine::make<StorePaymentPage>(
        shotPlan(), PlatformPlanPeriod::month,
        order ? std::optional<std::string>("2026100042") : std::nullopt);
}

}  // namespace velquin::dev
