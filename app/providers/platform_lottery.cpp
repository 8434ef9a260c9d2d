/*
 * Runs the daily draw for the signed-in account and supplies its view state and the pages of past
 * draws. refresh() and draw() each share one running call, and the work happens in static
 * coroutines that hold the notifier by shared pointer, so it outlives their suspensions. The
 * generation_ number taken at the start is compared after awaits; reset() and disposal raise it,
 * which makes a late answer leave the state alone. A draw sends a request id that is kept until
 * the service gives a definite answer, then replaces the state and, for some prizes, reloads the
 * account.
 */
#include "app/providers/platform_lottery.h"

#include "app/common/platform_api.h"
#include "app/common/platform_reward_api.h"
#include "app/common/platform_service.h"
#include "app/enum/page_label.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"
#include "app/state.h"

namespace velquin {
namespace {

class ApiLotterySource final : public PlatformLotterySource {
public:
    // The container is held by reference and has to outlive the source.
    ApiLotterySource(std::shared_ptr<PlatformService> service, reactive::Container& container)
        : service_(std::move(service)), container_(container) {}

    base::Task<PlatformLotteryState> state() override {
        // The token is read on every call, because the source is kept alive while accounts come
        // and go. The local copy of the service stays in the coroutine frame while the request is
        // suspended.
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        base::CancellationSource cancel;
        co_return co_await api.lottery(std::move(token), cancel.token());
    }
    // lotteryHistory() takes a page number and no size, so the page size stays unnamed.
    base::Task<PlatformLotteryHistoryPage> history(int page, int) override {
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        base::CancellationSource cancel;
        co_return co_await api.lotteryHistory(std::move(token), page, cancel.token());
    }

private:
    std::shared_ptr<PlatformService> service_;
    reactive::Container& container_;
};

// A lost connection, a gateway error or an unreadable answer: the service may have drawn, so
// the same request id goes again.
bool isTransportFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        // An error that carries a code is the service's own answer and does not count, whatever
        // its status. Without a code, a missing status or 502, 503 or 504 counts; a bare 500 does
        // not.
        const auto status = e.statusCode();
        return !e.code() && (!status || *status == 502 || *status == 503 || *status == 504);
    } catch (...) {
        return false;
    }
}

// Empty both for other exception types and for service errors without a code, so a comparison with
// a code text is then false.
std::optional<QString> codeOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

bool isServiceError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Kinds of prize after which attempt() reloads the account. An empty kind equals none of the four
// and gives false.
bool refreshesAccount(std::optional<PlatformLotteryKind> kind) {
    return kind == PlatformLotteryKind::traffic || kind == PlatformLotteryKind::tomorrowTraffic ||
           kind == PlatformLotteryKind::planTrial || kind == PlatformLotteryKind::membershipTime;
}

}  // namespace

PlatformLotteryViewState PlatformLotteryViewState::unavailable() {
    PlatformLotteryViewState s;
    // Here data holds a default value, unlike the empty data of a state that has not loaded yet.
    s.data = PlatformLotteryState{};
    return s;
}

const reactive::Provider<std::shared_ptr<PlatformLotterySource>> platformLotterySourceProvider(
    "platformLotterySourceProvider",
    [](reactive::Ref& ref) -> std::shared_ptr<PlatformLotterySource> {
        return std::make_shared<ApiLotterySource>(ref.watch(platformApiProvider), ref.container());
    },
    reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<PlatformLottery> platformLotteryProvider(
    "platformLotteryProvider");
const reactive::NotifierProvider<PlatformLotteryHistory> platformLotteryHistoryProvider(
    "platformLotteryHistoryProvider", reactive::Lifetime::autoDispose);

PlatformLotteryViewState PlatformLottery::build(reactive::Ref& ref) {
    // The callbacks hold a weak pointer, so a listener does not keep the notifier alive, and one
    // that fires late finds nothing to lock.
    std::weak_ptr<PlatformLottery> weak = weak_from_this();
    ref.onDispose([weak] {
        if (auto self = weak.lock())
            ++self->generation_;
    });
    auto refreshNow = [weak] {
        if (auto alive = weak.lock(); alive && alive->mounted())
            alive->refresh().detach();
    };
    followPlatformAccount(ref, weak, &PlatformLottery::email_, &PlatformLottery::reset);
    ref.listen<PageLabel>(
        currentPageLabelProvider,
        [refreshNow](const std::optional<PageLabel>& before, PageLabel now) {
            // The change into the page counts, not staying on it. With no previous value, before
            // is empty and compares unequal, so that counts as entering too.
            if (now == PageLabel::simpleConnection && before != PageLabel::simpleConnection)
                refreshNow();
        });
    ref.listen<CoreStatus>(coreStatusProvider,
                           [refreshNow](const std::optional<CoreStatus>& before, CoreStatus now) {
                               if (now == CoreStatus::connected && before != CoreStatus::connected)
                                   refreshNow();
                           });
    return {};
}

void PlatformLottery::reset() {
    // Running coroutines are not cancelled: the new number makes them discard their results, and
    // dropping the handles lets the next refresh() or draw() start its own run instead of joining
    // one of the former account. The request id goes too, so the next draw creates a new one.
    ++generation_;
    refreshing_ = {};
    drawing_ = {};
    requestId_.reset();
    setState({});
}

base::Task<void> PlatformLottery::refresh() {
    Self self = shared_from_this();
    if (!self->mounted())
        co_return;
    if (self->refreshing_.valid()) {
        // Copied to a local because run() empties refreshing_ while callers still wait on it.
        const base::Shared<void> running = self->refreshing_;
        co_await running.get();
        co_return;
    }
    if (!self->ref().notifier(platformAccountProvider).token()) {
        self->setState({});
        co_return;
    }
    const int64_t g = self->generation_;
    base::Shared<void> running(run(self, g));
    // The run may have finished already and cleared refreshing_. Storing it now would leave a
    // finished run there, which later calls would join instead of loading again.
    if (!running.done())
        self->refreshing_ = running;
    co_await running.get();
}

base::Task<void> PlatformLottery::run(Self self, int64_t g) {
    co_await load(self, g);
    // After a reset() the member may hold a newer run, which must stay.
    if (self->generation_ == g)
        self->refreshing_ = {};
}

base::Task<void> PlatformLottery::load(Self self, int64_t g) {
    {
        // Starts from the present state, so the old grid stays visible while loading and the
        // drawing flag of a running draw is kept.
        PlatformLotteryViewState s = self->state();
        s.loading = true;
        s.error.reset();
        self->setState(std::move(s));
    }
    // co_await is not allowed inside a catch handler, so the exception is kept here and dealt with
    // after the block.
    std::exception_ptr failure;
    std::optional<PlatformLotteryState> data;
    try {
        std::shared_ptr<PlatformLotterySource> source =
            self->ref().read(platformLotterySourceProvider);
        data = co_await source->state();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->mounted() || self->generation_ != g)
        co_return;
    if (!failure) {
        PlatformLotteryViewState s = self->state();
        s.data = std::move(data);
        s.loading = false;
        s.error.reset();
        self->setState(std::move(s));
        co_return;
    }
    const bool ended = co_await endsPlatformSession(self->ref().container(), failure);
    if (ended)
        co_return;
    if (self->mounted()) {
        PlatformLotteryViewState s = self->state();
        s.loading = false;
        s.error = platformErrorText(failure);
        self->setState(std::move(s));
    }
}

base::Task<PlatformLotteryDraw> PlatformLottery::draw() {
    Self self = shared_from_this();
    if (self->drawing_.valid()) {
        const base::Shared<PlatformLotteryDraw> running = self->drawing_;
        co_return co_await running.get();
    }
    const int64_t g = self->generation_;
    base::Shared<PlatformLotteryDraw> running(runDraw(self, g));
    // As in refresh(), a draw that is already done is not stored.
    if (!running.done())
        self->drawing_ = running;
    co_return co_await running.get();
}

base::Task<PlatformLotteryDraw> PlatformLottery::runDraw(Self self, int64_t g) {
    std::exception_ptr failure;
    std::optional<PlatformLotteryDraw> won;
    try {
        won = co_await attempt(self, g);
    } catch (...) {
        // Caught so that drawing_ is cleared on failure as well; otherwise later calls would share
        // the failed draw.
        failure = std::current_exception();
    }
    if (self->generation_ == g)
        self->drawing_ = {};
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*won);
}

base::Task<PlatformLotteryDraw> PlatformLottery::attempt(Self self, int64_t g) {
    if (!self->mounted())
        throw genericPlatformError();
    if (!self->requestId_)
        self->requestId_ = newPlatformLotteryRequestId();
    // A local copy, since reset() may clear the member while the loop below is suspended.
    const std::string requestId = *self->requestId_;
    {
        PlatformLotteryViewState s = self->state();
        s.drawing = true;
        s.error.reset();
        self->setState(std::move(s));
    }
    reactive::Container& container = self->ref().container();
    std::shared_ptr<PlatformService> service = self->ref().read(platformApiProvider);
    std::exception_ptr failure;
    std::optional<PlatformLotteryDrawResult> result;
    // With kDrawAttempts at 3, three 502 answers in a row leave the loop at attempts == 3 with the
    // last failure kept, while an error with a code leaves it at attempts == 1. The token is read
    // anew for each attempt; the request id stays the same.
    for (int attempts = 1;; ++attempts) {
        failure = nullptr;
        try {
            std::string token = platformSessionToken(container.notifier(platformAccountProvider));
            PlatformRewardApi api(service->api(), service);
            base::CancellationSource cancel;
            result = co_await api.drawLottery(std::move(token), requestId, cancel.token());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || !isTransportFailure(failure) || attempts >= kDrawAttempts)
            break;
    }
    const bool current = self->mounted() && self->generation_ == g;
    if (!failure) {
        // If the generation has moved on, the caller still gets the prize, but the state and the
        // request id stay as reset() left them.
        if (current) {
            self->requestId_.reset();
            // Built fresh rather than copied, so loading, drawing and error return to their
            // defaults along with the new data.
            PlatformLotteryViewState s;
            s.data = std::move(result->state);
            self->setState(std::move(s));
            if (refreshesAccount(result->draw.kind))
                container.notifier(platformAccountProvider).refresh().detach();
        }
        co_return std::move(result->draw);
    }
    if (current) {
        // After a lost answer the service may have drawn: the next draw sends the same id.
        if (!isTransportFailure(failure))
            self->requestId_.reset();
        PlatformLotteryViewState s = self->state();
        s.drawing = false;
        // Cleared rather than filled, because the failure is rethrown to the caller below.
        s.error.reset();
        self->setState(std::move(s));
        const std::optional<QString> code = codeOf(failure);
        // The unavailable state is set first, so the view changes at once, and the refresh then
        // asks the service again. With no chance left the refresh alone runs, to correct the count
        // on display.
        if (code == u"lottery_unavailable") {
            self->setState(PlatformLotteryViewState::unavailable());
            self->refresh().detach();
        } else if (code == u"lottery_no_chance") {
            self->refresh().detach();
        } else if (isServiceError(failure)) {
            co_await endsPlatformSession(container, failure);
        }
    }
    std::rethrow_exception(failure);
}

base::Task<PlatformLotteryHistoryPage> PlatformLotteryHistory::fetch(
    std::shared_ptr<PlatformLotteryHistory> self, int page) {
    std::shared_ptr<PlatformLotterySource> source = self->ref().read(platformLotterySourceProvider);
    co_return co_await source->history(page, kPageSize);
}

PlatformLotteryHistoryState PlatformLotteryHistory::appended(const PlatformLotteryHistoryState& now,
                                                             PlatformLotteryHistoryPage page) {
    PlatformLotteryHistoryState s;
    s.draws = now.draws;
    s.draws.insert(s.draws.end(), page.draws.begin(), page.draws.end());
    // An empty page ends the list even if it claims that more follow; otherwise paging would keep
    // asking and gain nothing.
    s.hasMore = page.hasMore && !page.draws.empty();
    s.loading = false;
    return s;
}

PlatformLotteryHistoryState PlatformLotteryHistory::settled(const PlatformLotteryHistoryState& now,
                                                            std::optional<QString> error) {
    // The values follow the field order draws, hasMore, loading, error. The two flags are
    // neighbouring bools, so swapping them in the struct would still compile. A failed page keeps
    // the draws loaded so far.
    return {now.draws, now.hasMore, false, std::move(error)};
}

PlatformLotteryHistoryState PlatformLotteryHistory::loadingMore(
    const PlatformLotteryHistoryState& now) {
    return {now.draws, true, true, std::nullopt};
}

}  // namespace velquin
