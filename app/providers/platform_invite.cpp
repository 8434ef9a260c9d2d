#include "app/providers/platform_invite.h"

#include "app/common/platform_api.h"
#include "app/common/platform_reward_api.h"
#include "app/common/platform_service.h"
#include "app/common/util/message_exception.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"

namespace velquin {
namespace {

std::optional<std::string> emailOf(const PlatformAccountState& s) {
    return s.subscription ? std::optional<std::string>(s.subscription->email) : std::nullopt;
}

class ApiInviteRewardSource final : public PlatformInviteRewardSource {
public:
    ApiInviteRewardSource(std::shared_ptr<PlatformService> service, reactive::Container& container)
        : service_(std::move(service)), container_(container) {}

    base::Task<PlatformInviteOverview> overview() override {
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        base::CancellationSource cancel;
        co_return co_await api.inviteRewardOverview(std::move(token), cancel.token());
    }
    base::Task<PlatformInviteRecordPage> records(int page, int) override {
        std::string token = platformSessionToken(container_.notifier(platformAccountProvider));
        std::shared_ptr<PlatformService> service = service_;
        PlatformRewardApi api(service->api(), service);
        co_return co_await api.inviteRewardRecords(std::move(token), page);
    }

private:
    std::shared_ptr<PlatformService> service_;
    reactive::Container& container_;
};

}  // namespace

std::string platformSessionToken(PlatformAccount& account) {
    const std::optional<std::string>& token = account.token();
    if (!token)
        throw genericPlatformError();
    return *token;
}

base::Task<bool> endsPlatformSession(reactive::Container& container, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        if (!e.sessionEnded())
            co_return false;
    } catch (...) {
        co_return false;
    }
    co_await container.notifier(platformAccountProvider).logout(false);
    co_return true;
}

QString platformErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        return e.message();
    } catch (const MessageException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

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
    email_ = emailOf(ref.read(platformAccountProvider));
    ref.listen<PlatformAccountState>(
        platformAccountProvider,
        [weak](const std::optional<PlatformAccountState>&, const PlatformAccountState& now) {
            auto self = weak.lock();
            if (!self || !self->mounted())
                return;
            std::optional<std::string> email = emailOf(now);
            if (email == self->email_)
                return;
            self->email_ = std::move(email);
            ++self->generation_;
            self->refreshing_ = {};
            self->setState({});
            if (self->email_)
                base::Executor::current().post([weak] {
                    if (auto alive = weak.lock(); alive && alive->mounted())
                        alive->refresh().detach();
                });
        });
    if (ref.notifier(platformAccountProvider).token())
        base::Executor::current().post([weak] {
            if (auto alive = weak.lock(); alive && alive->mounted())
                alive->refresh().detach();
        });
    return {};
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
    if (!running.done())
        self->refreshing_ = running;
    co_await running.get();
}

base::Task<void> PlatformInvite::run(Self self, int64_t g) {
    co_await load(self, g);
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
    if (!self->mounted() || self->generation_ != g)
        co_return;
    if (!failure) {
        self->setState({std::move(overview), std::nullopt});
        co_return;
    }
    // The sign-out resets the state through the account listener.
    if (co_await endsPlatformSession(self->ref().container(), failure))
        co_return;
    if (self->mounted())
        self->setState({self->state().overview, platformErrorText(failure)});
}

PlatformInviteRecordsState PlatformInviteRecords::build(reactive::Ref& ref) {
    std::weak_ptr<PlatformInviteRecords> weak = weak_from_this();
    ref.onDispose([weak] {
        if (auto self = weak.lock())
            ++self->generation_;
    });
    first(shared_from_this(), generation_).detach();
    return {};
}

base::Task<void> PlatformInviteRecords::first(Self self, int64_t g) {
    // The state exists once the build has returned.
    co_await base::delay(base::Millis(0));
    if (self->mounted() && self->generation_ == g)
        co_await next(self, g);
}

base::Task<void> PlatformInviteRecords::next(Self self, int64_t g) {
    std::exception_ptr failure;
    PlatformInviteRecordPage page;
    try {
        std::shared_ptr<PlatformInviteRewardSource> source =
            self->ref().read(platformInviteRewardSourceProvider);
        page = co_await source->records(self->pages_ + 1, kPageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->mounted() || self->generation_ != g)
        co_return;
    const PlatformInviteRecordsState& now = self->state();
    if (!failure) {
        ++self->pages_;
        PlatformInviteRecordsState next;
        next.records = now.records;
        next.records.insert(next.records.end(), page.records.begin(), page.records.end());
        // An empty page ends the paging whatever total the service gives.
        next.total = page.records.empty() ? int64_t(next.records.size()) : page.total;
        next.loading = false;
        self->setState(std::move(next));
        co_return;
    }
    if (co_await endsPlatformSession(self->ref().container(), failure)) {
        // Signed out locally: nothing more will load, so the list stops spinning.
        if (self->mounted() && self->generation_ == g)
            self->setState({self->state().records, self->state().total, false, std::nullopt});
        co_return;
    }
    if (self->mounted())
        self->setState(
            {self->state().records, self->state().total, false, platformErrorText(failure)});
}

base::Task<void> PlatformInviteRecords::loadMore() {
    Self self = shared_from_this();
    if (!self->mounted() || self->state().loading || !self->state().hasMore())
        co_return;
    self->setState({self->state().records, self->state().total, true, std::nullopt});
    co_await next(self, self->generation_);
}

base::Task<void> PlatformInviteRecords::refresh() {
    Self self = shared_from_this();
    if (!self->mounted())
        co_return;
    const int64_t g = ++self->generation_;
    self->pages_ = 0;
    self->setState({});
    co_await next(self, g);
}

}  // namespace velquin
