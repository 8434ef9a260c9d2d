#include "app/providers/platform_qr_login.h"

#include "app/common/platform_account_api.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"

namespace velquin {
namespace {

int64_t nowSeconds() {
    const int64_t ms = base::Executor::current().clock().wallMillis();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::shared_ptr<PlatformAccountApi> apiOf(reactive::Ref& ref) {
    std::shared_ptr<PlatformService> service = ref.read(platformApiProvider);
    return std::make_shared<PlatformAccountApi>(service->api(), service);
}

base::Task<void> revokeQuietly(std::shared_ptr<PlatformAccountApi> api, std::string token) {
    try {
        const base::CancellationToken none;
        co_await api->logoutDevice(std::move(token), none);
    } catch (const PlatformApiException&) {
    }
}

}  // namespace

const reactive::NotifierProvider<PlatformQrLogin> platformQrLoginProvider(
    "platformQrLoginProvider");

const char* toString(PlatformQrPhase phase) {
    switch (phase) {
        case PlatformQrPhase::idle:
            return "idle";
        case PlatformQrPhase::creating:
            return "creating";
        case PlatformQrPhase::waiting:
            return "waiting";
        case PlatformQrPhase::scanned:
            return "scanned";
        case PlatformQrPhase::exchanging:
            return "exchanging";
        case PlatformQrPhase::success:
            return "success";
        case PlatformQrPhase::expired:
            return "expired";
        case PlatformQrPhase::cancelled:
            return "cancelled";
        case PlatformQrPhase::invalidated:
            return "invalidated";
        case PlatformQrPhase::needsPhoneConfirm:
            return "needsPhoneConfirm";
        case PlatformQrPhase::unknown:
            return "unknown";
        case PlatformQrPhase::conflict:
            return "conflict";
        case PlatformQrPhase::failed:
            return "failed";
    }
    return "unknown";
}

bool PlatformQrState::canRestart() const {
    switch (phase) {
        case PlatformQrPhase::creating:
        case PlatformQrPhase::waiting:
        case PlatformQrPhase::scanned:
        case PlatformQrPhase::exchanging:
        case PlatformQrPhase::success:
            return false;
        default:
            return true;
    }
}

PlatformQrState PlatformQrLogin::build(reactive::Ref& ref) {
    ref.onDispose([this] {
        ++generation_;
        pollTimer_.reset();
        if (cancel_)
            cancel_->cancel();
    });
    return {};
}

void PlatformQrLogin::set(PlatformQrPhase phase, std::optional<PlatformQrCode> code,
                          std::optional<QString> message, std::optional<std::string> failureCode) {
    setState({phase, std::move(code), std::move(message), std::move(failureCode)});
}

base::Task<void> PlatformQrLogin::start() {
    return startRun(shared_from_this());
}

base::Task<void> PlatformQrLogin::startRun(Self self) {
    PlatformQrLogin& s = *self;
    const int64_t g = ++s.generation_;
    s.pollTimer_.reset();
    if (s.cancel_)
        s.cancel_->cancel();
    s.polling_ = false;
    s.exchanging_ = false;
    s.set(PlatformQrPhase::creating, std::nullopt);
    std::optional<QString> failure;
    try {
        auto installation = s.ref().read(platformInstallationSourceProvider);
        base::Json fields = co_await installation->fields();
        if (!s.current(g))
            co_return;
        s.cancel_.emplace();
        auto api = apiOf(s.ref());
        const PlatformQrCode code =
            co_await api->createQrCode(std::move(fields), s.cancel_->token());
        if (!s.current(g)) {
            base::Task<void> withdraw = abandon(self, code);
            withdraw.detach();
            co_return;
        }
        s.set(PlatformQrPhase::waiting, code);
        s.schedule(code, g);
    } catch (const PlatformApiException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure && s.current(g))
        s.set(PlatformQrPhase::failed, std::nullopt, failure);
}

base::Task<void> PlatformQrLogin::abandon(Self self, PlatformQrCode code) {
    if (!self->mounted())
        co_return;
    auto api = apiOf(self->ref());
    try {
        co_await api->cancelQr(code);
    } catch (const PlatformApiException&) {
    }
}

void PlatformQrLogin::schedule(const PlatformQrCode& code, int64_t g) {
    const int64_t seconds = code.pollSeconds > 0 ? code.pollSeconds : 2;
    pollTimer_ = std::make_unique<base::Timer>();
    pollTimer_->startPeriodic(base::Millis(seconds * 1000), [this, code, g] {
        base::Task<void> tick = poll(shared_from_this(), code, g);
        tick.detach();
    });
}

base::Task<void> PlatformQrLogin::poll(Self self, PlatformQrCode code, int64_t g) {
    PlatformQrLogin& s = *self;
    if (s.polling_ || s.generation_ != g)
        co_return;
    if (code.expired(nowSeconds())) {
        s.pollTimer_.reset();
        s.set(PlatformQrPhase::expired, code);
        co_return;
    }
    s.polling_ = true;
    std::optional<PlatformQrStatus> status;
    std::optional<PlatformApiException> error;
    try {
        auto api = apiOf(s.ref());
        status = co_await api->qrStatus(code);
    } catch (const PlatformApiException& e) {
        error = e;
    } catch (...) {
        s.polling_ = false;
        throw;
    }
    s.polling_ = false;
    if (!s.current(g))
        co_return;
    if (error) {
        const QString c = error->code().value_or(QString());
        if (c == u"GRANT_EXPIRED") {
            s.pollTimer_.reset();
            s.set(PlatformQrPhase::expired, code);
        } else if (c == u"QR_CREDENTIAL_INVALID" || c == u"QR_STATE_CONFLICT") {
            s.pollTimer_.reset();
            s.set(PlatformQrPhase::conflict, code, error->message());
        } else {
            s.set(s.state().phase, s.state().code, error->message());
        }
        co_return;
    }
    const std::string& word = status->state;
    if (word == "approved") {
        s.pollTimer_.reset();
        base::Task<void> run = exchange(self, code, g);
        run.detach();
    } else if (word == "cancelled") {
        s.pollTimer_.reset();
        s.set(PlatformQrPhase::cancelled, code);
    } else if (word == "invalidated") {
        s.pollTimer_.reset();
        s.set(PlatformQrPhase::invalidated, code, std::nullopt, status->failureCode);
    } else if (word == "consumed") {
        s.pollTimer_.reset();
        s.set(PlatformQrPhase::unknown, code);
    } else if (word == "scanned") {
        s.set(PlatformQrPhase::scanned, code);
    } else {
        s.set(PlatformQrPhase::waiting, code);
    }
}

base::Task<void> PlatformQrLogin::exchange(Self self, PlatformQrCode code, int64_t g) {
    PlatformQrLogin& s = *self;
    if (s.exchanging_)
        co_return;
    s.exchanging_ = true;
    s.set(PlatformQrPhase::exchanging, code);
    auto api = apiOf(s.ref());
    std::optional<PlatformApiException> error;
    try {
        const PlatformAuthSession session = co_await api->exchangeQr(code);
        if (s.current(g)) {
            auto account = s.ref().notifier(platformAccountProvider).shared_from_this();
            co_await account->adoptSession(session);
            if (s.current(g))
                s.set(PlatformQrPhase::success, code);
        } else {
            // The flow was abandoned: the session it obtained must not stay signed in.
            base::Task<void> revoke = revokeQuietly(api, session.authData);
            revoke.detach();
        }
    } catch (const PlatformApiException& e) {
        error = e;
    } catch (...) {
        s.exchanging_ = false;
        throw;
    }
    s.exchanging_ = false;
    if (!error || !s.current(g))
        co_return;
    const QString c = error->code().value_or(QString());
    if (c == u"DEVICE_LIMIT_EXCEEDED")
        s.set(PlatformQrPhase::needsPhoneConfirm, code);
    else if (c == u"GRANT_EXPIRED")
        s.set(PlatformQrPhase::expired, code);
    else if (c == u"GRANT_USED")
        s.set(PlatformQrPhase::unknown, code);
    else if (c == u"QR_STATE_CONFLICT" || c == u"QR_CREDENTIAL_INVALID")
        s.set(PlatformQrPhase::conflict, code, error->message());
    else if (c == u"MOBILE_SESSION_REQUIRED" || c == u"ACCOUNT_SUSPENDED")
        s.set(PlatformQrPhase::invalidated, code, std::nullopt, c.toStdString());
    else
        s.set(PlatformQrPhase::failed, code, error->message());
}

base::Task<void> PlatformQrLogin::cancel() {
    return cancelRun(shared_from_this());
}

base::Task<void> PlatformQrLogin::cancelRun(Self self) {
    PlatformQrLogin& s = *self;
    const std::optional<PlatformQrCode> code = s.state().code;
    ++s.generation_;
    s.pollTimer_.reset();
    if (s.cancel_)
        s.cancel_->cancel();
    const bool used =
        s.state().phase == PlatformQrPhase::success || s.state().phase == PlatformQrPhase::unknown;
    co_await base::delay(base::Millis(0));
    if (!s.mounted())
        co_return;
    if (code && !used) {
        auto api = apiOf(s.ref());
        try {
            co_await api->cancelQr(*code);
        } catch (const PlatformApiException&) {
        }
        if (!s.mounted())
            co_return;
    }
    s.set(PlatformQrPhase::idle, std::nullopt);
}

}  // namespace velquin
