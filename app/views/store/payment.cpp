/*
 * Runs the purchase of a plan from quote to synced account. On opening, prepare either resumes a
 * given order or looks for an unfinished one and asks for a quote; start then creates the order,
 * fetches its checkout and opens the link. Polling feeds the order's status to applyStatus, and a
 * completed order goes on to collect, which refreshes the account. The steps are coroutines that
 * can outlive the page, so they keep a copy of the alive flag and check it, mostly with the
 * account, after waiting. Flags such as busy, opening and pollInFlight keep steps from
 * overlapping.
 */
#include "app/views/store/payment.h"

#include <QDesktopServices>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/common/shell/dialog.h"
#include "app/common/util/message_exception.h"
#include "app/common/util/string.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/manager/app_lifecycle.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/platform_session.h"
#include "app/views/store/coupons.h"
#include "app/views/store/order_details.h"
#include "orlith_ui/sheets.h"

namespace velquin {

namespace {

// Compares exactly, so callers lower the scheme's case first.
bool webScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Returning false is not an error: openPaymentLink then shows the address as text for the user to
// open by hand.
base::Task<bool> systemLaunch(QString url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // The desktop has no payment apps: an app scheme has nothing to open it here.
    if (!webScheme(parsed.scheme().toLower())) {
        co_return false;
    }
    co_return QDesktopServices::openUrl(parsed);
}

StorePaymentPreset& presetSlot() {
    static StorePaymentPreset preset;
    return preset;
}

StorePaymentLauncher& launcherSlot() {
    static StorePaymentLauncher launcher;
    return launcher;
}

// Runs `fn` when the scope ends, also when an error passes through.
template <class F>
class Finally {
public:
    // In a coroutine this also covers an early co_return, which is how the flags below get cleared
    // on their many exits. The function must not throw, because it runs in a destructor.
    explicit Finally(F fn) : fn_(std::move(fn)) {}
    // A copy would run the function a second time, so copying is ruled out.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() { fn_(); }

private:
    F fn_;
};

// The text of an error this page shows; programming errors are passed on.
#define VELQUIN_PAYMENT_CATCH(failure)      \
    catch (const std::logic_error&) {       \
        throw;                              \
    }                                       \
    catch (const std::exception&) {         \
        failure = std::current_exception(); \
    }

QString planAndPeriod(const PlatformPlan& plan, PlatformPlanPeriod period) {
    return isolatedText(plan.name) + QStringLiteral(" · ") + PlatformPlanPeriodL10n::label(period);
}

}  // namespace

// Returns the checkout's address unchanged if it can be opened, else nothing. It must be a string
// of type 0 or 1 with a web scheme and a host, or one of the three payment app schemes, which need
// no host. An address with a user name before the host is refused.
std::optional<QString> storeCheckoutText(const std::optional<PlatformCheckout>& checkout) {
    if (!checkout || !checkout->data.is_string() || (checkout->type != 1 && checkout->type != 0)) {
        return std::nullopt;
    }
    const QString raw = QString::fromStdString(checkout->data.get<std::string>());
    // Refuses spaces, control characters and backslashes, for example a line break (0x0a). This
    // has to look at the raw text, because the tolerant parser below would encode or repair some
    // of them and hide the problem.
    for (const QChar c : raw) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\')) {
            return std::nullopt;
        }
    }
    if (raw.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(raw, QUrl::TolerantMode);
    if (!url.isValid() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (webScheme(scheme)) {
        if (url.host().isEmpty()) {
            return std::nullopt;
        }
    } else if (scheme != QLatin1String("alipay") && scheme != QLatin1String("alipays") &&
               scheme != QLatin1String("weixin")) {
        return std::nullopt;
    }
    return raw;
}

// Parses in the same tolerant mode as the check above, so both see the same scheme and host.
std::optional<QUrl> storeCheckoutUri(const std::optional<PlatformCheckout>& checkout) {
    if (auto text = storeCheckoutText(checkout)) {
        return QUrl(*text, QUrl::TolerantMode);
    }
    return std::nullopt;
}

// The preset is read once in initState, so it must be set before the page is created. An empty
// preset restores the normal loading.
void setStorePaymentPreset(StorePaymentPreset preset) {
    presetSlot() = std::move(preset);
}

// Read anew at each opening of a link; an empty launcher falls back to systemLaunch.
void setStorePaymentLauncher(StorePaymentLauncher launcher) {
    launcherSlot() = std::move(launcher);
}

std::shared_ptr<engine::StateBase> StorePaymentPage::createState() const {
    return std::make_shared<StorePaymentState>();
}

// Notes the account token the page belongs to; sameAccount compares with it from then on. A preset
// fills the state directly and replaces prepare, so no request goes out from here.
void StorePaymentState::initState() {
    accountToken = ref().notifier(platformAccountProvider).token();
    ref().listen<std::optional<AppLifecycleState>>(
        appLifecycleStateProvider, [this](const std::optional<std::optional<AppLifecycleState>>&,
                                          const std::optional<AppLifecycleState>& now) {
            if (*alive_ && now) {
                onLifecycle(*now == AppLifecycleState::resumed);
            }
        });
    if (presetSlot()) {
        loading = false;
        presetSlot()(*this);
        return;
    }
    launch(prepare());
}

// The flag goes down first, so coroutines still waiting see a closed page when they wake.
// Cancelling the token ends a status request in flight, and the base class is disposed last.
void StorePaymentState::dispose() {
    *alive_ = false;
    pollTimer_.reset();
    if (pollToken_) {
        pollToken_->cancel();
    }
    statusNotifier.reset();
    ConsumerState::dispose();
}

void StorePaymentState::launch(base::Task<void> task) {
    std::move(task).detach();
}

// Rebuilds the page if it is still there; the coroutines call it after waiting, when it may have
// closed.
void StorePaymentState::changed() {
    if (*alive_ && mounted()) {
        setState();
    }
}

bool StorePaymentState::sameAccount() {
    if (!*alive_) {
        return false;
    }
    // The first test matters when the page opened signed out: two empty tokens would compare
    // equal, yet there is no account to pay for.
    const auto& now = ref().notifier(platformAccountProvider).token();
    return now && now == accountToken;
}

// Takes the caller's copy of the flag and tests it first. After the page is destroyed the members
// must not be read, and the short circuit keeps sameAccount from doing so.
bool StorePaymentState::live(const std::shared_ptr<bool>& alive) {
    return *alive && sameAccount();
}

// Just a remaining time of exactly 0 counts as expired; without a loaded order nothing has expired
// yet.
bool StorePaymentState::paymentExpired() const {
    return order && order->paymentSecondsRemaining() == int64_t(0);
}

// timedOut is allowed because it means the polling gave up, not that the order ended, so the link
// may still be used.
bool StorePaymentState::canOpenPayment() {
    return sameAccount() && !paymentExpired() && !paid &&
           (stage == PaymentStage::waiting || stage == PaymentStage::timedOut);
}

// An order's own method wins if its id is at least 1; otherwise the one start noted counts. An
// order with id 0 and a noted id of 4 gives 4.
std::optional<int64_t> StorePaymentState::boundMethod() const {
    if (order && order->paymentMethodId && *order->paymentMethodId >= 1) {
        return order->paymentMethodId;
    }
    return boundMethodId;
}

// A loaded order with plan id 0 carries no usable plan, so the page's own plan is shown. The
// reference points into the order or the view and must not be kept across a reload.
const PlatformPlan& StorePaymentState::shownPlan() const {
    return order && order->plan.id != 0 ? order->plan : view().plan;
}

PlatformPlanPeriod StorePaymentState::shownPeriod() const {
    return order ? order->period : view().period;
}

// Overlays the stored stage without changing it, so a switched account shows at once, even before
// the next poll notices.
PaymentStage StorePaymentState::displayedStage() {
    return sameAccount() ? stage : PaymentStage::accountChanged;
}

// Has two ways in. Without a trade number it looks for an unfinished order and fetches a quote;
// with one it loads that order and continues from its status. It also runs again after a blocking
// order was handled.
base::Task<void> StorePaymentState::prepare() {
    auto alive = alive_;
    loading = true;
    errorText.reset();
    changed();
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    // The number the page was opened with goes first, then the one start created here.
    const std::optional<std::string> trade = view().tradeNo ? view().tradeNo : tradeNo;
    std::exception_ptr failure;
    try {
        if (!trade) {
            std::vector<PlatformOrder> list = co_await purchase.orders();
            if (!live(alive)) {
                co_return;
            }
            auto it = std::find_if(list.begin(), list.end(),
                                   [](const PlatformOrder& o) { return o.unfinished(); });
            blockingOrder = it == list.end() ? std::nullopt : std::optional(*it);
            // Releases the lock that a failed create in start leaves behind. By now the order list
            // has been read again, so an order that was created after all shows up as the blocking
            // one.
            creating = false;
            co_await preview();
        } else {
            PlatformOrder loaded = co_await purchase.detail(*trade);
            if (!live(alive)) {
                co_return;
            }
            tradeNo = trade;
            quote = loaded.quote;
            const int64_t status = loaded.status;
            // Status 0 is waiting, 1 processing, 3 settled and 4 discounted; 2 and unknown values
            // end as cancelled.
            stage = status == 0   ? PaymentStage::waiting
                    : status == 1 ? PaymentStage::processing
                    : status == 3 ? PaymentStage::settled
                    : status == 4 ? PaymentStage::discounted
                                  : PaymentStage::cancelled;
            paid = status == 1 || status == 3;
            order = std::move(loaded);
            // The order is shown before its payment methods arrive, so a slow method list does not
            // hold back the page.
            loading = false;
            changed();
            if (status == 0) {
                co_await loadMethods();
                if (!live(alive)) {
                    co_return;
                }
            }
            // Statuses 0 and 1 can still change and are polled; the others are final here.
            if (status == 0 || status == 1) {
                startPolling();
            }
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && live(alive)) {
        errorText = platformErrorText(failure);
        loading = false;
    }
    changed();
}

base::Task<void> StorePaymentState::preview() {
    auto alive = alive_;
    // Numbers the request so that a late answer cannot overwrite a newer one. If request 3 is
    // still waiting when a new coupon starts request 4, the answer to 3 finds the counter at 4,
    // leaves the quote alone and does not clear loading either.
    const int generation = ++previewGeneration;
    loading = true;
    // Dropping the old quote also blocks start, which needs one, until the new amounts are known.
    quote.reset();
    errorText.reset();
    changed();
    Finally end([this, alive, generation] {
        if (*alive && generation == previewGeneration) {
            loading = false;
            changed();
        }
    });
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    std::exception_ptr failure;
    try {
        PlatformOrderQuote q =
            co_await purchase.preview(view().plan.id, view().period, couponCode.value_or(""));
        if (live(alive) && generation == previewGeneration) {
            quote = q;
            changed();
            // A total of 0 needs no payment method, so the list is not requested.
            if (q.totalCents > 0) {
                co_await loadMethods();
            }
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && live(alive) && generation == previewGeneration) {
        errorText = platformErrorText(failure);
    }
}

base::Task<void> StorePaymentState::loadMethods() {
    auto alive = alive_;
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    std::exception_ptr failure;
    try {
        std::vector<PlatformPaymentMethod> list = co_await purchase.paymentMethods();
        if (!live(alive)) {
            co_return;
        }
        // The new list has to be in place before selectMethod, which picks from it; the messages
        // below then depend on that pick.
        methods = std::move(list);
        selectMethod();
        const AppLocalizations& l10n = currentAppLocalizations();
        if (methods->empty()) {
            errorText = l10n.storeNoPaymentMethods();
        } else if (boundMethod() && !selectedMethod) {
            errorText = l10n.storeBoundPaymentUnavailable();
        } else {
            errorText.reset();
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure) {
        if (!live(alive)) {
            co_return;
        }
        // After a failure the list is unset, not empty: empty means the service offers no method,
        // unset means it is not known.
        selectedMethod.reset();
        methods.reset();
        errorText = platformErrorText(failure);
    }
    changed();
}

// Chooses from the current list again, which also replaces the selected record by its fresh
// version. With the list 2 and 7 and a wanted id of 5, a bound method ends with no selection,
// while an unbound choice falls back to 2.
void StorePaymentState::selectMethod() {
    const std::optional<int64_t> bound = boundMethod();
    const std::optional<int64_t> wanted = bound            ? bound
                                          : selectedMethod ? std::optional(selectedMethod->id)
                                                           : std::nullopt;
    if (methods && wanted) {
        for (const PlatformPaymentMethod& m : *methods) {
            if (m.id == *wanted) {
                selectedMethod = m;
                return;
            }
        }
    }
    if (bound || !methods || methods->empty()) {
        selectedMethod.reset();
    } else {
        selectedMethod = methods->front();
    }
}

// Pays for the quote on screen. Without an order it checks the fee and the quote again and creates
// one; with an order, as on a retry, it goes straight to resume. The checkout that comes back is
// checked, polling starts, and the link opens at the very end.
base::Task<void> StorePaymentState::start(std::optional<PlatformPaymentMethod> method) {
    auto alive = alive_;
    if (busy || opening || blockingOrder || loading || creating || paymentExpired() ||
        !sameAccount() || !quote) {
        co_return;
    }
    // A copy of what the user agreed to. The member may change during the waits below, and the new
    // amounts are compared with this one.
    const PlatformOrderQuote confirmed = *quote;
    const AppLocalizations& l10n = currentAppLocalizations();
    // Once an order is tied to a method, paying with another one, or with none, is refused here.
    if (const auto bound = boundMethod(); bound && (!method || method->id != *bound)) {
        errorText = l10n.storePaymentMethodLocked();
        changed();
        co_return;
    }
    // Set before the first wait, so a second press is turned away by the guard above.
    busy = true;
    selectedMethod = method;
    errorText.reset();
    changed();
    Finally idle([this, alive] {
        // Covers the early exits. On the normal way busy is already cleared further down, and the
        // test avoids a needless rebuild.
        if (*alive && busy) {
            busy = false;
            changed();
        }
    });
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    const StorePaymentPage& page = view();
    std::optional<QString> toOpen;
    // A catch block may not contain co_await, so the error is kept here and dealt with after the
    // handlers.
    std::exception_ptr failure;
    try {
        bool stop = false;
        if (!tradeNo) {
            // The methods are read again because their fees may have moved since the page loaded.
            if (confirmed.totalCents > 0 && method) {
                std::vector<PlatformPaymentMethod> fresh = co_await purchase.reloadPaymentMethods();
                if (!live(alive)) {
                    co_return;
                }
                auto same = std::find_if(fresh.begin(), fresh.end(),
                                         [&](const auto& m) { return m.id == method->id; });
                if (same == fresh.end()) {
                    methods = fresh;
                    selectedMethod.reset();
                    errorText = l10n.storeNoPaymentMethods();
                    stop = true;
                } else if (same->totalInCents(confirmed.totalCents) !=
                           method->totalInCents(confirmed.totalCents)) {
                    // The total including the fee changed, say from 2000 to 2060 cents, so the new
                    // amount is shown and the user has to confirm again.
                    selectedMethod = *same;
                    methods = fresh;
                    errorText = l10n.storeQuoteChanged();
                    stop = true;
                }
            }
            if (!stop) {
                PlatformOrderQuote again =
                    co_await purchase.preview(page.plan.id, page.period, couponCode.value_or(""));
                if (!live(alive)) {
                    co_return;
                }
                // The order is created just when a fresh preview gives the same amounts as the
                // confirmed quote; otherwise the new quote is shown and nothing is created.
                if (!again.sameAmounts(confirmed)) {
                    quote = again;
                    errorText = l10n.storeQuoteChanged();
                    stop = true;
                } else {
                    // Stays set if create throws, since the order may exist even though the answer
                    // got lost. It blocks another start until prepare has read the orders again,
                    // and so prevents a second order.
                    creating = true;
                    changed();
                    std::string created = co_await purchase.create(page.plan.id, page.period,
                                                                   couponCode.value_or(""), again);
                    if (!live(alive)) {
                        co_return;
                    }
                    tradeNo = std::move(created);
                    stage = PaymentStage::waiting;
                    creating = false;
                    changed();
                }
            }
        }
        if (!stop) {
            // Noted before the request, so the order counts as tied to this method even when
            // resume fails midway. A retry must then use the same one.
            if (confirmed.totalCents > 0) {
                boundMethodId = method ? std::optional(method->id) : std::nullopt;
            }
            // Method id 0 stands for no method, as with an order that has nothing left to pay.
            PlatformCheckout answer = co_await purchase.resume(*tradeNo, method ? method->id : 0);
            if (!live(alive)) {
                co_return;
            }
            const bool settled = answer.settled();
            // A settled answer needs no address. Type 0 is accepted with text that is not blank,
            // type 1 with a web address that has a host; other types pass only if settled.
            bool accepted = settled;
            if (answer.type == 0 && answer.data.is_string()) {
                accepted =
                    !QString::fromStdString(answer.data.get<std::string>()).trimmed().isEmpty();
            } else if (answer.type == 1) {
                const auto uri = storeCheckoutUri(answer);
                accepted = uri && webScheme(uri->scheme().toLower()) && !uri->host().isEmpty();
            }
            if (!accepted) {
                throw MessageException(l10n.storePaymentInvalid());
            }
            checkout = answer;
            paid = settled;
            stage = settled ? PaymentStage::processing : PaymentStage::waiting;
            changed();
            // Comes before the direct poll below, which returns at once without a polling token.
            startPolling();
            if (settled) {
                showStatus(false);
                co_await poll();
                if (!live(alive)) {
                    co_return;
                }
            } else {
                // The link is remembered, not opened here, because openPaymentLink refuses to run
                // while busy is set.
                toOpen = storeCheckoutText(checkout);
            }
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure) {
        if (!live(alive)) {
            co_return;
        }
        errorText = platformErrorText(failure);
        changed();
        if (!tradeNo && !creating) {
            co_await preview();
            if (!live(alive)) {
                co_return;
            }
        }
    }
    // Reads the order again after success and failure alike, so that the amounts, deadline and
    // method come from the service. A failed read is ignored: the page keeps what it has and the
    // error already shown stays.
    if (tradeNo && sameAccount()) {
        try {
            PlatformOrder loaded = co_await purchase.detail(*tradeNo);
            if (live(alive)) {
                quote = loaded.quote;
                order = std::move(loaded);
                selectMethod();
            }
        } catch (const std::logic_error&) {
            throw;
        } catch (const std::exception&) {
        }
        if (!*alive) {
            co_return;
        }
    }
    // Cleared by hand, not left to the scope's end, because the link below opens within this
    // scope.
    busy = false;
    changed();
    if (toOpen && live(alive)) {
        co_await openPaymentLink();
    }
}

// Opens the checkout address, after asking once more whether the order is still unpaid. It returns
// without a message when there is no usable address, the order cannot be paid now, or another step
// is running.
base::Task<void> StorePaymentState::openPaymentLink() {
    auto alive = alive_;
    const std::optional<QString> address = storeCheckoutText(checkout);
    if (!address || !tradeNo || opening || busy || !canOpenPayment()) {
        co_return;
    }
    opening = true;
    errorText.reset();
    changed();
    Finally end([this, alive] {
        if (*alive) {
            opening = false;
            changed();
        }
    });
    const AppLocalizations& l10n = currentAppLocalizations();
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    bool attempted = false;
    std::exception_ptr failure;
    try {
        // A token of its own, so restarting the polling does not cancel this request.
        base::CancellationSource once;
        const int64_t status = co_await purchase.status(*tradeNo, once.token());
        // The deadline may have passed or a poll may have changed the stage during the request, so
        // the conditions are tested again.
        if (!*alive || !canOpenPayment()) {
            co_return;
        }
        // An order already paid or closed elsewhere must not be paid a second time: the status is
        // applied and no link opens.
        if (status != 0) {
            co_await applyStatus(status);
            co_return;
        }
        // Tells the two failures apart: before this point the status request failed and the
        // timeout text shows, after it the launcher did.
        attempted = true;
        StorePaymentLauncher launcher = launcherSlot() ? launcherSlot() : systemLaunch;
        const bool launched = co_await launcher(*address);
        if (!*alive) {
            co_return;
        }
        if (!launched) {
            // The link, for a browser the app could not start itself.
            errorText = l10n.storePaymentNoBrowser() + QLatin1Char('\n') + *address;
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && *alive) {
        errorText = attempted ? l10n.storePaymentInvalid() : l10n.storePaymentTimeout();
    }
}

// Replaces the timer and token; cancelling the old token ends a request that still uses it. The
// first tick comes after one interval, so callers that want an answer now call poll themselves.
// The poll count is left as it is.
void StorePaymentState::startPolling() {
    pollTimer_.reset();
    if (pollToken_) {
        pollToken_->cancel();
    }
    pollToken_.emplace();
    pollTimer_ = std::make_unique<base::Timer>();
    pollTimer_->startPeriodic(base::Millis(kPollMillis), [this] { launch(poll()); });
}

// Stops just the ticks. The token stays valid, so a request in flight can finish and its status is
// still applied.
void StorePaymentState::stopPolling() {
    pollTimer_.reset();
}

// Asks for the status once; called by the timer and directly. A tick is skipped while an earlier
// poll runs, which includes the account refresh that applyStatus may start.
base::Task<void> StorePaymentState::poll() {
    auto alive = alive_;
    if (!*alive) {
        co_return;
    }
    if (!sameAccount()) {
        stopPolling();
        stage = PaymentStage::accountChanged;
        changed();
        co_return;
    }
    if (!tradeNo || !pollToken_ || pollInFlight) {
        co_return;
    }
    // Gives up after kPollLimit requests. checkNow sets the count back to 0 and starts over.
    if (pollCount >= kPollLimit) {
        stopPolling();
        stage = PaymentStage::timedOut;
        changed();
        co_return;
    }
    ++pollCount;
    pollInFlight = true;
    Finally end([this, alive] {
        if (*alive) {
            pollInFlight = false;
        }
    });
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    const QString timeout = currentAppLocalizations().storePaymentTimeout();
    std::optional<int64_t> status;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        status = co_await purchase.status(*tradeNo, pollToken_->token());
    } catch (const base::CancelledException&) {
        // A cancelled request was replaced or the page closed, so it leaves no message.
        cancelled = true;
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (cancelled || !live(alive)) {
        co_return;
    }
    if (status) {
        // A working answer takes back the timeout text but leaves other messages in place.
        if (errorText == timeout) {
            errorText.reset();
            changed();
        }
        co_await applyStatus(*status);
    } else if (failure && !errorText) {
        errorText = timeout;
        changed();
    }
}

// Starts a fresh round of polling with an immediate first request. It does nothing while a check,
// a poll or the account refresh is running.
base::Task<void> StorePaymentState::checkNow() {
    auto alive = alive_;
    if (checking || pollInFlight || collecting || !sameAccount()) {
        co_return;
    }
    checking = true;
    // Leaves timedOut for the stage it came from; `paid` tells processing and waiting apart.
    if (stage == PaymentStage::timedOut) {
        stage = paid ? PaymentStage::processing : PaymentStage::waiting;
    }
    changed();
    Finally end([this, alive] {
        if (*alive) {
            checking = false;
            changed();
        }
    });
    pollCount = 0;
    startPolling();
    co_await poll();
}

// No requests go out while the app is not resumed. On return, which is typical after paying in a
// browser, an order that is still open is checked at once.
void StorePaymentState::onLifecycle(bool resumed) {
    if (!resumed) {
        stopPolling();
        return;
    }
    if (tradeNo && (stage == PaymentStage::waiting || stage == PaymentStage::processing ||
                    stage == PaymentStage::timedOut)) {
        launch(checkNow());
    }
}

base::Task<void> StorePaymentState::applyStatus(int64_t status) {
    // Final stages stick, so a late answer cannot take a finished order back to processing.
    if (stage == PaymentStage::settled || stage == PaymentStage::discounted ||
        stage == PaymentStage::cancelled) {
        co_return;
    }
    if (status == 1 || status == 3 || status == 4) {
        // A paid order leaves nothing to retry: an earlier error of the link goes.
        errorText.reset();
    }
    switch (status) {
        // A completed order still needs the account refreshed; collect sets the settled stage once
        // that has worked.
        case 3:
            showStatus(true);
            co_await collect();
            co_return;
        case 4:
            stopPolling();
            stage = PaymentStage::discounted;
            break;
        case 1:
            paid = true;
            stage = PaymentStage::processing;
            showStatus(false);
            break;
        case 2:
            stopPolling();
            stage = PaymentStage::cancelled;
            break;
        // Status 0 and unknown values change nothing, and polling goes on.
        default:
            co_return;
    }
    changed();
}

// Brings the account up to date after a completed payment. The stage stays at processing until the
// refresh ends in settled or syncFailed; in both cases the payment itself counts as made.
base::Task<void> StorePaymentState::collect() {
    auto alive = alive_;
    stopPolling();
    if (!sameAccount() || collecting) {
        co_return;
    }
    collecting = true;
    paid = true;
    stage = PaymentStage::processing;
    changed();
    // Reports the outcome to the status display on leaving, so the stage has to be decided before
    // this scope ends.
    Finally end([this, alive] {
        if (*alive && mounted()) {
            collecting = false;
            statusNotifier->setValue(
                {true, stage == PaymentStage::syncFailed, stage == PaymentStage::settled});
            changed();
        }
    });
    PlatformAccount& account = ref().notifier(platformAccountProvider);
    std::exception_ptr failure;
    try {
        co_await account.refresh();
        if (!live(alive)) {
            co_return;
        }
        // A refresh can fail without throwing and leave its error in the account state, so that is
        // read as well.
        stage = ref().read(platformAccountProvider).error() ? PaymentStage::syncFailed
                                                            : PaymentStage::settled;
        // Detached, because the payment result should not wait for the plan list.
        ref().notifier(platformPlansProvider).reload().detach();
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && *alive) {
        stage = PaymentStage::syncFailed;
    }
}

base::Task<void> StorePaymentState::cancelOrder() {
    auto alive = alive_;
    if (!tradeNo || busy || opening || !sameAccount()) {
        co_return;
    }
    const AppLocalizations& l10n = currentAppLocalizations();
    MessageOptions options;
    options.title = l10n.storeCancelOrder();
    options.cancelText = l10n.cancel();
    options.confirmText = l10n.confirm();
    const std::optional<bool> answer =
        co_await dialogs().showMessage(plainMessage(l10n.storeCancelRefund()), options);
    // The answer is optional: a dialog closed without a choice gives none and counts as a refusal,
    // like false.
    if (answer != true || !live(alive)) {
        co_return;
    }
    busy = true;
    changed();
    Finally idle([this, alive] {
        if (*alive) {
            busy = false;
            changed();
        }
    });
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    const std::string trade = *tradeNo;
    std::exception_ptr failure;
    try {
        co_await purchase.cancel(trade);
        // The order is read back instead of assuming the cancel took effect, because a payment may
        // have arrived first. Just status 2 ends the page as cancelled; otherwise checkNow finds
        // out what happened.
        PlatformOrder loaded = co_await purchase.detail(trade);
        if (!live(alive)) {
            co_return;
        }
        if (loaded.status == 2) {
            stopPolling();
            order = std::move(loaded);
            stage = PaymentStage::cancelled;
            changed();
            co_await ref().notifier(platformAccountProvider).refresh();
        } else {
            co_await checkNow();
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && *alive) {
        errorText = platformErrorText(failure);
    }
}

base::Task<void> StorePaymentState::replaceBlockingOrder() {
    auto alive = alive_;
    // An order with a status other than 0 may already be paid, so it cannot be replaced here.
    if (!blockingOrder || blockingOrder->status != 0 || busy || !sameAccount()) {
        co_return;
    }
    // Set before the dialog opens, so no other purchase step starts while the question is on
    // screen.
    busy = true;
    changed();
    Finally idle([this, alive] {
        if (*alive) {
            busy = false;
            changed();
        }
    });
    // A copy, because prepare and the failed-cancel branch below replace the member during the
    // waits.
    const PlatformOrder blocking = *blockingOrder;
    const AppLocalizations& l10n = currentAppLocalizations();
    MessageOptions options;
    options.title = l10n.storeCancelOrder();
    options.cancelText = l10n.cancel();
    options.confirmText = l10n.confirm();
    const QString text =
        l10n.storeReplaceOrderConfirm(planAndPeriod(blocking.plan, blocking.period),
                                      planAndPeriod(view().plan, view().period)) +
        QStringLiteral("\n\n") + QString::fromStdString(blocking.tradeNumber) +
        QStringLiteral("\n\n") + l10n.storeCancelRefund();
    const std::optional<bool> answer = co_await dialogs().showMessage(plainMessage(text), options);
    if (answer != true || !live(alive)) {
        co_return;
    }
    PlatformPurchase& purchase = ref().notifier(platformPurchaseProvider);
    std::exception_ptr failure;
    try {
        co_await purchase.cancel(blocking.tradeNumber);
        PlatformOrder loaded = co_await purchase.detail(blocking.tradeNumber);
        if (!live(alive)) {
            co_return;
        }
        // The old order is still open, so it remains the blocking one, with its new state, and the
        // new purchase stays locked.
        if (loaded.status != 2) {
            blockingOrder = std::move(loaded);
            errorText = l10n.storeUnfinishedOrder();
        } else {
            co_await ref().notifier(platformAccountProvider).refresh();
            if (!live(alive)) {
                co_return;
            }
            // Looks through the orders again, which clears the blocking one or finds the next, and
            // then fetches the quote.
            co_await prepare();
        }
    }
    VELQUIN_PAYMENT_CATCH(failure)
    if (failure && *alive) {
        errorText = platformErrorText(failure);
    }
}

// Opens the unfinished order on a payment page of its own. However that page is closed, prepare
// runs afterwards, since the order may have been paid or cancelled there.
base::Task<void> StorePaymentState::viewBlockingOrder() {
    auto alive = alive_;
    if (!blockingOrder || busy || !sameAccount()) {
        co_return;
    }
    const PlatformOrder blocking = *blockingOrder;
    // A named builder: GCC 12 frees a capturing lambda temporary of a co_await expression
    // from the wrong place (goes with GCC 12).
    const std::function<engine::ViewPtr(engine::BuildContext&)> builder =
        [blocking](engine::BuildContext&) -> engine::ViewPtr {
        return engine::make<StorePaymentPage>(blocking.plan, blocking.period, blocking.tradeNumber);
    };
    co_await orlith::showFormSheet(context(), builder);
    if (live(alive)) {
        co_await prepare();
    }
}

base::Task<void> StorePaymentState::chooseCoupon() {
    auto alive = alive_;
    if (busy || !sameAccount()) {
        co_return;
    }
    const StorePaymentPage& page = view();
    const std::function<engine::ViewPtr(engine::BuildContext&)> builder =
        [plan = page.plan, period = page.period,
         code = couponCode](engine::BuildContext&) -> engine::ViewPtr {
        return engine::make<StoreCouponsPage>(plan, period, code);
    };
    QVariant answer = co_await orlith::showFormSheet(context(), builder);
    // A sheet closed without a result keeps the present coupon and quote.
    if (!live(alive) || !answer.canConvert<StoreCouponResult>()) {
        co_return;
    }
    // The result may hold no code, which removes the coupon; the amounts are then fetched anew
    // either way.
    couponCode = answer.value<StoreCouponResult>().code;
    co_await preview();
}

// The trade number is copied into the builder, so the details page does not depend on this page's
// state.
void StorePaymentState::showOrderDetails() {
    if (!tradeNo) {
        return;
    }
    orlith::showFormSheet(context(), [trade = *tradeNo](engine::BuildContext&) -> engine::ViewPtr {
        return engine::make<StoreOrderDetailsPage>(trade);
    }).detach();
}

}  // namespace velquin
