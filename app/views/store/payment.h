#pragma once
// The page that confirms and pays one order of the signed-in account: a plan and a billing
// period, and the trade number when an existing order is continued. Its state previews the
// price, creates and checks out the order, opens the payment link and polls the order's
// status until it settles; payment_view.* draws it.

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_order_records.h"
#include "app/common/platform_plan_records.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "base/timer.h"
#include "engine/foundation/listenable.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class StorePaymentPage final : public engine::StatefulView {
public:
    StorePaymentPage(PlatformPlan plan, PlatformPlanPeriod period,
                     std::optional<std::string> tradeNo = std::nullopt,
                     engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          plan(std::move(plan)),
          period(period),
          tradeNo(std::move(tradeNo)) {}
    PlatformPlan plan;
    PlatformPlanPeriod period;
    std::optional<std::string> tradeNo;
    std::shared_ptr<engine::StateBase> createState() const override;
};

enum class PaymentStage {
    choosing,
    waiting,
    processing,
    settled,
    syncFailed,
    timedOut,
    cancelled,
    discounted,
    accountChanged,
};

// The payment address of a checkout answer: the data text of type 1 (or 0) when it has no
// blank, control character or backslash, no user information, and is an http(s) address with
// a host or an "alipay", "alipays" or "weixin" one. None otherwise.
std::optional<QUrl> storeCheckoutUri(const std::optional<PlatformCheckout>& checkout);
// The same address as the service wrote it: what the launcher is given.
std::optional<QString> storeCheckoutText(const std::optional<PlatformCheckout>& checkout);

// Opens a payment address in the application registered for it; false when none took it.
using StorePaymentLauncher = std::function<base::Task<bool>(QString url)>;
// The system's launcher by default; tests and tools put their own.
void setStorePaymentLauncher(StorePaymentLauncher launcher);

struct StorePaymentStatus {
    bool completed = false;
    bool syncFailed = false;
    bool synced = false;
    bool operator==(const StorePaymentStatus&) const = default;
};

class StorePaymentState;
// For development shots: fills a new page's state in place of loading it; none loads.
using StorePaymentPreset = std::function<void(StorePaymentState&)>;
void setStorePaymentPreset(StorePaymentPreset preset);

class StorePaymentState final : public reactive::ConsumerState<StorePaymentPage> {
public:
    static constexpr int kPollMillis = 2000;
    static constexpr int kPollLimit = 60;

    void initState() override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override;

    PaymentStage stage = PaymentStage::choosing;
    std::optional<std::string> tradeNo;
    std::optional<PlatformOrder> order;
    std::optional<PlatformOrderQuote> quote;
    std::optional<std::vector<PlatformPaymentMethod>> methods;
    std::optional<PlatformPaymentMethod> selectedMethod;
    std::optional<int64_t> boundMethodId;
    std::optional<PlatformCheckout> checkout;
    std::optional<PlatformOrder> blockingOrder;
    std::optional<std::string> couponCode;
    std::optional<QString> errorText;
    bool loading = true;
    bool creating = false;
    bool busy = false;
    bool opening = false;
    bool checking = false;
    bool collecting = false;
    bool paid = false;
    int pollCount = 0;
    bool pollInFlight = false;
    int previewGeneration = 0;
    std::optional<std::string> accountToken;
    bool statusDialogOpen = false;
    bool confirmedDialogShown = false;
    bool completedDialogShown = false;
    std::shared_ptr<engine::ValueNotifier<StorePaymentStatus>> statusNotifier =
        std::make_shared<engine::ValueNotifier<StorePaymentStatus>>(StorePaymentStatus{});

    bool polling() const { return pollTimer_ != nullptr; }
    bool sameAccount();
    bool paymentExpired() const;
    bool canOpenPayment();
    std::optional<QUrl> paymentUri() const { return storeCheckoutUri(checkout); }
    // The order's payment method when it has one, else the one this page checked out with.
    std::optional<int64_t> boundMethod() const;
    // The plan and period shown: the order's once one is loaded.
    const PlatformPlan& shownPlan() const;
    PlatformPlanPeriod shownPeriod() const;
    PaymentStage displayedStage();

    base::Task<void> prepare();
    base::Task<void> preview();
    base::Task<void> loadMethods();
    void selectMethod();
    base::Task<void> start(std::optional<PlatformPaymentMethod> method);
    base::Task<void> openPaymentLink();
    void startPolling();
    base::Task<void> poll();
    base::Task<void> checkNow();
    void stopPolling();
    base::Task<void> applyStatus(int64_t status);
    base::Task<void> collect();
    void showStatus(bool completed);
    base::Task<void> cancelOrder();
    base::Task<void> replaceBlockingOrder();
    base::Task<void> viewBlockingOrder();
    base::Task<void> chooseMethod();
    base::Task<void> chooseCoupon();
    void showOrderDetails();
    void onLifecycle(bool resumed);

    // Runs an operation from a tap: the page repaints as it goes.
    void launch(base::Task<void> task);
    void changed();

private:
    bool live(const std::shared_ptr<bool>& alive);
    base::Task<void> openStatusDialog(
        std::function<engine::ViewPtr(engine::BuildContext&)> builder);
    std::string tokenOrEmpty();

    std::unique_ptr<base::Timer> pollTimer_;
    std::optional<base::CancellationSource> pollToken_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velquin
