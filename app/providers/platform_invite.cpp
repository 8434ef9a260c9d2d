/*
 * Loads the invite overview into PlatformInvite's state, and gives PlatformInviteRecords its page
 * fetch and the functions that build its next state. Both reach the service through a
 * PlatformInviteRewardSource taken from a provider, here backed by the reward API. refresh() lets
 * concurrent callers share one load, and generation_ marks a load as outdated after an account
 * reset or disposal. The list functions appended(), settled() and loadingMore() change nothing in
 * place: each takes the present state and returns a new one.
 */
#include "app/providers/platform_invite.h"

#include "app/common/platform_api.h"
#include "app/common/platform_reward_api.h"
#include "app/common/platform_service.h"
#include "app/common/util/message_exception.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"

namespace velquin {
namespace {

class ApiInviteRewardSource final : public PlatformInviteRewardSource {
public:
    ApiInviteRewardSource(std::shared_ptr<PlatformService> service, reactive::Container& container)
        : service_(std::move(service)), container_(container) {}

    base::Task<PlatformInviteOverview> overview() override {
        // The token is asked for on each call, so an account switch is followed without rebuilding
        // the source.
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        // Nothing outside this frame can cancel the request, so PlatformInvite drops a late answer
        // by its generation instead.
        base::CancellationSource cancel;
        co_return co_await api.inviteRewardOverview(std::move(token), cancel.token());
    }
    // The page size is ignored: the request carries only the page number.
    base::Task<PlatformInviteRecordPage> records(int page, int) override {
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        co_return co_await api.inviteRewardRecords(std::move(token), page);
    }

private:
    std::shared_ptr<PlatformService> service_;
    // A plain reference, so the container must outlive the source.
    reactive::Container& container_;
};

}  // namespace

const reactive::Provider<std::shared_ptr<PlatformInviteRewardSource>>
    platformInviteRewardSourceProvider(
        "platformInviteRewardSourceProvider",
        [](reactive::Ref& ref) -> std::shared_ptr<PlatformInviteRewardSource> {
            return std::make_shared<ApiInviteRewardSource>(ref.watch(platformApiProvider),
                                                           ref.container());
        },
        reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<PlatformInvite> platformInviteProvider("platformInviteProvider");
const reactive::NotifierProvider<PlatformInviteRecords> platformInviteRecordsProvider(
    "platformInviteRecordsProvider", reactive::Lifetime::autoDispose);

PlatformInviteState PlatformInvite::build(reactive::Ref& ref) {
    std::weak_ptr<PlatformInvite> weak = weak_from_this();
    ref.onDispose([weak] {
        if (auto self = weak.lock())
            ++self->generation_;
    });
    followPlatformAccount(ref, weak, &PlatformInvite::email_, &PlatformInvite::reset);
    return {};
}

// Raising the number makes a running load's answer stale, and clearing the handle lets the next
// refresh() start afresh instead of joining that load.
void PlatformInvite::reset() {
    ++generation_;
    refreshing_ = {};
    setState({});
}

base::Task<void> PlatformInvite::refresh() {
    Self self = shared_from_this();
    if (!self->mounted())
        co_return;
    if (self->refreshing_.valid()) {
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
    // Only an unfinished run is kept for others to join; a finished one has passed the clearing
    // step in run(), and nothing would remove its handle.
    if (!running.done())
        self->refreshing_ = running;
    co_await running.get();
}

base::Task<void> PlatformInvite::run(Self self, int64_t g) {
    co_await load(self, g);
    // The number is compared because a reset may have let a newer run store its own handle here.
    if (self->generation_ == g)
        self->refreshing_ = {};
}

base::Task<void> PlatformInvite::load(Self self, int64_t g) {
    self->setState({self->state().overview, std::nullopt});
    std::exception_ptr failure;
    std::optional<PlatformInviteOverview> overview;
    try {
        std::shared_ptr<PlatformInviteRewardSource> source =
            self->ref().read(platformInviteRewardSourceProvider);
        overview = co_await source->overview();
    } catch (...) {
        failure = std::current_exception();
    }
    // With generation 2 at the start and a sign-out in the meantime, the member reads 3, and the
    // old account's overview or error is dropped.
    if (!self->mounted() || self->generation_ != g)
        co_return;
    if (!failure) {
        self->setState({std::move(overview), std::nullopt});
        co_return;
    }
    // The sign-out resets the state through the account listener.
    const bool ended = co_await endsPlatformSession(self->ref().container(), failure);
    if (ended)
        co_return;
    if (self->mounted())
        self->setState({self->state().overview, platformErrorText(failure)});
}

// Taking the notifier as a shared pointer keeps it alive until the page arrives. Errors are not
// caught here and reach the caller.
base::Task<PlatformInviteRecordPage> PlatformInviteRecords::fetch(
    std::shared_ptr<PlatformInviteRecords> self, int page) {
    std::shared_ptr<PlatformInviteRewardSource> source =
        self->ref().read(platformInviteRewardSourceProvider);
    co_return co_await source->records(page, kPageSize);
}

// Adds a page to the end of the list without looking for duplicates. With 20 records, a page of 5
// and a page total of 40, the result has 25 records and total 40; if the next page is empty, total
// becomes 25, the number of records held.
PlatformInviteRecordsState PlatformInviteRecords::appended(const PlatformInviteRecordsState& now,
                                                           PlatformInviteRecordPage page) {
    PlatformInviteRecordsState next;
    next.records = now.records;
    next.records.insert(next.records.end(), page.records.begin(), page.records.end());
    // An empty page ends the paging whatever total the service gives.
    next.total = page.records.empty() ? int64_t(next.records.size()) : page.total;
    next.loading = false;
    return next;
}

// Ends a load without new records: list and total stay, loading goes off, and error is whatever
// the caller gives, none included.
PlatformInviteRecordsState PlatformInviteRecords::settled(const PlatformInviteRecordsState& now,
                                                          std::optional<QString> error) {
    return {now.records, now.total, false, std::move(error)};
}

// Marks the next page's load as started with the records still shown; an error left by an earlier
// attempt is cleared.
PlatformInviteRecordsState PlatformInviteRecords::loadingMore(
    const PlatformInviteRecordsState& now) {
    return {now.records, now.total, true, std::nullopt};
}

}  // namespace velquin
