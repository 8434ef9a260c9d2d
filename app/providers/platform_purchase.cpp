#include "app/providers/platform_purchase.h"

#include "app/common/platform_api.h"
#include "app/common/platform_order_api.h"
#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"

namespace velquin {
namespace {

constexpr base::Millis kMethodsLifetime{300'000};

std::optional<std::string> emailOf(const PlatformAccountState& s) {
    return s.subscription ? std::optional<std::string>(s.subscription->email) : std::nullopt;
}

PlatformApiException sessionError(QString message) {
    PlatformApiException::Fields f;
    f.message = std::move(message);
    f.sessionEnded = true;
    return PlatformApiException(std::move(f));
}

}  // namespace

const reactive::NotifierProvider<PlatformPurchase> platformPurchaseProvider(
    "platformPurchaseProvider");
const reactive::NotifierProvider<StorePlanRequest> storePlanRequestProvider(
    "storePlanRequestProvider");

std::monostate PlatformPurchase::build(reactive::Ref& ref) {
    ref.onDispose([this] { clearMethods(); });
    // Another account (or none) has its own methods.
    ref.listen<PlatformAccountState>(
        platformAccountProvider,
        [this](const std::optional<PlatformAccountState>& before, const PlatformAccountState& now) {
            if (!before || emailOf(*before) != emailOf(now))
                clearMethods();
        });
    return {};
}

std::string PlatformPurchase::requireToken() {
    const std::optional<std::string> token = ref().notifier(platformAccountProvider).token();
    if (!token)
        throw sessionError(localizedPlatformText(&AppLocalizations::platformLoginRequired,
                                                 u"Sign in to sync your plan."));
    return *token;
}

std::unique_ptr<PlatformOrderApi> PlatformPurchase::api() {
    std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    return std::make_unique<PlatformOrderApi>(service->api(), service);
}

void PlatformPurchase::clearMethods() {
    ++generation_;
    methodsCache_.reset();
    methodsTimer_.reset();
}

base::Task<int64_t> PlatformPurchase::status(std::string tradeNumber,
                                             base::CancellationToken cancel) {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_return co_await api->orderStatus(std::move(token), std::move(tradeNumber), cancel);
}

base::Task<PlatformOrderQuote> PlatformPurchase::preview(int64_t planId, PlatformPlanPeriod period,
                                                         std::string couponCode) {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_return co_await api->previewOrder(std::move(token), planId, period, std::move(couponCode));
}

base::Task<std::string> PlatformPurchase::create(int64_t planId, PlatformPlanPeriod period,
                                                 std::string couponCode,
                                                 PlatformOrderQuote accepted) {
    auto self = shared_from_this();
    const std::string token = requireToken();
    auto api = self->api();
    const std::vector<PlatformOrder> existing = co_await api->orders(token);
    if (!self->mounted() || self->ref().notifier(platformAccountProvider).token() != token)
        throw sessionError(
            localizedPlatformText(&AppLocalizations::platformSessionInvalid,
                                  u"Your sign-in has expired. Verify your account and continue."));
    for (const PlatformOrder& order : existing) {
        if (order.unfinished())
            throw MessageException(localizedPlatformText(
                &AppLocalizations::storeUnfinishedOrder,
                u"Continue or cancel your unfinished order before choosing again."));
    }
    co_return co_await api->createOrder(token, planId, period, std::move(accepted),
                                        std::move(couponCode));
}

base::Task<PlatformCheckout> PlatformPurchase::resume(std::string tradeNumber, int64_t methodId) {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_return co_await api->checkout(std::move(token), std::move(tradeNumber), methodId);
}

base::Task<void> PlatformPurchase::cancel(std::string tradeNumber) {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_await api->cancelOrder(std::move(token), std::move(tradeNumber));
}

base::Task<std::vector<PlatformOrder>> PlatformPurchase::orders() {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_return co_await api->orders(std::move(token));
}

base::Task<PlatformOrder> PlatformPurchase::detail(std::string tradeNumber) {
    auto self = shared_from_this();
    std::string token = requireToken();
    auto api = self->api();
    co_return co_await api->orderDetail(std::move(token), std::move(tradeNumber));
}

base::Task<std::vector<PlatformPaymentMethod>> PlatformPurchase::paymentMethods() {
    auto self = shared_from_this();
    const std::string token = requireToken();
    base::Clock& clock = base::Executor::current().clock();
    if (self->methodsCache_ && self->methodsCache_->token == token &&
        clock.now() < self->methodsCache_->validUntil)
        co_return *self->methodsCache_->methods;
    self->clearMethods();
    const int64_t g = self->generation_;
    base::CancellationSource source;
    auto api = self->api();
    std::vector<PlatformPaymentMethod> methods =
        co_await api->paymentMethods(token, source.token());
    if (self->mounted() && self->generation_ == g &&
        self->ref().notifier(platformAccountProvider).token() == token && !methods.empty()) {
        self->methodsCache_ =
            MethodsCache{clock.now() + kMethodsLifetime, token,
                         std::make_shared<const std::vector<PlatformPaymentMethod>>(methods)};
        self->methodsTimer_ = std::make_unique<base::Timer>();
        std::weak_ptr<PlatformPurchase> weak = self;
        self->methodsTimer_->start(kMethodsLifetime, [weak] {
            if (auto alive = weak.lock())
                alive->clearMethods();
        });
    }
    co_return methods;
}

base::Task<std::vector<PlatformPaymentMethod>> PlatformPurchase::reloadPaymentMethods() {
    auto self = shared_from_this();
    self->clearMethods();
    co_return co_await self->paymentMethods();
}

}  // namespace velquin
