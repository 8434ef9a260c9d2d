/*
 * Keeps the agent overview in the notifier's state and runs the agent's other calls against the
 * service. refresh() goes through run() to load(), while the actions take a token, build a client
 * and pass the call to guarded(). Both paths hand a failure to endedSession(), which clears the
 * state when the session is over. generation_ ties them together: reset(), replace() and disposal
 * raise it, and a load whose answer arrives under a newer number leaves the state alone. The
 * coroutines hold a shared pointer to the notifier, so after an await the object still exists but
 * may be unmounted.
 */
#include "app/providers/platform_agent.h"

#include "app/common/platform_api.h"
#include "app/common/platform_reward_api.h"
#include "app/common/platform_service.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"

namespace velquin {
const reactive::NotifierProvider<PlatformAgent> platformAgentProvider("platformAgentProvider");

PlatformAgentState PlatformAgent::build(reactive::Ref& ref) {
    // The weak pointer keeps the dispose callback from owning the notifier; if the object is
    // already gone, there is nothing left to cancel.
    std::weak_ptr<PlatformAgent> weak = weak_from_this();
    ref.onDispose([weak] {
        if (auto self = weak.lock()) {
            ++self->generation_;
            self->cancelLoad();
        }
    });
    followPlatformAccount(ref, weak, &PlatformAgent::email_, &PlatformAgent::reset);
    return {};
}

void PlatformAgent::reset() {
    // The number goes up before the cancel, so a load that wakes because of it already counts as
    // stale and can't write the old account's data over the empty state.
    ++generation_;
    cancelLoad();
    // Without this, the next refresh() would join the abandoned load and wait for an answer that
    // is thrown away.
    refreshing_ = {};
    setState({});
}

std::optional<std::string> PlatformAgent::token() {
    return ref().notifier(platformAccountProvider).token();
}

std::string PlatformAgent::requireToken() {
    // mounted() comes first because token() goes through ref(); an unmounted notifier is thus
    // treated as signed out.
    std::optional<std::string> t = mounted() ? token() : std::nullopt;
    if (!t) {
        PlatformApiException::Fields f;
        f.message = localizedPlatformText(&AppLocalizations::agentLoginRequired, u"Sign in first");
        throw PlatformApiException(std::move(f));
    }
    return *t;
}

// Uses ref(), so callers come here only after a mounted() check: refresh() makes one before
// load(), and requireToken() makes one for the actions.
std::unique_ptr<PlatformRewardApi> PlatformAgent::api() {
    std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    return std::make_unique<PlatformRewardApi>(service->api(), service);
}

void PlatformAgent::cancelLoad() {
    if (loadCancel_) {
        loadCancel_->cancel();
        loadCancel_.reset();
    }
}

// Takes the overview an action returned as the newest one. A load started at generation 4 that
// answers after this finds 5 and drops its older data.
void PlatformAgent::replace(PlatformAgentOverview overview) {
    ++generation_;
    cancelLoad();
    refreshing_ = {};
    setState({std::move(overview), false, std::nullopt});
}

base::Task<void> PlatformAgent::refresh() {
    Self self = shared_from_this();
    if (!self->mounted())
        co_return;
    if (self->refreshing_.valid()) {
        // Waits on a copy, because run() clears refreshing_ while joined callers may still be
        // waiting.
        const base::Shared<void> running = self->refreshing_;
        co_await running.get();
        co_return;
    }
    std::optional<std::string> token = self->token();
    if (!token) {
        self->setState({});
        co_return;
    }
    const int64_t g = self->generation_;
    base::Shared<void> running(run(self, std::move(*token), g));
    // run() may finish before control comes back here, and then its own clearing has already
    // happened. Storing the finished handle would make later refresh() calls join it and load
    // nothing.
    if (!running.done())
        self->refreshing_ = running;
    co_await running.get();
}

base::Task<void> PlatformAgent::run(Self self, std::string token, int64_t g) {
    co_await load(self, std::move(token), g);
    // After a reset or replace, refreshing_ may hold a newer run's handle, which this one must not
    // clear.
    if (self->generation_ == g)
        self->refreshing_ = {};
}

base::Task<void> PlatformAgent::load(Self self, std::string token, int64_t g) {
    // The old overview stays on show during the reload; only the last error is dropped.
    self->setState({self->state().overview, true, std::nullopt});
    self->cancelLoad();
    self->loadCancel_.emplace();
    const base::CancellationToken cancel = self->loadCancel_->token();
    // co_await is not allowed inside a catch block, so the failure is stored there and dealt with
    // afterwards.
    std::exception_ptr failure;
    std::optional<PlatformAgentOverview> overview;
    try {
        std::unique_ptr<PlatformRewardApi> api = self->api();
        overview = co_await api->agentOverview(std::move(token), cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must precede the reset of loadCancel_: once the generation has moved on, that source may
    // belong to a newer load.
    if (!self->mounted() || self->generation_ != g)
        co_return;
    self->loadCancel_.reset();
    if (!failure) {
        self->setState({std::move(overview), false, std::nullopt});
        co_return;
    }
    const bool ended = co_await endedSession(self, failure);
    if (ended)
        co_return;
    if (self->mounted())
        self->setState({self->state().overview, false, platformErrorText(failure)});
}

// Gives true when the failure means the session is over, after emptying the state, so load() then
// shows no error text. False also covers a notifier that was already unmounted, which is why
// load() tests mounted() again before writing.
base::Task<bool> PlatformAgent::endedSession(Self self, std::exception_ptr failure) {
    if (!self->mounted())
        co_return false;
    reactive::Container& container = self->ref().container();
    const bool ends = co_await endsPlatformSession(container, failure);
    if (!ends)
        co_return false;
    if (self->mounted())
        self->setState({});
    co_return true;
}

// Awaits an action's call and passes its result through. On failure the session check runs first,
// then the caller gets the original exception, whatever the check found.
template <class T>
base::Task<T> PlatformAgent::guarded(Self self, base::Task<T> call) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await endedSession(self, failure);
    std::rethrow_exception(failure);
}

base::Task<PlatformAgentSlugCheck> PlatformAgent::checkSlug(std::string slug, Cancel cancel) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    // This local owns the client for the whole await; guarded() receives only the task.
    std::unique_ptr<PlatformRewardApi> api = self->api();
    co_return co_await guarded(self,
                               api->agentSlugCheck(std::move(token), std::move(slug), cancel));
}

base::Task<void> PlatformAgent::apply(std::string slug, std::string contact,
                                      std::string channelNote) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    PlatformAgentOverview overview =
        co_await guarded(self, api->agentApply(std::move(token), std::move(slug),
                                               std::move(contact), std::move(channelNote)));
    // The notifier can be disposed of while the call is out; the answer is then not stored, though
    // the call itself went through.
    if (self->mounted())
        self->replace(std::move(overview));
}

base::Task<void> PlatformAgent::changeDomain(std::string slug) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    PlatformAgentOverview overview =
        co_await guarded(self, api->agentChangeDomain(std::move(token), std::move(slug)));
    if (self->mounted())
        self->replace(std::move(overview));
}

// A fetched page goes straight to the caller and is not kept in the state, so generation_ plays no
// part here.
base::Task<PlatformAgentPage<PlatformAgentCommission>> PlatformAgent::commissions(
    Cancel cancel, int page, std::optional<PlatformAgentCommissionStatus> status) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    co_return co_await guarded(self, api->agentCommissions(std::move(token), page, status, cancel));
}

base::Task<PlatformAgentPage<PlatformAgentInvitee>> PlatformAgent::invitees(
    Cancel cancel, int page, std::optional<PlatformAgentInviteeStatus> status) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    co_return co_await guarded(self, api->agentInvitees(std::move(token), page, status, cancel));
}

base::Task<PlatformAgentPage<PlatformAgentWithdrawal>> PlatformAgent::withdrawals(Cancel cancel,
                                                                                  int page) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    co_return co_await guarded(self, api->agentWithdrawals(std::move(token), page, cancel));
}

base::Task<PlatformAgentWithdrawal> PlatformAgent::withdraw(std::string address,
                                                            int64_t amountFen) {
    Self self = shared_from_this();
    std::string token = self->requireToken();
    std::unique_ptr<PlatformRewardApi> api = self->api();
    PlatformAgentWithdrawal withdrawal =
        co_await guarded(self, api->agentWithdraw(std::move(token), std::move(address), amountFen));
    // The answer holds no overview, so unlike apply() this asks for a reload. A failed reload ends
    // up in the state and can't turn a completed withdrawal into an error.
    if (self->mounted())
        self->refresh().detach();
    co_return withdrawal;
}

}  // namespace velquin
